// Query layout: QueryMoleculeConverter::generateCoordinates on every query of the SMARTS corpus,
// beside RDKit's own 2D layout of the molecules its SMARTS reader builds from the same texts.

#include "sketcher/QueryMoleculeConverter.h"
#include "smarts/SmartsReader.h"

#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <benchmark/benchmark.h>

#include "../smarts/SmartsCorpus.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both benchmarks parse the shared corpus before their timed loops, so only layout is measured,
// and every iteration lays out the same parsed objects again. A text that a reader refuses is left
// out of that reader's list alone, so the two lists can differ in length; items per second count
// the queries or molecules each side really laid out.
const std::vector<std::string>& corpus()
{
    return benchcorpus::smartsCorpus();
}

void layOutCorpus(benchmark::State& state)
{
    std::vector<boost::shared_ptr<SubstructureSearchQuery>> queries;
    for (const std::string& text : corpus())
        if (auto query = parseSmartsQuery(text))
            queries.push_back(query);
    for (auto _ : state) {
        for (const auto& query : queries) {
            // A fresh converter for each query on every iteration, so its construction is timed
            // along with the layout.
            QueryMoleculeConverter converter(query);
            converter.generateCoordinates();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * queries.size()));
}
BENCHMARK(layOutCorpus)
    ->Name("corpus/QueryMoleculeConverter::generateCoordinates")
    ->Unit(benchmark::kMillisecond);

void rdkitCorpus(benchmark::State& state)
{
    std::vector<std::unique_ptr<RDKit::RWMol>> molecules;
    for (const std::string& text : corpus()) {
        try {
            // A refused text can show as a null result or as an exception; either way it adds
            // nothing to the list.
            if (RDKit::RWMol* molecule = RDKit::SmartsToMol(text))
                molecules.emplace_back(molecule);
        } catch (...) {
        }
    }
    for (auto _ : state) {
        for (const auto& molecule : molecules) {
            // SmartsToMol leaves valences uncomputed; false keeps this update from throwing on
            // unusual ones.
            molecule->updatePropertyCache(false);
            RDDepict::compute2DCoords(*molecule);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * molecules.size()));
}
BENCHMARK(rdkitCorpus)->Name("corpus/RDDepict::compute2DCoords")->Unit(benchmark::kMillisecond);

} // namespace
