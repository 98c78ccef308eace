#include "smiles/AtomCount.h"

#include <gtest/gtest.h>

#include <string>

TEST(SmilesAtomCount, CountsWrittenAtomsAndBracketHydrogens)
{
    const struct
    {
        std::string text;
        std::size_t atoms;
    } cases[] = {
        {"", 0},
        {"C", 1},
        {"CCO", 3},
        {"c1ccccc1", 6},
        {"[CH4]", 5},
        {"[NH4+].[Cl-]", 6},
        {"[H][H]", 2},
        {"[2H]C([2H])([2H])[C@@H](F)Cl", 8},
        {"C.C.C", 3},
        {"*C(=O)[O-]", 4},
        // The atoms read before a fault: a lower bound of what the toolkit may make of it.
        {"CCC(", 3},
        {"CC[Zz]CC", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(smiles::smilesAtomCount(c.text), c.atoms);
    }
}
