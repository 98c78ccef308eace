/*
 * Collects the description of a data source, either a file or a database query, and turns it into
 * XML or JSON. The form and the stored data source are kept apart: setDataSource() fills the form
 * from XML, and the form's values are copied back just before output is written. Column details
 * take a separate path, in which a preview is requested by signal, the receiver delivers headers
 * and cells through the setters, and the column editor's result is stored if accepted. Connections
 * carry a prefix that marks files and SQLITE databases, which is added on output and removed for
 * display.
 */
#include "querydocs/widgets/SourceCreationDialog.h"

#include "host/BrisvaneResourceLocator.h"
#include "querydocs/DataSourceConverter.h"
#include "querydocs/widgets/SourceColumnEditor.h"
#include "utilsqt/FileDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtDebug>

#include <type_traits>

namespace {

// Lets the form struct, which is no QObject, translate its texts in the dialog's context.
QString tr(const char* text)
{
    return SourceCreationDialog::tr(text);
}

const QString databaseType = QStringLiteral("Database");
const QString fileType = QStringLiteral("File");
// Marks a connection that names a file: "/data/a.csv" is stored as "FILE@/data/a.csv".
// setDataSource() recognises a file source by this prefix alone.
const QString filePrefix = QStringLiteral("FILE@");
// Put before the path of a SQLITE database in the stored connection, while the form shows the bare
// path.
const QString sqlitePrefix = QStringLiteral("SQLITE@");
const QString sqlite = QStringLiteral("SQLITE");

} // namespace

