/*
 * Checks atoms, bonds, stereo helpers and the atom-bond map in memory, without writing or reading
 * records. Expected results sit in small case tables, and several loops run their rows under
 * SCOPED_TRACE so that a failure shows which row it came from. The hydrogen rules span two tests:
 * setIsotope turns hydrogen of mass 2 or 3 into Deuterium or Tritium, and isHydrogenAtom then
 * rejects those two types. The map test depends on call order, because an insert is judged against
 * the pairs already stored.
 */
#include "chemistry/Atom.h"
#include "chemistry/AtomBondMap.h"
#include "chemistry/Bond.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

// Stand-ins for the query model's classes, which the map only holds by pointer.
class QueryAtom
{
};
class QueryBond
{
};

using namespace corvane;

TEST(AtomTest, Constructors)
{
    const Atom plain;
    EXPECT_EQ(plain.elementType(), NoElement);
    EXPECT_EQ(plain.massNumber(), 1000);
    EXPECT_TRUE(plain.position().isUndefined());
    EXPECT_TRUE(plain.position3D().isUnset());
    EXPECT_EQ(plain.stereoGroup(), StereoGroup(0, 0));
    EXPECT_TRUE(plain.entries().empty());

    struct Case
    {
        const char* label;
        Atom atom;
        int elementType;
        int massNumber;
    };
    // The constructor decides the mass number: Deuterium as an element type brings mass 2, while
    // the symbol "D" gives the same element with 1000, the value of a default atom. An unknown
    // symbol becomes AnyAtom, but an atomic number of 0 or 119 becomes NoElement.
    const Case cases[] = {
        {"element type deuterium", Atom(Deuterium), Deuterium, 2},
        {"element type tritium", Atom(Tritium), Tritium, 3},
        {"element type carbon", Atom(static_cast<ElementType>(6)), 6, 1000},
        {"symbol D", Atom("D"), Deuterium, 1000},
        {"symbol Cl", Atom(std::string("Cl")), 17, 1000},
        {"no symbol", Atom("Xx"), AnyAtom, 1000},
        {"atomic number 8", Atom(8), 8, 1000},
        {"atomic number 0", Atom(0), NoElement, 1000},
        {"atomic number 119", Atom(119), NoElement, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.atom.elementType(), c.elementType);
        EXPECT_EQ(c.atom.massNumber(), c.massNumber);
    }
}

TEST(AtomTest, ElementAndIsotopeSetters)
{
    Atom atom;
    atom.setIsotope({static_cast<ElementType>(6), 13});
    EXPECT_EQ(atom.massNumber(), 13);
    // Setting the element type resets the mass number even when the element stays the same, here
    // from 13 back to 1000, so the isotope has to be set after the element.
    atom.setElementType(static_cast<ElementType>(6));
    EXPECT_EQ(atom.massNumber(), 1000);
    atom.setElementType(Tritium);
    EXPECT_EQ(atom.massNumber(), 3);

    // Hydrogen changes type at masses 2 and 3 but not at 4. Deuterium given with 1000 keeps that
    // number instead of taking mass 2.
    const std::pair<Isotope, Isotope> cases[] = {
        {{Hydrogen, 2}, {Deuterium, 2}},
        {{Hydrogen, 3}, {Tritium, 3}},
        {{Hydrogen, 4}, {Hydrogen, 4}},
        {{Deuterium, 1000}, {Deuterium, 1000}},
    };
    for (const auto& [given, expected] : cases) {
        SCOPED_TRACE(given.massNumber());
        atom.setIsotope(given);
        EXPECT_EQ(atom.isotope(), expected);
    }
    EXPECT_EQ(Atom(Tritium).atomicNumber(), 1);
    EXPECT_EQ(Atom(AnyAtom).atomicNumber(), 0);
    EXPECT_EQ(Atom(Tritium).symbol(), "T");
}

TEST(AtomTest, HydrogenTests)
{
    EXPECT_FALSE(isHydrogenAtom(AtomPtr()));
    EXPECT_TRUE(isNotHydrogenAtom(AtomPtr()));
    EXPECT_TRUE(isHydrogenAtom(boost::make_shared<Atom>(1)));
    EXPECT_FALSE(isHydrogenAtom(boost::make_shared<Atom>(Deuterium)));
    EXPECT_FALSE(isHydrogenAtom(boost::make_shared<Atom>(Tritium)));
    EXPECT_TRUE(isNotHydrogenAtom(boost::make_shared<Atom>(Deuterium)));
}

