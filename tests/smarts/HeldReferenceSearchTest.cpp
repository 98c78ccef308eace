// Searches after a change made through a graph or ring reference that the molecule gave out
// before it was first searched: every later search gives the matches of a fresh molecule read
// from the changed one.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/RingPerception.h"
#include "molfiles/ToolkitConversion.h"
#include "query/SubstructureSearcher.h"
#include "smarts/SmartsReader.h"
#include "toolkit/ToolkitMolecule.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvane::Molecule;
using corvane::MoleculePtr;

/// C1CC(/C=C/Cl)CCC1 laid out in 2D, rings perceived.
MoleculePtr vinylCyclohexane()
{
    // The checks here are EXPECT and not ASSERT because a fatal assertion returns without a value,
    // which a function with a result cannot do.
    toolkit::ToolkitMolecule read;
    EXPECT_TRUE(read.readSmiles("C1CC(/C=C/Cl)CCC1"));
    EXPECT_TRUE(read.assignAromaticFlags(toolkit::AromaticityModel::Daylight));
    EXPECT_TRUE(read.depict());
    read.perceiveRings();
    // The coordinates from the depiction go along with the molecule, since the stereo patterns
    // read the double bond's geometry from the drawing.
    MoleculePtr molecule = convertWith2DCoordinates(read);
    // Ring perception is run on the converted molecule itself, so that its ring membership is
    // filled before a test takes a reference to it.
    corvane::perceiveRings(*molecule, true);
    return molecule;
}

/// Plain, ring, charge, degree, recursive and stereo patterns that the changes below alter.
const std::vector<std::string> patterns = {
    "C",           "CC",         "C=C",      "CCl",      "ClC=CC",   "[#7]",     "[R]",
    "[R0]",        "[r6]",       "C@C",      "C!@C",     "C1CCCCC1", "[+]",      "[N+]",
    "[C+0]",       "[D1]",       "[D2]",     "[D3]",     "[X4]",     "[$(CCl)]", "[$(C=C)]C",
    "[C;!$(C=C)]", "[$(C@C)]=*", "Cl/C=C/C", "Cl/C=C\\C"};

/// The atoms and bond ends of each match, as vertex indices of the molecule.
std::vector<std::vector<std::size_t>> matchesOf(const Molecule& molecule,
                                                const SubstructureSearcher::QueryPtr& query)
{
    // A new searcher for each call keeps results from depending on anything an earlier searcher
    // held.
    SubstructureSearcher searcher;
    std::vector<std::vector<std::size_t>> all;
    for (const auto& match : searcher.search(molecule, query)) {
        std::vector<std::size_t> vertices;
        for (const auto& pair : match->atomPairs())
            vertices.push_back(molecule.indexOfAtom(pair.second).first);
        for (const auto& pair : match->bondPairs()) {
            // The lookup fails for a bond object that the graph no longer holds, such as a double
            // bond that was replaced but still turns up in a match.
            const auto [edge, found] = molecule.edgeOfBond(pair.second);
            EXPECT_TRUE(found) << "a bond that is not the molecule's";
            vertices.push_back(boost::source(edge, corvane::graphOf(molecule)));
            vertices.push_back(boost::target(edge, corvane::graphOf(molecule)));
        }
        all.push_back(std::move(vertices));
    }
    return all;
}

// Returns the lowest vertex with the element and skips vertices without an atom. When there is
// none, the failure is recorded and 0 is returned just to let the caller finish.
std::size_t vertexOfElement(const Molecule& molecule, corvane::ElementType element)
{
    for (const std::size_t vertex : corvane::vertexRange(molecule)) {
        const auto& atom = corvane::graphVertex(molecule, vertex);
        if (atom && atom->elementType() == element)
            return vertex;
    }
    ADD_FAILURE() << "no atom of element " << element;
    return 0;
}

/// The carbon bonded to the chlorine.
std::size_t vinylChlorideCarbon(const Molecule& molecule)
{
    const std::size_t chlorine = vertexOfElement(molecule, corvane::ElementType(17));
    // The chlorine is at the end of the chain and has one neighbour, so the first one is the vinyl
    // carbon. This works only while the chlorine is still in the molecule.
    return *corvane::adjacentVertexRange(molecule, chlorine).begin();
}

} // namespace

