/*
 * Runs a query store against a temporary folder tree and checks how it lists, names, saves,
 * deletes and imports query files. Each test starts from the fixture's two folders, calls the
 * store with a fresh status object, then compares the returned text or path, the error message and
 * the files left on disk. Saved content is checked twice, as raw bytes and by parsing it again for
 * its notes, which serve as the marker that tells one query from another.
 */
#include "QueryToolTestSupport.h"

#include "querydocs/Query.h"
#include "querydocs/QueryXml.h"
#include "querytool/SavedQueryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using CorvaneQuery::Query;
using CorvaneQuery::SavedQueryInfo;
using namespace querytooltest;

namespace {

// The data source is the same for each query, so only the notes show which save a file came from.
Query withNotes(const QString& notes)
{
    Query query;
    query.setDataSource(QStringLiteral("Registry"));
    query.setNotes(notes);
    return query;
}

// A parse error is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. The test then goes on with whatever notes were read.
QString notesOf(const QByteArray& xml)
{
    CorvaneQuery::QueryXmlStatus status;
    Query query;
    CorvaneQuery::readQueryXml(status, QString::fromUtf8(xml), query);
    EXPECT_FALSE(status.hasError()) << status.errorMessage().toStdString();
    return query.notes();
}

/// The store over a temporary folder "team" that holds one query, a.xml, and an empty "mine".
class SavedQueryStoreTest : public ::testing::Test, protected QueryFolder
{
protected:
    // The folders are made before a.xml is written into one of them. A failed ASSERT here keeps
    // the test body from running without a usable temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(isValid());
        makeFolder("team");
        makeFolder("mine");
        write("team/a.xml", queryXml("Registry", {}, "kept"));
        // The order matters: the listing is expected to follow it, and the first folder is the one
        // expected as the start folder.
        store.setFolders({QDir(path("team")), QDir(path("mine"))});
    }

    // Hidden files are included so that a leftover temporary file would show up too. Sorting by
    // character code puts capitals first, so "Mixed.Xml" comes before "a.xml" in the expected
    // lists.
    QStringList files(const QString& folder) const
    {
        QStringList names = QDir(path(folder)).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    SavedQueryStore store;
};

TEST_F(SavedQueryStoreTest, ListsEachFolderWithTheFilesThatAreQueries)
{
    // Both conditions for being listed are tried apart: b.xml has the extension but holds no
    // query, and c.txt holds a query but lacks the extension. Neither appears in the expected
    // list, while UPPER.XML does, so the letter case of the extension does not count.
    write("team/b.xml", "this is not xml");
    write("team/c.txt", queryXml("Registry", {}));
    write("team/my.query.xml", queryXml("Registry", {}, "dotted"));
    write("team/UPPER.XML", queryXml("Registry", {}, "shouting"));

    const QList<SavedQueryFolder> listed = store.list();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].name, "team");
    QList<SavedQueryInfo> team = listed[0].queries;
    // Sorting here keeps the test independent of the order of queries within a folder. Only the
    // last extension is cut from a name, so my.query.xml is listed as "my.query".
    std::sort(team.begin(), team.end(),
              [](const SavedQueryInfo& a, const SavedQueryInfo& b) { return a.name < b.name; });
    const QList<SavedQueryInfo> expected = {
        {"UPPER", "shouting", QFileInfo(path("team/UPPER.XML")).absoluteFilePath()},
        {"a", "kept", QFileInfo(path("team/a.xml")).absoluteFilePath()},
        {"my.query", "dotted", QFileInfo(path("team/my.query.xml")).absoluteFilePath()}};
    EXPECT_EQ(team, expected);
    EXPECT_EQ(listed[1].name, "mine");
    EXPECT_TRUE(listed[1].queries.isEmpty());
    EXPECT_EQ(store.startFolder(), path("team"));
    EXPECT_TRUE(SavedQueryStore().list().isEmpty());
    EXPECT_TRUE(SavedQueryStore().startFolder().isEmpty());
}

