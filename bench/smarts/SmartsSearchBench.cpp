// Many SMARTS filters over many drug-like molecules, first match only: every corpus pattern
// against the 200 NCI records, ours on our molecules beside RDKit on its own reading of the same
// records. Rates are pattern x molecule pairs per second. Our molecules carry their atom
// invariants, made once at loading as RDKit perceives its molecules once; the plain search
// beside them reads the atom objects in every test.

#include "chemistry/RingPerception.h"
#include "molfiles/ToolkitConversion.h"
#include "query/MoleculeInvariants.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"
#include "smarts/SmartsReader.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>
#include <benchmark/benchmark.h>

#include "SmartsCorpus.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char nciFile[] = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";

struct Data
{
    std::vector<std::string> patterns;
    std::vector<corvane::MoleculePtr> ours;
    std::vector<MoleculeInvariants> invariants;
    std::vector<std::unique_ptr<RDKit::RWMol>> theirs;
};

const Data& data()
{
    static const Data loaded = [] {
        Data d;
        d.patterns = benchcorpus::smartsCorpus();
        std::ifstream input(nciFile);
        std::stringstream buffer;
        buffer << input.rdbuf();
        const std::string text = buffer.str();
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("$$$$\n", start)) != std::string::npos;
             start = end + 5) {
            const std::string record = text.substr(start, end + 5 - start);
            toolkit::ToolkitMolecule toolkitMolecule;
            if (!toolkitMolecule.readMolfile(record) ||
                !toolkitMolecule.assignAromaticFlags(toolkit::AromaticityModel::Daylight))
                continue;
            toolkitMolecule.perceiveRings();
            corvane::MoleculePtr molecule = convertWith2DCoordinates(toolkitMolecule);
            corvane::perceiveRings(*molecule, true);
            std::unique_ptr<RDKit::RWMol> reference(RDKit::MolBlockToMol(record));
            if (!molecule || !reference)
                continue;
            d.ours.push_back(molecule);
            d.invariants.emplace_back(*molecule);
            d.theirs.push_back(std::move(reference));
        }
        return d;
    }();
    return loaded;
}

/// Every readable pattern against every molecule, first match only; `useInvariants` chooses the
/// search in the molecules' invariants.
void runOurFilters(benchmark::State& state, bool useInvariants)
{
    const Data& d = data();
    std::vector<boost::shared_ptr<SubstructureSearchQuery>> queries;
    for (const std::string& pattern : d.patterns)
        if (auto query = parseSmartsQuery(pattern))
            queries.push_back(query);
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    searcher.setMaxMatches(1);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const auto& query : queries)
            for (std::size_t i = 0; i < d.ours.size(); ++i) {
                const auto found = useInvariants
                                       ? searcher.search(*d.ours[i], d.invariants[i], query)
                                       : searcher.search(*d.ours[i], query);
                hits += found.empty() ? 0 : 1;
            }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * std::int64_t(queries.size() * d.ours.size()));
}

void BM_OurFilters(benchmark::State& state)
{
    runOurFilters(state, true);
}
BENCHMARK(BM_OurFilters)->Unit(benchmark::kMillisecond);

void BM_OurFiltersWithoutInvariants(benchmark::State& state)
{
    runOurFilters(state, false);
}
BENCHMARK(BM_OurFiltersWithoutInvariants)->Unit(benchmark::kMillisecond);

void BM_RdkitFilters(benchmark::State& state)
{
    const Data& d = data();
    std::vector<std::unique_ptr<RDKit::RWMol>> queries;
    for (const std::string& pattern : d.patterns) {
        try {
            if (RDKit::RWMol* query = RDKit::SmartsToMol(pattern))
                queries.emplace_back(query);
        } catch (const std::exception&) {
        }
    }
    RDKit::SubstructMatchParameters parameters;
    parameters.useChirality = true;
    parameters.maxMatches = 1;
    std::size_t hits = 0;
    for (auto _ : state)
        for (const auto& query : queries)
            for (const auto& molecule : d.theirs)
                hits += RDKit::SubstructMatch(*molecule, *query, parameters).empty() ? 0 : 1;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * std::int64_t(queries.size() * d.theirs.size()));
}
BENCHMARK(BM_RdkitFilters)->Unit(benchmark::kMillisecond);

} // namespace
