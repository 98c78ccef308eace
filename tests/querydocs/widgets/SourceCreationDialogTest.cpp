/*
 * Drives a SourceCreationDialog through its named child controls and checks what comes out: source
 * XML, column records, preview requests, warnings and an exported JSON file. The fixture first
 * replaces the dialog's outside contacts, with a recorder for warnings and a script that answers
 * the preview signal; the export tests add a file chooser and a temporary home folder. Sources go
 * in as XML from sourceXml and come back through generateXml and readBack, so both directions of
 * the converter take part. A test that expects a modal dialog must create its driver before
 * calling specifyColumns, because that call returns only after the dialog has closed.
 */
#include "WidgetTestSupport.h"

#include "querydocs/DataSourceConverter.h"
#include "querydocs/widgets/SourceColumnEditor.h"
#include "querydocs/widgets/SourceCreationDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace QueryDataSource;
using namespace widgettest;

namespace {

// Parses XML into a fresh source for comparison. EXPECT is used because ASSERT macros need a void
// function, so after a parse failure the caller goes on with whatever was read.
DataSource readBack(const QString& xml)
{
    DataSource source;
    EXPECT_TRUE(DataSourceConverter(&source).readDataSourceXml(xml));
    return source;
}

// Builds a source with every database field filled in, including chemistry and cartridge, so a
// test can tell a value the dialog dropped or replaced from one that was never there.
QString sourceXml(const QString& connection, const QString& database,
                  const QString& encrypt = QStringLiteral("UnencryptedDataSource"))
{
    DataSource source;
    source.setName(QStringLiteral("Compounds"));
    source.setConnection(connection);
    source.setDatabase(database);
    source.setTemplate(QStringLiteral("select * from compounds"));
    source.setChemistry(QStringLiteral("smiles"));
    source.setCartridge(QStringLiteral("Brisvane"));
    source.setEncrypt(encrypt);
    source.setIdColumn(QStringLiteral("ID"));
    source.setColumns({column("ID", CorvaneQuery::TEXT)});
    return DataSourceConverter(&source).writeDataSourceXml();
}

/// Answers previews as the script's callable does, and records what it was asked.
struct PreviewScript
{
    QStringList headers;
    QVariantList data;
    // False records the request but hands nothing back, like a callable that returns without a
    // preview.
    bool callsBack = true;
    // One entry per emitted signal, in the order connection, SQL, database.
    QList<QStringList> requests;

    void connectTo(SourceCreationDialog& dialog)
    {
        // Dialog and receiver live in the same thread, so the lambda runs inside the emit and the
        // preview is in place when the emit returns. The lambda holds pointers to both objects, so
        // neither may move while the dialog can still emit.
        QObject::connect(&dialog, &SourceCreationDialog::previewDataSource, &dialog,
                         [this, &dialog](const QString& connection, const QString& sql,
                                         const QString& database) {
                             // Recorded before the early return, so an unanswered request is
                             // counted too.
                             requests.append({connection, sql, database});
                             if (!callsBack)
                                 return;
                             dialog.setPreviewHeaders(headers);
                             dialog.setPreviewData(data);
                         });
    }
};

} // namespace

class SourceCreationDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without this handler a warning opens a modal message box and the test waits for someone
        // to close it.
        dialog.setWarningHandler(warnings.handler());
        // The first entry added to an empty combo box becomes current, so each test starts on
        // Oracle. Reordering this list breaks the tests that rely on that.
        dialog.setDatabases({"Oracle", "SQLITE", "Postgres"});
        dialog.setCartridges({"RDKit", "Brisvane"});
        script.connectTo(dialog);
    }

    // Finds a control by its object name, so renaming a control in the dialog must be followed
    // here.
    template <typename Widget> Widget* form(const char* name)
    {
        return child<Widget>(&dialog, name);
    }

    SourceCreationDialog dialog;
    WarningRecorder warnings;
    PreviewScript script;
};

TEST_F(SourceCreationDialogTest, StartsInCreateMode)
{
    // A new dialog's title differs from the "Create Source" that clearSourceData sets later.
    EXPECT_EQ(dialog.windowTitle(), u"Create Data Source");
    EXPECT_EQ(form<QComboBox>("cbSourceType")->currentText(), u"Database");
    // isHidden reports the widget's own state, so it works on a dialog that was never shown;
    // isVisible would be false for all controls.
    EXPECT_FALSE(form<QGroupBox>("groupBoxDatabase")->isHidden());
    EXPECT_TRUE(form<QGroupBox>("groupBoxFile")->isHidden());
    EXPECT_FALSE(form<QGroupBox>("groupBoxFile")->isEnabled());
    EXPECT_TRUE(form<QPushButton>("fileButtonDB")->isHidden());
    EXPECT_EQ(form<QComboBox>("comboBoxDatabase")->currentText(), u"Oracle");
}

