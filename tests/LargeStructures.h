#pragma once

// SMILES texts of large structures for the tests that paste, lay out and draw them.

#include <string>
#include <utility>
#include <vector>

namespace varnextest {

/// unit written times over, then tail.
inline std::string repeated(const std::string& unit, int times, const std::string& tail)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text + tail;
}

/// A benzamide repeated and a methyl: 9 atoms a unit, 1,999 atoms with the default 222 units,
/// just under the largest structure a paste takes.
inline std::string benzamideChain(int units = 222)
{
    return repeated("c1ccc(cc1)C(=O)N", units, "C");
}

/// Benzoyl-(Ala-NH)38-COOH: a linear peptide of 199 heavy atoms.
inline std::string alaninePeptide(int residues = 38)
{
    return repeated("N[C@@H](C)C(=O)", residues, "O").insert(0, "c1ccccc1C(=O)");
}

inline constexpr char paclitaxel[] =
    "CC1=C2[C@@]([C@]([C@H]([C@@H]3[C@]4([C@H](OC4)C[C@@H]([C@]3(C(=O)[C@@H]2OC(=O)C)C)O)OC(=O)"
    "C)OC(=O)c5ccccc5)(C[C@@H]1OC(=O)[C@H](O)[C@@H](NC(=O)c6ccccc6)c7ccccc7)O)(C)C";
inline constexpr char erythromycin[] =
    "CC[C@@H]1[C@@]([C@@H]([C@H](C(=O)[C@@H](C[C@@]([C@@H]([C@H]([C@@H]([C@H](C(=O)O1)C)O[C@H]"
    "2C[C@@]([C@H]([C@@H](O2)C)O)(C)OC)C)O[C@H]3[C@@H]([C@H](C[C@H](O3)C)N(C)C)O)(C)O)C)C)O)(C)O";
inline constexpr char cyclosporin[] =
    "CC[C@H]1C(=O)N(CC(=O)N([C@H](C(=O)N[C@H](C(=O)N([C@H](C(=O)N[C@H](C(=O)N[C@@H](C(=O)N([C@H]"
    "(C(=O)N([C@H](C(=O)N([C@H](C(=O)N([C@H](C(=O)N1)[C@@H]([C@H](C)C/C=C/C)O)C)C(C)C)C)CC(C)C)"
    "C)CC(C)C)C)C)C)CC(C)C)C)C(C)C)CC(C)C)C)C";

/// Large natural products and the peptide, by name.
inline std::vector<std::pair<std::string, std::string>> largeNaturalStructures()
{
    return {{"paclitaxel", paclitaxel},
            {"erythromycin", erythromycin},
            {"cyclosporin", cyclosporin},
            {"alanine peptide", alaninePeptide()}};
}

} // namespace varnextest
