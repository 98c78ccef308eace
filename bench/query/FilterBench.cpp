// SMARTS filters over a thousand NCI molecules, first match, hydrogens ignored: the plain search
// call as every caller makes it, the call with invariants that the caller made once per molecule,
// and RDKit's SubstructMatch on its own reading of the same SMILES. Rates are filter x molecule
// pairs per second.

#include "chemistry/RingPerception.h"
#include "molfiles/ToolkitConversion.h"
#include "query/MoleculeInvariants.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"
#include "smarts/SmartsReader.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>
#include <benchmark/benchmark.h>

#include "../smarts/SmartsCorpus.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char nciFile[] = "/usr/share/RDKit/Data/NCI/first_5K.smi";
constexpr std::size_t moleculeCount = 1000;

struct Data
{
    std::vector<boost::shared_ptr<SubstructureSearchQuery>> ourFilters;
    std::vector<std::unique_ptr<RDKit::RWMol>> theirFilters;
    std::vector<corvane::MoleculePtr> ours;
    std::vector<MoleculeInvariants> invariants;
    std::vector<std::unique_ptr<RDKit::RWMol>> theirs;
};

const Data& data()
{
    static const Data loaded = [] {
        Data d;
        // Only the filters that both readers take, so that both sides do the same work.
        for (const std::string& pattern : benchcorpus::smartsCorpus()) {
            auto ours = parseSmartsQuery(pattern);
            std::unique_ptr<RDKit::RWMol> theirs;
            try {
                theirs.reset(RDKit::SmartsToMol(pattern));
            } catch (const std::exception&) {
            }
            if (ours && theirs) {
                d.ourFilters.push_back(ours);
                d.theirFilters.push_back(std::move(theirs));
            }
        }
        std::ifstream input(nciFile);
        for (std::string line; d.ours.size() < moleculeCount && std::getline(input, line);) {
            const std::string smiles = line.substr(0, line.find_first_of(" \t"));
            toolkit::ToolkitMolecule toolkitMolecule;
            if (!toolkitMolecule.readSmiles(smiles) ||
                !toolkitMolecule.assignAromaticFlags(toolkit::AromaticityModel::Daylight))
                continue;
            toolkitMolecule.perceiveRings();
            corvane::MoleculePtr molecule = convertWithoutCoordinates(toolkitMolecule);
            std::unique_ptr<RDKit::RWMol> reference;
            try {
                reference.reset(RDKit::SmilesToMol(smiles));
            } catch (const std::exception&) {
            }
            if (!molecule || !reference)
                continue;
            corvane::perceiveRings(*molecule, true);
            d.ours.push_back(molecule);
            d.invariants.emplace_back(*molecule);
            d.theirs.push_back(std::move(reference));
        }
        return d;
    }();
    return loaded;
}

void runOurFilters(benchmark::State& state, bool callerInvariants)
{
    const Data& d = data();
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    searcher.setMaxMatches(1);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const auto& filter : d.ourFilters)
            for (std::size_t i = 0; i < d.ours.size(); ++i) {
                const auto found = callerInvariants
                                       ? searcher.search(*d.ours[i], d.invariants[i], filter)
                                       : searcher.search(*d.ours[i], filter);
                hits += found.empty() ? 0 : 1;
            }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits / state.iterations());
    state.SetItemsProcessed(state.iterations() * std::int64_t(d.ourFilters.size() * d.ours.size()));
}

void BM_FiltersPlainSearch(benchmark::State& state)
{
    runOurFilters(state, false);
}
BENCHMARK(BM_FiltersPlainSearch)->Unit(benchmark::kMillisecond);

void BM_FiltersCallerInvariants(benchmark::State& state)
{
    runOurFilters(state, true);
}
BENCHMARK(BM_FiltersCallerInvariants)->Unit(benchmark::kMillisecond);

void BM_FiltersRdkit(benchmark::State& state)
{
    const Data& d = data();
    RDKit::SubstructMatchParameters parameters;
    parameters.useChirality = true;
    parameters.maxMatches = 1;
    std::size_t hits = 0;
    for (auto _ : state)
        for (const auto& filter : d.theirFilters)
            for (const auto& molecule : d.theirs)
                hits += RDKit::SubstructMatch(*molecule, *filter, parameters).empty() ? 0 : 1;
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits / state.iterations());
    state.SetItemsProcessed(state.iterations() *
                            std::int64_t(d.theirFilters.size() * d.theirs.size()));
}
BENCHMARK(BM_FiltersRdkit)->Unit(benchmark::kMillisecond);

} // namespace
