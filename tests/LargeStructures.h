#pragma once

// SMILES texts of large structures for the tests that paste, lay out and draw them.

#include <string>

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

} // namespace varnextest
