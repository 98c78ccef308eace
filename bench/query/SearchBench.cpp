// Substructure search throughput: typical queries (rings, chains, an amide, a recursive
// constraint, a linker, the variable ring) against a few hundred drug-like molecules, reported as
// matches and molecules per second; and the pathological cases (a long chain in a longer one, no
// match limit on a symmetric molecule) so that their time shows.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/RingPerception.h"
#include "query/AtomConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/LinkerConstraints.h"
#include "query/MoleculeInvariants.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"
#include "smiles/Parser.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using corvane::Bond;
using corvane::ElementType;
using corvane::Molecule;
using corvane::MoleculePtr;

/// Builds a heavy-atom molecule from SMILES: bond types from the text, aromatic between two
/// aromatic atoms, single otherwise; hydrogens in brackets are not added.
class MoleculeBuilder
{
public:
    // Shared with the caller: fromSmiles returns this pointer, so the molecule outlives the
    // builder that filled it.
    MoleculePtr molecule = boost::make_shared<Molecule>();

    // An atom that comes complete in one call carries no charge. One that comes in parts goes
    // through onAtomStart, onAtomPrimitive and onAtomEnd instead, and both ways end in add().
    void onAtom(int atomicNumber, bool aromatic) { add(atomicNumber, aromatic, 0); }
    // Clears what the previous atom left in the members. Without this, the charge of an [N+] would
    // pass to the next atom read in parts that names no charge of its own.
    void onAtomStart()
    {
        m_element = 0;
        m_aromatic = false;
        m_charge = 0;
    }
    void onAtomPrimitive(int code, int value)
    {
        // Just the element, its aromatic form and the charge are kept; other codes are dropped.
        if (code == smiles::AromaticElement || code == smiles::AliphaticElement) {
            m_element = value;
            m_aromatic = code == smiles::AromaticElement;
        } else if (code == smiles::Charge) {
            m_charge = value;
        }
    }
    void onAtomOperator(int) {}
    void onAtomEnd() { add(m_element, m_aromatic, m_charge); }
    // Both atoms must have been added before their bond, because their aromatic flags are looked
    // up by index here. Any bond symbol must already have come through onBondPrimitive.
    void onBond(int source, int target, int, bool, bool)
    {
        Bond::Type type = m_bondType;
        // No symbol was written, so the atoms decide: c1ccccc1 gets six aromatic bonds, while the
        // methyl of Cc1ccccc1 is joined by a single one.
        if (type == Bond::NoType)
            type = m_isAromatic[source] && m_isAromatic[target] ? Bond::Aromatic : Bond::Single;
        molecule->addBondOfType(static_cast<std::size_t>(source), static_cast<std::size_t>(target),
                                type);
        // The symbol counts for one bond only. In CC(=O)N the "=" makes C=O double; without this
        // reset the C-N bond that follows would become double too.
        m_bondType = Bond::NoType;
    }
    void onBondPrimitive(int code)
    {
        switch (code) {
        case smiles::DoubleBond:
            m_bondType = Bond::Double;
            break;
        case smiles::TripleBond:
            m_bondType = Bond::Triple;
            break;
        case smiles::AromaticBond:
            m_bondType = Bond::Aromatic;
            break;
        case smiles::SingleBond:
            m_bondType = Bond::Single;
            break;
        // Any other code leaves the pending type as it was, so a bond with no other symbol gets
        // its type from its atoms in onBond.
        default:
            break;
        }
    }
    // From here on the handlers are empty: operators, ring marks, recursive parts and chirality
    // leave nothing in the molecule, so [C@H] is stored as a plain carbon.
    void onBondOperator(int) {}
    void onRingBondOpen(int) {}
    void onRingBondClose(int) {}
    void onRecursiveStart() {}
    void onRecursiveEnd() {}
    void onChirality(int, int, const std::vector<int>&) {}

private:
    void add(int element, bool aromatic, int charge)
    {
        // An element still at 0, as when no element code came between start and end, is stored as
        // 1001.
        auto atom = boost::make_shared<corvane::Atom>(ElementType(element == 0 ? 1001 : element));
        atom->setFormalCharge(charge);
        molecule->addAtom(atom);
        // Must stay in step with addAtom: onBond uses the atom's index in the molecule as the
        // index into this list.
        m_isAromatic.push_back(aromatic);
    }

