/*
 * Builds small query graphs by hand, writes them with writeQueryMolfileV2000 and compares
 * fixed-width columns of the text with expected values. The helpers make atoms, bonds and
 * conditions, and linesOf splits the text so that a test can pick a line by position: three header
 * lines and the counts line come first, then atoms, bonds, property lines and the two closing
 * lines. Adding an atom or bond to a test therefore moves the indices of the lines after it. The
 * wedge test goes further and turns the written code back into a drawing to perceive its parity.
 */
#include "molfiles/QueryMolfileWriter.h"

#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/TetrahedralCentre.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/Conditions.h"
#include "query/QueryGraphOperations.h"
#include "query/StereoConstraints.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using corvane::Bond;
using corvane::ElementType;

namespace {

// Exact values are what the atom columns can hold; tests that need a condition with no single
// value build an InclusiveRange instead.
IntConditionPtr equalTo(int value)
{
    return boost::make_shared<Conditions::EqualTo<int>>(value);
}

// With no constraints the atom is written with the symbol A. The default position puts atoms on
// top of each other, which does no harm where only symbols or counts are checked.
QueryAtomPtr atomWith(std::vector<AtomConstraintPtr> constraints, float x = 0, float y = 0)
{
    auto atom = boost::make_shared<QueryAtom>();
    for (const auto& constraint : constraints)
        atom->addConstraint(constraint);
    atom->setPosition({x, y});
    return atom;
}

// Mode 0 accepts the listed elements and mode 1 excludes them, which the M  ALS line shows as F
// and T.
AtomConstraintPtr elements(std::vector<ElementType> types, int mode = 0)
{
    auto constraint = boost::make_shared<ElementTypeConstraint>(std::move(types));
    constraint->setMatchMode(mode);
    return constraint;
}

// A cyclicity of -1 adds no ring constraint, 0 is written as topology 1 (ring) and 1 as topology 2
// (chain).
QueryBondPtr bondWith(std::vector<Bond::Type> types, int mode = 0, int cyclicity = -1)
{
    auto bond = boost::make_shared<QueryBond>();
    // An empty list in mode 0 leaves the bond without a type constraint, which is a different
    // query from a constraint holding no types; it is written as type 8.
    if (!types.empty() || mode != 0) {
        auto constraint = boost::make_shared<BondTypeConstraint>();
        for (Bond::Type type : types)
            constraint->addBondType(type);
        constraint->setMatchMode(mode);
        bond->addConstraintWithOperator(chemistry::HighPrecedenceAnd, constraint);
    }
    if (cyclicity >= 0)
        bond->addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                        boost::make_shared<BondCyclicityConstraint>(cyclicity));
    return bond;
}

// Blank header lines are kept, so indices stay fixed, and the newline that ends the text adds no
// extra line, so line counts can be compared exactly.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(QueryMolfileWriter, EmptyQuery)
{
    // Even with no atoms the three header lines, the counts line and both terminators are written;
    // the first line is blank because the query has no name.
    EXPECT_EQ(writeQueryMolfileV2000(SubstructureSearchQuery()),
              "\n  Brisvane\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$\n");
}

TEST(QueryMolfileWriter, AtomLinesSymbolsAndAtomLists)
{
    SubstructureSearchQuery query;
    query.name() = "query";
    query.addAtom(atomWith({elements({ElementType(6), ElementType(7)})}, 1.5f, -2.25f));
    query.addAtom(atomWith({}));
    query.addAtom(atomWith({elements({ElementType(6)})}));
    // One excluded element still needs a list, since a plain N symbol would ask for the opposite.
    query.addAtom(atomWith({elements({ElementType(7)}, 1)}));
    // Every value here lands in a column under its own coding: charge -1 becomes 4 - (-1) = 5, no
    // hydrogens becomes 1, and valence 2 stays 2.
    query.addAtom(atomWith({elements({ElementType(17)}),
                            boost::make_shared<FormalChargeConstraint>(equalTo(-1)),
                            boost::make_shared<HydrogenCountConstraint>(equalTo(0)),
                            boost::make_shared<AtomValenceConstraint>(equalTo(2))}));
    // An element constraint with no elements is written like no constraint at all: symbol A and no
    // M  ALS line.
    query.addAtom(atomWith({elements({})}));
    const std::vector<std::string> lines = linesOf(writeQueryMolfileV2000(query));
    // Four lines before the atoms, six atoms, two atom lists and two closing lines make 14.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "query");
    EXPECT_EQ(lines[3], "  6  0  0  0  0  0  0  0  0  0999 V2000");
    EXPECT_EQ(lines[4], "    1.5000   -2.2500    0.0000 L   0  0  0  0  0  0  0  0  0  0  0  0");
    EXPECT_EQ(lines[5].substr(31, 3), "A  ");
    EXPECT_EQ(lines[6].substr(31, 3), "C  ");
    EXPECT_EQ(lines[7].substr(31, 3), "L  ");
    EXPECT_EQ(lines[8], "    0.0000    0.0000    0.0000 Cl  0  5  0  1  0  2  0  0  0  0  0  0");
    EXPECT_EQ(lines[9].substr(31, 3), "A  ");
    // Atom numbers in the list lines count from 1, so the excluded nitrogen at index 3 appears as
    // atom 4.
    EXPECT_EQ(lines[10], "M  ALS   1  2 F C   N   ");
    EXPECT_EQ(lines[11], "M  ALS   4  1 T N   ");
    EXPECT_EQ(lines[12], "M  END");
    EXPECT_EQ(lines[13], "$$$$");
}

