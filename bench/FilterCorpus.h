#pragma once

// SMARTS filters against NCI molecules, ours beside RDKit's: the molecules both toolkits read,
// the corpus patterns both readers take, and the first-match loops over every filter and molecule
// with hydrogens ignored. Rates are filter x molecule pairs per second. Needs VARNEX_SMARTS_CORPUS.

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

#include "smarts/SmartsCorpus.h"

#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchcorpus {

enum class RecordFormat
{
    Smiles,
    Molfile,
};

/// The records that both toolkits read, in file order; ours with Daylight aromaticity and
/// perceived rings, and with the invariants that searches in them read, made once as RDKit
/// perceives its molecules once.
struct MoleculeSet
{
    std::vector<corvane::MoleculePtr> ours;
    std::vector<MoleculeInvariants> invariants;
    std::vector<std::unique_ptr<RDKit::RWMol>> theirs;
};

/// The corpus patterns that both SMARTS readers take, so that both sides do the same work.
struct FilterSet
{
    std::vector<boost::shared_ptr<SubstructureSearchQuery>> ours;
    std::vector<std::unique_ptr<RDKit::RWMol>> theirs;
};

inline std::string fileText(const char* file)
{
    std::ifstream input(file);
    if (!input)
        throw std::runtime_error(std::string("cannot open ") + file);
    std::stringstream buffer;
    buffer << input.rdbuf();
    return buffer.str();
}

/// The SMILES of each line (the text before the first blank), or each "$$$$" record.
inline std::vector<std::string> recordsOf(const char* file, RecordFormat format)
{
    const std::string text = fileText(file);
    std::vector<std::string> records;
    if (format == RecordFormat::Smiles) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            records.push_back(line.substr(0, line.find_first_of(" \t")));
        return records;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("$$$$\n", start)) != std::string::npos; start = end + 5)
        records.push_back(text.substr(start, end + 5 - start));
    return records;
}

/// The first `limit` records of the file that both toolkits read.
inline MoleculeSet readMolecules(const char* file, RecordFormat format, std::size_t limit)
{
    MoleculeSet set;
    for (const std::string& record : recordsOf(file, format)) {
        if (set.ours.size() == limit)
            break;
        const bool smiles = format == RecordFormat::Smiles;
        toolkit::ToolkitMolecule toolkitMolecule;
        if (!(smiles ? toolkitMolecule.readSmiles(record) : toolkitMolecule.readMolfile(record)) ||
            !toolkitMolecule.assignAromaticFlags(toolkit::AromaticityModel::Daylight))
            continue;
        toolkitMolecule.perceiveRings();
        corvane::MoleculePtr molecule = smiles ? convertWithoutCoordinates(toolkitMolecule)
                                               : convertWith2DCoordinates(toolkitMolecule);
        std::unique_ptr<RDKit::RWMol> reference;
        try {
            reference.reset(smiles ? RDKit::SmilesToMol(record) : RDKit::MolBlockToMol(record));
        } catch (const std::exception&) {
        }
        if (!molecule || !reference)
            continue;
        corvane::perceiveRings(*molecule, true);
        set.ours.push_back(molecule);
        set.theirs.push_back(std::move(reference));
    }
    // Made once every molecule is read: invariants serve a search only while no atom or bond
    // has changed since they were made.
    for (const corvane::MoleculePtr& molecule : set.ours)
        set.invariants.emplace_back(*molecule);
    return set;
}

inline FilterSet readFilters()
{
    FilterSet set;
    for (const std::string& pattern : smartsCorpus()) {
        auto ours = parseSmartsQuery(pattern);
        std::unique_ptr<RDKit::RWMol> theirs;
        try {
            theirs.reset(RDKit::SmartsToMol(pattern));
        } catch (const std::exception&) {
        }
        if (ours && theirs) {
            set.ours.push_back(ours);
            set.theirs.push_back(std::move(theirs));
        }
    }
    return set;
}

inline void reportPairs(benchmark::State& state, std::size_t hits, std::size_t pairs)
{
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits / state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs));
}

