#pragma once

// Snapshot records compared field by field, for the tests of what keeps and gives back records.

#include "canvas/snapshot/SceneSnapshotRecords.h"

#include <string>

/// Every field the same, texts null or not alike, numbers by their bits.
inline std::string recordDifferences(const SceneSnapshotRecords& a, const SceneSnapshotRecords& b)
{
    std::string found;
    const auto text = [&found](const QString& x, const QString& y, const std::string& what) {
        if (x != y || x.isNull() != y.isNull())
            found += what + "; ";
    };
    const auto same = [&found](bool equal, const std::string& what) {
        if (!equal)
            found += what + "; ";
    };
    same(a.atoms.size() == b.atoms.size() && a.bonds.size() == b.bonds.size() &&
             a.linkers.size() == b.linkers.size(),
         "record counts");
    if (!found.empty())
        return found;
    for (qsizetype i = 0; i < a.atoms.size(); ++i) {
        const SnapshotAtomRecord& x = a.atoms[i];
        const SnapshotAtomRecord& y = b.atoms[i];
        const std::string at = "atom " + std::to_string(i) + " ";
        same(sameAtomRecord(x, y), at + "record");
        text(x.atomArchive, y.atomArchive, at + "archive");
        text(x.queryAtomArchive, y.queryAtomArchive, at + "query archive");
    }
    for (qsizetype i = 0; i < a.bonds.size(); ++i) {
        const SnapshotBondRecord& x = a.bonds[i];
        const SnapshotBondRecord& y = b.bonds[i];
        const std::string at = "bond " + std::to_string(i) + " ";
        same(sameBondRecord(x, y), at + "record");
        text(x.bondArchive, y.bondArchive, at + "archive");
        text(x.queryBondArchive, y.queryBondArchive, at + "query archive");
    }
    for (qsizetype i = 0; i < a.linkers.size(); ++i) {
        const SnapshotLinkerRecord& x = a.linkers[i];
        const SnapshotLinkerRecord& y = b.linkers[i];
        const std::string at = "linker " + std::to_string(i) + " ";
        text(x.label, y.label, at + "label");
        text(x.conditionArchive, y.conditionArchive, at + "condition");
        same(x.firstAtom == y.firstAtom && x.secondAtom == y.secondAtom &&
                 x.cyclicity == y.cyclicity,
             at + "fields");
    }
    same(a.settings == b.settings, "settings");
    same(sameSnapshotPoint(a.position, b.position), "position");
    same(encodedSceneSnapshot(a) == encodedSceneSnapshot(b), "encoded bytes");
    return found;
}
