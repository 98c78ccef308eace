/*
 * Lists the saved queries of one folder by reading and parsing each XML file in it. Each file
 * passes through readText for size and encoding, then through readQueryXml, and only the name,
 * notes and path are kept. A file that fails at either step is logged and skipped, so one bad file
 * does not hide the others.
 */
#include "querydocs/widgets/SavedQueryInfo.h"

#include "querydocs/Query.h"
#include "querydocs/QueryXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QtDebug>

#include <optional>

namespace CorvaneQuery {

namespace {

std::optional<QString> readText(const QFileInfo& file)
{
    if (file.size() > maxSavedQueryFileSize) {
        qDebug() << "Saved queries: skipping oversized file" << file.absoluteFilePath();
        return std::nullopt;
    }
    QFile input(file.absoluteFilePath());
    if (!input.open(QIODevice::ReadOnly)) {
        qDebug() << "Saved queries: cannot read" << file.absoluteFilePath() << input.errorString();
        return std::nullopt;
    }
    // The size may have changed since the listing; never read more than the limit.
    const QByteArray bytes = input.read(maxSavedQueryFileSize + 1);
    // The read asks for one byte beyond the limit, so a file of exactly the limit passes and a
    // longer one shows itself here without being read whole.
    if (bytes.size() > maxSavedQueryFileSize) {
        qDebug() << "Saved queries: skipping oversized file" << file.absoluteFilePath();
        return std::nullopt;
    }
    // A byte-order mark selects the encoding; without one the text is UTF-8.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    return QString(decoder.decode(bytes));
}

} // namespace

QList<SavedQueryInfo> readSavedQueries(const QString& folder)
{
    QList<SavedQueryInfo> entries;
    // An empty path has to be caught, since QDir would take it for the current directory.
    if (folder.isEmpty())
        return entries;
    const QDir directory(folder);
    if (!directory.exists())
        return entries;

    const QFileInfoList files =
        directory.entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const std::optional<QString> text = readText(file);
        if (!text)
            continue;
        QueryXmlStatus status;
        Query query;
        readQueryXml(status, *text, query);
        if (status.hasError()) {
            qDebug() << "Saved queries: skipping" << file.absoluteFilePath()
                     << status.errorMessage();
            continue;
        }
        // Only the last suffix is dropped: "a.b.xml" is listed as "a.b".
        entries.append({file.completeBaseName(), query.notes(), file.absoluteFilePath()});
    }
    return entries;
}

} // namespace CorvaneQuery