// Holds the widgets that the dialog reads or changes later; purely decorative labels and layouts
// stay local to setupUi(). The widgets belong to their Qt parents, not to this struct.
struct SourceCreationDialogForm
{
    QLineEdit* lineEditName = nullptr;
    QComboBox* cbSourceType = nullptr;
    QGroupBox* groupBoxFile = nullptr;
    QLineEdit* lineEditFilename = nullptr;
    QPushButton* fileButton = nullptr;
    QGroupBox* groupBoxDatabase = nullptr;
    QLabel* connectionLabel = nullptr;
    QLineEdit* lineEditConnection = nullptr;
    QPushButton* fileButtonDB = nullptr;
    QLineEdit* lineEditSQL = nullptr;
    QLabel* labelChemistry = nullptr;
    QLineEdit* lineEditChemistry = nullptr;
    QLabel* labelCartridge = nullptr;
    QComboBox* comboBoxCartridge = nullptr;
    QComboBox* comboBoxDatabase = nullptr;
    QPushButton* previewButton = nullptr;
    QPushButton* exportButton = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    template <typename Widget>
    static Widget* named(Widget* widget, const char* name, const char* toolTip = nullptr,
                         const char* placeholder = nullptr)
    {
        widget->setObjectName(QString::fromLatin1(name));
        if (toolTip)
            widget->setToolTip(tr(toolTip));
        // Checked at compile time because labels and push buttons, which also pass through here,
        // have no placeholder text.
        if constexpr (std::is_same_v<Widget, QLineEdit>)
            if (placeholder)
                widget->setPlaceholderText(tr(placeholder));
        return widget;
    }

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("SourceCreationDialog"));
        dialog->resize(818, 458);
        dialog->setWindowTitle(tr("Create Data Source"));
        auto* layout = new QVBoxLayout(dialog);

        auto* top = new QGridLayout();
        lineEditName =
            named(new QLineEdit(dialog), "lineEditName", "Set a name for the data source");
        cbSourceType = named(new QComboBox(dialog), "cbSourceType");
        top->addWidget(new QLabel(tr("Name:"), dialog), 0, 0);
        top->addWidget(lineEditName, 0, 1, 1, 2);
        top->addWidget(new QLabel(tr("Source type:"), dialog), 1, 0);
        top->addWidget(cbSourceType, 1, 1);
        top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
        layout->addLayout(top);

        groupBoxFile = named(new QGroupBox(tr("File details"), dialog), "groupBoxFile");
        auto* file = new QHBoxLayout(groupBoxFile);
        file->setContentsMargins(9, 9, 9, 9);
        lineEditFilename = named(new QLineEdit(groupBoxFile), "lineEditFilename", nullptr,
                                 "Select a file to use as a data source");
        // The path is set by the Browse button or from a loaded source, not by typing.
        lineEditFilename->setReadOnly(true);
        fileButton = named(new QPushButton(tr("Browse"), groupBoxFile), "fileButton",
                           "Select a file to use for this data source");
        file->addWidget(new QLabel(tr("File name:"), groupBoxFile));
        file->addWidget(lineEditFilename);
        file->addWidget(fileButton);
        // The dialog starts with "Database" selected, so the file group is switched off here.
        // typeChangedSlot() is not connected at that point and cannot do it for the initial state.
        groupBoxFile->setEnabled(false);
        groupBoxFile->setHidden(true);
        layout->addWidget(groupBoxFile);

        groupBoxDatabase = named(new QGroupBox(tr("Database details"), dialog), "groupBoxDatabase");
        auto* database = new QGridLayout(groupBoxDatabase);
        connectionLabel = named(new QLabel(tr("Connection:"), groupBoxDatabase), "connectionLabel");
        lineEditConnection = named(new QLineEdit(groupBoxDatabase), "lineEditConnection",
                                   "Specify the connection string for the data source",
                                   "Enter connection details for the data source");
        fileButtonDB = named(new QPushButton(tr("Browse"), groupBoxDatabase), "fileButtonDB",
                             "Select a file to use for this data source");
        // Browsing makes sense for a database kept in a file; databaseChangedSlot() shows the
        // button when SQLITE is chosen.
        fileButtonDB->setHidden(true);
        lineEditSQL = named(new QLineEdit(groupBoxDatabase), "lineEditSQL",
                            "Specify the template source query", "Enter template SQL statement");
        labelChemistry = named(new QLabel(tr("Chemistry:"), groupBoxDatabase), "labelChemistry");
        lineEditChemistry = named(new QLineEdit(groupBoxDatabase), "lineEditChemistry",
                                  "Specify a column to use for structural queries",
                                  "Specify the column for chemical structure queries");
        labelCartridge = named(new QLabel(tr("Cartridge:"), groupBoxDatabase), "labelCartridge");
        comboBoxCartridge = named(new QComboBox(groupBoxDatabase), "comboBoxCartridge",
                                  "Select a cartridge to use for structural queries");
        comboBoxDatabase =
            named(new QComboBox(groupBoxDatabase), "comboBoxDatabase", "Select a database type");
        database->addWidget(connectionLabel, 0, 0);
        database->addWidget(lineEditConnection, 0, 1);
        database->addWidget(fileButtonDB, 0, 2);
        database->addWidget(new QLabel(tr("SQL:"), groupBoxDatabase), 1, 0);
        database->addWidget(lineEditSQL, 1, 1);
        database->addWidget(labelChemistry, 2, 0);
        database->addWidget(lineEditChemistry, 2, 1);
        database->addWidget(labelCartridge, 3, 0);
        database->addWidget(comboBoxCartridge, 3, 1);
        database->addWidget(new QLabel(tr("Database:"), groupBoxDatabase), 4, 0);
        database->addWidget(comboBoxDatabase, 4, 1);
        layout->addWidget(groupBoxDatabase);

        auto* preview = new QHBoxLayout();
        previewButton = named(new QPushButton(tr("Create"), dialog), "previewButton",
                              "See the results of the query and define column properties");
        preview->addWidget(previewButton);
        preview->addStretch();
        layout->addLayout(preview);
        // Takes up spare height, which keeps the groups at the top when one of them is hidden.
        layout->addStretch();

        auto* bottom = new QHBoxLayout();
        exportButton = named(new QPushButton(tr("Export Telvara Source"), dialog), "exportButton");
        buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                               Qt::Horizontal, dialog),
                          "buttonBox");
        bottom->addWidget(exportButton);
        bottom->addWidget(buttonBox);
        layout->addLayout(bottom);
    }
};

