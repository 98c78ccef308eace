/*
 * Lists, names, writes, deletes and reads saved query files. A save takes two steps: savePath
 * turns the user's answer into a checked file path, and save writes to the path it is given
 * without repeating those checks. Failures are reported by setting the status, which success
 * leaves untouched, so each operation needs a fresh one.
 */
#include "querytool/SavedQueryStore.h"

#include "querydocs/Query.h"
#include "querydocs/QueryXml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Canonical paths resolve symbolic links, so two routes to one folder compare equal. They are
// empty for a missing folder, which would make any two missing folders look the same; in that case
// the cleaned absolute paths are compared as text.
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

// Nothing is cached: each call reads the folders again, so files added or deleted since then show
// up.
QList<SavedQueryFolder> SavedQueryStore::list() const
{
    QList<SavedQueryFolder> listed;
    for (const QDir& directory : m_folders) {
        listed.append(
            {directory.dirName(), CorvaneQuery::readSavedQueries(directory.absolutePath())});
    }
    return listed;
}

QString SavedQueryStore::savePath(SavedQueryStatus& status, const QString& answer,
                                  const QString& start) const
{
    const QString path = QDir(start).filePath(answer);
    const QString name = QFileInfo(path).fileName();
    // The cleaned path shows where the answer really leads: from "/q/mine", "../other/x" gives
    // "/q/other", which passes if that is a query folder, while "sub/x" gives "/q/mine/sub", which
    // passes only if that is one too.
    const QString folder = QFileInfo(QDir::cleanPath(QDir(start).absoluteFilePath(answer))).path();
    if (!m_folders.isEmpty()) {
        const bool inQueryFolder =
            std::any_of(m_folders.begin(), m_folders.end(), [&folder](const QDir& queries) {
                return sameFolder(queries.absolutePath(), folder);
            });
        // Cleaning folds a final "." or ".." away, and the folder left over might happen to be a
        // query folder, so the uncleaned name is tested as well.
        if (!inQueryFolder || name == QLatin1String("..") || name == QLatin1String(".")) {
            status.setError(tr("A query is saved in a query folder, under a name without a path "
                               "separator. \"%1\" leads to %2, so the query was not saved.")
                                .arg(QDir::toNativeSeparators(QDir(start).relativeFilePath(path)),
                                     QDir::toNativeSeparators(folder)));
            return {};
        }
    }
    // These tests also apply when no query folders are set and the folder check above is skipped.
    // An answer ending in a separator arrives here with an empty name.
    const bool unusable = name.isEmpty() || name == QLatin1String(".") ||
                          name == QLatin1String("..") ||
                          std::any_of(name.begin(), name.end(),
                                      [](QChar c) { return c.category() == QChar::Other_Control; });
    if (unusable) {
        status.setError(
            tr("\"%1\" cannot be the name of a file, so the query was not saved.").arg(name));
        return {};
    }
    // Only the extension is cut off for the list: a dot inside is part of the name.
    QString stem = name;
    // "my.query.XML" becomes "my.query" and is saved as "my.query.xml"; ".xml" alone leaves an
    // empty stem and is refused below.
    if (stem.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        stem.chop(4);
    QString problem;
    if (stem.trimmed().isEmpty())
        problem = tr("it gives the query no name to be listed by");
    else if (stem.startsWith(QLatin1Char('.')))
        problem = tr("a name that starts with a dot makes a hidden file, which the list of saved "
                     "queries does not show");
    if (!problem.isEmpty()) {
        status.setError(
            tr("\"%1\" cannot be the name of a saved query: %2. The query was not saved.")
                .arg(name, problem));
        return {};
    }
    // Exactly the name typed: a file whose name differs in letter case is another file.
    return QFileInfo(path).dir().filePath(stem + QStringLiteral(".xml"));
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
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    // Checked before opening so that a vanished folder gets its own message instead of the one
    // about permissions.
    if (!QFileInfo(path).dir().exists()) {
        status.setError(tr("Unable to open file for writing.\nThe query folder %1 no longer "
                           "exists, so the query was not saved.")
                            .arg(folder));
        return {};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        status.setError(tr("Unable to open file for writing.\nCheck that you have permission to "
                           "write to this directory\n%1")
                            .arg(folder));
        return {};
    }
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the target file alone.
    file.write(xml.toUtf8());
    if (!file.commit()) {
        status.setError(tr("Unable to write file %1.\n%2\nThe file was not changed.")
                            .arg(path, file.errorString()));
        return {};
    }
    return xml;
}

// The file is deleted outright, not moved to the trash, and a path without a file counts as a
// failure.
void SavedQueryStore::remove(SavedQueryStatus& status, const QString& path) const
{
    if (!QFile::remove(path)) {
        status.setError(tr("Unable to delete file %1.\nCheck that you have permission to make "
                           "changes to this directory")
                            .arg(path));
    }
}

// The path is not limited to the query folders. The text is parsed only to prove that it is a
// query; the parsed copy is dropped and the text is returned as decoded from the file.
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