TEST(AtomTest, StereoText)
{
    struct Case
    {
        StereoGroup group;
        RSStereoChemistry cip;
        const char* expected;
    };
    // The group takes precedence over the CIP label: {2, 3} with CipR gives "&3", not "R". Type 1
    // prints "abs" without a number, and type 0 falls back to the CIP letter, if there is one.
    const Case cases[] = {
        {{2, 3}, CipR, "&3"}, {{1, 0}, NoCipLabel, "abs"}, {{3, 1}, CipS, "or1"},
        {{0, 0}, CipS, "S"},  {{0, 0}, NoCipLabel, ""},    {{0, 0}, CipUnspecified, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Atom atom(6);
        atom.setStereoGroup(c.group);
        atom.setCipLabel(c.cip);
        EXPECT_EQ(atom.stereoText(), c.expected);
    }
    Atom atom(6);
    atom.setCipLabel(CipUnspecified);
    EXPECT_FALSE(atom.isChiral());
    atom.setCipLabel(CipS);
    EXPECT_TRUE(atom.isChiral());
}

TEST(StereoTypesTest, GroupsAndValues)
{
    // The type is compared before the number, so {1, 9} sorts ahead of {2, 0}. Equal groups give
    // false, as a strict ordering requires.
    EXPECT_TRUE(StereoGroup::lessThan({1, 9}, {2, 0}));
    EXPECT_TRUE(StereoGroup::lessThan({2, 1}, {2, 2}));
    EXPECT_FALSE(StereoGroup::lessThan({2, 2}, {2, 2}));
    EXPECT_TRUE(StereoGroup(2, 1).isAndOrGroup());
    EXPECT_TRUE(StereoGroup(3, 1).isAndOrGroup());
    EXPECT_FALSE(StereoGroup(1, 1).isAndOrGroup());
    EXPECT_EQ(stereoGroupLabel({4, 1}), "");
    EXPECT_EQ(rsLetter(CipR), "R");
    EXPECT_EQ(rsLetter(CipUnspecified), "");

    // The first pair is spelled out so that the compiler can deduce the list's element type.
    // Inversion swaps 1 and 2 in place and leaves 0 and 3 alone.
    for (const auto& [given, expected] : {std::pair{1, 2}, {2, 1}, {0, 0}, {3, 3}}) {
        int value = given;
        invertStereoValue(value);
        EXPECT_EQ(value, expected);
    }
}

TEST(BondTest, DefaultsAndTypeRules)
{
    const Bond bond;
    EXPECT_EQ(bond.type(), Bond::NoType);
    EXPECT_TRUE(boost::logic::indeterminate(bond.inRing()));
    EXPECT_TRUE(boost::logic::indeterminate(Bond(Bond::Double).inRing()));
    EXPECT_EQ(Bond(Bond::Double).wedge(), 0);
    EXPECT_TRUE(Bond(Bond::AromaticDouble).isAromaticType());

    EXPECT_TRUE(bondTypesEquivalent(5, 20));
    EXPECT_TRUE(bondTypesEquivalent(20, 21));
    EXPECT_TRUE(bondTypesEquivalent(0, 0));
    // Type 20 has bond order 1 in the table below, yet it is not equivalent to type 1, so equal
    // order does not imply equivalence.
    EXPECT_FALSE(bondTypesEquivalent(1, 20));
    EXPECT_FALSE(bondTypesEquivalent(1, 2));

    const std::tuple<int, int, const char*> types[] = {
        {0, 0, ""},  {1, 1, "-"},  {2, 2, "="},  {3, 3, "#"}, {4, 4, "$"},
        {5, 0, ":"}, {20, 1, ":"}, {21, 2, ":"}, {6, 0, ""},
    };
    for (const auto& [type, order, symbol] : types) {
        SCOPED_TRACE(type);
        EXPECT_EQ(bondOrder(type), order);
        EXPECT_EQ(bondTypeSmartsSymbol(type), symbol);
    }
}

TEST(AtomBondMapTest, FirstPairWinsAndLookupsUseIdentity)
{
    AtomBondMap map;
    const auto atom = boost::make_shared<Atom>(6);
    // The twin has the same content as the first atom but is another object, so a lookup by value
    // would wrongly find it.
    const auto twin = boost::make_shared<Atom>(6);
    const auto first = boost::make_shared<QueryAtom>();
    const auto second = boost::make_shared<QueryAtom>();
    map.insertAtom(atom, first);
    map.insertAtom(atom, second);
    EXPECT_EQ(map.atomPairs.size(), 1u);
    EXPECT_EQ(map.mappedAtom(atom), first);
    EXPECT_FALSE(map.mappedAtom(twin));
    EXPECT_EQ(map.atomMappedTo(first), atom);
    EXPECT_FALSE(map.atomMappedTo(second));

    // A pair with an empty query atom does not block a later one.
    map.insertAtom(twin, nullptr);
    map.insertAtom(twin, second);
    // The count is 1 + 2 because the pair with the empty query atom stays in the list when the
    // later one is added.
    EXPECT_EQ(map.atomPairs.size(), 3u);

    const auto bond = boost::make_shared<Bond>(Bond::Single);
    const auto queryBond = boost::make_shared<QueryBond>();
    map.insertBond(bond, queryBond);
    map.insertBond(bond, boost::make_shared<QueryBond>());
    EXPECT_EQ(map.mappedBond(bond), queryBond);
    EXPECT_FALSE(map.mappedBond(boost::make_shared<Bond>()));
    map.clear();
    EXPECT_TRUE(map.atomPairs.empty());
    EXPECT_TRUE(map.bondPairs.empty());
}
