/*
 * Tests the verdicts of ValenceErrorChecker on single atoms, on whole molecules and on the valence
 * table itself. centre() builds one small molecule per table row with the tested atom at vertex 0,
 * and isAtomValid() is asked about that vertex alone. failingVertices() runs check() and turns the
 * returned atoms into vertex indexes, keeping their order, so that results compare with plain
 * numbers. Hydrogens count only when they are atoms of the molecule, which is why bare carbon
 * skeletons fail.
 */
#include "chemistry/ValenceCheck.h"

#include "TestMolecules.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"

#include <gtest/gtest.h>

using namespace corvane;
using testmolecules::addRing;
using testmolecules::build;

namespace {

std::vector<std::size_t> failingVertices(const Molecule& molecule)
{
    std::vector<std::size_t> vertices;
    for (const AtomPtr& atom : ValenceErrorChecker().check(molecule))
        vertices.push_back(molecule.indexOfAtom(atom).first);
    return vertices;
}

/// A central atom of the element with the charge and one carbon neighbour per bond type.
MoleculePtr centre(const std::string& symbol, int charge, const std::vector<int>& types)
{
    // The central symbol goes in first and so becomes vertex 0; the neighbour for types[index] is
    // vertex index + 1.
    std::vector<std::string> symbols{symbol};
    std::vector<testmolecules::BondSpec> bonds;
    for (std::size_t index = 0; index < types.size(); ++index) {
        symbols.push_back("C");
        bonds.push_back({0, index + 1, types[index]});
    }
    auto molecule = build(symbols, bonds);
    graphVertex(*molecule, 0)->setFormalCharge(charge);
    return molecule;
}

} // namespace

TEST(ValenceCheck, CentralAtomVerdicts)
{
    struct Case
    {
        const char* name;
        std::string symbol;
        int charge;
        std::vector<int> types;
        bool valid;
    };
    // Bond orders are summed: {0, 0, 1} is 1.5 + 1.5 + 1 = 4 and passes for carbon. The sum alone
    // does not decide, though: nitrogen with {1, 2, 2} and with five single bonds both reach 5,
    // yet only the first is valid.
    const std::vector<Case> cases = {
        {"neutral methane carbon", "C", 0, {1, 1, 1, 1}, true},
        {"carbon with three bonds", "C", 0, {1, 1, 1}, false},
        {"carbocation", "C", 1, {1, 1, 1}, true},
        {"fused aromatic carbon (4.5)", "C", 0, {5, 5, 5}, true},
        {"aromatic carbon without hydrogen (3.0)", "C", 0, {5, 5}, false},
        {"Kekule aromatic types", "C", 0, {20, 21, 1}, true},
        {"type 0 counts one and a half", "C", 0, {0, 0, 1}, true},
        {"neutral nitrogen, five single bonds", "N", 0, {1, 1, 1, 1, 1}, false},
        {"charged nitrogen, five neighbours", "N", 1, {1, 1, 1, 1, 1}, false},
        {"nitro nitrogen", "N", 0, {1, 2, 2}, true},
        {"ammonium", "N", 1, {1, 1, 1, 1}, true},
        {"hydrogen cation without bonds", "H", 1, {}, true},
        {"hydrogen cation with one bond", "H", 1, {1}, false},
        {"neutral hydrogen", "H", 0, {1}, true},
        {"carbon +6", "C", 6, {}, false},
        {"carbon -4", "C", -4, {}, false},
        {"carbon +5 without bonds", "C", 5, {}, true},
        {"sulfone sulfur", "S", 0, {2, 2, 1, 1}, true},
        {"sulfur with five", "S", 0, {1, 1, 1, 2}, false},
        {"thallium +1 has no valence but 0", "Tl", 1, {}, true},
        {"deuterium with many bonds", "D", 0, {1, 1, 1}, true},
        {"any atom", "*", 3, {2, 2, 2, 2}, true},
        {"unlisted element", "Fe", 9, {1, 1}, true},
        {"isolated neutral carbon", "C", 0, {}, false},
    };
    const ValenceErrorChecker checker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto molecule = centre(c.symbol, c.charge, c.types);
        EXPECT_EQ(checker.isAtomValid(0, *molecule), c.valid);
    }
}

TEST(ValenceCheck, BenzeneNeedsItsHydrogenAtoms)
{
    Molecule bare;
    addRing(bare, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    // Two aromatic bonds give each carbon 3.0, so all six fail until a hydrogen brings them to
    // 4.0.
    EXPECT_EQ(failingVertices(bare), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));

    Molecule withHydrogens;
    addRing(withHydrogens, {"C", "C", "C", "C", "C", "C"}, Bond::Aromatic);
    for (std::size_t vertex = 0; vertex < 6; ++vertex)
        withHydrogens.addHydrogenTo(vertex);
    EXPECT_TRUE(failingVertices(withHydrogens).empty());

    // Failing atoms come in vertex order.
    withHydrogens.addBondOfType(0, 3, Bond::Single);
    // The hydrogens were appended as vertices 6 to 11, so this gives the last two a second bond
    // each. Naming 11 before 10 shows that the result does not follow bond order.
    withHydrogens.addBondOfType(11, 10, Bond::Single);
    EXPECT_EQ(failingVertices(withHydrogens), (std::vector<std::size_t>{0, 3, 10, 11}));
}

TEST(ValenceCheck, TableCoversChargesMinusThreeToFive)
{
    const ValenceErrorChecker checker;
    EXPECT_EQ(checker.table().size(), 38u);
    for (const auto& [element, charges] : checker.table()) {
        SCOPED_TRACE(element);
        EXPECT_EQ(charges.size(), 9u);
    }
    // The index is the charge plus 3, so [3] is the neutral entry and the nine entries run from -3
    // to 5.
    EXPECT_EQ(checker.table().at(15)[3], (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(checker.table().count(1002), 0u);
}

TEST(ValenceCheck, EmptyAndLargeMolecules)
{
    const ValenceErrorChecker checker;
    EXPECT_TRUE(checker.check(Molecule()).empty());
    // A vertex that does not exist counts as valid and is not an error.
    EXPECT_TRUE(checker.isAtomValid(0, Molecule()));

    Molecule chain;
    testmolecules::addChain(chain, 5000);
    const auto failing = checker.check(chain);
    // Every carbon fails: inner ones have two single bonds, the two ends one.
    EXPECT_EQ(failing.size(), 5000u);
}