// The file choosers are held as functions with the platform dialogs as defaults, so the slots do
// not depend on a particular dialog.
SourceCreationDialog::SourceCreationDialog(QWidget* parent)
    : QDialog(parent), m_form(std::make_unique<SourceCreationDialogForm>()),
      m_chooseOpenFile(
          [](QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
              return UtilsQt::fileDialogGetOpenFileName(parent, caption, start, filter);
          }),
      m_chooseSaveFile(
          [](QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
              return UtilsQt::fileDialogGetSaveFileName(parent, caption, start, filter);
          })
{
    m_form->setupUi(this);
    // The types are added before the signals are connected, so filling this box does not trigger
    // typeChangedSlot().
    m_form->cbSourceType->addItem(tr("Database"));
    m_form->cbSourceType->addItem(tr("File"));
    m_form->cbSourceType->setCurrentIndex(0);

    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_form->previewButton, &QPushButton::clicked, this,
            &SourceCreationDialog::specifyColumns);
    connect(m_form->cbSourceType, &QComboBox::currentIndexChanged, this,
            &SourceCreationDialog::typeChangedSlot);
    connect(m_form->fileButton, &QPushButton::clicked, this, &SourceCreationDialog::chooseFileSlot);
    connect(m_form->fileButtonDB, &QPushButton::clicked, this,
            &SourceCreationDialog::chooseDatabaseFileSlot);
    // Connected while the database box is still empty. The first entry that setDatabases() adds
    // becomes current and fires this signal, which sets the visibility of the SQLITE-dependent
    // fields.
    connect(m_form->comboBoxDatabase, &QComboBox::currentTextChanged, this,
            &SourceCreationDialog::databaseChangedSlot);
    connect(m_form->exportButton, &QPushButton::pressed, this,
            &SourceCreationDialog::exportTelvaraSourceSlot);
}

// Defined here because the form struct is incomplete in the header.
SourceCreationDialog::~SourceCreationDialog() = default;

// An empty handler drops the message, so callers must not rely on the user having seen it.
void SourceCreationDialog::warn(const QString& title, const QString& text)
{
    if (m_warn)
        m_warn(this, title, text);
}

// Copies the form into the data source and must run before anything is written from it. Columns
// and ID column are left alone, since they come from specifyColumns().
void SourceCreationDialog::collectSourceData()
{
    m_dataSource.setName(m_form->lineEditName->text());
    const QString type = m_form->cbSourceType->currentText();
    if (type == databaseType) {
        m_dataSource.setDatabase(m_form->comboBoxDatabase->currentText());
        m_dataSource.setCartridge(m_form->comboBoxCartridge->currentText());
        QString connection = m_form->lineEditConnection->text();
        // For SQLITE the connection gets its prefix, "/data/a.db" becoming "SQLITE@/data/a.db",
        // and the cartridge read from the box above is replaced by a fixed one, as its box is
        // hidden for this database.
        if (m_dataSource.database() == sqlite) {
            connection.prepend(sqlitePrefix);
            m_dataSource.setCartridge(QStringLiteral("Brisvane"));
        }
        m_dataSource.setConnection(connection);
        m_dataSource.setTemplate(m_form->lineEditSQL->text());
        m_dataSource.setChemistry(m_form->lineEditChemistry->text());
    } else if (type == fileType) {
        // A file has no SQL or chemistry field in the form, so the chemistry is emptied, which
        // removes a value left from a database source, and the template is fixed.
        m_dataSource.setConnection(filePrefix + m_form->lineEditFilename->text());
        m_dataSource.setChemistry(QString());
        m_dataSource.setTemplate(QStringLiteral("%s"));
    }
}