TEST(HeldReferenceSearchTest, ChangesThroughHeldReferencesShowInLaterSearches)
{
    using Graph = Molecule::Graph;
    struct Case
    {
        std::string name;
        // The molecule is passed as const for looking things up; the change itself has to go
        // through the two references taken earlier.
        std::function<void(const Molecule&, Graph&, corvane::RingMembership&)> change;
    };
    const std::vector<Case> cases = {
        {"double bond replaced by a single bond",
         [](const Molecule& m, Graph& graph, corvane::RingMembership&) {
             const std::size_t carbon = vinylChlorideCarbon(m);
             for (const auto& edge : corvane::outEdgeRange(m, carbon)) {
                 if (graph[edge]->type() == corvane::Bond::Double) {
                     // The edge gets a new bond object and the old one is not modified, so a
                     // search that still holds the old pointer would go on seeing a double bond.
                     graph[edge] = boost::make_shared<corvane::Bond>(corvane::Bond::Single);
                     return;
                 }
             }
             ADD_FAILURE() << "no double bond";
         }},
        {"chlorine replaced by a charged nitrogen",
         [](const Molecule& m, Graph& graph, corvane::RingMembership&) {
             const std::size_t chlorine = vertexOfElement(m, corvane::ElementType(17));
             auto nitrogen = boost::make_shared<corvane::Atom>(corvane::ElementType(7));
             nitrogen->setFormalCharge(1);
             // The new atom takes over the id of the chlorine, so the vertex keeps its id while
             // its element and charge change.
             nitrogen->setId(graph[chlorine]->id());
             graph[chlorine] = nitrogen;
         }},
        {"edge added between the ring and the vinyl carbon",
         [](const Molecule& m, Graph& graph, corvane::RingMembership&) {
             boost::add_edge(0, vinylChlorideCarbon(m),
                             boost::make_shared<corvane::Bond>(corvane::Bond::Single), graph);
         }},
        {"ring edge removed",
         [](const Molecule& m, Graph& graph, corvane::RingMembership&) {
             // The neighbour's index is copied before the edge is removed, since removal can
             // invalidate iterators over the edges of vertex 0.
             const std::size_t neighbour = *corvane::adjacentVertexRange(m, 0).begin();
             boost::remove_edge(0, neighbour, graph);
         }},
        {"rings cleared",
         [](const Molecule&, Graph&, corvane::RingMembership& rings) {
             // Only the ring membership changes here; atoms and bonds stay as they are.
             rings.clear();
         }},
    };
    std::vector<SubstructureSearcher::QueryPtr> queries;
    for (const std::string& pattern : patterns) {
        // The queries are parsed once and used for all cases, so a query must not carry anything
        // over from one molecule to the next.
        queries.push_back(parseSmartsQuery(pattern));
        ASSERT_TRUE(queries.back()) << pattern;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoleculePtr molecule = vinylCyclohexane();
        ASSERT_EQ(corvane::graphVertex(*molecule, 0)->elementType(), corvane::ElementType(6));
        // Both references must be taken before the first search, as that is the situation under
        // test; taking them later would test something else.
        Graph& graph = molecule->graph();
        corvane::RingMembership& rings = molecule->ringMembership();
        std::vector<std::vector<std::vector<std::size_t>>> before;
        for (const auto& query : queries) {
            before.push_back(matchesOf(*molecule, query));
            // The second search, with its result ignored, gives the searches a chance to reuse
            // what the first one left before the change is made.
            matchesOf(*molecule, query);
        }
        c.change(*molecule, graph, rings);
        // The round trip through text gives a molecule with atom and bond objects of its own that
        // has never been searched, and its matches serve as the expected ones.
        const MoleculePtr fresh =
            corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(*molecule));
        ASSERT_TRUE(fresh);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < queries.size(); ++i) {
            SCOPED_TRACE(patterns[i]);
            const auto expected = matchesOf(*fresh, queries[i]);
            // Counts the patterns whose matches differ from those before the change. Without this
            // count, a change that no pattern notices would pass with old results.
            changed += expected != before[i] ? 1 : 0;
            EXPECT_EQ(matchesOf(*molecule, queries[i]), expected);
            // Searched twice again, so that both the first search after the change and a repeated
            // one are compared.
            EXPECT_EQ(matchesOf(*molecule, queries[i]), expected);
        }
        EXPECT_GT(changed, 0u) << "no pattern sees the change";
    }
}

// The stereo patterns read the drawn E double bond.
TEST(HeldReferenceSearchTest, StereoPatternsSeeTheDrawnDoubleBond)
{
    const MoleculePtr molecule = vinylCyclohexane();
    const auto count = [&](const char* pattern) {
        return SubstructureSearcher().search(*molecule, parseSmartsQuery(pattern)).size();
    };
    // The two patterns differ only in the second direction mark, where the doubled backslash is a
    // single one in SMARTS. Equal marks ask for the trans arrangement, so only the first pattern
    // may match the molecule read from C1CC(/C=C/Cl)CCC1.
    EXPECT_GT(count("Cl/C=C/C"), 0u);
    EXPECT_EQ(count("Cl/C=C\\C"), 0u);
}
