#pragma once

// The saved queries of a query folder: one record per "*.xml" file that reads as query XML, with
// the size limit of files read. Qt Core (files, query XML of querydocs); no widgets.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace CorvaneQuery {

/// One listed query file.
struct SavedQueryInfo
{
    /// The file's name without folder and ".xml" extension.
    QString name;
    /// The query document's notes.
    QString notes;
    /// Absolute path of the file.
    QString path;

    bool operator==(const SavedQueryInfo& other) const = default;
};

/// Files larger than this are not read as saved queries.
inline constexpr qint64 maxSavedQueryFileSize = 64 * 1024 * 1024;

/// The queries of a query folder: every file matching "*.xml" (files only, in name order) that
/// reads as query XML without error. Unreadable, oversized and malformed files are skipped; a
/// missing folder has none.
QList<SavedQueryInfo> readSavedQueries(const QString& folder);

} // namespace CorvaneQuery
