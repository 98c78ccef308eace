#pragma once

// Reading the SMARTS hierarchy JSON files of a folder. Problems go to Qt's warning log, one
// warning per file that cannot be used. Qt Core's JSON and settings, with the SMARTS reader to
// check the entries; no widgets.

#include "querybuilder/SmartsHierarchyTreeItem.h"

#include <QString>
#include <QStringList>

#include <memory>

/// The key of the settings that names the folder of the hierarchy files.
inline constexpr char smartsHierarchyFolderKey[] = "varnex/smarts_json_path";

/// The readable "*.json" files of the folder in listing order, as folder + "/" + name; the
/// folder of the settings when `folder` is empty, and nothing when that is empty too.
QStringList smartsHierarchyFiles(const QString& folder);

/// The top group of the file's hierarchy; empty (after a warning) when the file cannot be
/// opened, is not a JSON object or its top node is not a group.
std::unique_ptr<SmartsHierarchyTreeItem> readSmartsHierarchyFile(const QString& path);
