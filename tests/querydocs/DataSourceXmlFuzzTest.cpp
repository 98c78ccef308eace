/*
 * Gives the XML reader damaged, deeply nested, very large and randomly edited text. The helper
 * readXml runs the converter on a fresh source and returns that source with the result and the
 * message, so a test can look at what was kept after a failed read. The tests require that
 * complete columns before an error survive, that a message is present exactly when reading fails,
 * and that whatever was read can be saved and read again. They run in a fixture that silences
 * debug output.
 */
#include "querydocs/DataSourceConverter.h"

#include "DataSourcePrinters.h"
#include "SampleDataSource.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <random>

using QueryDataSource::DataSource;
using QueryDataSource::DataSourceConverter;
using querydocstest::sampleSource;
using ColumnInfo = QueryDataSource::DataSource::ColumnInfo;

namespace {

// The reader logs every unknown attribute and element; keep the test output readable.
class QuietDebugLog : public ::testing::Test
{
protected:
    // The handler applies to the whole process, so the previous one is kept here and put back in
    // TearDown; otherwise later tests would lose their debug output as well.
    void SetUp() override { m_previous = qInstallMessageHandler(&dropDebug); }
    void TearDown() override { qInstallMessageHandler(m_previous); }

private:
    // Static because Qt takes a plain function pointer. Warnings and worse still reach stderr.
    static void dropDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    }
    QtMessageHandler m_previous = nullptr;
};

struct ReadResult
{
    // Also holds the columns read before an error, so it is worth checking when ok is false.
    DataSource source;
    bool ok = false;
    QString message;
    QStringList names() const
    {
        QStringList result;
        for (const ColumnInfo& info : source.columns())
            result << info.name;
        return result;
    }
};

ReadResult readXml(const QString& xml)
{
    ReadResult result;
    result.ok = DataSourceConverter(&result.source).readDataSourceXml(xml, &result.message);
    return result;
}

// Works on a copy, so a const source can be saved.
QString writeXml(DataSource source)
{
    return DataSourceConverter(&source).writeDataSourceXml();
}

QString repeated(const QString& text, int count)
{
    return text.repeated(count);
}

} // namespace

using DataSourceXmlFuzz = QuietDebugLog;