TEST_F(SavedQueryStoreTest, SaveNamesAreOnesTheListShowsInsideTheQueryFolders)
{
    // This file differs only in letter case from the targets of the "mixed" and "Mixed" rows,
    // which must keep the typed spelling instead of taking over this one.
    write("team/Mixed.Xml", queryXml("Registry", {}));
    struct Case
    {
        QString answer;
        bool inQueryFolders; ///< the store knows the query folders
        QString file;        ///< relative to the temporary folder; empty when refused
        QString refusal;     ///< how the message starts
    };
    const QString cannotBeSaved = QStringLiteral("cannot be the name of a saved query");
    // An .xml ending in any letter case becomes a single lower-case one, so "clogp.XML" gives
    // clogp.xml. Other dots belong to the name, so "clogp.v2" gives clogp.v2.xml. Bare names land
    // in the folder passed to savePath, while a full path may choose another query folder.
    const Case cases[] = {
        {"result", true, "team/result.xml", {}},
        {"result.xml", true, "team/result.xml", {}},
        {"clogp.XML", true, "team/clogp.xml", {}},
        // Exactly the name typed: another letter case is another file.
        {"A", true, "team/A.xml", {}},
        {"a.XML", true, "team/a.xml", {}},
        {"mixed", true, "team/mixed.xml", {}},
        {"Mixed", true, "team/Mixed.xml", {}},
        {path("mine/upper.XML"), true, "mine/upper.xml", {}},
        {".xml", true, {}, "\".xml\" " + cannotBeSaved},
        {" ", true, {}, "\" \" " + cannotBeSaved},
        {".hidden", true, {}, "\".hidden\" " + cannotBeSaved},
        {"clogp.v2", true, "team/clogp.v2.xml", {}},
        {"logP 3.5", true, "team/logP 3.5.xml", {}},
        {"../escape", true, {}, "A query is saved in a query folder"},
        {"a/b", true, {}, "A query is saved in a query folder"},
        {path("nowhere/new.xml"), true, {}, "A query is saved in a query folder"},
        {"..", true, {}, "A query is saved in a query folder"},
        {"bad\tname", true, {}, "\"bad\tname\" cannot be the name of a file"},
        // Without query folders a query may go anywhere, under the same name rules.
        {path("nowhere/new"), false, "nowhere/new.xml", {}},
        {path("nowhere/.xml"), false, {}, "\".xml\" " + cannotBeSaved},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answer.toStdString());
        // A default store knows no folders, so rows with inQueryFolders set to false exercise the
        // unrestricted case.
        SavedQueryStore used;
        if (test.inQueryFolders)
            used = store;
        SavedQueryStatus status;
        const QString target = used.savePath(status, test.answer, path("team"));
        if (test.file.isEmpty()) {
            EXPECT_TRUE(target.isEmpty()) << target.toStdString();
            ASSERT_TRUE(status.hasError());
            EXPECT_TRUE(status.errorMessage().startsWith(test.refusal))
                << status.errorMessage().toStdString();
        } else {
            EXPECT_FALSE(status.hasError()) << status.errorMessage().toStdString();
            // Both sides are cleaned so that redundant separators or dots in a path do not count
            // as a difference.
            EXPECT_EQ(QDir::cleanPath(target), QDir::cleanPath(path(test.file)));
        }
    }
    // Nothing is written while a name is checked.
    EXPECT_EQ(files("team"), (QStringList{"Mixed.Xml", "a.xml"}));
    EXPECT_TRUE(files("mine").isEmpty());
}

TEST_F(SavedQueryStoreTest, SaveWritesTheQueryAndReplacesAFileWhole)
{
    // The order of rows matters: "second" must overwrite the file that "first" created, and the
    // last row replaces the fixture's "kept" with empty notes.
    const struct
    {
        QString file;
        QString notes;
    } saves[] = {{"team/result.xml", "first"}, {"team/result.xml", "second"}, {"team/a.xml", ""}};
    for (const auto& save : saves) {
        SCOPED_TRACE((save.file + " " + save.notes).toStdString());
        SavedQueryStatus status;
        const QString xml = store.save(status, path(save.file), withNotes(save.notes));
        EXPECT_FALSE(status.hasError()) << status.errorMessage().toStdString();
        // The text returned by save must be exactly what is on disk, encoded as UTF-8.
        EXPECT_EQ(read(save.file), xml.toUtf8());
        EXPECT_EQ(notesOf(read(save.file)), save.notes);
    }
    // The exact list also shows that saving leaves no extra file behind, hidden or not.
    EXPECT_EQ(files("team"), (QStringList{"a.xml", "result.xml"}));
}

