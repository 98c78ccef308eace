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

// Times SMARTS reading in two ways. The corpus benchmarks run over one shared list of patterns and
// report patterns per second; the two that build a query or molecule also count refused texts and
// carry on. The single-text benchmarks pass through readPathological or rdkitPathological, which
// report bytes per second, so texts of different lengths can be compared, and which mark the run
// with an error when the text is not read.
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
    // The sum runs over all iterations, so dividing gives refusals per pass: 3 refused patterns
    // over 10 iterations make 30 / 10 = 3.
    state.counters["failed"] = double(failed) / double(state.iterations());
}
BENCHMARK(readCorpus)->Name("corpus/parseSmartsQuery");

void rdkitCorpus(benchmark::State& state)
{
    std::size_t failed = 0;
    for (auto _ : state) {
        for (const std::string& text : corpus()) {
            // Declared outside the try block, so that after an exception it is still null and the
            // text counts as failed, just as a null return does.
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
    // One parser, built outside the timing, serves every text. The result of parse is not looked
    // at, so refused texts count as items too.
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
    // Every seventh atom, from the first, is a bracket atom: 5000 atoms give 715 of them and 4285
    // plain ones, 10,720 bytes in all.
    for (int i = 0; i < atoms; ++i)
        text += i % 7 == 0 ? "[C;R0;H2]" : "C";
    return text;
}

std::string nestedRecursion(int depth)
{
    std::string text = "C";
    // Wraps the text so far in one more recursive atom: depth 1 gives "[$(CC)]", depth 2
    // "[$([$(CC)]C)]". Each level adds six characters, so the text stays short while the nesting
    // grows.
    for (int i = 0; i < depth; ++i)
        text = "[$(" + text + "C)]";
    return text;
}

std::string chiralAlternatives(int centres)
{
    std::string text = "C";
    // Each centre offers both handednesses as alternatives; the closing C gives the last centre a
    // following neighbour like the others.
    for (int i = 0; i < centres; ++i)
        text += "[C@@H,C@H](F)";
    return text + "C";
}

/// Alternating single and double bonds written with directions, as "F/C=C/C=C/...".
std::string directionalPolyene(int doubleBonds)
{
    std::string text = "F";
    // Neighbouring double bonds share the direction mark between them, and the closing "/F"
    // supplies the last one: two units give "F/C=C/C=C/F".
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
// The text expression is evaluated to make the call, ahead of the timed loop, so building it is
// not measured.
BENCHMARK_CAPTURE(readPathological, chain of 5000 atoms, longChain(5000));
BENCHMARK_CAPTURE(readPathological, recursion 64 deep, nestedRecursion(64));
BENCHMARK_CAPTURE(readPathological, 200 chiral alternatives, chiralAlternatives(200));
BENCHMARK_CAPTURE(readPathological, 5000 directional double bonds, directionalPolyene(5000));

void rdkitPathological(benchmark::State& state, const std::string& text)
{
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
BENCHMARK_CAPTURE(rdkitPathological, chain of 5000 atoms, longChain(5000));
BENCHMARK_CAPTURE(rdkitPathological, recursion 64 deep, nestedRecursion(64));
BENCHMARK_CAPTURE(rdkitPathological, 200 chiral alternatives, chiralAlternatives(200));
BENCHMARK_CAPTURE(rdkitPathological, 5000 directional double bonds, directionalPolyene(5000));

void readLongText(benchmark::State& state)
{
    // The shape and the size in kB come from the run's two arguments, and the text is complete
    // before timing starts.
    readPathological(state, benchcorpus::longTextFor(state));
}
// Eight shapes by four sizes make 32 runs. Sizes double, so a steady bytes-per-second figure
// within one shape means time grows in line with length.
BENCHMARK(readLongText)
    ->Name("long text/parseSmartsQuery")
    ->ArgsProduct({benchcorpus::longTextShapeCodes(), {8, 16, 32, 64}})
    ->Unit(benchmark::kMillisecond);

void rdkitLongText(benchmark::State& state)
{
    rdkitPathological(state, benchcorpus::longTextFor(state));
}
// RDKit's ring closures grow with the square of the text: 64 kB of them take half a minute.
BENCHMARK(rdkitLongText)
    ->Name("long text/RDKit::SmartsToMol")
    ->ArgsProduct({benchcorpus::longTextShapeCodes(), {8, 16, 32}})
    ->Unit(benchmark::kMillisecond);

} // namespace
