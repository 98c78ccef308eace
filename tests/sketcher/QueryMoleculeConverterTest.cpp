// The query layout: every atom placed, bonded atoms about one bond length apart, no atoms on
// top of each other, linkers drawn as one-atom bridges or straight chains.

#include "sketcher/QueryMoleculeConverter.h"

#include "query/Conditions.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using QueryPtr = boost::shared_ptr<SubstructureSearchQuery>;

QueryPtr smarts(const std::string& text)
{
    QueryPtr query = parseSmartsQuery(text);
    EXPECT_TRUE(query) << text;
    return query;
}

void layOut(const QueryPtr& query)
{
    QueryMoleculeConverter converter(query);
    converter.generateCoordinates();
}

const corvane::XYCoordinate& positionAt(const SubstructureSearchQuery& query, std::size_t vertex)
{
    return corvane::graphVertex(query, vertex)->position();
}

double distance(const SubstructureSearchQuery& query, std::size_t u, std::size_t v)
{
    const corvane::XYCoordinate& a = positionAt(query, u);
    const corvane::XYCoordinate& b = positionAt(query, v);
    return std::hypot(double(a.x()) - double(b.x()), double(a.y()) - double(b.y()));
}

/// Median length of the query's bonds; 0 without bonds.
double medianBondLength(const SubstructureSearchQuery& query)
{
    std::vector<double> lengths;
    const auto& graph = query.graph();
    for (const auto& edge : corvane::edgeRange(query))
        lengths.push_back(distance(query, boost::source(edge, graph), boost::target(edge, graph)));
    if (lengths.empty())
        return 0.0;
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    return lengths[lengths.size() / 2];
}

/// Every atom has a position, every bond is within the tolerance of the median bond length
/// (1.5 units for a lone atom's scale), no two atoms are closer than a third of it. Returns the
/// median.
double expectSoundLayout(const SubstructureSearchQuery& query, double tolerance = 0.2)
{
    const std::size_t count = corvane::vertexCount(query);
    for (std::size_t v = 0; v < count; ++v)
        EXPECT_TRUE(positionAt(query, v).isDefined()) << "atom " << v;
    const double median = medianBondLength(query);
    const double unit = median > 0.0 ? median : 1.5;
    const auto& graph = query.graph();
    for (const auto& edge : corvane::edgeRange(query)) {
        const std::size_t u = boost::source(edge, graph);
        const std::size_t v = boost::target(edge, graph);
        EXPECT_NEAR(distance(query, u, v) / unit, 1.0, tolerance) << "bond " << u << "-" << v;
    }
    for (std::size_t u = 0; u < count; ++u)
        for (std::size_t v = u + 1; v < count; ++v)
            EXPECT_GT(distance(query, u, v), unit / 3.0) << "atoms " << u << " and " << v;
    return unit;
}

/// Twice the signed area of (a, b, c): its sign tells the side of c relative to a -> b.
double turn(const corvane::XYCoordinate& a, const corvane::XYCoordinate& b,
            const corvane::XYCoordinate& c)
{
    return (double(b.x()) - a.x()) * (double(c.y()) - a.y()) -
           (double(b.y()) - a.y()) * (double(c.x()) - a.x());
}

void addLinker(SubstructureSearchQuery& query, QueryAtomId a, QueryAtomId b)
{
    query.addSubstructureConstraint(
        boost::make_shared<LinkerConstraint>(a, b, Conditions::makeInclusiveRange(1, 4)));
}