TEST_F(SourceCreationDialogTest, FileSourceRoundTrip)
{
    // The FILE@ prefix alone makes this a file source, although the XML also names Oracle as its
    // database. The prefix is cut off for display and put back on writing.
    dialog.setDataSource(sourceXml(QStringLiteral("FILE@/data/x.csv"), QStringLiteral("Oracle")));
    EXPECT_EQ(form<QComboBox>("cbSourceType")->currentText(), u"File");
    EXPECT_EQ(form<QLineEdit>("lineEditFilename")->text(), u"/data/x.csv");
    EXPECT_EQ(form<QLineEdit>("lineEditFilename")->toolTip(), u"/data/x.csv");
    EXPECT_TRUE(form<QGroupBox>("groupBoxDatabase")->isHidden());
    EXPECT_FALSE(form<QGroupBox>("groupBoxFile")->isHidden());
    EXPECT_EQ(dialog.windowTitle(), u"Edit Source");
    EXPECT_EQ(form<QPushButton>("previewButton")->text(), u"Edit details");

    const DataSource written = readBack(dialog.generateXml());
    EXPECT_EQ(written.connection(), u"FILE@/data/x.csv");
    // The loaded SQL and the "smiles" chemistry are not carried over: a file source is written
    // with the fixed template and an empty chemistry, while the ID column and column list survive.
    EXPECT_EQ(written.sourceTemplate(), u"%s");
    EXPECT_TRUE(written.chemistry().isEmpty());
    EXPECT_EQ(written.idColumn(), u"ID");
    EXPECT_EQ(written.columns().size(), 1);
}

