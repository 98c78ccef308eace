/*
 * Runs the query window: it builds a query from the form, loads one back into it, saves, opens and
 * deletes query files, and previews or accepts the query. buildQuery gathers the widgets into a
 * query and applyQuery spreads one over them. m_currentSourceIndex says which source the form
 * describes, and m_loadingSource silences sourceChangedSlot while the code itself changes the
 * source. m_keptQuery holds the text last loaded, saved or accepted, and comparing it with
 * currentQuery decides whether closing, clearing or opening must ask first.
 */
#include "querytool/QueryTool.h"

#include "querybuilder/AggregateSelector.h"
#include "querybuilder/OptionsWidget.h"
#include "querybuilder/PropertyManager.h"
#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/QueryDataSourceManager.h"
#include "querybuilder/QueryDisplayWidget.h"
#include "querydocs/CriterionCheck.h"
#include "querydocs/QueryXml.h"
#include "querydocs/widgets/SavedQueryDisplayWidget.h"
#include "querytool/PreviewDialog.h"
#include "querytool/QueryPathDialog.h"
#include "querytool/QueryToolForm.h"
#include "querytool/SaveQueryDialog.h"
#include "querytool/SavedQueryStore.h"
#include "querytool/SourceQueryCache.h"
#include "utilsqt/BreakableText.h"
#include "utilsqt/FileDialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QtDebug>

#include <optional>

namespace {

std::vector<int> operatorCodes(const QList<CorvaneQuery::QueryOperator>& operators)
{
    return std::vector<int>(operators.begin(), operators.end());
}

} // namespace

QueryTool::QueryTool(int displayMode, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<QueryToolForm>()),
      m_savedQueries(std::make_unique<SavedQueryStore>()),
      m_sourceQueries(std::make_unique<SourceQueryCache>())
{
    ui->setupUi(this);
    ui->telvaraValuesCheckBox->hide();

    m_aggregateSelector = new CorvaneQuery::AggregateSelector(this);
    ui->aggLayout->insertWidget(0, m_aggregateSelector);
    m_aggregateSelector->hide();

    m_queryDisplay = new QueryDisplay::QueryDisplayWidget(this);

    auto* propertyLayout = new QVBoxLayout();
    propertyLayout->setContentsMargins(0, 0, 0, 0);
    m_dataSourceManager = new CorvaneQuery::QueryDataSourceManager(displayMode, this);
    CorvaneQuery::PropertyManager* propertyManager = m_dataSourceManager->propertyManager();
    propertyLayout->addWidget(propertyManager);
    ui->propertyWidget->setLayout(propertyLayout);

    m_optionsWidget = new CorvaneQuery::OptionsWidget(this);
    m_optionsWidget->hide();
    // The options go in at position 1 and the saved queries at 2, so this insertion must come
    // before the one below.
    ui->verticalLayout->insertWidget(1, m_optionsWidget);

    m_savedQueryWidget = new CorvaneQuery::SavedQueryDisplayWidget(this);
    ui->verticalLayout->insertWidget(2, m_savedQueryWidget);
    ui->verticalLayout->setContentsMargins(0, 0, 0, 0);

    ui->rhLayout->insertWidget(0, m_queryDisplay, 500);

    ui->hSplitter->setSizes({300, width() - 300});
    ui->vSplitter->setSizes({200, 100});

    connect(ui->clearButton, &QPushButton::clicked, this, &QueryTool::clearQuery);
    connect(ui->selectAllButton_, &QPushButton::clicked, this, &QueryTool::selectAll);
    connect(ui->hideButton, &QPushButton::clicked, this, &QueryTool::showSelected);
    connect(ui->saveButton, &QPushButton::clicked, this, &QueryTool::saveQuery);
    connect(ui->openButton, &QPushButton::clicked, this, &QueryTool::openQuery);
    connect(ui->deleteButton, &QPushButton::clicked, this, &QueryTool::deleteQuery);
    connect(ui->previewButton, &QPushButton::clicked, this, &QueryTool::previewQuery);
    connect(m_savedQueryWidget, &CorvaneQuery::SavedQueryDisplayWidget::querySelectedSignal, this,
            &QueryTool::openSavedEntry);
    connect(m_savedQueryWidget, &CorvaneQuery::SavedQueryDisplayWidget::manageFilesSignal, this,
            &QueryTool::manageFilesSlot);
    connect(m_queryDisplay, &QueryDisplay::QueryDisplayWidget::itemDroppedSignal, propertyManager,
            &CorvaneQuery::PropertyManager::selectItemSlot);
    connect(propertyManager, &CorvaneQuery::PropertyManager::currentChanged, this,
            &QueryTool::sourceChangedSlot);

    ui->deleteButton->setEnabled(false);
    // Delete acts on the selected entry: it is offered only while that is the query opened.
    if (auto* tree = m_savedQueryWidget->findChild<QTreeWidget*>(QStringLiteral("queryTree")))
        connect(tree, &QTreeWidget::itemSelectionChanged, this, &QueryTool::updateDeleteButton);

    // Tab leaves the notes for OK and Cancel, then the criteria.
    ui->notesEdit->setTabChangesFocus(true);
}