TEST(QueryMoleculeConverter, LaysOutQueriesReadFromSmarts)
{
    const char* const cases[] = {
        "c1ccc2ccccc2c1",                                // fused aromatic rings
        "c1ccc2c(c1)[nH]c1ccccc12",                      // carbazole
        "C1CC2CCC1C2",                                   // bridged
        "C1CCC2(CC1)CCCC2",                              // spiro
        "C1CCC2C(C1)CCC1C2CCC2CCCC12",                   // steroid skeleton
        "C1CCCCCCCCCCC1",                                // macrocycle
        "c1cc[nH]c1",                                    // no Kekulé form without the H
        "[C,N,O]~[#6;R]@[$([NX3;H2,H1;!$(NC=O)]),$(c)]", // atom lists, recursion
        "[$(C(=O)[OH1]),$(C(=O)[O-])]CC[N+](C)(C)C",     // recursive alternatives
        "*~*~*(~*)~[!#1]",                               // any atoms and bonds
        "[#6]!@[#7;!R]-,=[#8,#16]",                      // bond lists
        "[H]C([H])([H])O[H]",                            // hydrogens on carbon and oxygen
        "[H]N([H])C(=O)[2H]",                            // hydrogen on nitrogen, deuterium
        "C[C@H](F)Cl",                                   // tetrahedral stereo
        "F/C=C/C(/C)=C/F",                               // double-bond stereo
        "C#CC#N",                                        // linear chain
        "CCO.c1ccncc1.[Na+]",                            // fragments
        "[#1]",                                          // a lone hydrogen
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const QueryPtr query = smarts(text);
        ASSERT_TRUE(query);
        layOut(query);
        expectSoundLayout(*query);
    }
}

// Hydrogens on carbon are set around the laid-out skeleton and take no part in its layout: the
// heavy atoms lie as they lie without them, and each hydrogen lies a bond length from its atom.
TEST(QueryMoleculeConverter, HydrogensOnCarbonLeaveTheSkeletonAsItIs)
{
    const std::pair<const char*, const char*> cases[] = {
        {"[H]C([H])([H])C([H])([H])C([H])([H])C([H])([H])C([H])([H])O", "CCCCCO"},
        {"[H]C1([H])CCC([H])(C([H])([H])[H])CC1", "C1CCC(C)CC1"},
        {"[H]C([H])(c1ccccc1)C([H])(C)C([H])([H])C(=O)O", "C(c1ccccc1)C(C)CC(=O)O"},
    };
    for (const auto& [withHydrogens, skeletonText] : cases) {
        SCOPED_TRACE(withHydrogens);
        const QueryPtr query = smarts(withHydrogens);
        const QueryPtr skeleton = smarts(skeletonText);
        ASSERT_TRUE(query && skeleton);
        layOut(query);
        layOut(skeleton);
        const double unit = expectSoundLayout(*query);
        std::vector<std::size_t> heavy;
        for (const std::size_t v : corvane::vertexRange(*query))
            if (representativeElement(*corvane::graphVertex(*query, v)) != corvane::Hydrogen)
                heavy.push_back(v);
        ASSERT_EQ(heavy.size(), corvane::vertexCount(*skeleton));
        for (std::size_t u = 0; u < heavy.size(); ++u)
            for (std::size_t v = u + 1; v < heavy.size(); ++v)
                EXPECT_NEAR(distance(*query, heavy[u], heavy[v]) / unit,
                            distance(*skeleton, u, v) / medianBondLength(*skeleton), 1e-3)
                    << "atoms " << u << " and " << v;
    }
}

// Setting a chain's hydrogens measures a bounded number of atom centres for each of them.
TEST(QueryMoleculeConverter, HydrogenPlacementGrowsWithTheAtoms)
{
    const auto checksFor = [](int carbons) {
        std::string text = "[H]C([H])([H])";
        for (int i = 1; i < carbons; ++i)
            text += "C([H])([H])";
        const QueryPtr query = smarts(text + "O");
        const std::uint64_t before = detail::hydrogenClearanceChecks();
        layOut(query);
        expectSoundLayout(*query);
        return detail::hydrogenClearanceChecks() - before;
    };
    const std::uint64_t small = checksFor(40);
    const std::uint64_t large = checksFor(160);
    EXPECT_GT(small, 0u);
    EXPECT_LE(large, 5 * small) << small << " checks at 40 carbons, " << large << " at 160";
}

TEST(QueryMoleculeConverter, LaysOutTheSmartsCorpus)
{
    std::ifstream in(VARNEX_SMARTS_CORPUS);
    ASSERT_TRUE(in) << VARNEX_SMARTS_CORPUS;
    int laidOut = 0;
    for (std::string line; std::getline(in, line);) {
        const QueryPtr query = line.empty() ? QueryPtr() : parseSmartsQuery(line);
        if (!query)
            continue;
        SCOPED_TRACE(line);
        layOut(query);
        expectSoundLayout(*query, 0.35);
        ++laidOut;
    }
    EXPECT_GT(laidOut, 300);
}

