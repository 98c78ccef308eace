/*
 * Builds a readable list of mismatches between two snapshots, so that a failing test can show
 * which record and field differ; an empty result means none was found. Record counts are checked
 * first, then the records pair by pair, then the values of the whole scene and its encoded form.
 */
#pragma once

// Snapshot records compared field by field, for the tests of what keeps and gives back records.

#include "canvas/snapshot/SceneSnapshotRecords.h"

#include <string>

/// Every field the same, texts null or not alike, numbers by their bits.
inline std::string recordDifferences(const SceneSnapshotRecords& a, const SceneSnapshotRecords& b)
{
    std::string found;
    const auto text = [&found](const QString& x, const QString& y, const std::string& what) {
        // QString's == treats a null and an empty text as equal, so nullness is compared
        // separately: null against "" is reported.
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
    // Unequal counts end the comparison here, because the loop below indexes both lists by the
    // size of the first.
    if (!found.empty())
        return found;
    // Each pair of records: the record compared whole, then the texts it may leave out.
    const auto compare = [](const auto& as, const auto& bs, const char* kind, auto pair) {
        // Indexes count from zero: a differing archive in the third atom is reported as "atom 2
        // archive; ".
        for (qsizetype i = 0; i < as.size(); ++i)
            pair(as[i], bs[i], std::string(kind) + " " + std::to_string(i) + " ");
    };
    compare(a.atoms, b.atoms, "atom",
            [&](const SnapshotAtomRecord& x, const SnapshotAtomRecord& y, const std::string& at) {
                same(sameAtomRecord(x, y), at + "record");
                text(x.atomArchive, y.atomArchive, at + "archive");
                text(x.queryAtomArchive, y.queryAtomArchive, at + "query archive");
            });
    compare(a.bonds, b.bonds, "bond",
            [&](const SnapshotBondRecord& x, const SnapshotBondRecord& y, const std::string& at) {
                same(sameBondRecord(x, y), at + "record");
                text(x.bondArchive, y.bondArchive, at + "archive");
                text(x.queryBondArchive, y.queryBondArchive, at + "query archive");
            });
    compare(
        a.linkers, b.linkers, "linker",
        [&](const SnapshotLinkerRecord& x, const SnapshotLinkerRecord& y, const std::string& at) {
            text(x.label, y.label, at + "label");
            text(x.conditionArchive, y.conditionArchive, at + "condition");
            // One message covers all three fields, so "linker 0 fields; " does not tell which of
            // them differs.
            same(x.firstAtom == y.firstAtom && x.secondAtom == y.secondAtom &&
                     x.cyclicity == y.cyclicity,
                 at + "fields");
        });
    same(a.settings == b.settings, "settings");
    same(sameSnapshotPoint(a.position, b.position), "position");
    // Catches a difference that reaches the encoding but that no check above looks at.
    same(encodedSceneSnapshot(a) == encodedSceneSnapshot(b), "encoded bytes");
    return found;
}
