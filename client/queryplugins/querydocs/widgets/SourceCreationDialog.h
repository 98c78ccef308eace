#pragma once

// The dialog in which the host's script and the user define a file or database source: choice
// lists, preview through the script's callable, the column editor, and the result as data-source
// XML or hosted-database JSON. Qt Widgets over querydocs, utilsqt and the host's folder lookup.

#include "querydocs/DataSource.h"
#include "querydocs/widgets/Messages.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

struct SourceCreationDialogForm;

/// Dialog in which the user defines or edits a file or database source. The host's script fills
/// the choice lists, previews the source through `previewDataSource` and reads the result as
/// data-source XML or hosted-database JSON.
class SourceCreationDialog : public QDialog
{
    Q_OBJECT

public:
    /// Asks the user for a file: parent, caption, start path, filter; empty when cancelled.
    using FileChooser =
        std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    explicit SourceCreationDialog(QWidget* parent = nullptr);
    ~SourceCreationDialog() override;

    /// The definition as the form last wrote it.
    const QueryDataSource::DataSource& dataSource() const { return m_dataSource; }

    void setWarningHandler(const QueryDataSource::WarningHandler& handler) { m_warn = handler; }
    void setOpenFileChooser(const FileChooser& chooser) { m_chooseOpenFile = chooser; }
    void setSaveFileChooser(const FileChooser& chooser) { m_chooseSaveFile = chooser; }

signals:
    /// Handled by the script's callable, which hands the preview back through
    /// setPreviewHeaders and setPreviewData before the emission returns.
    void previewDataSource(const QString& connection, const QString& sql, const QString& database);

public slots:
    void specifyColumns();
    bool run();
    QString generateXml();
    QString generateJson(QStringList& errorsList);
    void setDataSource(const QString& xml);
    void setPreviewHeaders(const QStringList& headers);
    void setPreviewData(const QVariantList& data);
    void clearSourceData();
    void setCartridges(const QStringList& cartridges);
    void setDatabases(const QStringList& databasess);

private slots:
    void connectionChangedSlot(const QString& connection);
    void typeChangedSlot(int index);
    void chooseFileSlot();
    void chooseDatabaseFileSlot();
    void databaseChangedSlot(const QString& database);
    void exportTelvaraSourceSlot();

private:
    void collectSourceData();
    bool previewUsable();
    void warn(const QString& title, const QString& text);

    std::unique_ptr<SourceCreationDialogForm> m_form;
    QueryDataSource::DataSource m_dataSource;
    QVariantList m_previewData;
    QStringList m_previewHeaders;
    QueryDataSource::WarningHandler m_warn = QueryDataSource::showWarning;
    FileChooser m_chooseOpenFile;
    FileChooser m_chooseSaveFile;
};