TEST_F(SourceCreationDialogTest, ConnectionPrefixesByDatabaseKind)
{
    // The text in typed goes into the connection field; written and cartridge are what the
    // generated XML must hold.
    struct Case
    {
        const char* name;
        QString database;
        QString typed;
        QString written;
        QString cartridge;
    };
    // SQLITE adds its prefix, so "/db/x.sqlite" becomes "SQLITE@/db/x.sqlite", and it overrides
    // the chosen cartridge. With Oracle the same prefix is plain text and must pass through
    // untouched, as must the cartridge.
    const QList<Case> cases = {
        {"sqlite", "SQLITE", "/db/x.sqlite", "SQLITE@/db/x.sqlite", "Brisvane"},
        {"other kind keeps the text", "Oracle", "SQLITE@/db/x", "SQLITE@/db/x", "RDKit"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        form<QComboBox>("comboBoxDatabase")->setCurrentText(each.database);
        // Chosen again in each round, because loading the XML at the end of a round sets the form
        // anew. Brisvane in the SQLITE case can then come only from the dialog's own rule.
        form<QComboBox>("comboBoxCartridge")->setCurrentText(QStringLiteral("RDKit"));
        form<QLineEdit>("lineEditConnection")->setText(each.typed);
        const QString xml = dialog.generateXml();
        const DataSource written = readBack(xml);
        EXPECT_EQ(written.connection(), each.written);
        EXPECT_EQ(written.cartridge(), each.cartridge);

        // Emptied first, so the text checked below must come from loading the XML and not from the
        // earlier typing.
        form<QLineEdit>("lineEditConnection")->clear();
        dialog.setDataSource(xml);
        EXPECT_EQ(form<QLineEdit>("lineEditConnection")->text(), each.typed);
    }
}

TEST_F(SourceCreationDialogTest, SqliteConnectionWithoutPrefixIsShownWhole)
{
    // The database field, not the prefix, marks this as SQLITE. With no prefix to strip, the path
    // must not lose any leading characters.
    dialog.setDataSource(sourceXml(QStringLiteral("/db/plain.sqlite"), QStringLiteral("SQLITE")));
    EXPECT_EQ(form<QLineEdit>("lineEditConnection")->text(), u"/db/plain.sqlite");
    EXPECT_EQ(form<QComboBox>("comboBoxDatabase")->currentText(), u"SQLITE");
    // SQLITE offers a file button for its path and hides chemistry and cartridge, which do not
    // apply to it.
    EXPECT_FALSE(form<QPushButton>("fileButtonDB")->isHidden());
    EXPECT_TRUE(form<QLineEdit>("lineEditChemistry")->isHidden());
    EXPECT_TRUE(form<QComboBox>("comboBoxCartridge")->isHidden());
}

TEST_F(SourceCreationDialogTest, SpecifyColumnsSendsTheFormAndTakesTheEditedColumns)
{
    script.headers = {"ID", "IC50"};
    // Preview data is one flat list read row by row: four values under two headers make the rows
    // CPD-1, 1.5 and CPD-2, 2.
    script.data = {"CPD-1", 1.5, "CPD-2", 2};
    form<QComboBox>("comboBoxDatabase")->setCurrentText(QStringLiteral("SQLITE"));
    form<QLineEdit>("lineEditConnection")->setText(QStringLiteral("/db/x.sqlite"));
    form<QLineEdit>("lineEditSQL")->setText(QStringLiteral("select * from t"));

    {
        // The driver must exist before the modal call and is dropped at the end of the block, so
        // it cannot act on the next dialog.
        const auto driver = finishModalDialog(true);
        dialog.specifyColumns();
        EXPECT_TRUE(driver->ran());
    }
    ASSERT_EQ(script.requests.size(), 1);
    // The request carries the connection as it would be written, with the prefix, not as it was
    // typed.
    EXPECT_EQ(script.requests[0],
              (QStringList{"SQLITE@/db/x.sqlite", "select * from t", "SQLITE"}));
    const QList<DataSource::ColumnInfo> columns = dialog.dataSource().columns();
    ASSERT_EQ(columns.size(), 2);
    // The stored order is not the header order: ID was the first header, yet IC50 comes first. Its
    // values 1.5 and 2 make it a number column.
    EXPECT_EQ(columns[0].field, u"IC50");
    EXPECT_EQ(columns[0].type, CorvaneQuery::NUMBER);
    EXPECT_TRUE(warnings.warnings.isEmpty());

    // Cancel keeps the columns.
    script.headers = {"Other"};
    script.data = {"x"};
    {
        const auto driver = finishModalDialog(false);
        dialog.specifyColumns();
    }
    EXPECT_EQ(dialog.dataSource().columns(), columns);

    // The SQL text and the SQLITE choice stay in the hidden database controls, which shows that a
    // file request ignores them and sends the fixed template and an empty database.
    form<QComboBox>("cbSourceType")->setCurrentText(QStringLiteral("File"));
    form<QLineEdit>("lineEditFilename")->setText(QStringLiteral("/data/x.csv"));
    {
        const auto driver = finishModalDialog(false);
        dialog.specifyColumns();
    }
    EXPECT_EQ(script.requests.last(), (QStringList{"FILE@/data/x.csv", "%s", ""}));
}

TEST_F(SourceCreationDialogTest, UnusablePreviewsAreReportedAndOpenNoEditor)
{
    // One preview answer and the title of the single warning it must cause.
    struct Case
    {
        const char* name;
        QStringList headers;
        QVariantList data;
        bool callsBack;
        const char* title;
    };
    // The titles depend on what is missing. No values gives "No Preview Data" even with headers
    // present, values without headers give "Preview Failed", and two values under three headers
    // give no whole row, hence "Incomplete Preview".
    const QList<Case> cases = {
        {"callable hands back nothing", {}, {}, false, "No Preview Data"},
        {"empty preview", {}, {}, true, "No Preview Data"},
        {"headers without rows", {"a", "b"}, {}, true, "No Preview Data"},
        {"rows without headers", {}, {1, 2}, true, "Preview Failed"},
        {"less than one row", {"a", "b", "c"}, {1, 2}, true, "Incomplete Preview"},
    };
    const QList<DataSource::ColumnInfo> before = dialog.dataSource().columns();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Recorder and script are shared by all cases, so both are set afresh in each round.
        warnings.warnings.clear();
        script.headers = each.headers;
        script.data = each.data;
        script.callsBack = each.callsBack;
        // Rejects any dialog that opens by mistake, so the test fails with a message instead of
        // hanging in the modal loop.
        const ModalDriver unexpected([](QWidget* modal) {
            ADD_FAILURE() << "a dialog opened";
            qobject_cast<QDialog*>(modal)->reject();
        });
        dialog.specifyColumns();
        ASSERT_EQ(warnings.warnings.size(), 1);
        EXPECT_EQ(warnings.warnings[0].title, QString::fromUtf8(each.title));
        EXPECT_EQ(dialog.dataSource().columns(), before);
        // The button must be usable again after a failed preview, so the user can retry.
        EXPECT_TRUE(form<QPushButton>("previewButton")->isEnabled());
    }
}

