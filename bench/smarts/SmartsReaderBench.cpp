// SMARTS reading: our reader against RDKit's SmartsToMol on the same corpus, plus the parser
// alone (to show the cost of building the query) and a few pathological texts.

#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"
#include "smiles/Parser.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <benchmark/benchmark.h>

#include "SmartsCorpus.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& corpus()
{
    return benchcorpus::smartsCorpus();
}

void readCorpus(benchmark::State& state)
{
    std::size_t failed = 0;
    for (auto _ : state) {
        for (const std::string& text : corpus()) {
            auto query = parseSmartsQuery(text);
            failed += query ? 0 : 1;
            benchmark::DoNotOptimize(query);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * corpus().size()));
    state.counters["failed"] = double(failed) / double(state.iterations());
}
BENCHMARK(readCorpus)->Name("corpus/parseSmartsQuery");

void rdkitCorpus(benchmark::State& state)
{
    std::size_t failed = 0;
    for (auto _ : state) {
        for (const std::string& text : corpus()) {
            std::unique_ptr<RDKit::RWMol> molecule;
            try {
                molecule.reset(RDKit::SmartsToMol(text));
            } catch (...) {
            }
            failed += molecule ? 0 : 1;
            benchmark::DoNotOptimize(molecule);
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * corpus().size()));
    state.counters["failed"] = double(failed) / double(state.iterations());
}
BENCHMARK(rdkitCorpus)->Name("corpus/RDKit::SmartsToMol");

void parserOnlyCorpus(benchmark::State& state)
{
    smiles::Parser parser;
    for (auto _ : state)
        for (const std::string& text : corpus())
            parser.parse(text, smiles::NullCallback{}, smiles::Mode::Smarts);
    state.SetItemsProcessed(std::int64_t(state.iterations() * corpus().size()));
}
BENCHMARK(parserOnlyCorpus)->Name("corpus/parser only");

void smilesTestsCorpus(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : corpus())
            benchmark::DoNotOptimize(isValidSmarts(text) && !hasSmartsOnlyFeatures(text));
    state.SetItemsProcessed(std::int64_t(state.iterations() * corpus().size()));
}
BENCHMARK(smilesTestsCorpus)->Name("corpus/isValidSmarts+hasSmartsOnlyFeatures");

std::string longChain(int atoms)
{
    std::string text;
    for (int i = 0; i < atoms; ++i)
        text += i % 7 == 0 ? "[C;R0;H2]" : "C";
    return text;
}

std::string nestedRecursion(int depth)
{
    std::string text = "C";
    for (int i = 0; i < depth; ++i)
        text = "[$(" + text + "C)]";
    return text;
}

std::string chiralAlternatives(int centres)
{
    std::string text = "C";
    for (int i = 0; i < centres; ++i)
        text += "[C@@H,C@H](F)";
    return text + "C";
}

/// Alternating single and double bonds written with directions, as "F/C=C/C=C/...".
std::string directionalPolyene(int doubleBonds)
{
    std::string text = "F";
    for (int i = 0; i < doubleBonds; ++i)
        text += "/C=C";
    return text + "/F";
}

void readPathological(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        auto query = parseSmartsQuery(text);
        if (!query)
            state.SkipWithError("text not read");
        benchmark::DoNotOptimize(query);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(readPathological, chain of 5000 atoms, longChain(5000));
BENCHMARK_CAPTURE(readPathological, recursion 64 deep, nestedRecursion(64));
BENCHMARK_CAPTURE(readPathological, 200 chiral alternatives, chiralAlternatives(200));
BENCHMARK_CAPTURE(readPathological, 5000 directional double bonds, directionalPolyene(5000));

void rdkitPathological(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmartsToMol(text));
        if (!molecule)
            state.SkipWithError("text not read");
        benchmark::DoNotOptimize(molecule);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(rdkitPathological, chain of 5000 atoms, longChain(5000));
BENCHMARK_CAPTURE(rdkitPathological, recursion 64 deep, nestedRecursion(64));
BENCHMARK_CAPTURE(rdkitPathological, 200 chiral alternatives, chiralAlternatives(200));
BENCHMARK_CAPTURE(rdkitPathological, 5000 directional double bonds, directionalPolyene(5000));

/// Texts of about `bytes` bytes, of the shapes the fuzz pass repeats into long texts; the time per
/// byte should not grow with the length.
std::string repeatedUntil(const std::string& unit, std::size_t bytes, const char* separator = "")
{
    std::string text = unit;
    while (text.size() < bytes)
        text += separator + unit;
    return text;
}

std::string longTextOfShape(int shape, std::size_t bytes)
{
    switch (shape) {
    case 0: // the corpus, one fragment per pattern
    {
        std::string text;
        for (std::size_t line = 0; text.size() < bytes; ++line) {
            if (!text.empty())
                text += '.';
            text += corpus()[line % corpus().size()];
        }
        return text;
    }
    case 1: // one chain with a branch on every other atom
        return repeatedUntil("N-C(O)", bytes);
    case 2: // many branches on one atom
        return "C" + repeatedUntil("(C)", bytes);
    case 3: // a chain of recursive SMARTS atoms
        return repeatedUntil("[$(C=O),$(CN);!R]", bytes);
    case 4: // rings closed and opened again
        return repeatedUntil("C1CC1", bytes);
    case 5: // bracket atoms with many alternatives
        return repeatedUntil("[C,N,O;H1,H2;!R]", bytes);
    default: // chiral centres in a chain
        return "F" + repeatedUntil("[C@@H](Cl)", bytes) + "F";
    }
}

const char* const shapeNames[] = {"corpus fragments", "branched chain", "branches on one atom",
                                  "recursive atoms",  "ring closures",  "alternatives",
                                  "chiral chain"};

void readLongText(benchmark::State& state)
{
    const std::string text =
        longTextOfShape(int(state.range(0)), std::size_t(state.range(1)) * 1024);
    state.SetLabel(shapeNames[state.range(0)]);
    for (auto _ : state) {
        auto query = parseSmartsQuery(text);
        if (!query)
            state.SkipWithError("text not read");
        benchmark::DoNotOptimize(query);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}
BENCHMARK(readLongText)
    ->Name("long text/parseSmartsQuery")
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {8, 16, 32, 64}})
    ->Unit(benchmark::kMillisecond);

void rdkitLongText(benchmark::State& state)
{
    const std::string text =
        longTextOfShape(int(state.range(0)), std::size_t(state.range(1)) * 1024);
    state.SetLabel(shapeNames[state.range(0)]);
    for (auto _ : state) {
        std::unique_ptr<RDKit::RWMol> molecule;
        try {
            molecule.reset(RDKit::SmartsToMol(text));
        } catch (...) {
        }
        if (!molecule)
            state.SkipWithError("text not read");
        benchmark::DoNotOptimize(molecule);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}
// RDKit's ring closures grow with the square of the text: 64 kB of them take half a minute.
BENCHMARK(rdkitLongText)
    ->Name("long text/RDKit::SmartsToMol")
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {8, 16, 32}})
    ->Unit(benchmark::kMillisecond);

} // namespace
