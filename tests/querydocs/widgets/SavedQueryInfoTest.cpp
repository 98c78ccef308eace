/*
 * Checks how a folder of files becomes a list of saved queries. Each test fills its own temporary
 * folder, calls readSavedQueries() on it and compares name, notes and absolute path of the
 * entries. Good files come from the project's XML writer, most bad ones are put together by hand.
 * A file that cannot be used is left out without an error, so a rejection shows as a missing
 * entry, usually beside a good file that must still be listed.
 */
#include "querydocs/widgets/SavedQueryInfo.h"

#include "querydocs/Query.h"
#include "querydocs/QueryXml.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using CorvaneQuery::SavedQueryInfo;

namespace {

// Builds a complete query with one criterion, MW below 500, so that the tests can vary the notes
// alone. The writer gets a pointer to the local query, which therefore has to live until toXml()
// has returned.
QString queryXml(const QString& notes, const QString& dataSource = QStringLiteral("Compounds"))
{
    CorvaneQuery::Query query;
    query.setDataSource(dataSource);
    query.setNotes(notes);
    CorvaneQuery::QueryItem item(CorvaneQuery::NUMBER);
    item.setField(QStringLiteral("MW"));
    item.setQueryOperator(CorvaneQuery::LT);
    item.setValues({QStringLiteral("500")});
    query.setCriteria({item});
    CorvaneQuery::QueryXmlWriter writer(&query);
    return writer.toXml();
}

// The elements are closed again in full, so the text is well-formed and its depth is the one thing
// that can get it refused.
QString deeplyNestedCriteria(int depth)
{
    QString xml = QStringLiteral("<query queryversion=\"1\">");
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("<criteria fieldtype=\"COMPOSITE\" field=\"f\">");
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("</criteria>");
    return xml + QStringLiteral("</query>");
}

// The notes sit on the root element, ahead of the nesting, and the file counts as readable if the
// reader gets past the unknown elements.
QString deeplyNestedUnknown(int depth)
{
    QString xml = QStringLiteral("<query notes=\"deep\">");
    xml += QStringLiteral("<x>").repeated(depth);
    xml += QStringLiteral("</x>").repeated(depth);
    return xml + QStringLiteral("</query>");
}

std::string describe(const QList<SavedQueryInfo>& entries)
{
    std::string out;
    // Notes are cut to 40 characters because one test uses two million of them, which would flood
    // the failure message.
    for (const SavedQueryInfo& entry : entries)
        out += "[" + entry.name.toStdString() + " | " + entry.notes.left(40).toStdString() + " | " +
               QFileInfo(entry.path).fileName().toStdString() + "] ";
    return out;
}

class SavedQueryInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    void write(const QString& name, const QByteArray& bytes) const
    {
        // The file is closed, and its buffer flushed, when this local object goes out of scope, so
        // a reader called afterwards sees the full content. A failed assertion leaves just this
        // helper; the calling test goes on.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    SavedQueryInfo entry(const QString& name, const QString& notes, const QString& file) const
    {
        return {name, notes, QFileInfo(path(file)).absoluteFilePath()};
    }

    // Removed with its content when the fixture is destroyed. gtest builds a new fixture for each
    // test, so no files carry over.
    QTemporaryDir folder;
};

} // namespace

TEST_F(SavedQueryInfoTest, ListsReadableQueryFilesInNameOrder)
{
    // Written before "a plain.xml", so the expected order must come from sorting and not from the
    // order of creation.
    write("b kinase.xml", queryXml("IC50 below 100 nM").toUtf8());
    write("a plain.xml", queryXml("").toUtf8());
    write("c.v2.xml", queryXml("dotted name").toUtf8());
    write("d bom.xml", "\xEF\xBB\xBF" + queryXml("with BOM").toUtf8());
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // The string is split after the two escapes because a hex escape takes in as many hex digits
    // as follow, and the "be" of the rest would count as such.
    write("e utf16.xml", utf16.encode(queryXml(QString::fromUtf8("\xC3\x9C"
                                                                 "bersicht"))));
    // A valid query under the wrong suffix, and below it a folder with the right one: neither may
    // be listed.
    write("notes.txt", queryXml("not a query file name").toUtf8());
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.xml"));

    // Just the last suffix is cut from the name: "c.v2.xml" becomes "c.v2".
    const QList<SavedQueryInfo> expected = {
        entry("a plain", "", "a plain.xml"),
        entry("b kinase", "IC50 below 100 nM", "b kinase.xml"),
        entry("c.v2", "dotted name", "c.v2.xml"),
        entry("d bom", "with BOM", "d bom.xml"),
        entry("e utf16",
              QString::fromUtf8("\xC3\x9C"
                                "bersicht"),
              "e utf16.xml"),
    };
    const QList<SavedQueryInfo> listed = CorvaneQuery::readSavedQueries(folder.path());
    EXPECT_EQ(listed, expected) << describe(listed);
    for (const SavedQueryInfo& each : listed)
        EXPECT_TRUE(QFileInfo(each.path).isAbsolute());
}

