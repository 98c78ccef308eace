#pragma once

// The query window as the query-tool tests open it, and the query files they write.

#include "querydocs/Query.h"
#include "querytool/QueryTool.h"

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

namespace querytooltest {

/// A message box (or question) the window would have shown.
struct Message
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

CorvaneQuery::QueryItem criterion(const QString& field, CorvaneQuery::FieldType type,
                                  CorvaneQuery::QueryOperator queryOperator,
                                  const QVariantList& values);
/// The query XML of a document on the source with these criteria.
QString queryXml(const QString& source, const QList<CorvaneQuery::QueryItem>& criteria,
                 const QString& notes = {}, const QString& aggregator = {});

/// The query window over the registry source (a SMARTS source), its message boxes and questions
/// recorded.
class QueryToolFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    QueryTool tool;
    QList<Message> messages;
    bool answerYes = false;
};

/// A temporary folder for query files; paths are relative to it.
class QueryFolder
{
public:
    bool isValid() const { return m_root.isValid(); }
    QString path(const QString& relative) const;
    /// Makes the folder and the folders above it.
    void makeFolder(const QString& relative) const;
    void write(const QString& relative, const QString& text) const;
    /// The file's bytes; empty when it cannot be read.
    QByteArray read(const QString& relative) const;
    QString readText(const QString& relative) const { return QString::fromUtf8(read(relative)); }

private:
    QTemporaryDir m_root;
};

} // namespace querytooltest
