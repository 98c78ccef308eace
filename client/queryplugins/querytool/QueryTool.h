#pragma once

// The main query window: the data sources' property trees, the options, the saved queries and
// the criteria view, with preview, save and open through the host's script and injectable message
// handlers. Qt Widgets over querybuilder, querydocs and utilsqt; it never runs a query.

#include "querydocs/Query.h"

#include <QDialog>
#include <QDir>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QCloseEvent;
class QKeyEvent;
class QueryToolForm;
class SavedQueryStore;
class SourceQueryCache;

namespace CorvaneQuery {
class AggregateSelector;
class OptionsWidget;
class QueryDataSourceManager;
class SavedQueryDisplayWidget;
} // namespace CorvaneQuery

namespace QueryDisplay {
class QueryDisplayWidget;
}

/// The main query window: the property trees of the data sources, the query options, the saved
/// queries and the criteria view. It never runs a query: a preview sends the query XML through
/// previewQuerySignal and shows the rows handed back with setPreviewData.
class QueryTool : public QDialog
{
    Q_OBJECT

public:
    /// Shows a message box: its icon (warning or information), parent, title and text.
    using MessageHandler =
        std::function<void(QMessageBox::Icon, QWidget*, const QString&, const QString&)>;
    /// Asks for a file name: parent, caption, start folder, filter; empty when cancelled. A
    /// relative answer is a name in the start folder.
    using FileChooser =
        std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    /// Asks a yes/no question: parent, title, text; true for Yes.
    using QuestionHandler = std::function<bool(QWidget*, const QString&, const QString&)>;

    /// Display mode 0 shows the sources as tabs, any other value as a combo box with pages.
    explicit QueryTool(int displayMode = 0, QWidget* parent = nullptr);
    ~QueryTool() override;

    /// Replaces the message boxes (tests record them); an empty handler restores the boxes.
    void setMessageHandler(MessageHandler handler);
    /// Replace the shared open and save file dialogs; empty choosers restore them.
    void setOpenFileChooser(FileChooser chooser);
    void setSaveFileChooser(FileChooser chooser);
    /// Replaces the question boxes; an empty handler restores them.
    void setQuestionHandler(QuestionHandler handler);

    CorvaneQuery::QueryDataSourceManager* dataSourceManager() const { return m_dataSourceManager; }
    QueryDisplay::QueryDisplayWidget* queryDisplay() const { return m_queryDisplay; }
    CorvaneQuery::SavedQueryDisplayWidget* savedQueryWidget() const { return m_savedQueryWidget; }
    CorvaneQuery::OptionsWidget* optionsWidget() const { return m_optionsWidget; }
    CorvaneQuery::AggregateSelector* aggregateSelector() const { return m_aggregateSelector; }
    const QStringList& previewData() const { return m_previewData; }
    const QStringList& previewStructures() const { return m_previewStructures; }
    /// The number of rows the query found, as handed back with the preview rows; -1 when not.
    int previewRowsFound() const { return m_previewRowsFound; }
    /// The preview dialog while it runs, otherwise null.
    QDialog* previewDialog() const { return m_previewDialog; }

signals:
    void previewQuerySignal(QString query);
    void testConnectionSignal(QString source);
    /// The preview dialog is built and about to run modally (see previewDialog()).
    void previewDialogOpened();

public slots:
    /// OK: refuses OR and NEQ criteria when the hosted database is to be searched.
    void accept() override;
    /// Runs the window modally; true when it was accepted.
    bool run();
    int dialogVersion() const;

    void loadSourceDetails(QString sourceName, QString propertyDetails, bool isAggregate,
                           bool smartsEnabled);
    void setAggregationLevelsForSource(QString sourceName, QStringList aggregationLevels);
    void setStructureQueryOutput(QString sourceName, QString output_type);
    void setTelvaraSearchable(QString sourceName, bool enabled);
    /// True when the current source is searchable in the hosted database and the box is checked.
    bool searchTelvaraValues() const;
    QList<CorvaneQuery::QueryOperator> supportedCompTerms(QString sourceName) const;
    void setSupportedCompTerms(QString sourceName,
                               QList<CorvaneQuery::QueryOperator> newSupportedCompTerms);

    /// Reads query XML into the form; unknown sources and missing properties are reported.
    void loadQuery(QString querystring);
    /// The form as query XML; empty when writing failed.
    QString currentQuery();

