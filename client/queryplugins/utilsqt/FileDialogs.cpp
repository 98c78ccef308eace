/*
 * Opens Qt's static file dialogs after sending the requested start path through one shared
 * mapping. The mapping reads a per-user setting on each call and returns the path unchanged when
 * the setting is off or the target folder is absent. Otherwise it redirects by file name, so the
 * three wrappers behave alike.
 */
#include "utilsqt/FileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace UtilsQt {

bool isSaasEnvironment(const QString& applicationName)
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QStringLiteral("Corvane"), applicationName);
    return settings.value(QStringLiteral("Environment/SaaS"), false).toBool();
}

QString saasStartDirectory(const QString& path)
{
    if (!isSaasEnvironment(QCoreApplication::applicationName()))
        return path;

    const QString base = QDir::homePath();
    // The closing slash belongs to the match, so the bare "My Files" folder itself still goes
    // through the mapping.
    if (path.contains(base + QStringLiteral("/My Files/")))
        return path;

    const QString serviceHome = base + QStringLiteral("/My Files/Home Folder/");
    if (!QFileInfo::exists(serviceHome))
        return path;
    if (path.isEmpty())
        return serviceHome;

    // Only the last path component is carried over: "/data/a.sdf" becomes "a.sdf" in the service
    // folder if that exists there, else the folder alone. A path ending in a slash has an empty
    // file name and so yields the folder.
    const QString candidate = serviceHome + QFileInfo(path).fileName();
    return QFileInfo::exists(candidate) ? candidate : serviceHome;
}

QString fileDialogGetExistingDirectory(QWidget* parent, const QString& caption,
                                       const QString& directory, QFileDialog::Options options)
{
    return QFileDialog::getExistingDirectory(parent, caption, saasStartDirectory(directory),
                                             options);
}

QString fileDialogGetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                  const QString& filter, QString* selectedFilter,
                                  QFileDialog::Options options)
{
    return QFileDialog::getOpenFileName(parent, caption, saasStartDirectory(directory), filter,
                                        selectedFilter, options);
}

QString fileDialogGetSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                  const QString& filter, QString* selectedFilter,
                                  QFileDialog::Options options)
{
    return QFileDialog::getSaveFileName(parent, caption, saasStartDirectory(directory), filter,
                                        selectedFilter, options);
}

} // namespace UtilsQt
