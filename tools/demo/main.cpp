// Command-line demo of the document layer: reads query XML or data-source XML files, reports
// what the readers say and prints what the writers produce (query XML again, or the hosted
// database JSON of a data source).
#include "querydocs/DataSourceConverter.h"
#include "querydocs/Query.h"
#include "querydocs/QueryXml.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool readFile(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out() << "Cannot open " << path << ": " << file.errorString() << Qt::endl;
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

int showQuery(const QString& text)
{
    CorvaneQuery::QueryXmlStatus status;
    CorvaneQuery::Query query;
    CorvaneQuery::readQueryXml(status, text, query);
    if (status.hasError())
        out() << "Query XML error: " << status.errorMessage() << Qt::endl;
    CorvaneQuery::QueryXmlWriter writer(&query);
    out() << writer.toXml();
    for (const QString& warning : writer.warnings())
        out() << "Warning: " << warning << Qt::endl;
    return status.hasError() ? 1 : 0;
}

int showSource(const QString& text)
{
    QueryDataSource::DataSource source;
    QueryDataSource::DataSourceConverter converter(&source);
    QString error;
    const bool ok = converter.readDataSourceXml(text, &error);
    if (!ok)
        out() << "Data-source XML error: " << error << Qt::endl;
    QStringList messages;
    out() << converter.writeTelvaraSourceJson(messages) << Qt::endl;
    for (const QString& message : messages)
        out() << "Validation: " << message << Qt::endl;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        out() << "usage: varnex-demo [query|source] FILE...\n"
                 "A new query document:\n";
        CorvaneQuery::Query query;
        out() << CorvaneQuery::QueryXmlWriter(&query).toXml();
        return 0;
    }
    QString kind = "query";
    int status = 0;
    for (const QString& argument : arguments) {
        if (argument == "query" || argument == "source") {
            kind = argument;
            continue;
        }
        QString text;
        if (!readFile(argument, text)) {
            status = 1;
            continue;
        }
        out() << "== " << argument << Qt::endl;
        status |= kind == "query" ? showQuery(text) : showSource(text);
    }
    return status;
}