TEST(QueryMolfileWriter, ChargeHydrogenAndBondCountFields)
{
    struct Case
    {
        const char* name;
        AtomConstraintPtr constraint;
        int charge;
        int hydrogens;
    };
    const Case cases[] = {
        {"charge -1", boost::make_shared<FormalChargeConstraint>(equalTo(-1)), 5, 0},
        {"charge +2", boost::make_shared<FormalChargeConstraint>(equalTo(2)), 2, 0},
        {"charge range",
         boost::make_shared<FormalChargeConstraint>(
             boost::make_shared<Conditions::InclusiveRange<int>>(1, 2)),
         0, 0},
        {"charge -4", boost::make_shared<FormalChargeConstraint>(equalTo(-4)), 0, 0},
        {"no hydrogens", boost::make_shared<HydrogenCountConstraint>(equalTo(0)), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto atom = atomWith({c.constraint});
        // The column holds 4 minus the charge for charges from -3 to 3 other than 0, so +2 gives 2
        // and -1 gives 5. Charge -4, a range and an atom without a charge constraint must all end
        // at 0. The accessor is checked here and the written column below, so a failure shows
        // which of the two is wrong.
        EXPECT_EQ(queryAtomChargeValue(*atom) >= -3 && queryAtomChargeValue(*atom) <= 3 &&
                          queryAtomChargeValue(*atom) != 0
                      ? 4 - queryAtomChargeValue(*atom)
                      : 0,
                  c.charge);
        EXPECT_EQ(queryAtomHydrogenCode(*atom), c.hydrogens);
        SubstructureSearchQuery query;
        query.addAtom(atom);
        const std::string line = linesOf(writeQueryMolfileV2000(query))[4];
        // The charge takes three characters from offset 36 and the hydrogen code three from offset
        // 42; stoi skips the padding blanks.
        EXPECT_EQ(std::stoi(line.substr(36, 3)), c.charge);
        EXPECT_EQ(std::stoi(line.substr(42, 3)), c.hydrogens);
    }
}

TEST(QueryMolfileWriter, ValenceColumnHoldsTotalValenceAndTheRestIsReported)
{
    struct Case
    {
        const char* name;
        AtomConstraintPtr constraint;
        const char* column;
        // Null when the column can express the constraint and nothing may be reported as dropped.
        const char* report;
    };
    // Column value 0 means no valence given, so a valence of zero is written as 15. That leaves no
    // code for a real valence of 15, which is reported instead, as are ranges and connection
    // counts.
    const Case cases[] = {
        {"valence 4", boost::make_shared<AtomValenceConstraint>(equalTo(4)), "  4", nullptr},
        {"valence 14", boost::make_shared<AtomValenceConstraint>(equalTo(14)), " 14", nullptr},
        {"valence 0 is 15", boost::make_shared<AtomValenceConstraint>(equalTo(0)), " 15", nullptr},
        {"valence 15", boost::make_shared<AtomValenceConstraint>(equalTo(15)), "  0",
         "valence of atom 1"},
        {"valence range",
         boost::make_shared<AtomValenceConstraint>(
             boost::make_shared<Conditions::InclusiveRange<int>>(3, 4)),
         "  0", "valence of atom 1"},
        {"connection count", boost::make_shared<BondCountConstraint>(equalTo(2)), "  0",
         "connection count of atom 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubstructureSearchQuery query;
        query.addAtom(atomWith({elements({ElementType(6)}), c.constraint}));
        std::vector<std::string> dropped;
        const std::string text = writeQueryMolfileV2000(query, dropped);
        EXPECT_EQ(linesOf(text)[4].substr(48, 3), c.column);
        EXPECT_EQ(dropped,
                  c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
        // The overload without a report must write the same text, even when something was dropped.
        EXPECT_EQ(writeQueryMolfileV2000(query), text);
    }
}

TEST(QueryMolfileWriter, BondTypesAndTopology)
{
    struct Case
    {
        const char* name;
        QueryBondPtr bond;
        const char* line;
    };
    // Where no type matches the set exactly, the expected line shows the choice: double or triple
    // is narrowed to 2, while triple or quadruple is widened to 8, any bond. The sixth number on
    // the line is the topology.
    const Case cases[] = {
        {"single or double", bondWith({Bond::Single, Bond::Double}), "  1  2  5  0  0  0  0"},
        {"aromatic", bondWith({Bond::Aromatic}), "  1  2  4  0  0  0  0"},
        {"not aromatic", bondWith({Bond::Aromatic}, 1), "  1  2  5  0  0  0  0"},
        {"no type constraint", bondWith({}), "  1  2  8  0  0  0  0"},
        // Single or double in an aromatic system: aromatic, as the query searches it.
        {"single in an aromatic system", bondWith({Bond::AromaticSingle}), "  1  2  4  0  0  0  0"},
        {"double in an aromatic system", bondWith({Bond::AromaticDouble}), "  1  2  4  0  0  0  0"},
        {"double or triple", bondWith({Bond::Double, Bond::Triple}), "  1  2  2  0  0  0  0"},
        {"triple or quadruple", bondWith({Bond::Triple, Bond::Quadruple}), "  1  2  8  0  0  0  0"},
        {"ring bond", bondWith({Bond::Single}, 0, 0), "  1  2  1  0  0  1  0"},
        {"chain bond", bondWith({Bond::Single}, 0, 1), "  1  2  1  0  0  2  0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubstructureSearchQuery query;
        query.addAtom(atomWith({elements({ElementType(6)})}));
        query.addAtom(atomWith({elements({ElementType(6)})}, 1, 0));
        query.addBond(0, 1, c.bond);
        // The only bond line follows four leading lines and two atom lines.
        EXPECT_EQ(linesOf(writeQueryMolfileV2000(query))[6], c.line);
    }
}

TEST(QueryMolfileWriter, EitherDoubleBondMarksBondAndStereoCare)
{
    SubstructureSearchQuery query;
    // The alternating y coordinate makes a zigzag chain, so no three neighbouring atoms lie on one
    // line.
    for (int index = 0; index < 4; ++index)
        query.addAtom(atomWith({elements({ElementType(6)})}, float(index), float(index % 2)));
    query.addBond(0, 1, bondWith({Bond::Single}));
    query.addBond(1, 2, bondWith({Bond::Double}));
    query.addBond(2, 3, bondWith({Bond::Single}));
    query.addSubstructureConstraint(
        boost::make_shared<DoubleBondStereoConstraint>(0, 1, 2, 3, corvane::StereoEither));
    const std::vector<std::string> lines = linesOf(writeQueryMolfileV2000(query));
    // The stereo care flag belongs to the two ends of the double bond alone, so the first chain
    // atom keeps 0.
    EXPECT_EQ(lines[4].substr(45, 3), "  0");
    EXPECT_EQ(lines[5].substr(45, 3), "  1");
    EXPECT_EQ(lines[6].substr(45, 3), "  1");
    // Type 2 with stereo 3 marks the double bond as either cis or trans.
    EXPECT_EQ(lines[9], "  2  3  2  3  0  0  0");
}

TEST(QueryMolfileWriter, TetrahedralWedgeStartsAtTheCentreAndShowsTheParity)
{
    // Both parities run on the same drawing, so a wedge that ignored the constraint would fail one
    // of them.
    for (const int parity : {1, 2}) {
        SCOPED_TRACE(parity);
        SubstructureSearchQuery query;
        // Three ligands sit about 120 degrees apart around the carbon at the origin; the fourth is
        // the hydrogen that is not drawn.
        query.addAtom(atomWith({elements({ElementType(7)})}, 1, 0));
        query.addAtom(atomWith({elements({ElementType(6)})}, 0, 0));
        query.addAtom(atomWith({elements({ElementType(8)})}, -0.5f, 0.87f));
        query.addAtom(atomWith({elements({ElementType(9)})}, -0.5f, -0.87f));
        // Every bond drawn towards the centre (vertex 1).
        query.addBond(0, 1, bondWith({Bond::Single}));
        query.addBond(2, 1, bondWith({Bond::Single}));
        query.addBond(3, 1, bondWith({Bond::Single}));
        query.addSubstructureConstraint(
            boost::make_shared<TetrahedralStereoConstraint>(1, 0, 2, 3, parity));
        const std::vector<std::string> lines = linesOf(writeQueryMolfileV2000(query));
        ASSERT_EQ(lines.size(), 13u);
        int wedged = 0;
        int partner = -1;
        int code = 0;
        for (std::size_t line = 8; line < 11; ++line) {
            const int stereo = std::stoi(lines[line].substr(9, 3));
            if (stereo == 0)
                continue;
            ++wedged;
            code = stereo;
            // A wedge is narrow at the first atom of its bond line. All bonds were added with the
            // centre second, so the writer has to swap the ends of the one it wedges.
            EXPECT_EQ(lines[line].substr(0, 3), "  2") << "centre first";
            // File numbers count from 1 and graph vertices from 0.
            partner = std::stoi(lines[line].substr(3, 3)) - 1;
        }
        ASSERT_EQ(wedged, 1);
        ASSERT_TRUE(code == 1 || code == 6) << code;

        // Drawn as the file says (narrow end at the centre, up solid, down hashed) with only the
        // written atoms, the hydrogen implicit, the wedge is perceived as the constraint's parity.
        corvane::AtomBondMap map;
        const corvane::MoleculePtr molecule = queryToMolecule(map, query);
        const auto& atoms = molecule->graph();
        const corvane::BondPtr bond = molecule->bondBetween(atoms[1], atoms[std::size_t(partner)]);
        ASSERT_TRUE(bond);
        // The wedge values are named by the bond's source and target, so the narrow end stays at
        // the centre only if the bond's direction in the converted molecule is taken into account.
        const bool centreIsSource = molecule->bondSourceAtom(bond) == atoms[1];
        if (code == 1)
            bond->setWedge(centreIsSource ? Bond::SolidNarrowAtSource : Bond::SolidNarrowAtTarget);
        else
            bond->setWedge(centreIsSource ? Bond::HashedNarrowAtSource
                                          : Bond::HashedNarrowAtTarget);
        corvane::TetrahedralCentre perceived = molecule->computeTetrahedralCentre(atoms[1]);
        ASSERT_TRUE(perceived.hasParity());
        // Parity has meaning only for a given ligand order, and exchanging two ligands reverses
        // it. The order must match the constraint's 0, 2, 3 before the parities are compared.
        perceived.setLigandOrder(atoms[0], atoms[2], atoms[3]);
        EXPECT_EQ(perceived.ligand2(), atoms[0]);
        EXPECT_EQ(perceived.parity(), parity);
    }
}

TEST(QueryMolfileWriter, QueriesTheColumnsCannotHoldGiveAnEmptyText)
{
    SubstructureSearchQuery wide;
    // Coordinates have ten characters with four decimals; 123456.0000 needs eleven, and so does
    // -10000.0000 below, where the sign takes one.
    wide.addAtom(atomWith({}, 123456.0f, 0));
    EXPECT_EQ(writeQueryMolfileV2000(wide), "");
    SubstructureSearchQuery negative;
    negative.addAtom(atomWith({}, 0, -10000.0f));
    EXPECT_EQ(writeQueryMolfileV2000(negative), "");
    SubstructureSearchQuery hydrogens;
    // The hydrogen code is the count plus one, so 999 becomes 1000 and overflows its three
    // characters.
    hydrogens.addAtom(atomWith({boost::make_shared<HydrogenCountConstraint>(equalTo(999))}));
    EXPECT_EQ(writeQueryMolfileV2000(hydrogens), "");
    SubstructureSearchQuery large;
    // Atom counts have three digits: 1000 is refused, and 999 below is the largest that is still
    // written.
    for (int index = 0; index < 1000; ++index)
        large.addAtom(atomWith({}));
    EXPECT_EQ(writeQueryMolfileV2000(large), "");
    large = SubstructureSearchQuery();
    for (int index = 0; index < 999; ++index)
        large.addAtom(atomWith({}));
    EXPECT_NE(writeQueryMolfileV2000(large), "");
}