    void setQueryDirectories(QStringList directories);
    QStringList getQueryDirectories() const;
    void savedQuerySelected(QString path);
    void deleteQuery();
    void manageFilesSlot();

    /// Sends the query to the preview callable and shows the rows it handed back.
    void previewQuery();
    /// Rows as comma-separated lines (the first naming the columns), and the structure columns;
    /// optionally the number of rows the query found, of which these are the first.
    void setPreviewData(QStringList data, QStringList structures, int rowsFound = -1);

    void disableUserFilePathSetting();
    void addConfigurationOption(QString display, QString key, bool enabled);
    QVariantMap configurationOptions() const;
    bool queryDirectoryChanged() const;
    void setExpandByDefault(bool expand);
    void setWindowSize(int width, int height);

private slots:
    void saveQuery();
    void openQuery();
    void clearQuery();
    void showSelected();
    void selectAll();
    void sourceChangedSlot(int sourceIndex);
    void on_testConnectionButton_clicked();

protected:
    /// Escape that no widget inside used asks before criteria not run or saved are discarded;
    /// Return and Enter never accept the window (on a saved query they open it).
    void keyPressEvent(QKeyEvent* event) override;
    /// The window's close button and close() ask as Escape does.
    void closeEvent(QCloseEvent* event) override;

private:
    /// True when nothing kept nowhere would be lost, or the user agreed to give it up: the
    /// question names what is about to happen ("Close the window").
    bool mayDiscardWork(const QString& title, const QString& action);
    /// A click or Return on a saved query's entry: opens it after asking when work would be
    /// lost; a No keeps the query and the entry selected as they were.
    void openSavedEntry(const QString& path);
    /// Selects the entry of the saved query last opened, or none.
    void selectOpenedEntry();
    /// False, after a question with the reason, when the user does not run a query whose
    /// preview failed.
    bool mayRunAfterPreview();
    /// Criteria or notes are shown that differ from the query last loaded, saved or run, or
    /// the file it was opened from or saved to has been deleted.
    bool holdsUnkeptWork();
    /// Delete is enabled while the selected entry is the saved query last opened.
    void updateDeleteButton();
    void keepCurrentQuery();
    CorvaneQuery::Query buildQuery();
    void applyQuery(const CorvaneQuery::Query& query);
    void refreshSavedQueries();
    /// The hosted-database check of OK and of the preview's Run; true when the query may run.
    bool passesTelvaraChecks();
    /// False, after a message with the title, when a criterion cannot run as it stands.
    bool criteriaComplete(const QString& title);
    QString askSaveFileName(const QString& caption, const QString& start, const QString& filter);
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text);
    bool askQuestion(const QString& title, const QString& text);

    std::unique_ptr<QueryToolForm> ui;
    CorvaneQuery::AggregateSelector* m_aggregateSelector = nullptr;
    CorvaneQuery::QueryDataSourceManager* m_dataSourceManager = nullptr;
    QueryDisplay::QueryDisplayWidget* m_queryDisplay = nullptr;
    CorvaneQuery::SavedQueryDisplayWidget* m_savedQueryWidget = nullptr;
    CorvaneQuery::OptionsWidget* m_optionsWidget = nullptr;
    /// The query folders and their files.
    std::unique_ptr<SavedQueryStore> m_savedQueries;
    QStringList m_previewData;
    QStringList m_previewStructures;
    int m_previewRowsFound = -1;
    bool m_loadingSource = false;
    int m_currentSourceIndex = 0;
    /// The document as last shown for each source.
    std::unique_ptr<SourceQueryCache> m_sourceQueries;
    bool m_directoriesChanged = false;
    QDialog* m_previewDialog = nullptr;
    /// The query XML whose last preview failed, and the reason the script gave; empty when the
    /// last preview showed rows.
    QString m_failedPreviewQuery;
    QString m_failedPreviewReason;
    /// The query XML as last loaded, saved or run.
    QString m_keptQuery;
    /// The file the kept query was opened from or saved to; empty when none.
    QString m_keptFile;
    /// The saved query last opened, while the list shows it.
    QString m_openedPath;
    MessageHandler m_messageHandler;
    FileChooser m_openFileChooser;
    FileChooser m_saveFileChooser;
    QuestionHandler m_questionHandler;
};