    std::vector<bool> m_isAromatic;
    // The type that the next onBond will use; NoType means that no symbol has been read since the
    // last bond.
    Bond::Type m_bondType = Bond::NoType;
    int m_element = 0;
    bool m_aromatic = false;
    int m_charge = 0;
};

MoleculePtr fromSmiles(const std::string& text)
{
    MoleculeBuilder builder;
    smiles::Parser parser;
    parser.parse(text, builder, smiles::Mode::Smiles);
    // Runs after parsing, when the bonds that close the rings are in place. Queries are read
    // through this function as well, so they get the same treatment as the molecules searched.
    corvane::perceiveRings(*builder.molecule, true);
    return builder.molecule;
}

/// About 320 drug-like molecules: 40 scaffolds, each with 8 end groups.
const std::vector<MoleculePtr>& drugLikeMolecules()
{
    // Built on the first call and shared by the later benchmarks, so they all search the same
    // objects and the parsing is paid for once.
    static const std::vector<MoleculePtr> molecules = [] {
        const char* scaffolds[] = {
            "CC(=O)Oc1ccccc1C(=O)O",
            "CC(C)Cc1ccc(cc1)C(C)C(=O)O",
            "CN1C=NC2=C1C(=O)N(C(=O)N2C)C",
            "CC(=O)Nc1ccc(O)cc1",
            "COc1ccc2[nH]cc(CCN(C)C)c2c1",
            "CN1CCC[C@H]1c1cccnc1",
            "OC(=O)CCc1ccccc1",
            "Clc1ccc(cc1)C(c1ccccc1)N1CCN(CC1)CCOCC(=O)O",
            "CC1=C(C(=O)OCC)C(c2ccccc2[N+](=O)[O-])C(C(=O)OC)=C(C)N1",
            "O=C(O)c1ccccc1O",
            "CN1CCN(CC1)c1ccc2nc(sc2c1)N",
            "NS(=O)(=O)c1cc(C(=O)O)c(NCc2ccco2)cc1Cl",
            "CCOC(=O)C1=C(C)NC(C)=C(C1c1cccc(Cl)c1Cl)C(=O)OC",
            "CC(C)NCC(O)COc1cccc2ccccc12",
            "O=C1CN=C(c2ccccc2)c2cc(Cl)ccc2N1C",
            "CC(C)(C)NCC(O)c1ccc(O)c(CO)c1",
            "Cc1onc(c1C(=O)NC1C(=O)N2C1SC(C)(C)C2C(=O)O)c1ccccc1",
            "OCC1OC(O)C(O)C(O)C1O",
            "c1ccc2c(c1)ccc1ccccc12",
            "CCN(CC)CC(=O)Nc1c(C)cccc1C",
            "COC(=O)C1C(OC(=O)c2ccccc2)CC2CCC1N2C",
            "Fc1ccc(cc1)C(=O)CCCN1CCC(O)(CC1)c1ccc(Cl)cc1",
            "CC12CCC3c4ccc(O)cc4CCC3C1CCC2O",
            "NC(=N)NC(=N)N(C)C",
            "CS(=O)(=O)Nc1ccc(cc1)C(O)CNC(C)C",
            "c1ccc(cc1)Nc1ncnc2ccccc12",
            "CC(C)c1nc(cs1)CN(C)C(=O)NC(C(C)C)C(=O)O",
            "O=C(NCc1ccccc1)c1cc(=O)c2ccccc2o1",
            "Cc1ccc(cc1)S(=O)(=O)NC(=O)NN1CCCCCC1",
            "COc1cc2c(cc1OC)C(=O)C(CC1CCN(Cc3ccccc3)CC1)C2",
            "CN(C)CCCN1c2ccccc2CCc2ccccc21",
            "OC(=O)c1cn(C2CC2)c2cc(N3CCNCC3)c(F)cc2c1=O",
            "CCCc1nn(C)c2c1nc([nH]c2=O)c1cc(ccc1OCC)S(=O)(=O)N1CCN(C)CC1",
            "Nc1nc(N)c2nc(cnc2n1)CN(C)c1ccc(cc1)C(=O)NC(CCC(=O)O)C(=O)O",
            "CC(=O)OCC(=O)C1(O)CCC2C3CCC4=CC(=O)CCC4(C)C3C(O)CC21C",
            "c1ccc(cc1)C1(c2ccccc2)NC(=O)NC1=O",
            "CCC(C)(C)C(=O)C(=O)N1CCCC1C(=O)OCCCc1cccnc1",
            "O=C(c1ccccc1)N1CCC(CC1)Cc1ccccc1",
            "Brc1ccc(cc1)C(CCN(C)C)c1ccccn1",
            "CC1CCCC(C)N1CC(=O)Nc1c(C)cccc1C",
        };
        // Each is appended to the scaffold's text and so bonds to its last open atom: "C" after a
        // closing C(=O)O makes the methyl ester. The scaffolds close their rings, which leaves
        // digit 1 free for "c1ccncc1".
        const char* endGroups[] = {"",      "C",         "CC(=O)O", "c1ccncc1",
                                   "N(C)C", "OC(F)(F)F", "Cl",      "CCN1CCOCC1"};
        std::vector<MoleculePtr> built;
        for (const char* scaffold : scaffolds)
            for (const char* end : endGroups)
                built.push_back(fromSmiles(std::string(scaffold) + end));
        return built;
    }();
    return molecules;
}