TEST_F(SourceCreationDialogTest, IncompleteLastRowIsReportedAndLeftOut)
{
    script.headers = {"a", "b"};
    // Five values under two headers make two whole rows and leave "z" over, which is the one value
    // the warning counts. Unlike a preview without a whole row, this one still opens the editor.
    script.data = {"x", 1, "y", 2, "z"};
    QPointer<SourceColumnEditor> opened;
    {
        const ModalDriver driver([&opened](QWidget* modal) {
            opened = qobject_cast<SourceColumnEditor*>(modal);
            // Accepting is what stores the two columns checked at the end; a cancel would keep the
            // old list.
            qobject_cast<QDialog*>(modal)->accept();
        });
        dialog.specifyColumns();
        EXPECT_TRUE(driver.ran());
    }
    ASSERT_EQ(warnings.warnings.size(), 1);
    EXPECT_EQ(warnings.warnings[0].title, u"Incomplete Preview");
    EXPECT_TRUE(warnings.warnings[0].text.contains(u"the last 1 values"));
    EXPECT_EQ(dialog.dataSource().columns().size(), 2);
}

TEST_F(SourceCreationDialogTest, EncryptionMarkerResetsOnlyOnConnectionEdits)
{
    dialog.setDataSource(sourceXml("/db/a", "Oracle", "EncryptedDataSource"));
    EXPECT_EQ(dialog.dataSource().encrypt(), u"EncryptedDataSource");
    // Setting the text from code counts as an edit just as typing does, and a changed connection
    // can no longer be marked as encrypted.
    form<QLineEdit>("lineEditConnection")->setText(QStringLiteral("/db/b"));
    EXPECT_EQ(dialog.dataSource().encrypt(), u"UnencryptedDataSource");

    // Loading changes the same field, from "/db/b" to "/db/c", but must keep the marker that came
    // with the source.
    dialog.setDataSource(sourceXml("/db/c", "Oracle", "EncryptedDataSource"));
    EXPECT_EQ(dialog.dataSource().encrypt(), u"EncryptedDataSource")
        << "loading a second source is no edit";

    // Clearing drops the marker too, and returns title and button text to their wording for a new
    // source.
    dialog.clearSourceData();
    EXPECT_EQ(dialog.dataSource().encrypt(), u"UnencryptedDataSource");
    EXPECT_EQ(dialog.windowTitle(), u"Create Source");
    EXPECT_EQ(form<QPushButton>("previewButton")->text(), u"Create");
    EXPECT_TRUE(form<QLineEdit>("lineEditName")->text().isEmpty());
    EXPECT_EQ(form<QComboBox>("comboBoxDatabase")->currentText(), u"Oracle");
}

TEST_F(SourceCreationDialogTest, ChoiceListsAppend)
{
    dialog.setDatabases({"Oracle"});
    // Three entries from SetUp plus one: the list is appended to, not replaced, and the duplicate
    // Oracle is kept.
    EXPECT_EQ(form<QComboBox>("comboBoxDatabase")->count(), 4);
    form<QComboBox>("comboBoxDatabase")->setCurrentText(QStringLiteral("SQLITE"));
    EXPECT_TRUE(form<QLabel>("labelChemistry")->isHidden());
    EXPECT_TRUE(form<QLabel>("labelCartridge")->isHidden());
    // Leaving SQLITE must bring the hidden labels back and hide the file button again.
    form<QComboBox>("comboBoxDatabase")->setCurrentText(QStringLiteral("Postgres"));
    EXPECT_FALSE(form<QLabel>("labelChemistry")->isHidden());
    EXPECT_TRUE(form<QPushButton>("fileButtonDB")->isHidden());
}

