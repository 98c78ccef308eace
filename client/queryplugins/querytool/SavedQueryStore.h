#pragma once

// The query files of the query folders: listing, the saved name of a query, saving through
// QSaveFile, deleting and importing, with a status that holds the sentence for the user. Qt Core
// files over querydocs' query XML; no widgets, it never talks to the user.

#include "querydocs/widgets/SavedQueryInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QString>

namespace CorvaneQuery {
class Query;
}

/// How a saved-query operation ended; an error holds the sentence for the user.
class SavedQueryStatus
{
public:
    bool hasError() const { return !m_errorMessage.isEmpty(); }
    const QString& errorMessage() const { return m_errorMessage; }
    void setError(const QString& message) { m_errorMessage = message; }

private:
    QString m_errorMessage;
};

/// A query folder as the saved-query tree shows it.
struct SavedQueryFolder
{
    /// The folder's own name, its last path component.
    QString name;
    /// Listed by the file name without its extension ("my.query.xml" is "my.query").
    QList<CorvaneQuery::SavedQueryInfo> queries;
};

/// The query files of the query folders: listing, the name a query is saved under, saving,
/// deleting and importing. Nothing here talks to the user: failures come back in the status.
class SavedQueryStore
{
    Q_DECLARE_TR_FUNCTIONS(SavedQueryStore)

public:
    void setFolders(const QList<QDir>& folders) { m_folders = folders; }
    const QList<QDir>& folders() const { return m_folders; }
    /// Where a save starts: the first folder's path as given, empty without folders.
    QString startFolder() const;

    /// Every folder in order with its files that read as query documents.
    QList<SavedQueryFolder> list() const;
    /// The file a save answer (relative to start) names: exactly the name typed, with ".xml" in
    /// any letter case replaced by ".xml". Empty, with the reason, when the answer leaves the
    /// query folders or gives no name the list would show (blank, hidden).
    QString savePath(SavedQueryStatus& status, const QString& answer, const QString& start) const;
    /// Writes the query as XML; a failure leaves the old file as it was. The text written, or
    /// empty on failure.
    QString save(SavedQueryStatus& status, const QString& path,
                 const CorvaneQuery::Query& query) const;
    void remove(SavedQueryStatus& status, const QString& path) const;
    /// The text of a query file from anywhere; empty when it cannot be read or is no query.
    QString importQuery(SavedQueryStatus& status, const QString& path) const;

private:
    QList<QDir> m_folders;
};
