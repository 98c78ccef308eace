/*
 * Builds the criteria and query XML that the tests load, prepares the window, and handles files
 * below a temporary folder. SetUp() diverts boxes and questions into one list, so no test waits
 * for a person.
 */
#include "QueryToolTestSupport.h"

#include "../querybuilder/PropertyDetailsSamples.h"

#include "querydocs/QueryXml.h"

#include <QDir>
#include <QFile>

namespace querytooltest {

using CorvaneQuery::QueryItem;

QueryItem criterion(const QString& field, CorvaneQuery::FieldType type,
                    CorvaneQuery::QueryOperator queryOperator, const QVariantList& values)
{
    QueryItem item(type);
    item.setField(field);
    item.setQueryOperator(queryOperator);
    item.setValues(values);
    return item;
}

// Uses the library's own writer, so test files follow the format the window reads.
QString queryXml(const QString& source, const QList<QueryItem>& criteria, const QString& notes,
                 const QString& aggregator)
{
    CorvaneQuery::Query query;
    query.setDataSource(source);
    query.setCriteria(criteria);
    query.setNotes(notes);
    query.setAggregator(aggregator);
    return CorvaneQuery::QueryXmlWriter(&query).toXml();
}

void QueryToolFixture::SetUp()
{
    // Handlers go in before the source is loaded, so a box raised by loading would be recorded
    // too.
    tool.setMessageHandler(
        [this](QMessageBox::Icon icon, QWidget*, const QString& title, const QString& text) {
            messages.append({icon, title, text});
        });
    // A question recorded as a message, answered with `answerYes`: no box waits for a person.
    tool.setQuestionHandler([this](QWidget*, const QString& title, const QString& text) {
        messages.append({QMessageBox::Question, title, text});
        // Read when the question comes, so a test may change it at any time before.
        return answerYes;
    });
    // Loaded first, which makes Registry source 0.
    tool.loadSourceDetails("Registry", propertysamples::registry(), false, true);
}

QString QueryFolder::path(const QString& relative) const
{
    return QDir(m_root.path()).filePath(relative);
}

// mkpath() also succeeds when the folder already exists.
void QueryFolder::makeFolder(const QString& relative) const
{
    EXPECT_TRUE(QDir(m_root.path()).mkpath(relative)) << relative.toStdString();
}

void QueryFolder::write(const QString& relative, const QString& text) const
{
    QFile file(path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    // The file is closed, and so flushed, when it goes out of scope.
    file.write(text.toUtf8());
}

QByteArray QueryFolder::read(const QString& relative) const
{
    QFile file(path(relative));
    // A missing file and an empty one give the same result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace querytooltest