TEST_F(SourceCreationDialogTest, BrowseSetsThePathOnlyWhenChosen)
{
    QString answer = QStringLiteral("/data/picked.csv");
    QStringList asked;
    // The lambda captures by reference, so changing answer later changes what the next click gets.
    dialog.setOpenFileChooser(
        [&](QWidget*, const QString& caption, const QString& start, const QString& filter) {
            asked = {caption, start, filter};
            return answer;
        });
    form<QComboBox>("cbSourceType")->setCurrentText(QStringLiteral("File"));
    form<QPushButton>("fileButton")->click();
    EXPECT_EQ(asked, (QStringList{"Choose Data Source", "", ""}));
    EXPECT_EQ(form<QLineEdit>("lineEditFilename")->text(), answer);
    EXPECT_EQ(form<QLineEdit>("lineEditFilename")->toolTip(), answer);

    // An empty answer stands for a cancelled file dialog.
    answer.clear();
    form<QPushButton>("fileButton")->click();
    // The second dialog starts from the path already in the field, and cancelling it leaves that
    // path alone.
    EXPECT_EQ(asked[1], u"/data/picked.csv");
    EXPECT_EQ(form<QLineEdit>("lineEditFilename")->text(), u"/data/picked.csv");
}

/// Export with a temporary host home folder.
class SourceExportTest : public SourceCreationDialogTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first; it installs the warning recorder and fills the lists
        // the export tests choose from.
        SourceCreationDialogTest::SetUp();
        ASSERT_TRUE(home.isValid());
        // Saved before it is overwritten, so that TearDown can write it back.
        previousHome = qgetenv("VARNEX_HOME");
        qputenv("VARNEX_HOME", home.path().toUtf8());
        dialog.setSaveFileChooser(
            [this](QWidget*, const QString& caption, const QString& start, const QString& filter) {
                // Stays empty until the chooser is called, which lets a test show that no file was
                // asked for.
                asked = {caption, start, filter};
                return answer;
            });
    }
    // The variable belongs to the whole process; left as it is, later tests would see a folder
    // that is removed with this fixture.
    void TearDown() override { qputenv("VARNEX_HOME", previousHome); }

    // The name is set through the form and holds non-ASCII letters, so the export test can check
    // the encoding.
    void loadValidSource()
    {
        dialog.setDataSource(sourceXml("/db/a", "Postgres"));
        form<QLineEdit>("lineEditName")->setText(QString::fromUtf8("Verbindungen \u00fc\u00df"));
    }
    // Emits the pressed signal directly. The export must therefore hang on pressed; a handler on
    // clicked would not run here.
    void pressExport() { form<QPushButton>("exportButton")->pressed(); }

    QTemporaryDir home;
    QByteArray previousHome;
    // Path returned by the save chooser; left empty it means cancel.
    QString answer;
    QStringList asked;
};

TEST_F(SourceExportTest, WritesUtf8JsonStartingInTheDataSourcesFolder)
{
    // The chooser starts in this subfolder only if it exists, so it is made before the export.
    ASSERT_TRUE(QDir(home.path()).mkdir("data_sources"));
    answer = home.filePath("data_sources/export.json");
    {
        // Closed by leaving the block, so the old text is on disk before the export opens the same
        // path.
        QFile old(answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and much longer export that must be replaced entirely");
    }
    loadValidSource();
    pressExport();
    EXPECT_TRUE(warnings.warnings.isEmpty());
    EXPECT_EQ(asked, (QStringList{"Export Telvara Data Source", home.filePath("data_sources"),
                                  "JSON Configuration File (*.json)"}));
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    ASSERT_TRUE(document.isObject());
    EXPECT_EQ(document.object().value("name").toString(),
              QString::fromUtf8("Verbindungen \u00fc\u00df"));
    EXPECT_EQ(document.object().value("idColumn").toString(), u"ID");
    // Parsing would also accept escaped letters, so the raw bytes are searched for the letters
    // themselves.
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("Verbindungen \u00fc\u00df").toUtf8()))
        << "written as UTF-8";
    // Rules out a byte order mark or other text before the object.
    EXPECT_TRUE(bytes.startsWith('{'));
    EXPECT_FALSE(bytes.contains("older"));
}

TEST_F(SourceExportTest, StartsInTheHomeFolderWithoutDataSources)
{
    loadValidSource();
    pressExport(); // cancelled: no answer
    // value(1) yields an empty string if the chooser was never called, so the check fails without
    // reading past the list.
    EXPECT_EQ(asked.value(1), QDir(home.path()).absolutePath());
    EXPECT_TRUE(warnings.warnings.isEmpty());
}