// The preview must arrive while the signal is being emitted: the receiver has to call
// setPreviewHeaders() and setPreviewData() before emit returns, because the results are examined
// right after it. A queued connection would therefore find both lists empty.
void SourceCreationDialog::specifyColumns()
{
    // Cleared first, so a preview that fails to deliver anything cannot be mistaken for the
    // previous one.
    m_previewHeaders.clear();
    m_previewData.clear();
    if (m_form->cbSourceType->currentText() == fileType) {
        emit previewDataSource(filePrefix + m_form->lineEditFilename->text(), QStringLiteral("%s"),
                               QString());
    } else {
        // Reads the form directly instead of calling collectSourceData(), so asking for a preview
        // leaves the stored data source unchanged. The SQLITE prefix is added just as it is there.
        const QString database = m_form->comboBoxDatabase->currentText();
        QString connection = m_form->lineEditConnection->text();
        if (database == sqlite)
            connection.prepend(sqlitePrefix);
        emit previewDataSource(connection, m_form->lineEditSQL->text(), database);
    }
    if (!previewUsable())
        return;

    // The editor starts from the stored columns, so types and names set in an earlier round
    // survive for fields that are still in the preview.
    SourceColumnEditor editor(m_previewHeaders, m_previewData, m_dataSource.columns(), this);
    editor.setWarningHandler(m_warn);
    // Possible only after construction, which fills the ID box. An id that is not among the TEXT
    // columns leaves "<None>" chosen.
    editor.setIdColumn(m_dataSource.idColumn());
    // On Cancel the edited copies are dropped and the stored columns stay as they were.
    if (editor.exec() != QDialog::Accepted)
        return;
    qDebug("Edited columns");
    m_dataSource.setColumns(editor.columns());
    m_dataSource.setIdColumn(editor.idColumn());
}

// Tells the user what is wrong with a preview that cannot be shown whole; false when the column
// editor cannot be opened on it.
bool SourceCreationDialog::previewUsable()
{
    // The tests run from nothing at all to merely incomplete, and their order matters: the
    // remainder further down would divide by zero if missing headers had not been ruled out first.
    const qsizetype headers = m_previewHeaders.size();
    const qsizetype cells = m_previewData.size();
    if (cells == 0) {
        if (headers == 0)
            warn(tr("No Preview Data"), tr("The preview returned no data. Check the connection "
                                           "details and the SQL statement."));
        else
            warn(tr("No Preview Data"),
                 tr("The preview returned %1 columns but no rows, so there are no values to show.")
                     .arg(headers));
        return false;
    }
    if (headers == 0) {
        warn(tr("Preview Failed"),
             tr("The preview returned %1 values but no column headers, so they cannot be shown.")
                 .arg(cells));
        return false;
    }
    // With 2 values for 3 columns the table would have no whole row to show or to guess types
    // from.
    if (cells < headers) {
        warn(tr("Incomplete Preview"),
             tr("The preview returned %1 values for %2 columns, which is less than one row.")
                 .arg(cells)
                 .arg(headers));
        return false;
    }
    // A partial last row is reported but does not stop the editor. For 7 values and 3 columns the
    // remainder is 1; the two whole rows are shown, matching the division in the column editor's
    // table.
    if (cells % headers != 0)
        warn(tr("Incomplete Preview"),
             tr("The preview returned %1 values for %2 columns; the last %3 values do not make up "
                "a whole row and are not shown.")
                 .arg(cells)
                 .arg(headers)
                 .arg(cells % headers));
    return true;
}

bool SourceCreationDialog::run()
{
    return exec() == QDialog::Accepted;
}

// Takes the current form contents first, so the caller need not have accepted the dialog or done
// anything else beforehand.
QString SourceCreationDialog::generateXml()
{
    collectSourceData();
    return QueryDataSource::DataSourceConverter(&m_dataSource).writeDataSourceXml();
}

// As for the XML, the form is read first. Problems found by the writer go into the caller's list,
// which should be examined before the text is used.
QString SourceCreationDialog::generateJson(QStringList& errorsList)
{
    collectSourceData();
    return QueryDataSource::DataSourceConverter(&m_dataSource).writeTelvaraSourceJson(errorsList);
}