using QueryPtr = SubstructureSearcher::QueryPtr;

// Query atoms are numbered in the order of the text. Callers rely on this when they address an
// atom by index, such as 0 for the carbon of "CN".
QueryPtr queryFromSmiles(const std::string& text, bool anyBonds = false)
{
    const MoleculePtr molecule = fromSmiles(text);
    auto query = boost::make_shared<SubstructureSearchQuery>();
    // Only the element goes into the query, not the charge or the aromatic state. Aromaticity is
    // asked for through the bond types alone, and not at all when anyBonds is set.
    for (const std::size_t vertex : corvane::vertexRange(*molecule))
        query->addAtomOfElement(corvane::graphVertex(*molecule, vertex)->elementType());
    for (const auto& edge : corvane::edgeRange(*molecule)) {
        const auto source = boost::source(edge, corvane::graphOf(*molecule));
        const auto target = boost::target(edge, corvane::graphOf(*molecule));
        // A QueryBond with no type set lets a chain run along single, double and aromatic bonds
        // alike.
        if (anyBonds)
            query->addBond(source, target, boost::make_shared<QueryBond>());
        else
            query->addBondOfType(source, target, corvane::graphEdge(*molecule, edge)->type());
    }
    return query;
}

/// Searches every molecule and reports matches and molecules per second.
void searchAll(benchmark::State& state, const QueryPtr& query, int limit)
{
    // Fetched before the timed loop, so that building the molecules on first use is not measured.
    const auto& molecules = drugLikeMolecules();
    SubstructureSearcher searcher;
    // A limit of 0 means no limit; 1 stops at the first match in each molecule.
    searcher.setMaxMatches(limit);
    // Summed over all iterations, because a kIsRate counter divides the total by the measured
    // time.
    std::size_t matches = 0;
    for (auto _ : state) {
        for (const auto& molecule : molecules)
            matches += searcher.search(*molecule, query).size();
    }
    state.counters["matches/s"] = benchmark::Counter(double(matches), benchmark::Counter::kIsRate);
    // Ten iterations over 320 molecules count as 3,200 molecules before the division by time.
    state.counters["molecules/s"] = benchmark::Counter(
        double(state.iterations() * molecules.size()), benchmark::Counter::kIsRate);
}

void BM_BenzeneRing(benchmark::State& state)
{
    searchAll(state, queryFromSmiles("c1ccccc1"), 0);
}
BENCHMARK(BM_BenzeneRing)->Unit(benchmark::kMillisecond);

// The same query as BM_BenzeneRing, so the difference between the two is the cost of finding the
// matches after the first.
void BM_BenzeneRingFirstMatch(benchmark::State& state)
{
    searchAll(state, queryFromSmiles("c1ccccc1"), 1);
}
BENCHMARK(BM_BenzeneRingFirstMatch)->Unit(benchmark::kMillisecond);

void BM_CarbonChainAnyBonds(benchmark::State& state)
{
    searchAll(state, queryFromSmiles("CCCC", true), 0);
}
BENCHMARK(BM_CarbonChainAnyBonds)->Unit(benchmark::kMillisecond);

void BM_Amide(benchmark::State& state)
{
    searchAll(state, queryFromSmiles("CC(=O)N"), 0);
}
BENCHMARK(BM_Amide)->Unit(benchmark::kMillisecond);

