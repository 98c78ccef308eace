// Command-line demo of the document layer: reads query XML or data-source XML files, reports
// what the readers say and prints what the writers produce (query XML again, or the hosted
// database JSON of a data source). "sd-table" reads an SD file with the molfile reader and
// prints one tab-separated row per record: name, SMILES and the named data items.
#include "molfiles/MolfileReader.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"
#include "querydocs/DataSourceConverter.h"
#include "querydocs/Query.h"
#include "querydocs/QueryXml.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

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

// A table cell: tabs and line breaks become spaces.
std::string tableCell(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Writes the header (NAME, SMILES, the items) and a row per record with a molecule; records
// without one are counted on stderr. Missing items give empty cells.
int writeSdTable(const std::string& path, const std::vector<std::string>& items)
{
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        std::cerr << "Cannot open " << path << '\n';
        return 1;
    }
    std::cout << "NAME\tSMILES";
    for (const std::string& item : items)
        std::cout << '\t' << tableCell(item);
    std::cout << '\n';
    MolfileReader reader;
    MolfileRecord record;
    int unreadable = 0;
    while (input.peek() != std::char_traits<char>::eof()) {
        reader.readRecord(record, input);
        // The reader keeps the drawing or the 3D positions; centres and double-bond stereo come
        // from that geometry (a drawing's as when the structure is shown).
        if (const corvane::MoleculePtr molecule = record.molecule()) {
            if (molecule->hasAnyDefinedPosition()) {
                OEMoleculeBridge bridge(molecule.get());
                bridge.perceiveAromaticity();
                bridge.clear();
            } else {
                perceiveStereoFrom3D(*molecule);
            }
        }
        const std::string smiles = moleculeToSmiles(record.molecule(), 125);
        if (smiles.empty()) {
            if (!input.eof() || !record.name().empty())
                ++unreadable;
            continue;
        }
        std::cout << tableCell(record.name()) << '\t' << tableCell(smiles);
        for (const std::string& item : items) {
            const auto& data = record.dataItems();
            const auto found = std::find_if(data.begin(), data.end(),
                                            [&](const SdDataItem& d) { return d.name == item; });
            std::cout << '\t' << (found == data.end() ? std::string() : tableCell(found->value));
        }
        std::cout << '\n';
    }
    if (unreadable)
        std::cerr << unreadable << " records of " << path << " have no readable structure\n";
    return std::cout.good() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() >= 2 && arguments.front() == "sd-table") {
        std::vector<std::string> items;
        for (const QString& item : arguments.mid(2))
            items.push_back(item.toStdString());
        return writeSdTable(QFile::encodeName(arguments.at(1)).toStdString(), items);
    }
    if (arguments.isEmpty()) {
        out() << "usage: varnex-demo [query|source] FILE...\n"
                 "       varnex-demo sd-table SDFILE [ITEM...]\n"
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
