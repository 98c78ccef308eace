/*
 * Tests how start paths of file dialogs are moved into a service folder below the home directory,
 * and that the dialog functions pass on their title, filters and options. The mapping depends on
 * two things that each test sets up itself: the setting written by setSaas and the folder created
 * by makeServiceHome. The fixture gives every test a fresh temporary home and settings folder, so
 * neither carries over. The last test opens real dialogs and answers them through a callback that
 * records what the dialog was given.
 */
#include "utilsqt/FileDialogs.h"

#include "../FileDialogAnswer.h"
#include "../TestSettingsScope.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace UtilsQt;

namespace {

// Standard strings are readable in failure messages and can be passed to SCOPED_TRACE.
std::string text(const QString& s)
{
    return s.toStdString();
}

const QString applicationName = QStringLiteral("utilsqt_tests");

} // namespace

/// A temporary home folder and settings location; the hosted-service setting is written per test.
class SaasTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps references to argc and argv, so they must live as long as the
        // application does.
        static int argc = 1;
        static char name[] = "utilsqt_tests";
        static char* argv[] = {name, nullptr};
        // A Qt program may have only one application object, and another suite of the same program
        // may have created it already.
        if (!QApplication::instance()) {
            varnextest::useProgramSettingsScope();
            application = new QApplication(argc, argv);
        }
        // Set outside the branch so that it also holds for an application created elsewhere;
        // setSaas writes under the same name.
        QCoreApplication::setApplicationName(applicationName);
    }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && settingsFolder.isValid());
        previousHome = qgetenv("HOME");
        // On Unix QDir::homePath() reads HOME, so from here on serviceHome() lies in the temporary
        // folder.
        qputenv("HOME", home.path().toUtf8());
        // The path applies only to QSettings objects created afterwards, so it must be set before
        // the first setSaas.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    }

    void TearDown() override { qputenv("HOME", previousHome); }

    // An invalid variant removes the key, which is how a test gets the state of a setting that was
    // never written.
    static void setSaas(const QVariant& value)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Corvane",
                           applicationName);
        if (value.isValid())
            settings.setValue("Environment/SaaS", value);
        else
            settings.remove("Environment/SaaS");
        settings.sync();
    }

    // Worked out anew at each call, so it follows HOME; the closing slash lets callers append a
    // file name directly.
    QString serviceHome() const { return QDir::homePath() + "/My Files/Home Folder/"; }

    // Creates the folder and empty files in it. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void makeServiceHome(const QStringList& files = {}) const
    {
        ASSERT_TRUE(QDir().mkpath(serviceHome()));
        for (const QString& file : files) {
            QFile f(serviceHome() + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }

    static inline QApplication* application = nullptr;
    QTemporaryDir home;
    QTemporaryDir settingsFolder;
    QByteArray previousHome;
};

TEST_F(SaasTest, SettingValuesDecideWhetherTheServiceIsHosted)
{
    struct Case
    {
        const char* name;
        QVariant value;
        bool hosted;
    };
    // Text counts as false when it is empty, "0" or "false" in any letter case, and as true
    // otherwise, which is also QVariant's own rule for turning text into a bool.
    const Case cases[] = {
        {"missing", QVariant(), false},
        {"false", QVariant(false), false},
        {"true", QVariant(true), true},
        {"text yes", QVariant(QString("yes")), true},
        {"text TRUE", QVariant(QString("TRUE")), true},
        {"text FaLsE", QVariant(QString("FaLsE")), false},
        {"text 0", QVariant(QString("0")), false},
        {"empty text", QVariant(QString("")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSaas(c.value);
        EXPECT_EQ(isSaasEnvironment(applicationName), c.hosted);
    }
    setSaas(true);
    // The setting belongs to one application: it is true under applicationName, yet another name
    // does not see it.
    EXPECT_FALSE(isSaasEnvironment("another application"));
}

TEST_F(SaasTest, StartPathsPassUnchangedWhenNotHosted)
{
    // The folder and a matching file exist, so only the setting can be what keeps the paths
    // unchanged.
    makeServiceHome({"notes.xml"});
    for (const QVariant& value : {QVariant(), QVariant(false)}) {
        setSaas(value);
        for (const QString& path : {QString(), QString("/elsewhere/notes.xml"), QString("rel")}) {
            SCOPED_TRACE(text(path));
            EXPECT_EQ(saasStartDirectory(path), path);
        }
    }
}

TEST_F(SaasTest, HostedWithoutServiceHomePassesUnchanged)
{
    // The service folder is left out on purpose: the fresh home is empty, so there is nowhere to
    // move the path to.
    setSaas(true);
    for (const QString& path : {QString(), QString("/elsewhere/notes.xml")}) {
        SCOPED_TRACE(text(path));
        EXPECT_EQ(saasStartDirectory(path), path);
    }
}

TEST_F(SaasTest, HostedStartPathsMoveIntoTheServiceHome)
{
    setSaas(true);
    makeServiceHome({"notes.xml"});
    const QString base = QDir::homePath();
    QString backslashed = base + "/My Files/Sub/notes.xml";
    // Replaces every slash, those of the home path too, so the text neither counts as lying in the
    // service area nor yields the file name notes.xml.
    backslashed.replace('/', '\\');
    struct Case
    {
        const char* name;
        QString path;
        QString expected;
    };
    // A path outside the service area keeps at most its last part: /elsewhere/notes.xml becomes
    // notes.xml in the service folder because that file exists there, while other.xml does not and
    // leaves just the folder. Paths already below "My Files" pass unchanged even if nothing exists
    // at them, as with x/y.xml. The comparison respects letter case, so "my files" counts as
    // outside.
    const Case cases[] = {
        {"empty", "", serviceHome()},
        {"file whose name exists there", "/elsewhere/notes.xml", serviceHome() + "notes.xml"},
        {"file whose name does not exist there", "/elsewhere/other.xml", serviceHome()},
        {"folder ending in a separator", "/elsewhere/", serviceHome()},
        {"already in the service home", serviceHome() + "x/y.xml", serviceHome() + "x/y.xml"},
        {"other folder of the service area", base + "/My Files/Shared/a.xml",
         base + "/My Files/Shared/a.xml"},
        {"service area with backslashes", backslashed, serviceHome()},
        {"other letter case", base + "/my files/notes.xml", serviceHome() + "notes.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(saasStartDirectory(c.path)), text(c.expected));
    }
}

namespace {

// Values copied while the dialog is open, since the test checks them only after the call has
// returned.
struct SeenDialog
{
    QString title;
    QString directory;
    QStringList nameFilters;
    QFileDialog::Options options;
};

} // namespace

TEST_F(SaasTest, DialogsGetTheirArgumentsAndTheMappedStartFolder)
{
    setSaas(true);
    makeServiceHome({"notes.xml"});
    // Qt's own dialog is needed because the answer looks up its name field as a child widget,
    // which a native dialog does not offer.
    const QFileDialog::Options options =
        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite;
    const QString filter = "Query files (*.xml);;All files (*)";
    // absolutePath() drops the closing slash, which makes the text comparable with the recorded
    // directory.
    const QString serviceFolder = QDir(serviceHome()).absolutePath();

    SeenDialog seen;
    // Makes the callback for one dialog: an empty file name cancels it, any other is chosen. The
    // name is captured by value because the callback runs after this lambda has returned.
    auto answer = [&seen](const QString& file) {
        return [&seen, file](QFileDialog* dialog) {
            // Recorded first, because selecting a filter or file below changes the dialog's state.
            seen = {dialog->windowTitle(), dialog->directory().absolutePath(),
                    dialog->nameFilters(), dialog->options()};
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            // The second filter is picked, not the preselected first, so the test can tell that
            // the choice is reported back.
            dialog->selectNameFilter("All files (*)");
            dialog->selectFile(file);
            // selectFile leaves the name field alone while it has the focus.
            if (auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                nameEdit->setText(file);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        };
    };

    QString selectedFilter;
    // Must be registered before the call, which blocks until the dialog is closed.
    varnextest::respondToNextFileDialog(answer(serviceHome() + "notes.xml"));
    const QString opened = fileDialogGetOpenFileName(nullptr, "Load Query", "/elsewhere/notes.xml",
                                                     filter, &selectedFilter, options);
    EXPECT_EQ(text(opened), text(serviceHome() + "notes.xml"));
    EXPECT_EQ(text(seen.title), "Load Query");
    EXPECT_EQ(text(seen.directory), text(serviceFolder));
    EXPECT_EQ(seen.nameFilters, filter.split(";;"));
    EXPECT_TRUE(seen.options.testFlags(options));
    EXPECT_EQ(text(selectedFilter), "All files (*)");

    varnextest::respondToNextFileDialog(answer(serviceHome() + "new.xml"));
    const QString saved =
        fileDialogGetSaveFileName(nullptr, "Save Query", "", filter, nullptr, options);
    EXPECT_EQ(text(saved), text(serviceHome() + "new.xml"));
    EXPECT_EQ(text(seen.title), "Save Query");
    EXPECT_EQ(text(seen.directory), text(serviceFolder));

    varnextest::respondToNextFileDialog(answer({}));
    EXPECT_TRUE(
        fileDialogGetSaveFileName(nullptr, "Save Query", "", filter, nullptr, options).isEmpty());

    varnextest::respondToNextFileDialog(answer({}));
    EXPECT_TRUE(
        fileDialogGetExistingDirectory(nullptr, "Select Query File Path", "/elsewhere",
                                       QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog)
            .isEmpty());
    // The service folder holds nothing named "elsewhere", so the dialog starts in the folder
    // itself.
    EXPECT_EQ(text(seen.title), "Select Query File Path");
    EXPECT_EQ(text(seen.directory), text(serviceFolder));
    EXPECT_TRUE(seen.options.testFlag(QFileDialog::ShowDirsOnly));
}