TEST_F(SourceExportTest, ValidationErrorsStopTheExport)
{
    dialog.setDataSource(sourceXml("/db/a", "Postgres"));
    dialog.clearSourceData(); // keeps the ID column
    // Only the database is set, so the ID column is the one required field missing.
    DataSource withoutId;
    withoutId.setDatabase(QStringLiteral("Postgres"));
    dialog.setDataSource(DataSourceConverter(&withoutId).writeDataSourceXml());
    answer = home.filePath("never.json");
    pressExport();
    ASSERT_EQ(warnings.warnings.size(), 1);
    EXPECT_EQ(warnings.warnings[0].title, u"Cannot Write Data Source to JSON");
    EXPECT_TRUE(warnings.warnings[0].text.endsWith(u"'idColumn': ['Missing required field']"));
    // Validation comes before the chooser, so the user does not pick a file for an export that
    // cannot happen.
    EXPECT_TRUE(asked.isEmpty()) << "no file is asked for";
    EXPECT_FALSE(QFileInfo::exists(answer));

    withoutId.setDatabase(QStringLiteral("Sybase"));
    dialog.setDataSource(DataSourceConverter(&withoutId).writeDataSourceXml());
    form<QComboBox>("comboBoxDatabase")->setCurrentText(QStringLiteral("SQLITE"));
    // Sybase is not among the entries from SetUp, so it is added before it can be selected.
    // Validation then rejects it although the list offers it.
    dialog.setDatabases({"Sybase"});
    form<QComboBox>("comboBoxDatabase")->setCurrentText(QStringLiteral("Sybase"));
    warnings.warnings.clear();
    pressExport();
    ASSERT_EQ(warnings.warnings.size(), 1);
    // Both errors share one warning: the database message, ending in the allowed values, then a
    // comma, a line break and the ID column error.
    EXPECT_TRUE(warnings.warnings[0].text.contains(u"SQLITE, None.',\n'idColumn'"))
        << warnings.warnings[0].text.toStdString();
}

TEST_F(SourceExportTest, UnwritableFileIsReportedAndNothingChanges)
{
    loadValidSource();
    // The folder is never created, so opening the file for writing fails after validation and the
    // chooser have passed.
    answer = home.filePath("missing-folder/export.json");
    pressExport();
    ASSERT_EQ(warnings.warnings.size(), 1);
    EXPECT_EQ(warnings.warnings[0].title, u"Failed to Write File");
    EXPECT_EQ(warnings.warnings[0].text,
              QStringLiteral("Could not open the file '%1' for writing. The configuration file has "
                             "not been exported.")
                  .arg(answer));
    EXPECT_FALSE(QFileInfo::exists(answer));
    EXPECT_TRUE(dialog.isEnabled());
}

TEST(SourceCreationMessageTest, DefaultWarningIsAModalBoxThatTestsCanClose)
{
    // Uses its own dialog instead of the fixture, so no warning handler is installed and the
    // built-in message box appears.
    SourceCreationDialog dialog;
    QString title;
    const ModalDriver driver([&title](QWidget* modal) {
        title = modal->windowTitle();
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // Ends the box's modal loop, which lets specifyColumns return.
        box->button(QMessageBox::Ok)->click();
    });
    dialog.specifyColumns(); // nothing connected: no preview
    EXPECT_TRUE(driver.ran());
    EXPECT_EQ(title, u"No Preview Data");
}

TEST_F(SourceCreationDialogTest, Screenshot)
{
    dialog.setDataSource(sourceXml("/db/compounds", "Postgres"));
    const QString path = saveScreenshot(&dialog, QStringLiteral("SourceCreationDialog.png"));
    EXPECT_FALSE(path.isEmpty());
    EXPECT_GT(QFileInfo(path).size(), 0);
    // isVisible can be asked here because the dialog is on screen after the screenshot, unlike in
    // the other tests.
    EXPECT_TRUE(form<QGroupBox>("groupBoxDatabase")->isVisible());
    EXPECT_FALSE(form<QGroupBox>("groupBoxFile")->isVisible());
    EXPECT_EQ(form<QLineEdit>("lineEditName")->text(), u"Compounds");
    EXPECT_EQ(form<QComboBox>("comboBoxDatabase")->currentText(), u"Postgres");
    EXPECT_EQ(form<QComboBox>("comboBoxCartridge")->currentText(), u"Brisvane");
    EXPECT_TRUE(form<QPushButton>("exportButton")->isVisible());
    dialog.close();
}