// Call setDatabases() and setCartridges() first: the boxes are not editable, so setCurrentText()
// selects a value only if it is already listed and otherwise changes nothing.
void SourceCreationDialog::setDataSource(const QString& xml)
{
    // Starts from a new object, so nothing of a previously loaded source remains where the XML
    // gives no value.
    m_dataSource = QueryDataSource::DataSource();
    QString problem;
    // A failed read is logged and not treated as fatal; the form is filled with whatever was read
    // up to then.
    if (!QueryDataSource::DataSourceConverter(&m_dataSource).readDataSourceXml(xml, &problem))
        qDebug().noquote() << "Data source read in part:" << problem;

    {
        // Filling the form is no edit of the connection.
        const QSignalBlocker connectionBlocker(m_form->lineEditConnection);
        m_form->lineEditName->setText(m_dataSource.name());
        const QString connection = m_dataSource.connection();
        // The prefix decides the source type: "FILE@/data/a.csv" shows "/data/a.csv" and selects
        // "File". A change of the type box runs typeChangedSlot(), which switches the visible
        // group.
        if (connection.startsWith(filePrefix)) {
            m_form->lineEditFilename->setText(connection.mid(filePrefix.size()));
            m_form->cbSourceType->setCurrentText(fileType);
            m_form->lineEditFilename->setToolTip(m_form->lineEditFilename->text());
        } else {
            m_form->cbSourceType->setCurrentText(databaseType);
            m_form->comboBoxDatabase->setCurrentText(m_dataSource.database());
            // The path is shown without its prefix because collectSourceData() adds one again.
            // "SQLITE@/data/a.db" appears as "/data/a.db" and is written back in its full form.
            QString shown = connection;
            // Only a connection that carries the prefix loses it.
            if (m_dataSource.database() == sqlite && shown.startsWith(sqlitePrefix))
                shown.remove(0, sqlitePrefix.size());
            m_form->lineEditConnection->setText(shown);
            m_form->lineEditSQL->setText(m_dataSource.sourceTemplate());
            m_form->lineEditSQL->setToolTip(m_dataSource.sourceTemplate());
            m_form->lineEditChemistry->setText(m_dataSource.chemistry());
            m_form->comboBoxCartridge->setCurrentText(m_dataSource.cartridge());
        }
    }
    setWindowTitle(tr("Edit Source"));
    m_form->previewButton->setText(tr("Edit details"));
    // Made after the form is filled, so that later changes alone count as edits. The unique
    // connection keeps repeated calls from stacking up; when it already exists, the blocker above
    // prevents the refill from being taken for an edit.
    connect(m_form->lineEditConnection, &QLineEdit::textChanged, this,
            &SourceCreationDialog::connectionChangedSlot, Qt::UniqueConnection);
}

// Meant to be called by the receiver of previewDataSource() during the signal; specifyColumns()
// empties the list before each request.
void SourceCreationDialog::setPreviewHeaders(const QStringList& headers)
{
    m_previewHeaders = headers;
}

// The values come as one flat list, row after row, with as many per row as there are headers.
void SourceCreationDialog::setPreviewData(const QVariantList& data)
{
    m_previewData = data;
}

// Empties the stored source and the text fields and returns to "Database". The lists of databases
// and cartridges and their current entries are kept, so they need not be supplied again.
void SourceCreationDialog::clearSourceData()
{
    m_dataSource.clear();
    m_form->cbSourceType->setCurrentIndex(0);
    m_form->lineEditName->clear();
    m_form->lineEditFilename->clear();
    m_form->lineEditConnection->clear();
    m_form->lineEditSQL->clear();
    m_form->lineEditChemistry->clear();
    setWindowTitle(tr("Create Source"));
    m_form->previewButton->setText(tr("Create"));
}

// Appends to the entries already there instead of replacing them.
void SourceCreationDialog::setCartridges(const QStringList& cartridges)
{
    m_form->comboBoxCartridge->addItems(cartridges);
}

// Also appends. The first entry added to the empty box becomes current, which makes
// databaseChangedSlot() adjust the fields.
void SourceCreationDialog::setDatabases(const QStringList& databasess)
{
    m_form->comboBoxDatabase->addItems(databasess);
}

// Once the user changes a loaded connection, the encryption setting read with it no longer
// describes the new text, so it is replaced. Sources being newly created do not reach this slot
// until setDataSource() has connected it.
void SourceCreationDialog::connectionChangedSlot(const QString&)
{
    m_dataSource.setEncrypt(QStringLiteral("UnencryptedDataSource"));
}