TEST_F(SavedQueryStoreTest, AFailedSaveLeavesWhatWasThere)
{
    // The longest name a file can have: the temporary file beside it cannot be made.
    const QString longest = "team/" + QString(251, QLatin1Char('q')) + ".xml";
    write(longest, queryXml("Registry", {}, "old"));
    // A directory that is not empty takes the target name, so a file cannot replace it.
    makeFolder("team/folder.xml/inside");
    for (const QString& target : {longest, QStringLiteral("team/folder.xml")}) {
        SCOPED_TRACE(target.left(40).toStdString());
        const QByteArray before = read(target);
        SavedQueryStatus status;
        EXPECT_TRUE(store.save(status, path(target), withNotes("new")).isEmpty());
        ASSERT_TRUE(status.hasError());
        EXPECT_TRUE(status.errorMessage().startsWith("Unable to"))
            << status.errorMessage().toStdString();
        EXPECT_EQ(read(target), before);
    }
    EXPECT_EQ(notesOf(read(longest)), "old");
    EXPECT_TRUE(QDir(path("team/folder.xml/inside")).exists());
    // The two files are a.xml and the long name, 251 + 4 = 255 characters. The directory
    // folder.xml is not counted, and a leftover temporary file would make it three.
    EXPECT_EQ(files("team").size(), 2);
}

TEST_F(SavedQueryStoreTest, DeleteRemovesOnlyTheNamedFile)
{
    // The same path is deleted twice: the first call removes b.xml, the second finds nothing and
    // must report an error.
    write("team/b.xml", queryXml("Registry", {}));
    const struct
    {
        QString path;
        QStringList left; ///< in "team" afterwards; empty path: nothing removed
    } cases[] = {
        {path("team/b.xml"), {"a.xml"}},
        {path("team/b.xml"), {"a.xml"}},
        {QString(), {"a.xml"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        // This has to be read before the removal, since afterwards the file is gone in either
        // case.
        const bool present = QFile::exists(test.path);
        SavedQueryStatus status;
        store.remove(status, test.path);
        EXPECT_EQ(status.hasError(), !present);
        if (!present) {
            EXPECT_EQ(status.errorMessage(),
                      "Unable to delete file " + test.path +
                          ".\nCheck that you have permission to make changes to this directory");
        }
        EXPECT_EQ(files("team"), test.left);
    }
}

TEST_F(SavedQueryStoreTest, ImportReadsAQueryFromAnywhere)
{
    // The accented letter makes the comparison fail if the file's bytes are decoded with the wrong
    // encoding.
    const QString query = queryXml("Registry", {}, "élan");
    write("elsewhere.xml", query);
    write("notes.xml", "<html><body>meeting notes</body></html>");
    write("plain.xml", "not xml at all");
    const struct
    {
        QString file;
        QString text;    ///< what the import returns
        QString failure; ///< how the message starts; empty for none
    } cases[] = {
        {"elsewhere.xml", query, {}},
        {"team/a.xml", queryXml("Registry", {}, "kept"), {}},
        {"notes.xml", {}, QDir::toNativeSeparators(path("notes.xml")) + " is not a saved query"},
        {"plain.xml", {}, QDir::toNativeSeparators(path("plain.xml")) + " is not a saved query"},
        {"gone.xml", {}, "Unable to open file for reading.\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file.toStdString());
        SavedQueryStatus status;
        EXPECT_EQ(store.importQuery(status, path(test.file)), test.text);
        // This check covers the successful rows, because the prefix check below accepts every
        // message when no failure is expected.
        EXPECT_EQ(status.hasError(), !test.failure.isEmpty());
        EXPECT_TRUE(status.errorMessage().startsWith(test.failure))
            << status.errorMessage().toStdString();
    }
}

} // namespace