// Asks for six carbons in a ring with any bonds, so saturated and aromatic carbocycles both match,
// but a ring with a nitrogen in it does not.
void BM_SixRingAnyBonds(benchmark::State& state)
{
    searchAll(state, queryFromSmiles("C1CCCCC1", true), 0);
}
BENCHMARK(BM_SixRingAnyBonds)->Unit(benchmark::kMillisecond);

/// N bonded to a carbon that carries a recursive "C=O" (an amide-like N, as [$(C=O)]N).
void BM_RecursiveCarbonyl(benchmark::State& state)
{
    const QueryPtr query = queryFromSmiles("CN");
    // Written carbon first, since a recursive pattern is tested from its first atom. The oxygen is
    // checked but is not an atom of the outer query.
    const auto carbonyl = boost::make_shared<RecursiveAtomConstraint>(queryFromSmiles("C=O"));
    corvane::graphVertex(*query, 0)->addConstraint(carbonyl);
    searchAll(state, query, 0);
}
BENCHMARK(BM_RecursiveCarbonyl)->Unit(benchmark::kMillisecond);

/// How the outer search of recursiveOnPolyamide reads the molecule.
enum class OuterReading
{
    /// The invariants kept with the molecule.
    Kept,
    /// Handed invariants of another molecule: the atom and bond objects themselves.
    Objects,
    /// The molecule has handed out its graph for change, so that it keeps nothing and the
    /// invariants that the caller made of it describe it not: the objects themselves.
    GraphHandedOut,
};

/// [$(C=O)]N in a polyamide chain of the given number of N-C-C(=O) units (4 atoms each), read
/// as `reading` says. Each recursive test is one anchored search.
void recursiveOnPolyamide(benchmark::State& state, OuterReading reading)
{
    std::string text;
    // Each unit's N bonds to the carbonyl carbon before it, so n units hold n - 1 amide bonds: 157
    // units give 628 atoms and 156 places where the query fits.
    for (std::int64_t unit = 0; unit < state.range(0); ++unit)
        text += "NCC(=O)";
    const MoleculePtr molecule = fromSmiles(text);
    // The call itself is what matters here, not its result: asking for the graph of a non-const
    // molecule puts it into the state described at GraphHandedOut. It has to come before the
    // searches.
    if (reading == OuterReading::GraphHandedOut)
        benchmark::DoNotOptimize(&molecule->graph());
    const bool readingObjects = reading != OuterReading::Kept;
    const QueryPtr query = queryFromSmiles("CN");
    const auto carbonyl = boost::make_shared<RecursiveAtomConstraint>(queryFromSmiles("C=O"));
    corvane::graphVertex(*query, 0)->addConstraint(carbonyl);
    // For Objects the invariants come from an empty molecule, so they cannot belong to the one
    // searched. For Kept they are made as well, but the loop does not pass them on.
    const MoleculeInvariants handed = reading == OuterReading::Objects
                                          ? MoleculeInvariants(Molecule())
                                          : MoleculeInvariants(*molecule);
    SubstructureSearcher searcher;
    std::size_t matches = 0;
    for (auto _ : state) {
        // Assigned rather than summed, since each iteration repeats the same search; the counter
        // therefore shows the matches of one search.
        matches = readingObjects ? searcher.search(*molecule, handed, query).size()
                                 : searcher.search(*molecule, query).size();
    }
    state.counters["atoms"] = double(molecule->atomCount());
    state.counters["matches"] = double(matches);
}

void BM_RecursiveOnPolyamide(benchmark::State& state)
{
    recursiveOnPolyamide(state, OuterReading::Kept);
}
// The sizes roughly double, to 628, 1,256 and 2,504 atoms, so that growth faster than linear
// shows. The two variants below use the same sizes and can be compared row by row.
BENCHMARK(BM_RecursiveOnPolyamide)->Arg(157)->Arg(314)->Arg(626)->Unit(benchmark::kMillisecond);

void BM_RecursiveOnPolyamideReadingObjects(benchmark::State& state)
{
    recursiveOnPolyamide(state, OuterReading::Objects);
}
BENCHMARK(BM_RecursiveOnPolyamideReadingObjects)
    ->Arg(157)
    ->Arg(314)
    ->Arg(626)
    ->Unit(benchmark::kMillisecond);