// Shows exactly one of the two groups and disables the other as well. An index of -1 yields an
// empty text, which matches neither type and leaves the groups as they are.
void SourceCreationDialog::typeChangedSlot(int index)
{
    const QString type = m_form->cbSourceType->itemText(index);
    if (type != databaseType && type != fileType)
        return;
    const bool database = type == databaseType;
    m_form->groupBoxDatabase->setEnabled(database);
    m_form->groupBoxDatabase->setVisible(database);
    m_form->groupBoxFile->setEnabled(!database);
    m_form->groupBoxFile->setVisible(!database);
}

void SourceCreationDialog::chooseFileSlot()
{
    const QString path = m_chooseOpenFile(this, tr("Choose Data Source"),
                                          m_form->lineEditFilename->text(), QString());
    // An empty path means that the chooser was cancelled, and the earlier file stays selected.
    if (path.isEmpty())
        return;
    m_form->lineEditFilename->setText(path);
    m_form->lineEditFilename->setToolTip(path);
}

// Stores the bare path; the SQLITE prefix is added when the form is read. On a loaded source this
// setText() also triggers connectionChangedSlot(), because textChanged fires for changes made by
// code.
void SourceCreationDialog::chooseDatabaseFileSlot()
{
    const QString path = m_chooseOpenFile(this, tr("Choose Data Source"),
                                          m_form->lineEditConnection->text(), QString());
    if (path.isEmpty())
        return;
    m_form->lineEditConnection->setText(path);
    m_form->lineEditConnection->setToolTip(path);
}

// For SQLITE the path can be browsed for, while the chemistry and cartridge fields disappear;
// collectSourceData() supplies the cartridge itself in that case.
void SourceCreationDialog::databaseChangedSlot(const QString& database)
{
    const bool isSqlite = database == sqlite;
    m_form->fileButtonDB->setVisible(isSqlite);
    m_form->labelChemistry->setHidden(isSqlite);
    m_form->lineEditChemistry->setHidden(isSqlite);
    m_form->labelCartridge->setHidden(isSqlite);
    m_form->comboBoxCartridge->setHidden(isSqlite);
}

// Validates before asking for a path, so the user does not choose a file for a source that cannot
// be written. Each later step returns on failure after telling the user why.
void SourceCreationDialog::exportTelvaraSourceSlot()
{
    collectSourceData();
    QStringList messages;
    const QString json =
        QueryDataSource::DataSourceConverter(&m_dataSource).writeTelvaraSourceJson(messages);
    if (!messages.isEmpty()) {
        warn(tr("Cannot Write Data Source to JSON"),
             tr("Validation errors found while attempting to write data source to JSON. \nErrors "
                "found: %1")
                 .arg(messages.join(QStringLiteral(",\n"))));
        return;
    }

    QDir folder(BrisvaneResourceLocator::brisvaneHomeDirectory());
    folder.cd(QStringLiteral("data_sources")); // stays in the home folder when it is missing
    const QString path =
        m_chooseSaveFile(this, tr("Export Telvara Data Source"), folder.absolutePath(),
                         tr("JSON Configuration File (*.json)"));
    if (path.isEmpty())
        return;

    // The old file stays as it was unless the whole text was written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        warn(tr("Failed to Write File"), tr("Could not open the file '%1' for writing. The "
                                            "configuration file has not been exported.")
                                             .arg(path));
        return;
    }
    // The size is compared in bytes, so the text is converted first: "é" is one character but two
    // bytes in UTF-8.
    const QByteArray bytes = json.toUtf8();
    // A failed write returns -1 and a short one fewer bytes than asked; both differ from the size
    // and end the export.
    if (file.write(bytes) != bytes.size()) {
        // Taken before the cancel, so the message reports the write error itself.
        const QString reason = file.errorString();
        file.cancelWriting();
        warn(tr("Failed to Write File"),
             tr("Could not write the file '%1': %2. The configuration file has not been exported.")
                 .arg(path, reason));
        return;
    }
    // Until this point the data sits in a temporary file; commit() puts it in place of the target.
    // It can still fail after every write succeeded, so its result needs its own message.
    if (!file.commit())
        warn(tr("Failed to Write File"),
             tr("Could not write the file '%1': %2. The configuration file has not been exported.")
                 .arg(path, file.errorString()));
}
