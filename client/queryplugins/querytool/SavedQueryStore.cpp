#include "querytool/SavedQueryStore.h"

#include "querydocs/Query.h"
#include "querydocs/QueryXml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

bool sameFolder(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

} // namespace

QString SavedQueryStore::startFolder() const
{
    return m_folders.isEmpty() ? QString() : m_folders.first().path();
}

QList<SavedQueryFolder> SavedQueryStore::list() const
{
    QList<SavedQueryFolder> listed;
    for (const QDir& directory : m_folders) {
        QList<CorvaneQuery::SavedQueryInfo> entries =
            CorvaneQuery::readSavedQueries(directory.absolutePath());
        for (CorvaneQuery::SavedQueryInfo& entry : entries)
            entry.name = QFileInfo(entry.path).baseName();
        listed.append({directory.dirName(), entries});
    }
    return listed;
}

QString SavedQueryStore::savePath(SavedQueryStatus& status, const QString& answer,
                                  const QString& start) const
{
    const QString path = QDir(start).filePath(answer);
    const QString name = QFileInfo(path).fileName();
    const QString folder = QFileInfo(QDir::cleanPath(QDir(start).absoluteFilePath(answer))).path();
    if (!m_folders.isEmpty()) {
        const bool inQueryFolder =
            std::any_of(m_folders.begin(), m_folders.end(), [&folder](const QDir& queries) {
                return sameFolder(queries.absolutePath(), folder);
            });
        if (!inQueryFolder || name == QLatin1String("..") || name == QLatin1String(".")) {
            status.setError(tr("A query is saved in a query folder, under a name without a path "
                               "separator. \"%1\" leads to %2, so the query was not saved.")
                                .arg(QDir::toNativeSeparators(QDir(start).relativeFilePath(path)),
                                     QDir::toNativeSeparators(folder)));
            return {};
        }
    }
    const bool unusable = name.isEmpty() || name == QLatin1String(".") ||
                          name == QLatin1String("..") ||
                          std::any_of(name.begin(), name.end(),
                                      [](QChar c) { return c.category() == QChar::Other_Control; });
    if (unusable) {
        status.setError(
            tr("\"%1\" cannot be the name of a file, so the query was not saved.").arg(name));
        return {};
    }
    // The list shows a query by its file name up to the first dot, without the extension.
    QString stem = name;
    if (stem.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        stem.chop(4);
    QString problem;
    if (stem.trimmed().isEmpty())
        problem = tr("it gives the query no name to be listed by");
    else if (stem.startsWith(QLatin1Char('.')))
        problem = tr("a name that starts with a dot makes a hidden file, which the list of saved "
                     "queries does not show");
    else if (stem.contains(QLatin1Char('.')))
        problem = tr("the list shows a query by its name up to the first dot, so it would be "
                     "listed as \"%1\"")
                      .arg(stem.section(QLatin1Char('.'), 0, 0));
    if (!problem.isEmpty()) {
        status.setError(
            tr("\"%1\" cannot be the name of a saved query: %2. The query was not saved.")
                .arg(name, problem));
        return {};
    }
    const QDir directory = QFileInfo(path).dir();
    const QString fileName = stem + QStringLiteral(".xml");
    // A query whose name differs only in letter case is the same query in the list.
    const QStringList existing = directory.entryList(QDir::Files | QDir::Hidden);
    const auto same = std::find_if(existing.begin(), existing.end(), [&fileName](const QString& e) {
        return e.compare(fileName, Qt::CaseInsensitive) == 0;
    });
    return directory.filePath(same != existing.end() ? *same : fileName);
}

QString SavedQueryStore::save(SavedQueryStatus& status, const QString& path,
                              const CorvaneQuery::Query& query) const
{
    // The text exists before the file is touched, and the old file stays until the new one is
    // complete.
    CorvaneQuery::QueryXmlWriter writer(&query);
    const QString xml = writer.toXml();
    if (writer.hasError()) {
        status.setError(tr("The query could not be written: %1\nThe file was not changed.")
                            .arg(writer.errorMessage()));
        return {};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        status.setError(tr("Unable to open file for writing.\nCheck that you have permission to "
                           "write to this directory"));
        return {};
    }
    file.write(xml.toUtf8());
    if (!file.commit()) {
        status.setError(tr("Unable to write file %1.\n%2\nThe file was not changed.")
                            .arg(path, file.errorString()));
        return {};
    }
    return xml;
}

void SavedQueryStore::remove(SavedQueryStatus& status, const QString& path) const
{
    if (!QFile::remove(path)) {
        status.setError(tr("Unable to delete file %1.\nCheck that you have permission to make "
                           "changes to this directory")
                            .arg(path));
    }
}

QString SavedQueryStore::importQuery(SavedQueryStatus& status, const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        status.setError(QStringLiteral("Unable to open file for reading.\nCheck that you have "
                                       "permission to read from this directory"));
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    CorvaneQuery::QueryXmlStatus read;
    CorvaneQuery::Query query;
    CorvaneQuery::readQueryXml(read, text, query);
    if (read.hasError()) {
        status.setError(tr("%1 is not a saved query, so nothing was loaded.\n%2")
                            .arg(QDir::toNativeSeparators(path), read.errorMessage()));
        return {};
    }
    return text;
}
