#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace UtilsQt {

/// Whether the host runs as a hosted service: the setting "Environment/SaaS" of organisation
/// "Corvane" and the given application, false when missing.
bool isSaasEnvironment(const QString& applicationName);

/// The path a file dialog starts with: in a hosted service, paths outside the user's
/// "/My Files/" area are moved into "/My Files/Home Folder/" below the home folder when it exists.
QString saasStartDirectory(const QString& path);

// Qt's static file dialogs with the start path mapped through saasStartDirectory; an empty
// result means the user cancelled.
QString fileDialogGetExistingDirectory(QWidget* parent = nullptr, const QString& caption = {},
                                       const QString& directory = {},
                                       QFileDialog::Options options = QFileDialog::ShowDirsOnly);
QString fileDialogGetOpenFileName(QWidget* parent = nullptr, const QString& caption = {},
                                  const QString& directory = {}, const QString& filter = {},
                                  QString* selectedFilter = nullptr,
                                  QFileDialog::Options options = {});
QString fileDialogGetSaveFileName(QWidget* parent = nullptr, const QString& caption = {},
                                  const QString& directory = {}, const QString& filter = {},
                                  QString* selectedFilter = nullptr,
                                  QFileDialog::Options options = {});

} // namespace UtilsQt