/// Our search of every filter in every molecule: the plain call, or with `givenInvariants` the
/// call with the invariants made at loading.
inline void runOurFilters(benchmark::State& state, const FilterSet& filters,
                          const MoleculeSet& molecules, bool givenInvariants)
{
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    searcher.setMaxMatches(1);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const auto& filter : filters.ours)
            for (std::size_t i = 0; i < molecules.ours.size(); ++i) {
                const auto found =
                    givenInvariants
                        ? searcher.search(*molecules.ours[i], molecules.invariants[i], filter)
                        : searcher.search(*molecules.ours[i], filter);
                hits += found.empty() ? 0 : 1;
            }
    reportPairs(state, hits, filters.ours.size() * molecules.ours.size());
}

/// Match limit of the all-matches loops, on both sides.
constexpr unsigned int allMatchesLimit = 10000;

/// Every match of every filter in every molecule, the plain search call; "hits" counts matches.
inline void runOurFiltersAllMatches(benchmark::State& state, const FilterSet& filters,
                                    const MoleculeSet& molecules)
{
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    searcher.setMaxMatches(static_cast<int>(allMatchesLimit));
    std::size_t hits = 0;
    for (auto _ : state)
        for (const auto& filter : filters.ours)
            for (const auto& molecule : molecules.ours)
                hits += searcher.search(*molecule, filter).size();
    reportPairs(state, hits, filters.ours.size() * molecules.ours.size());
}

/// The first-match loop with a small molecule built between two searches, as a caller that
/// reads a row between searches does; "rebuilt" is the share of searches that made invariants
/// anew.
inline void runOurFiltersWithRowsRead(benchmark::State& state, const FilterSet& filters,
                                      const MoleculeSet& molecules)
{
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    searcher.setMaxMatches(1);
    std::size_t hits = 0;
    const std::size_t builds = MoleculeInvariants::buildCount();
    for (auto _ : state)
        for (const auto& filter : filters.ours)
            for (const auto& molecule : molecules.ours) {
                corvane::Molecule row;
                row.addAtomFromText("C");
                row.addAtomFromText("O");
                row.addBondOfType(0, 1, corvane::Bond::Single);
                benchmark::DoNotOptimize(row);
                hits += searcher.search(*molecule, filter).empty() ? 0 : 1;
            }
    const std::size_t pairs = filters.ours.size() * molecules.ours.size();
    state.counters["rebuilt"] = double(MoleculeInvariants::buildCount() - builds) /
                                double(pairs * static_cast<std::size_t>(state.iterations()));
    reportPairs(state, hits, pairs);
}

/// RDKit's SubstructMatch of every filter in every molecule, chirality used as ours does: the
/// first match, or with `allMatches` every match up to the same limit as ours, none dropped as a
/// duplicate (ours reports embeddings that differ by symmetry too).
inline void runRdkitFilters(benchmark::State& state, const FilterSet& filters,
                            const MoleculeSet& molecules, bool allMatches = false)
{
    RDKit::SubstructMatchParameters parameters;
    parameters.useChirality = true;
    parameters.maxMatches = allMatches ? allMatchesLimit : 1;
    parameters.uniquify = !allMatches;
    std::size_t hits = 0;
    for (auto _ : state)
        for (const auto& filter : filters.theirs)
            for (const auto& molecule : molecules.theirs) {
                const auto found = RDKit::SubstructMatch(*molecule, *filter, parameters);
                hits += allMatches ? found.size() : (found.empty() ? 0 : 1);
            }
    reportPairs(state, hits, filters.theirs.size() * molecules.theirs.size());
}

inline double threadProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

