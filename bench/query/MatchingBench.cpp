// Association-graph matching and structure alignment: time and peak heap use of one call for
// related and unrelated drug-like molecules (about 60 heavy atoms) and for the densest product
// graph below the edge limit (two 89-atom unconstrained query chains, 7921 nodes).
#include "../../tests/query/MoleculeFromSmiles.h"

#include "chemistry/Atom.h"
#include "query/AssociationGraph.h"
#include "query/StructureAlignment.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

// ---- heap accounting ------------------------------------------------------------------------

namespace {

// Counts heap bytes by replacing the global new and delete, then times common-substructure
// matching and alignment together with their peak memory. The operators go through allocate and
// release, which keep the live and the peak byte counts. A PeakScope opened in each iteration
// resets the peak to the live level and reports the rise above it; the benchmarks publish the
// largest rise as peak_MB. The counts cover the whole process, so other threads' allocations show
// up too, while memory taken directly from malloc does not.
std::atomic<std::size_t> currentBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* allocate(std::size_t size)
{
    // malloc(0) may return null, but operator new must return a real pointer even for size zero,
    // hence the one byte.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    // Counts the block's usable size, which can exceed the request. release subtracts the same
    // measure, so the two cancel out exactly.
    const std::size_t now = currentBytes += malloc_usable_size(block);
    std::size_t peak = peakBytes.load();
    // A failed exchange reloads peak with the current value. If now is 500 and another thread has
    // just raised the peak from 400 to 600, the exchange fails, peak becomes 600 and the loop
    // ends.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void release(void* block) noexcept
{
    if (!block)
        return;
    // The size has to be read before free, while the block is still valid.
    currentBytes -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

// Replacement operators must stand in the global namespace, so they sit between the two unnamed
// ones.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
// The size passed in is ignored, because allocate counted the usable size and not the requested
// one.
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}

namespace {

/// Peak heap growth above the level at construction, in megabytes.
class PeakScope
{
public:
    // Use one scope at a time: a second one would overwrite the shared peak, possibly with a level
    // below the first one's base, and the unsigned subtraction would then wrap.
    PeakScope() : m_base(currentBytes.load()) { peakBytes = m_base; }
    double megabytes() const { return double(peakBytes.load() - m_base) / (1024.0 * 1024.0); }

private:
    std::size_t m_base;
};

// ---- molecules ------------------------------------------------------------------------------

// A drug-like molecule of 61 heavy atoms, a close analogue, and an unrelated one of similar size.
const char* const drugLike = "CN1CCN(CC1)Cc1ccc(cc1)C(=O)Nc1ccc(C)c(Nc2nccc(n2)-c2cccnc2)c1"
                             "OCCOc1ccc(cc1)S(=O)(=O)N1CCC(CC1)C(=O)OCC";
// Differs from drugLike in five places: chlorine for a methyl, another nitrogen position in the
// pyridine, a longer ether linker, piperazine for piperidine, and a methyl for an ethyl ester.
const char* const analogue = "CN1CCN(CC1)Cc1ccc(cc1)C(=O)Nc1ccc(Cl)c(Nc2nccc(n2)-c2ccncc2)c1"
                             "OCCCOc1ccc(cc1)S(=O)(=O)N1CCN(CC1)C(=O)OC";
const char* const unrelated = "CC(C)CC(NC(=O)C(CC1=CC=CC=C1)NC(=O)C1CCCN1C(=O)C(N)CO)"
                              "C(=O)NC(CCC(N)=O)C(=O)NC1CCC2C3CCC4CC(O)CCC4(C)C3CCC12C";

/// Positions on a spiral so that every atom has a distinct defined point.
void placeOnSpiral(corvane::Molecule& molecule, double turn)
{
    std::size_t i = 0;
    for (const corvane::AtomPtr& atom : molecule.atoms()) {
        // The angle must be computed before the radius line advances i. With turn 0, atom 0 lands
        // at (4, -1); turn rotates the whole spiral about its centre (3, -1). The growing radius
        // keeps the points apart.
        const double angle = 0.7 * double(i) + turn;
        const double radius = 1.0 + 0.2 * double(i++);
        atom->setPosition(corvane::XYCoordinate(float(radius * std::cos(angle)) + 3.0f,
                                                float(radius * std::sin(angle)) - 1.0f));
    }
}

// Builds length atoms and length - 1 bonds. Each bond is added after both its atoms, since it
// refers to them by index.
SubstructureSearchQuery unconstrainedChain(int length)
{
    SubstructureSearchQuery query;
    for (int i = 0; i < length; ++i) {
        query.addAtom(boost::make_shared<QueryAtom>());
        if (i > 0)
            query.addBond(std::size_t(i - 1), std::size_t(i), boost::make_shared<QueryBond>());
    }
    return query;
}

void matchMolecules(benchmark::State& state, const char* first, const char* second)
{
    const auto a = matchingtest::moleculeFromSmiles(first);
    const auto b = matchingtest::moleculeFromSmiles(second);
    double peak = 0;
    std::size_t pairs = 0;
    for (auto _ : state) {
        // The molecules already exist at this point, so they belong to the base level and only the
        // search's own memory is reported.
        PeakScope scope;
        const auto match = findCommonSubstructure(GraphMatchOptions(), a, b);
        pairs = match->pairs.size();
        benchmark::DoNotOptimize(match);
        peak = std::max(peak, scope.megabytes());
    }
    state.counters["atoms"] = double(a->atomCount());
    state.counters["pairs"] = double(pairs);
    state.counters["peak_MB"] = peak;
}

void BM_MatchRelated(benchmark::State& state)
{
    matchMolecules(state, drugLike, analogue);
}

// The same text is parsed twice, so the search still gets two separate molecule objects.
void BM_MatchIdentical(benchmark::State& state)
{
    matchMolecules(state, drugLike, drugLike);
}

void BM_MatchUnrelated(benchmark::State& state)
{
    matchMolecules(state, drugLike, unrelated);
}

void BM_MatchDensestProductGraph(benchmark::State& state)
{
    const SubstructureSearchQuery first = unconstrainedChain(89);
    const SubstructureSearchQuery second = unconstrainedChain(89);
    const QueryAtomSameElementTypesPredicate atoms;
    const QueryBondSameBondTypesPredicate bonds;
    double peak = 0;
    std::size_t pairs = 0;
    for (auto _ : state) {
        PeakScope scope;
        const auto match = findCommonQuerySubstructure(first, second, atoms, bonds, 1, 1);
        pairs = match->pairs.size();
        benchmark::DoNotOptimize(match);
        peak = std::max(peak, scope.megabytes());
    }
    state.counters["pairs"] = double(pairs);
    state.counters["peak_MB"] = peak;
}

void BM_AlignRelated(benchmark::State& state)
{
    const auto moved = matchingtest::moleculeFromSmiles(drugLike);
    const auto reference = matchingtest::moleculeFromSmiles(analogue);
    placeOnSpiral(*reference, 0.0);
    double peak = 0;
    for (auto _ : state) {
        // Puts the atoms back to the same start, so that each alignment does the same work
        // whatever the last one did to them. The spiral is turned 1.3 radians from the
        // reference's, and the pause keeps this step out of the time.
        state.PauseTiming();
        placeOnSpiral(*moved, 1.3);
        state.ResumeTiming();
        PeakScope scope;
        const AlignmentResult result = alignToReference(AlignmentOptions(), moved, reference);
        benchmark::DoNotOptimize(result);
        peak = std::max(peak, scope.megabytes());
    }
    state.counters["peak_MB"] = peak;
}

} // namespace

BENCHMARK(BM_MatchRelated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchIdentical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchUnrelated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchDensestProductGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlignRelated)->Unit(benchmark::kMillisecond);