QueryTool::~QueryTool() = default;

void QueryTool::keyPressEvent(QKeyEvent* event)
{
    // Escape that nothing inside used would reject the window: criteria not yet run or saved
    // are given up only when the user says so. Cancel rejects as it always did.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (mayDiscardWork(tr("Close Query"), tr("Close the window")))
            reject();
        return;
    }
    // Return that a field, a list or a tree left unused would press the default button: it
    // never accepts the window. On a saved query's entry it opens that query. A focused button
    // takes Return itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        auto* tree = m_savedQueryWidget->findChild<QTreeWidget*>(QStringLiteral("queryTree"));
        if (tree && tree->hasFocus() && tree->currentItem())
            openSavedEntry(tree->currentItem()->data(0, Qt::UserRole).toString());
        return;
    }
    QDialog::keyPressEvent(event);
}

void QueryTool::closeEvent(QCloseEvent* event)
{
    // A window that is already hidden closes without the question. Ignoring the event keeps the
    // window open, with the form as it was.
    if (isVisible() && !mayDiscardWork(tr("Close Query"), tr("Close the window"))) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool QueryTool::mayDiscardWork(const QString& title, const QString& action)
{
    // The question is put only when something would be lost; otherwise the answer is yes at once.
    // The action starts the second line of the text, so it has to read on, as in "Close the window
    // and discard its criteria and notes?"
    return !holdsUnkeptWork() ||
           askQuestion(title, tr("This query has not been run or saved.\n%1 and discard its "
                                 "criteria and notes?")
                                  .arg(action));
}

bool QueryTool::holdsUnkeptWork()
{
    // Only criteria or notes count as work: a form with just properties selected is given up
    // without asking. Once there are some, the whole query text is compared, so a change in
    // anything else it holds counts too.
    const bool made =
        !m_queryDisplay->criteria().isEmpty() || !ui->notesEdit->toPlainText().isEmpty();
    return made && currentQuery() != m_keptQuery;
}

void QueryTool::keepCurrentQuery()
{
    // Takes the form's present text as the one that needs no question. The file is forgotten here,
    // so a caller that knows which file holds this text must set m_keptFile afterwards, as
    // savedQuerySelected does.
    m_keptQuery = currentQuery();
    m_keptFile.clear();
}

void QueryTool::setMessageHandler(MessageHandler handler)
{
    m_messageHandler = std::move(handler);
}

void QueryTool::setOpenFileChooser(FileChooser chooser)
{
    m_openFileChooser = std::move(chooser);
}

void QueryTool::setSaveFileChooser(FileChooser chooser)
{
    m_saveFileChooser = std::move(chooser);
}

void QueryTool::setQuestionHandler(QuestionHandler handler)
{
    m_questionHandler = std::move(handler);
}

bool QueryTool::askQuestion(const QString& title, const QString& text)
{
    // A handler gets the text as it is; only the message box gets it through breakableText. No is
    // the default button, so a plain Return does not agree to anything.
    if (m_questionHandler)
        return m_questionHandler(this, title, text);
    return QMessageBox::question(this, title, breakableText(text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void QueryTool::showMessage(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    if (m_messageHandler) {
        m_messageHandler(icon, this, title, text);
        return;
    }
    QMessageBox box(icon, title, breakableText(text), QMessageBox::Ok, this);
    box.exec();
}

// Window and small slots

bool QueryTool::run()
{
    return exec() == QDialog::Accepted;
}

int QueryTool::dialogVersion() const
{
    return 3;
}

void QueryTool::setWindowSize(int width, int height)
{
    resize(width, height);
}

void QueryTool::setExpandByDefault(bool expand)
{
    if (CorvaneQuery::PropertyManager* manager = m_dataSourceManager->propertyManager())
        manager->setExpandByDefault(expand);
}

void QueryTool::showSelected()
{
    CorvaneQuery::PropertyManager* manager = m_dataSourceManager->propertyManager();
    if (manager->showSelectedOnly()) {
        manager->setShowSelections(false);
        ui->hideButton->setText(QStringLiteral("Show Selected"));
    } else {
        manager->setShowSelections(true);
        ui->hideButton->setText(QStringLiteral("Show All"));
    }
}

void QueryTool::selectAll()
{
    CorvaneQuery::PropertyManager* manager = m_dataSourceManager->propertyManager();
    manager->setSelectedProperties(manager->propertyNames());
    if (manager->showSelectedOnly())
        manager->setShowSelections(true);
}

void QueryTool::clearQuery()
{
    if (!mayDiscardWork(tr("Clear Query"), tr("Clear the query")))
        return;
    // Only properties, criteria and notes are emptied; the source, the options and the aggregation
    // level stay as they are.
    m_dataSourceManager->propertyManager()->setSelectedProperties({});
    m_queryDisplay->setCriteria({});
    ui->notesEdit->clear();
}

// Data sources, options and comparison terms

void QueryTool::loadSourceDetails(QString sourceName, QString propertyDetails, bool isAggregate,
                                  bool smartsEnabled)
{
    // Filling in a source may make the property manager report a new current one. The flag keeps
    // sourceChangedSlot from treating that as a switch by the user, which would replace the form's
    // contents.
    m_loadingSource = true;
    m_dataSourceManager->loadSourceDetails(sourceName, propertyDetails, isAggregate, smartsEnabled);
    m_loadingSource = false;
    if (isAggregate)
        m_aggregateSelector->show();
}

void QueryTool::setAggregationLevelsForSource(QString sourceName, QStringList aggregationLevels)
{
    m_dataSourceManager->setAggregationLevelsForSource(sourceName, aggregationLevels);
}

void QueryTool::setStructureQueryOutput(QString sourceName, QString output_type)
{
    m_dataSourceManager->setStructureQueryOutput(sourceName, output_type);
}

void QueryTool::setTelvaraSearchable(QString sourceName, bool enabled)
{
    m_dataSourceManager->setTelvaraSearchable(sourceName, enabled);
}

bool QueryTool::searchTelvaraValues() const
{
    // Both are needed: a loaded query can leave the box ticked while it is hidden, for a source
    // that cannot be searched this way.
    return m_dataSourceManager->isTelvaraSearchable(m_currentSourceIndex) &&
           ui->telvaraValuesCheckBox->isChecked();
}

QList<CorvaneQuery::QueryOperator> QueryTool::supportedCompTerms(QString sourceName) const
{
    QList<CorvaneQuery::QueryOperator> terms;
    for (int code : m_dataSourceManager->sourceTerms(sourceName))
        terms.append(CorvaneQuery::QueryOperator(code));
    return terms;
}

void QueryTool::setSupportedCompTerms(QString sourceName,
                                      QList<CorvaneQuery::QueryOperator> newSupportedCompTerms)
{
    m_dataSourceManager->setSupportedCompTerms(sourceName, operatorCodes(newSupportedCompTerms));
}

void QueryTool::addConfigurationOption(QString display, QString key, bool enabled)
{
    m_optionsWidget->addOption(display, key, enabled);
    m_optionsWidget->show();
}

QVariantMap QueryTool::configurationOptions() const
{
    return m_optionsWidget->options();
}

// The query document

CorvaneQuery::Query QueryTool::buildQuery()
{
    CorvaneQuery::Query query;
    query.setProperties(m_dataSourceManager->propertyManager()->selectedProperties());
    query.setAggregator(m_aggregateSelector->aggregationLevel());
    query.setCriteria(m_queryDisplay->criteria());
    query.setNotes(ui->notesEdit->toPlainText());
    query.setDataSource(m_dataSourceManager->currentSourceName());
    query.setOptions(m_optionsWidget->options());
    // searchTelvaraValues looks at m_currentSourceIndex, so that index must still name the source
    // the form shows.
    query.setSearchTelvaraValues(searchTelvaraValues());
    return query;
}

QString QueryTool::currentQuery()
{
    const CorvaneQuery::Query query = buildQuery();
    CorvaneQuery::QueryXmlWriter writer(&query);
    const QString xml = writer.toXml();
    if (writer.hasError()) {
        qDebug() << writer.errorMessage();
        return {};
    }
    return xml;
}

void QueryTool::applyQuery(const CorvaneQuery::Query& query)
{
    // The settings come from the source at m_currentSourceIndex, not from the name inside the
    // query, so sourceChangedSlot and loadQuery set the index before they call this.
    const int index = m_currentSourceIndex;
    ui->telvaraValuesCheckBox->setVisible(m_dataSourceManager->isTelvaraSearchable(index));
    const std::vector<int> operators = m_dataSourceManager->supportedOperators(index);
    const auto [isAggregate, levels] = m_dataSourceManager->aggregationSettings(index);

    // A query without properties leaves the present selection alone; sourceChangedSlot passes such
    // a query the first time a source is visited.
    if (!query.properties().isEmpty())
        m_dataSourceManager->propertyManager()->setSelectedProperties(query.properties());
    // The criteria are written as the source reads structures, so its settings come first.
    const auto [smartsEnabled, output] = m_dataSourceManager->structureQuerySettings(index);
    m_queryDisplay->setSmartsEnabled(smartsEnabled);
    m_queryDisplay->setStructureQueryOutput(output);
    m_queryDisplay->setSupportedOperators(operators);
    m_queryDisplay->setCriteria(query.criteria());
    ui->notesEdit->setPlainText(query.notes());
    m_optionsWidget->setOptions(query.options());
    ui->telvaraValuesCheckBox->setChecked(query.searchTelvaraValues());

    m_aggregateSelector->setEnabled(isAggregate);
    if (isAggregate) {
        m_aggregateSelector->setAggregationLevels(levels);
        m_aggregateSelector->setAggregationLevel(query.aggregator());
    }
    // Stores what the widgets hold now rather than the query passed in, so the cache matches the
    // form even if a widget did not take over everything it was given.
    m_sourceQueries->keep(index, buildQuery());
}

void QueryTool::sourceChangedSlot(int sourceIndex)
{
    if (m_loadingSource)
        return;
    // The property manager has already switched: only the form's own parts describe the source
    // being left.
    m_sourceQueries->keep(m_currentSourceIndex, buildQuery());
    // Moved only after the old source's query is kept, since buildQuery and keep both need the old
    // index, and before applyQuery, which needs the new one.
    m_currentSourceIndex = sourceIndex;

    std::optional<CorvaneQuery::Query> query = m_sourceQueries->find(sourceIndex);
    // With nothing kept for this source, a bare query clears the criteria and notes of the source
    // just left, and the value search starts ticked where the source allows it.
    if (!query) {
        query.emplace();
        query->setDataSource(m_dataSourceManager->currentSourceName());
        query->setSearchTelvaraValues(m_dataSourceManager->isTelvaraSearchable(sourceIndex));
    }
    applyQuery(*query);
}

void QueryTool::loadQuery(QString querystring)
{
    CorvaneQuery::QueryXmlStatus status;
    CorvaneQuery::Query query;
    CorvaneQuery::readQueryXml(status, querystring, query);
    // A text that cannot be read leaves the criteria, notes and source as they are; only
    // setSmartsEnabled and the operators are set again from the current source.
    if (status.hasError()) {
        qDebug() << status.errorMessage();
        m_queryDisplay->setSmartsEnabled(
            m_dataSourceManager->structureQuerySettings(m_currentSourceIndex).first);
        m_queryDisplay->setSupportedOperators(
            m_dataSourceManager->supportedOperators(m_currentSourceIndex));
        return;
    }

    // Set before the source changes, so that sourceChangedSlot stays out and cannot put a kept
    // query in place of the one being loaded. A return added below must clear the flag first, or
    // later switches by the user would be ignored.
    m_loadingSource = true;
    if (!m_dataSourceManager->setCurrentSource(query.dataSource())) {
        showMessage(QMessageBox::Warning, tr("Load Query"),
                    QStringLiteral("Could not find the source specified for this query: %1")
                        .arg(query.dataSource()));
        m_loadingSource = false;
        return;
    }
    m_currentSourceIndex = m_dataSourceManager->currentSourceIndex();

    CorvaneQuery::PropertySearchModel* model =
        m_dataSourceManager->propertyModel(m_currentSourceIndex);
    if (model) {
        // Missing properties are reported but do not stop the loading: the criteria, notes and
        // options still reach the form.
        const QStringList missing = model->loadQueryProperties(query);
        if (!missing.isEmpty()) {
            showMessage(
                QMessageBox::Information, QStringLiteral("Missing Properties"),
                QStringLiteral(
                    "The following properties are no longer available for this data source: %1")
                    .arg(missing.join(QStringLiteral(", "))));
        }
        // This is a copy, so the criteria with their choices must be written back before
        // applyQuery shows them.
        QList<CorvaneQuery::QueryItem> criteria = query.criteria();
        model->attachValueChoices(criteria);
        query.setCriteria(criteria);
    }
    applyQuery(query);
    m_loadingSource = false;
    // The form's own text becomes the reference, not the text that was read, so a file that is
    // merely laid out differently does not count as edited.
    keepCurrentQuery();
}

// Query folders and saved queries

void QueryTool::setQueryDirectories(QStringList directories)
{
    // Folders that cannot be read are left out with no more than a debug line: of three folders
    // with one unreadable, two are passed on. m_directoriesChanged is not touched, since it tells
    // of edits made in the path dialog.
    QList<QDir> readable;
    for (const QString& path : directories) {
        const QDir directory(path);
        if (directory.isReadable())
            readable.append(directory);
        else
            qDebug() << "Can't read directory";
    }
    m_savedQueries->setFolders(readable);
    refreshSavedQueries();
}

QStringList QueryTool::getQueryDirectories() const
{
    QStringList paths;
    for (const QDir& directory : m_savedQueries->folders())
        paths.append(directory.absolutePath());
    return paths;
}

bool QueryTool::queryDirectoryChanged() const
{
    return m_directoriesChanged;
}

void QueryTool::disableUserFilePathSetting()
{
    if (auto* button = m_savedQueryWidget->findChild<QPushButton*>(QStringLiteral("manageButton")))
        button->hide();
}

void QueryTool::refreshSavedQueries()
{
    m_savedQueryWidget->clear();
    for (const SavedQueryFolder& folder : m_savedQueries->list())
        m_savedQueryWidget->addQueryDirectory(folder.name, folder.queries);
    // The opened path is forgotten along with the old entries, so Delete stays off until a query
    // is opened again, even after a save.
    m_openedPath.clear();
    ui->deleteButton->setEnabled(false);
}

void QueryTool::updateDeleteButton()
{
    // The test for an empty selection is needed because m_openedPath is empty too when nothing has
    // been opened, and the two would match.
    const QString selected = m_savedQueryWidget->selectedQueryPath();
    ui->deleteButton->setEnabled(!selected.isEmpty() && selected == m_openedPath);
}

// Replaces the form's contents without asking; openSavedEntry and openQuery put the question
// first, so any other caller has to do that itself.
void QueryTool::savedQuerySelected(QString path)
{
    if (path.isEmpty())
        return;
    SavedQueryStatus status;
    const QString text = m_savedQueries->importQuery(status, path);
    if (status.hasError()) {
        showMessage(QMessageBox::Warning, tr("Open Query"), status.errorMessage());
        // The list shows what the folders hold now.
        if (!QFileInfo::exists(path))
            refreshSavedQueries();
        m_openedPath.clear();
        updateDeleteButton();
        return;
    }
    loadQuery(text);
    // loadQuery ends with keepCurrentQuery, which clears m_keptFile, so the file can only be noted
    // after it. deleteQuery uses it later to see whether the query on screen has lost its file.
    if (currentQuery() == m_keptQuery)
        m_keptFile = path;
    m_openedPath = path;
    updateDeleteButton();
}

void QueryTool::openSavedEntry(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!mayDiscardWork(tr("Open Query"), tr("Open %1").arg(QFileInfo(path).completeBaseName()))) {
        // The list may already highlight the entry the user picked; this goes back to the one that
        // was opened before.
        selectOpenedEntry();
        return;
    }
    savedQuerySelected(path);
}

void QueryTool::selectOpenedEntry()
{
    auto* tree = m_savedQueryWidget->findChild<QTreeWidget*>(QStringLiteral("queryTree"));
    if (!tree)
        return;
    QTreeWidgetItem* opened = nullptr;
    // With nothing opened the loop ends at once and the pointer stays null, so the tree is left
    // without a selection.
    for (QTreeWidgetItemIterator item(tree); *item && !opened && !m_openedPath.isEmpty(); ++item)
        if ((*item)->data(0, Qt::UserRole).toString() == m_openedPath)
            opened = *item;
    tree->clearSelection();
    if (opened)
        tree->setCurrentItem(opened);
    updateDeleteButton();
}

void QueryTool::openQuery()
{
    const QString caption = tr("Open Query");
    const QString filter = QStringLiteral("*.xml");
    const QString path = m_openFileChooser
                             ? m_openFileChooser(this, caption, QString(), filter)
                             : UtilsQt::fileDialogGetOpenFileName(this, caption, QString(), filter);
    if (path.isEmpty() ||
        !mayDiscardWork(caption, tr("Open %1").arg(QFileInfo(path).completeBaseName())))
        return;
    savedQuerySelected(path);
}

QString QueryTool::askSaveFileName(const QString& caption, const QString& start,
                                   const QString& filter)
{
    // There are three ways to a name, tried in this order: the chooser that was set, the plain
    // file dialog when there are no query folders, and the dialog that works inside those folders.
    // An empty result means that nothing is to be saved.
    if (m_saveFileChooser)
        return m_saveFileChooser(this, caption, start, filter);
    const QList<QDir>& folders = m_savedQueries->folders();
    // The file dialog is told not to ask about overwriting, because saveQuery asks that itself
    // whichever way the name came; otherwise the user would be asked twice.
    if (folders.isEmpty())
        return UtilsQt::fileDialogGetSaveFileName(this, caption, start, filter, nullptr,
                                                  QFileDialog::DontConfirmOverwrite);
    // A saved query stays in a query folder: only a name is asked for.
    SaveQueryDialog dialog(folders, caption, this);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenPath() : QString();
}

void QueryTool::saveQuery()
{
    const QString start = m_savedQueries->startFolder();
    const QString caption = tr("Save Query");
    const QString filter = QStringLiteral("*.xml");
    const QString answer = askSaveFileName(caption, start, filter);
    if (answer.isEmpty())
        return;
    SavedQueryStatus named;
    // The answer is turned into the final path before the check for an existing file, so the
    // question is about the file that will be written.
    const QString fileName = m_savedQueries->savePath(named, answer, start);
    if (named.hasError()) {
        showMessage(QMessageBox::Warning, caption, named.errorMessage());
        return;
    }
    if (QFileInfo(fileName).isFile() &&
        !askQuestion(caption, tr("%1 already exists.\nDo you want to replace it?")
                                  .arg(QFileInfo(fileName).fileName())))
        return;

    SavedQueryStatus saved;
    // The returned text becomes m_keptQuery only when the save worked, so a failure does not make
    // the work count as saved.
    const QString xml = m_savedQueries->save(saved, fileName, buildQuery());
    if (saved.hasError()) {
        showMessage(QMessageBox::Warning, caption, saved.errorMessage());
        refreshSavedQueries(); // a folder gone meanwhile leaves the list
        return;
    }
    m_keptQuery = xml;
    m_keptFile = fileName;
    refreshSavedQueries();
}

void QueryTool::deleteQuery()
{
    const QString path = m_savedQueryWidget->selectedQueryPath();
    if (path.isEmpty()) {
        updateDeleteButton();
        return;
    }
    const QString title = tr("Delete Query");
    if (!askQuestion(title,
                     tr("Delete the saved query %1?\nThe file %2 is removed for good.")
                         .arg(QFileInfo(path).completeBaseName(), QDir::toNativeSeparators(path))))
        return;
    SavedQueryStatus status;
    m_savedQueries->remove(status, path);
    // If the deleted file was the one that held the form's query, m_keptQuery is emptied, so that
    // query counts as unsaved work again.
    if (status.hasError()) {
        showMessage(QMessageBox::Warning, title, status.errorMessage());
    } else if (!m_keptFile.isEmpty() && QFileInfo(m_keptFile) == QFileInfo(path)) {
        // The query shown is kept nowhere now.
        m_keptQuery.clear();
        m_keptFile.clear();
    }
    refreshSavedQueries();
}

void QueryTool::manageFilesSlot()
{
    qDebug() << "Managing files";
    QueryPathDialog dialog(this);
    dialog.setPaths(m_savedQueries->folders());
    if (dialog.exec() != QDialog::Accepted)
        return;
    qDebug() << "File paths changed";
    // The changed flag is set only when the list really differs, so pressing OK on an unchanged
    // list leaves it alone. Order counts as well, since the lists are compared entry by entry. The
    // saved queries are listed again in both cases.
    const QList<QDir> edited = dialog.paths();
    if (edited != m_savedQueries->folders()) {
        m_savedQueries->setFolders(edited);
        m_directoriesChanged = true;
    }
    refreshSavedQueries();
}

// Preview, test connection and accept

void QueryTool::previewQuery()
{
    if (!criteriaComplete(tr("Preview")))
        return;
    // Emptied first, so that a preview nobody answers does not show the data of an earlier one;
    // the row count then stays at -1.
    m_previewData.clear();
    m_previewStructures.clear();
    m_previewRowsFound = -1;
    const QString xml = currentQuery();
    // The receiver has to call setPreviewData before the emit returns, which a direct connection
    // allows, because the data is read on the very next line.
    emit previewQuerySignal(xml);
    // Lines that are no result rows tell why the query could not run.
    const bool failed = PreviewDialog::showsMessage(m_previewData, m_previewRowsFound);
    // A failed preview is remembered with its exact query text; a good one clears both fields, and
    // mayRunAfterPreview then stops asking.
    m_failedPreviewQuery = failed ? xml : QString();
    m_failedPreviewReason = failed ? PreviewDialog::messageText(m_previewData) : QString();

    PreviewDialog dialog(m_previewData, m_previewStructures, this, m_previewRowsFound);
    // Points at the dialog only from before previewDialogOpened until exec returns, as the dialog
    // lives on the stack.
    m_previewDialog = &dialog;
    emit previewDialogOpened();
    const int result = dialog.exec();
    m_previewDialog = nullptr;
    // Run starts the query as OK does, so it passes the same checks.
    if (result == QDialog::Accepted && criteriaComplete(tr("Run Query")) && passesTelvaraChecks() &&
        mayRunAfterPreview()) {
        // QDialog::accept is called directly below: the override here would run the same checks
        // again and could put the same question twice.
        keepCurrentQuery();
        QDialog::accept();
    }
}

bool QueryTool::mayRunAfterPreview()
{
    // Asks only while the query is still exactly the one that failed; after an edit the old
    // failure says nothing about the new text. Without a failed preview on record it passes at
    // once.
    if (m_failedPreviewQuery.isEmpty() || currentQuery() != m_failedPreviewQuery)
        return true;
    return askQuestion(tr("Run Query"),
                       tr("The preview of this query failed:\n%1\nRun the query all the same?")
                           .arg(m_failedPreviewReason));
}

void QueryTool::setPreviewData(QStringList data, QStringList structures, int rowsFound)
{
    m_previewData = data;
    m_previewStructures = structures;
    m_previewRowsFound = rowsFound;
}

bool QueryTool::criteriaComplete(const QString& title)
{
    // One problem is reported at a time: with two incomplete criteria, the user meets the second
    // message on the next try.
    const std::optional<CorvaneQuery::CriterionProblem> problem =
        CorvaneQuery::criteriaProblem(m_queryDisplay->criteria());
    if (!problem)
        return true;
    showMessage(QMessageBox::Warning, title,
                tr("The criterion on %1 is incomplete: %2.\nComplete or remove it first.")
                    .arg(problem->field, problem->reason));
    return false;
}

// The constructor makes no connection to this slot. Its name follows the pattern of object and
// signal that Qt's connectSlotsByName looks for, so a change of name could cut it off from the
// button.
void QueryTool::on_testConnectionButton_clicked()
{
    emit testConnectionSignal(m_dataSourceManager->currentSourceName());
}

bool QueryTool::passesTelvaraChecks()
{
    if (!m_dataSourceManager->isTelvaraSearchable(m_currentSourceIndex) ||
        !ui->telvaraValuesCheckBox->isChecked())
        return true;
    // Stops at the first criterion that does not fit, so one message appears even if several would
    // be refused. A composite criterion is turned down as a whole, without a look at its parts.
    for (const CorvaneQuery::QueryItem& criterion : m_queryDisplay->criteria()) {
        if (criterion.fieldType() == CorvaneQuery::COMPOSITE) {
            showMessage(QMessageBox::Warning, tr("Telvara Search Does Not Support OR"),
                        tr("Unfortunately, at the present time the Telvara database is unable "
                           "to provide OR based searches. It is possible to make multiple "
                           "searches and merge them with Brisvane functionality, however."));
            return false;
        }
        if (criterion.queryOperator() == CorvaneQuery::NEQ) {
            showMessage(QMessageBox::Warning, tr("Telvara Search Does Not Support NEQ"),
                        tr("Unfortunately, at the present time the Telvara database is unable "
                           "to provide NEQ based searches."));
            return false;
        }
    }
    return true;
}

void QueryTool::accept()
{
    // The order matters: each check may open a message, and the chain stops at the first that
    // fails, so the user deals with one at a time. The question about a failed preview comes last,
    // when nothing else stands in the way of the run.
    if (criteriaComplete(tr("Run Query")) && passesTelvaraChecks() && mayRunAfterPreview()) {
        // Once accepted, the query no longer counts as unkept, so closing the window after it is
        // shown again does not ask about it.
        keepCurrentQuery();
        QDialog::accept();
    }
}
