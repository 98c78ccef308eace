/*
 * Checks the element tables in both directions, from symbol or atomic number to element code and
 * back, together with names, default masses and isotopes. Codes 1 to 118 equal the atomic number;
 * deuterium, tritium and the wildcard have codes of their own. The two lookups fail differently:
 * an unknown symbol gives AnyAtom, an atomic number out of range gives NoElement.
 */
#include "chemistry/Elements.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(ElementsTest, SymbolLookupIsExact)
{
    struct Case
    {
        const char* symbol;
        int expected;
    };
    // Case and trailing blanks matter to the lookup. Element 113 is known as Uut, not Nh, so the
    // newer symbol ends up as AnyAtom like other unknown text.
    const Case cases[] = {
        {"*", AnyAtom},  {"", AnyAtom},    {"Nh", AnyAtom}, {"CL", AnyAtom}, {"C ", AnyAtom},
        {"cl", AnyAtom}, {"D", Deuterium}, {"T", Tritium},  {"Uut", 113},    {"Cl", 17},
        {"H", 1},        {"Uuo", 118},     {"Fl", 114},     {"Lv", 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(elementTypeFromSymbol(c.symbol), c.expected);
    }
}

TEST(ElementsTest, EverySymbolAndNameRoundTrips)
{
    for (int number = 1; number <= 118; ++number) {
        SCOPED_TRACE(number);
        const auto type = static_cast<ElementType>(number);
        // Fails if two numbers shared a symbol, since the lookup could return just one of them.
        EXPECT_EQ(elementTypeFromSymbol(elementSymbol(type)), type);
        EXPECT_FALSE(elementName(type).empty());
        EXPECT_GT(defaultMassNumber(type), 0);
        EXPECT_EQ(elementAtomicNumber(type), number);
        EXPECT_EQ(elementTypeFromAtomicNumber(number), type);
    }
}

TEST(ElementsTest, SpecialCodes)
{
    EXPECT_EQ(elementSymbol(NoElement), "");
    EXPECT_EQ(elementSymbol(static_cast<ElementType>(119)), "");
    EXPECT_EQ(elementSymbol(static_cast<ElementType>(0)), "");
    EXPECT_EQ(elementSymbol(AnyAtom), "*");
    EXPECT_EQ(elementSymbol(Tritium), "T");
    EXPECT_EQ(elementName(Deuterium), "deuterium");
    EXPECT_EQ(elementName(NoElement), "");
    // Tritium shares atomic number 1 with hydrogen, so going back from the number cannot recover
    // it.
    EXPECT_EQ(elementAtomicNumber(Tritium), 1);
    EXPECT_EQ(elementAtomicNumber(AnyAtom), 0);
    EXPECT_EQ(elementTypeFromAtomicNumber(0), NoElement);
    EXPECT_EQ(elementTypeFromAtomicNumber(119), NoElement);
}

TEST(ElementsTest, NamesThatDifferFromIupac)
{
    EXPECT_EQ(elementName(static_cast<ElementType>(16)), "sulphur");
    EXPECT_EQ(elementName(static_cast<ElementType>(13)), "aluminium");
    EXPECT_EQ(elementName(static_cast<ElementType>(55)), "caesium");
    EXPECT_EQ(elementName(static_cast<ElementType>(110)), "damstadium");
    EXPECT_EQ(elementName(static_cast<ElementType>(113)), "ununtrium");
    EXPECT_EQ(elementName(static_cast<ElementType>(118)), "ununoctium");
}

TEST(ElementsTest, DefaultMassNumbers)
{
    const std::pair<int, int> cases[] = {{6, 12},      {17, 35},     {1, 1},         {Deuterium, 2},
                                         {Tritium, 3}, {AnyAtom, 0}, {NoElement, 0}, {118, 294},
                                         {28, 59},     {109, 278}};
    for (const auto& [type, mass] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(defaultMassNumber(static_cast<ElementType>(type)), mass);
    }
}

TEST(IsotopeTest, FromTextAndEquality)
{
    // The 13 is not split off as a mass: no symbol reads "13C", so the element falls back to
    // AnyAtom, whereas "D" is found.
    EXPECT_EQ(isotopeFromText("13C"), Isotope(AnyAtom, 1000));
    EXPECT_EQ(isotopeFromText("D"), Isotope(Deuterium, 1000));
    EXPECT_TRUE(Isotope().equals(Isotope()));
    EXPECT_TRUE(Isotope().hasUnsetMass());
    EXPECT_EQ(Isotope().elementType(), AnyAtom);
    EXPECT_FALSE(Isotope(Hydrogen, 2).equals(Isotope(Hydrogen, 3)));
}