// Each case names the columns that must be there afterwards, whether or not reading succeeds.
// Unknown keywords, attributes and elements are no error, while text that is not well-formed XML
// or lacks a source element is one.
TEST_F(DataSourceXmlFuzz, BadInputGivesAnErrorAndKeepsEarlierColumns)
{
    // Deep enough that a reader which called itself for each nested element would be likely to run
    // out of stack.
    const int deep = 100000;
    struct Case
    {
        const char* label;
        QString xml;
        bool ok;
        // For a failing case these are the columns whose end tag came before the error; for a
        // successful one they are the full list.
        QStringList names;
    };
    const Case cases[] = {
        {"empty", "", false, {}},
        {"blank", " \n\t ", false, {}},
        {"not XML", "this is not XML", false, {}},
        {"binary", QString::fromLatin1("\x01\x02<\xff\xfe>\x7f", 7), false, {}},
        {"truncated start tag", "<source name=\"x", false, {}},
        {"no source element", "<sources/>", false, {}},
        {"wrongly nested",
         "<source><property>A</property><property>B</source></property>",
         false,
         {"A", "B"}},
        {"end tag of another element", "<source><property>A</property></property>", false, {"A"}},
        {"second root", "<source><property>A</property></source><source/>", false, {"A"}},
        {"unknown keywords and attributes",
         "<source what=\"x\"><property type=\"ALIEN\" hidden=\"maybe\" z=\"1\">A</property>"
         "<property type=\"\" q=\"\">B</property></source>",
         true,
         {"A", "B"}},
        {"deep unknown element inside source",
         "<source><property>A</property>" + repeated("<a>", deep) + repeated("</a>", deep) +
             "<property>B</property></source>",
         true,
         {"A", "B"}},
        {"deep wrapper around source",
         repeated("<a>", deep) + "<source><property>A</property></source>" + repeated("</a>", deep),
         true,
         {"A"}},
        {"deep children inside property",
         "<source><property>A" + repeated("<b>", deep) + repeated("</b>", deep) +
             "B</property><property>C</property></source>",
         true,
         {"AB", "C"}},
        {"deep and never closed",
         "<source><property>A</property>" + repeated("<a>", deep),
         false,
         {"A"}},
        {"entity expansion",
         "<!DOCTYPE source [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;"
         "&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;"
         "&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;"
         "&e;&e;&e;&e;&e;&e;\">]><source><property>A</property><property>&f;&f;&f;&f;&f;"
         "</property></source>",
         false,
         {"A"}},
        {"external entity",
         "<!DOCTYPE source [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<source><property>A</property><property>&x;</property></source>",
         true,
         {"A", ""}},
        {"undeclared prefix",
         "<source><property>A</property><property p:x=\"1\">B</property>",
         false,
         {"A"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const ReadResult read = readXml(testCase.xml);
        EXPECT_EQ(read.ok, testCase.ok) << read.message.toStdString();
        // The message has to be empty on success and filled on failure.
        EXPECT_EQ(read.message.isEmpty(), testCase.ok);
        QStringList names = read.names();
        // A column cut off by the error may follow the ones that were complete.
        if (!testCase.ok && names.size() > testCase.names.size())
            names.resize(testCase.names.size());
        EXPECT_EQ(names, testCase.names);
        // This text would turn up in a name if the file behind the external entity had been read
        // in. The check goes over the uncut list, so it covers a column cut off by an error too.
        for (const QString& name : read.names())
            EXPECT_FALSE(name.contains("root:"));
    }
}

TEST_F(DataSourceXmlFuzz, HugeTextsAreReadWhole)
{
    // About 10 MB of columns.
    const int count = 100000;
    QString many = "<source name=\"big\">";
    // The number replaces both places marked %1, while %d stays as it is because arg only replaces
    // a percent sign followed by a digit.
    for (int i = 0; i < count; ++i)
        many += QStringLiteral("<property field=\"f%1\" type=\"TEXT\" group=\"g\" units=\"3\" "
                               "dateformat=\"%d\">Column number %1</property>")
                    .arg(i);
    many += "</source>";
    // Keeps the test meaningful: if the column text were shortened, the size would have to be made
    // up elsewhere.
    ASSERT_GT(many.size(), 10'000'000);
    const ReadResult read = readXml(many);
    EXPECT_TRUE(read.ok) << read.message.toStdString();
    // The count has to be right before last() is called, which needs a list that is not empty.
    ASSERT_EQ(read.source.columns().size(), count);
    EXPECT_EQ(read.source.columns().last().field, QStringLiteral("f%1").arg(count - 1));

    // The first text was large through its number of columns; here a single attribute and a single
    // element text hold ten million characters each.
    const QString longValue(10'000'000, QLatin1Char('x'));
    const ReadResult one = readXml("<source name=\"" + longValue + "\"><property>" + longValue +
                                   "</property></source>");
    EXPECT_TRUE(one.ok);
    EXPECT_EQ(one.source.name().size(), longValue.size());
    ASSERT_EQ(one.source.columns().size(), 1);
    EXPECT_EQ(one.source.columns().first().name.size(), longValue.size());
}

// Cuts a saved source at every length short of the full text and reads each piece.
TEST_F(DataSourceXmlFuzz, TruncatedTextNeverLosesACompleteColumn)
{
    const DataSource original = sampleSource();
    const QString xml = writeXml(original);
    for (qsizetype length = 0; length < xml.size(); ++length) {
        const QString prefix = xml.left(length);
        SCOPED_TRACE(prefix.toStdString());
        const ReadResult read = readXml(prefix);
        // A piece that contains the end tag of the source may lack only the white space after it,
        // so no result is demanded there.
        if (!prefix.contains("</source>")) {
            EXPECT_FALSE(read.ok);
        }
        const QList<ColumnInfo>& columns = read.source.columns();
        // The writer escapes < in texts, so each match is a real end tag and the number of matches
        // is the number of complete columns.
        const qsizetype complete = prefix.count("</property>");
        ASSERT_GE(columns.size(), complete);
        // The column being read at the cut may be present with part of its content, hence one more
        // is allowed.
        ASSERT_LE(columns.size(), complete + 1);
        for (qsizetype i = 0; i < complete; ++i)
            EXPECT_EQ(columns[i], original.columns()[i]);
        // The name is either missing or whole, never the first part of a value cut in the middle.
        EXPECT_TRUE(read.source.name().isEmpty() || read.source.name() == original.name());
    }
}

// Damages a saved source at random, reads it, and saves what was read. That save must read without
// error, keep the number of columns and give the same text when saved once more. This holds for
// failed reads too, as their partial source is saved like the others.
TEST_F(DataSourceXmlFuzz, WhateverIsReadSurvivesASave)
{
    const QString xml = writeXml(sampleSource());
    const QStringList snippets = {"<",
                                  ">",
                                  "&",
                                  "\"",
                                  "'",
                                  "</property>",
                                  "<property>",
                                  "<x>",
                                  "</x>",
                                  "</source>",
                                  "<source>",
                                  "&#0;",
                                  "&#13;",
                                  "&amp;",
                                  "\t",
                                  "=",
                                  " a=\"b\"",
                                  "<!--",
                                  "-->",
                                  "<![CDATA[",
                                  "]]>",
                                  "type=\"x\"",
                                  "units=\"1e9\"",
                                  "error=\"nan\"",
                                  QString(QChar(0xD800))};
    // The fixed seed gives the engine the same sequence in every run, so a failing round can be
    // repeated.
    std::mt19937 random(20240305);
    // Both ends are included: pick(3) gives 0 to 3. A position may thus be size(), just behind the
    // last character, while an index into a list needs size() - 1.
    const auto pick = [&](qsizetype bound) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, bound)(random));
    };
    for (int round = 0; round < 3000; ++round) {
        QString mutated = xml;
        // Counts down to 0 inclusive, so a round makes one to four edits; a draw of 2 makes three.
        for (int edit = pick(3); edit >= 0; --edit) {
            const qsizetype at = pick(mutated.size());
            switch (pick(3)) {
            case 0:
                // A count that runs past the end removes only what is left.
                mutated.remove(at, pick(20));
                break;
            case 1:
                mutated.insert(at, snippets[pick(snippets.size() - 1)]);
                break;
            case 2:
                // Any ASCII character may go in, including NUL and other control characters that
                // XML does not allow.
                mutated.insert(at, QChar(char16_t(pick(0x7f))));
                break;
            default:
                // Copies a piece of up to 40 characters to another place, which can double tags or
                // attributes.
                mutated.insert(at, mutated.mid(pick(mutated.size()), pick(40)));
                break;
            }
        }
        SCOPED_TRACE(mutated.toStdString());
        const ReadResult read = readXml(mutated);
        EXPECT_EQ(read.ok, read.message.isEmpty());
        const QString saved = writeXml(read.source);
        const ReadResult reread = readXml(saved);
        // The writer may not produce text that its own reader refuses, however odd the source is.
        ASSERT_TRUE(reread.ok) << reread.message.toStdString();
        EXPECT_EQ(reread.source.columns().size(), read.source.columns().size());
        EXPECT_EQ(writeXml(reread.source), saved);
    }
}