void BM_RecursiveOnPolyamideGraphHandedOut(benchmark::State& state)
{
    recursiveOnPolyamide(state, OuterReading::GraphHandedOut);
}
BENCHMARK(BM_RecursiveOnPolyamideGraphHandedOut)
    ->Arg(157)
    ->Arg(314)
    ->Arg(626)
    ->Unit(benchmark::kMillisecond);

/// An aromatic nitrogen and an oxygen joined by a linker of 2 to 5 bonds.
void BM_Linker(benchmark::State& state)
{
    // The dot leaves the two atoms unbonded, as 0 and 1; the linker constraint is all that ties
    // them together.
    const QueryPtr query = queryFromSmiles("n.O");
    // Both ends of the range count: 2 bonds is N-C-O with one atom between, and a directly bonded
    // N-O is too short.
    query->addSubstructureConstraint(
        boost::make_shared<LinkerConstraint>(0, 1, Conditions::makeInclusiveRange(2, 5)));
    searchAll(state, query, 0);
}
BENCHMARK(BM_Linker)->Unit(benchmark::kMillisecond);

void BM_VariableRing(benchmark::State& state)
{
    searchAll(state, makeVariableRingWithLinkerQuery(5, 7), 1);
}
BENCHMARK(BM_VariableRing)->Unit(benchmark::kMillisecond);

// Pathological cases.

void BM_ChainOf20InChainOf500(benchmark::State& state)
{
    std::string chain500(500, 'C');
    const MoleculePtr molecule = fromSmiles(chain500);
    // The 20-atom chain fits at 500 - 20 + 1 = 481 places, each of which can be read from either
    // end.
    const QueryPtr query = queryFromSmiles(std::string(20, 'C'));
    // No match limit is set here, so the searcher runs with its default.
    SubstructureSearcher searcher;
    std::size_t matches = 0;
    for (auto _ : state)
        matches += searcher.search(*molecule, query).size();
    state.counters["matches/s"] = benchmark::Counter(double(matches), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChainOf20InChainOf500)->Unit(benchmark::kMillisecond);

/// No match limit: an 8-atom chain of any atoms and bonds in a 60-atom honeycomb patch.
void BM_UnlimitedOnSymmetricMolecule(benchmark::State& state)
{
    constexpr std::size_t rows = 6, columns = 10;
    auto molecule = boost::make_shared<Molecule>();
    // Atoms are added row by row before any bond, so that an atom's index is row * columns +
    // column.
    for (std::size_t index = 0; index < rows * columns; ++index)
        molecule->addAtomFromText("C");
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t vertex = row * columns + column;
            // The last column is left out; otherwise atom 9, the end of the first row, would be
            // bonded to atom 10, the start of the second.
            if (column + 1 < columns)
                molecule->addBondOfType(vertex, vertex + 1, Bond::Aromatic);
            // Every second atom is bonded to the row below, shifted by one from row to row, which
            // gives six-membered rings and at most three bonds per atom. Atom 0 is bonded to 10
            // and atom 2 to 12, closing the ring 0-1-2-12-11-10; atom 11 is bonded to 21.
            if (row + 1 < rows && (row + column) % 2 == 0)
                molecule->addBondOfType(vertex, vertex + columns, Bond::Aromatic);
        }
    auto query = boost::make_shared<SubstructureSearchQuery>();
    // Eight atoms without constraints and seven bonds without a type, so that only the shape of
    // the molecule narrows the search. Each bond is added once both its atoms exist.
    for (int i = 0; i < 8; ++i) {
        query->addAtom(boost::make_shared<QueryAtom>());
        if (i > 0)
            query->addBond(std::size_t(i - 1), std::size_t(i), boost::make_shared<QueryBond>());
    }
    SubstructureSearcher searcher;
    searcher.setMaxMatches(0);
    std::size_t matches = 0;
    for (auto _ : state)
        matches += searcher.search(*molecule, query).size();
    state.counters["matches/s"] = benchmark::Counter(double(matches), benchmark::Counter::kIsRate);
    // The sum divided by the iterations gives the matches of one search, which does not depend on
    // the speed of the machine.
    state.counters["matches/search"] = double(matches) / double(state.iterations());
}
BENCHMARK(BM_UnlimitedOnSymmetricMolecule)->Unit(benchmark::kMillisecond);

} // namespace