TEST(QueryMoleculeConverter, LeavesEmptyAndNullQueriesAlone)
{
    const QueryPtr empty = smarts("");
    ASSERT_TRUE(empty);
    layOut(empty);
    EXPECT_EQ(corvane::vertexCount(*empty), 0u);
    EXPECT_EQ(corvane::edgeCount(*empty), 0u);
    layOut(QueryPtr());
}

TEST(QueryMoleculeConverter, OverwritesEveryPosition)
{
    const QueryPtr query = smarts("c1ccccc1C(=O)N");
    ASSERT_TRUE(query);
    for (const std::size_t v : corvane::vertexRange(*query))
        corvane::graphVertex(*query, v)->setPosition(corvane::XYCoordinate(5.0f, 5.0f));
    layOut(query);
    expectSoundLayout(*query);
}

TEST(QueryMoleculeConverter, DrawsSameSideDoubleBondsCis)
{
    // Substituent, bond atom, bond atom, substituent; the first two are same-side constraints.
    const std::pair<const char*, std::vector<std::size_t>> cases[] = {
        {"F/C=C\\F", {0, 1, 2, 3}},
        {"CC/C=C\\CC", {1, 2, 3, 4}},
        {"C1CCC/C=C\\CCCC1", {3, 4, 5, 6}},
    };
    for (const auto& [text, atoms] : cases) {
        SCOPED_TRACE(text);
        const QueryPtr query = smarts(text);
        ASSERT_TRUE(query);
        layOut(query);
        expectSoundLayout(*query);
        const double first = turn(positionAt(*query, atoms[1]), positionAt(*query, atoms[2]),
                                  positionAt(*query, atoms[0]));
        const double second = turn(positionAt(*query, atoms[1]), positionAt(*query, atoms[2]),
                                   positionAt(*query, atoms[3]));
        EXPECT_GT(first * second, 0.0);
    }
}

TEST(QueryMoleculeConverter, DrawsALinkerBetweenFragmentsAsAStraightChain)
{
    const QueryPtr query = smarts("c1ccccc1.C1CCNCC1");
    ASSERT_TRUE(query);
    addLinker(*query, 0, 9);
    layOut(query);
    const double bond = expectSoundLayout(*query);
    // end–C≡C–end is straight: three bonds end to end.
    EXPECT_NEAR(distance(*query, 0, 9) / bond, 3.0, 0.3);
}

TEST(QueryMoleculeConverter, DrawsRingLinkersAsOneAtomBridges)
{
    struct Case
    {
        const char* smarts;
        std::vector<std::pair<QueryAtomId, QueryAtomId>> linkers;
    };
    const Case cases[] = {
        {"CCCCC", {{0, 4}}},                     // closes a ring of six
        {"c1ccccc1CCN", {{0, 8}}},               // a linker within one fragment
        {"c1ccccc1.c1ccccc1", {{0, 6}, {3, 9}}}, // two linkers joining the same fragments
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smarts);
        const QueryPtr query = smarts(c.smarts);
        ASSERT_TRUE(query);
        for (const auto& [a, b] : c.linkers)
            addLinker(*query, a, b);
        layOut(query);
        const double bond = expectSoundLayout(*query);
        // Two bonds through the bridge atom: at most twice the bond length, at least the
        // distance across a ring's corner.
        for (const auto& [a, b] : c.linkers) {
            EXPECT_LT(distance(*query, a, b) / bond, 2.1) << a << "-" << b;
            EXPECT_GT(distance(*query, a, b) / bond, 1.2) << a << "-" << b;
        }
    }
}

TEST(QueryMoleculeConverter, LaysOutThePredefinedVariableRing)
{
    const QueryPtr query = makeVariableRingWithLinkerQuery(5, 7);
    ASSERT_TRUE(query);
    layOut(query);
    expectSoundLayout(*query);
}

TEST(QueryMoleculeConverter, IgnoresLinkersWhoseEndsAreNotInTheQuery)
{
    const QueryPtr query = smarts("CCO");
    ASSERT_TRUE(query);
    addLinker(*query, 0, 99);
    addLinker(*query, 1, 1);
    layOut(query);
    expectSoundLayout(*query);
}

} // namespace
