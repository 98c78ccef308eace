// Shortest paths and ring perception on a 60-atom fused polycycle (a honeycomb patch of 6 x 10
// carbons). Goal: a shortest path between opposite corners well under a millisecond.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/Paths.h"
#include "chemistry/RingPerception.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <utility>

namespace {

using corvane::Molecule;

// Times path searches and ring perception on one generated graph. Each benchmark builds the graph
// before its loop, so construction is not timed. The path benchmarks run from vertex 0 to vertex
// 59, the last one, a route of at least 14 bonds: 9 across and 5 down.
constexpr std::size_t rows = 6;
// Vertices are numbered row by row, so row 2, column 3 is vertex 23.
constexpr std::size_t columns = 10;

/// Brick-wall honeycomb: every brick is a six-ring.
Molecule fusedPolycycle()
{
    Molecule molecule;
    for (std::size_t index = 0; index < rows * columns; ++index)
        molecule.addAtomFromText("C");
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t vertex = row * columns + column;
            // Stops at the row's end; otherwise vertex 9 would be bonded to vertex 10, the start
            // of the next row.
            if (column + 1 < columns)
                molecule.addBondOfType(vertex, vertex + 1, corvane::Bond::Aromatic);
            // Vertical bonds alternate from row to row, which keeps atoms at three bonds or fewer.
            // The first brick is 0-1-2-12-11-10, closed by the verticals 0-10 and 2-12. With 54
            // bonds across and 25 down, the patch has 79 - 60 + 1 = 20 bricks.
            if (row + 1 < rows && (row + column) % 2 == 0)
                molecule.addBondOfType(vertex, vertex + columns, corvane::Bond::Aromatic);
        }
    return molecule;
}

void BM_ShortestPathLength(benchmark::State& state)
{
    const Molecule molecule = fusedPolycycle();
    for (auto _ : state)
        benchmark::DoNotOptimize(corvane::shortestPathLength(molecule, 0, rows * columns - 1));
}
BENCHMARK(BM_ShortestPathLength)->Unit(benchmark::kMicrosecond);

void BM_EnumeratePathsCornerToCorner(benchmark::State& state)
{
    const Molecule molecule = fusedPolycycle();
    for (auto _ : state) {
        // State, depth and limit start afresh in each iteration, so nothing an earlier search left
        // behind shortens the next one.
        corvane::PathSearchState search;
        int depth = 0;
        int limit = corvane::noPathLimit;
        corvane::enumeratePaths(search, 0, rows * columns - 1, depth, limit, molecule);
        benchmark::DoNotOptimize(limit);
    }
}
BENCHMARK(BM_EnumeratePathsCornerToCorner)->Unit(benchmark::kMicrosecond);

void BM_EnumeratePathsWithExcludedEdges(benchmark::State& state)
{
    const Molecule molecule = fusedPolycycle();
    corvane::PathSearchState seed;
    // Vertex 0 has two bonds, to 1 and to 10. The seed touches both: vertex 1 is marked visited,
    // together with 11, and the edge to 10 is excluded.
    seed.visited = {1, columns + 1};
    seed.excludedEdges.insert(corvane::findEdge(molecule, 0, columns).first);
    for (auto _ : state) {
        // Searching on a copy leaves the seed unchanged for the next iteration; the copying is
        // part of the measured time.
        corvane::PathSearchState search = seed;
        int depth = 0;
        int limit = corvane::noPathLimit;
        corvane::enumeratePaths(search, 0, rows * columns - 1, depth, limit, molecule);
        benchmark::DoNotOptimize(limit);
    }
}
BENCHMARK(BM_EnumeratePathsWithExcludedEdges)->Unit(benchmark::kMicrosecond);

void BM_PerceiveRings(benchmark::State& state)
{
    Molecule molecule = fusedPolycycle();
    for (auto _ : state) {
        corvane::perceiveRings(molecule, true);
        benchmark::DoNotOptimize(std::as_const(molecule).ringMembership().rings().size());
    }
}
BENCHMARK(BM_PerceiveRings)->Unit(benchmark::kMicrosecond);

} // namespace