TEST_F(SavedQueryInfoTest, SkipsFilesThatAreNoQueries)
{
    const QByteArray valid = queryXml("kept").toUtf8();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // The binary case passes its length, 4 + 6 = 10, because its leading zero byte would otherwise
    // end the string. In the last case the entities grow tenfold per step, from 10 characters for
    // a to a million for f, so notes of ten million characters would come from a few hundred
    // bytes; a limit on file size alone does not catch that.
    const Case cases[] = {
        {"empty.xml", ""},
        {"text.xml", "this is not XML at all"},
        {"binary.xml", QByteArray("\x00\xFF\xFE\x01<query", 10)},
        {"wrong root.xml", "<source name=\"x\"/>"},
        {"truncated.xml", valid.left(valid.size() / 2)},
        {"bad entity.xml", "<query notes=\"&undefined;\"/>"},
        {"deep criteria.xml", deeplyNestedCriteria(CorvaneQuery::maxCriteriaDepth * 4).toUtf8()},
        {"laughs.xml", "<?xml version=\"1.0\"?><!DOCTYPE query [<!ENTITY a \"aaaaaaaaaa\">"
                       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                       "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                       "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                       "<query notes=\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"/>"},
    };
    write("valid.xml", valid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.bytes);
        const QList<SavedQueryInfo> listed = CorvaneQuery::readSavedQueries(folder.path());
        EXPECT_EQ(listed, QList<SavedQueryInfo>{entry("valid", "kept", "valid.xml")})
            << describe(listed);
        // Removed again, so that the next case stands alone beside the valid file.
        ASSERT_TRUE(QFile::remove(path(c.name)));
    }
}

TEST_F(SavedQueryInfoTest, ReadsLargeAndDeepFilesWithinLimits)
{
    // A large but sensible query is listed; deeply nested unknown elements are skipped over.
    const QString longNotes(2 * 1024 * 1024, QLatin1Char('n'));
    write("large.xml", queryXml(longNotes).toUtf8());
    // Unlike nested criteria, these levels mean nothing to the reader and must be passed over.
    // Doing that with one function call per level could exhaust the stack at 20000 levels.
    write("deep unknown.xml", deeplyNestedUnknown(20000).toUtf8());
    QList<SavedQueryInfo> listed = CorvaneQuery::readSavedQueries(folder.path());
    ASSERT_EQ(listed.size(), 2) << describe(listed);
    EXPECT_EQ(listed[0].name, "deep unknown");
    EXPECT_EQ(listed[0].notes, "deep");
    EXPECT_EQ(listed[1].name, "large");
    EXPECT_EQ(listed[1].notes.size(), longNotes.size());

    // A file beyond the size limit is not read at all (sparse, so the test stays quick).
    QFile huge(path("huge.xml"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.write(queryXml("huge").toUtf8()) > 0);
    // One byte above the limit; growing the file this way writes no data for the added part.
    ASSERT_TRUE(huge.resize(CorvaneQuery::maxSavedQueryFileSize + 1));
    huge.close();
    listed = CorvaneQuery::readSavedQueries(folder.path());
    EXPECT_EQ(listed.size(), 2) << describe(listed);
}

TEST_F(SavedQueryInfoTest, UnreadableAndMissingAreHarmless)
{
    write("kept.xml", queryXml("").toUtf8());
    // The link target is never created, so the name is found in the folder but cannot be opened.
    ASSERT_TRUE(QFile::link(path("nowhere.xml.target"), path("dangling.xml")));
    write("locked.xml", queryXml("locked").toUtf8());
    ASSERT_TRUE(QFile::setPermissions(path("locked.xml"), QFileDevice::Permissions()));
    // Asks the system whether this process can read the file, since the permission bits do not
    // bind root.
    const bool lockedIsReadable =
        ::access(QFile::encodeName(path("locked.xml")).constData(), R_OK) == 0;

    QList<SavedQueryInfo> expected = {entry("kept", "", "kept.xml")};
    if (lockedIsReadable) // running as root: permissions do not lock the file
        expected.append(entry("locked", "locked", "locked.xml"));
    const QList<SavedQueryInfo> listed = CorvaneQuery::readSavedQueries(folder.path());
    EXPECT_EQ(listed, expected) << describe(listed);
    QFile::setPermissions(path("locked.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    EXPECT_TRUE(CorvaneQuery::readSavedQueries(path("missing")).isEmpty());
    EXPECT_TRUE(CorvaneQuery::readSavedQueries(QString()).isEmpty());
    // A plain file given in place of a folder also yields an empty list, even though it is a valid
    // query itself.
    EXPECT_TRUE(CorvaneQuery::readSavedQueries(path("kept.xml")).isEmpty());
}