/// The plain search and RDKit's SubstructMatch in turn, filter by filter, each side's processor
/// time summed apart, so that both see the same load on a busy machine: "ours_ms" and
/// "rdkit_ms" per run over all filters, and "ratio", RDKit's time over ours. With `allMatches`
/// every match up to the limit, otherwise the first; with `readPairs` our side also reads the
/// atom and bond pairs of every match, as a caller that looks at them does.
inline void runSideBySide(benchmark::State& state, const FilterSet& filters,
                          const MoleculeSet& molecules, bool allMatches, bool readPairs = false)
{
    SubstructureSearcher searcher;
    searcher.setFlag(true);
    searcher.setMaxMatches(allMatches ? static_cast<int>(allMatchesLimit) : 1);
    RDKit::SubstructMatchParameters parameters;
    parameters.useChirality = true;
    parameters.maxMatches = allMatches ? allMatchesLimit : 1;
    parameters.uniquify = !allMatches;
    double ours = 0, theirs = 0;
    std::size_t hits = 0, theirHits = 0;
    for (auto _ : state)
        for (std::size_t filter = 0; filter < filters.ours.size(); ++filter) {
            const double start = threadProcessorSeconds();
            for (const auto& molecule : molecules.ours) {
                const auto found = searcher.search(*molecule, filters.ours[filter]);
                hits += found.size();
                if (readPairs) {
                    for (const auto& match : found) {
                        benchmark::DoNotOptimize(match->atomPairs().back().second.get());
                        benchmark::DoNotOptimize(match->bondPairs().data());
                    }
                }
            }
            const double middle = threadProcessorSeconds();
            for (const auto& molecule : molecules.theirs)
                theirHits +=
                    RDKit::SubstructMatch(*molecule, *filters.theirs[filter], parameters).size();
            theirs += threadProcessorSeconds() - middle;
            ours += middle - start;
        }
    benchmark::DoNotOptimize(theirHits);
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / runs;
    state.counters["rdkit_ms"] = 1000 * theirs / runs;
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
    state.counters["hits"] = double(hits) / runs;
}

/// Registers <prefix>PlainSearch, <prefix>CallerInvariants, <prefix>Rdkit, <prefix>RowsRead,
/// <prefix>AllMatches, <prefix>AllMatchesRdkit, <prefix>FirstMatchSideBySide,
/// <prefix>AllMatchesSideBySide and <prefix>AllMatchesReadSideBySide over the corpus filters
/// and the molecules that `load` reads, both read once on the first run.
inline void registerFilterBenchmarks(const std::string& prefix, MoleculeSet (*load)())
{
    struct Loaded
    {
        std::once_flag once;
        MoleculeSet molecules;
        FilterSet filters;
    };
    auto loaded = std::make_shared<Loaded>();
    auto data = [loaded, load]() -> const Loaded& {
        std::call_once(loaded->once, [&] {
            // Filters first: the molecules' invariants are the last values made.
            loaded->filters = readFilters();
            loaded->molecules = load();
        });
        return *loaded;
    };
    benchmark::RegisterBenchmark((prefix + "PlainSearch").c_str(), [data](benchmark::State& state) {
        runOurFilters(state, data().filters, data().molecules, false);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "CallerInvariants").c_str(),
                                 [data](benchmark::State& state) {
                                     runOurFilters(state, data().filters, data().molecules, true);
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "Rdkit").c_str(), [data](benchmark::State& state) {
        runRdkitFilters(state, data().filters, data().molecules);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "RowsRead").c_str(), [data](benchmark::State& state) {
        runOurFiltersWithRowsRead(state, data().filters, data().molecules);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "AllMatches").c_str(), [data](benchmark::State& state) {
        runOurFiltersAllMatches(state, data().filters, data().molecules);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "AllMatchesRdkit").c_str(),
                                 [data](benchmark::State& state) {
                                     runRdkitFilters(state, data().filters, data().molecules, true);
                                 })
        ->Unit(benchmark::kMillisecond);
    for (const bool allMatches : {false, true}) {
        const std::string name = prefix + (allMatches ? "AllMatches" : "FirstMatch") + "SideBySide";
        benchmark::RegisterBenchmark(name.c_str(), [data, allMatches](benchmark::State& state) {
            runSideBySide(state, data().filters, data().molecules, allMatches);
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark((prefix + "AllMatchesReadSideBySide").c_str(),
                                 [data](benchmark::State& state) {
                                     runSideBySide(state, data().filters, data().molecules, true,
                                                   true);
                                 })
        ->Unit(benchmark::kMillisecond);
}

} // namespace benchcorpus
