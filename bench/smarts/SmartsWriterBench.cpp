// Writing SMARTS: our writer on the corpus queries (read once with our reader) beside RDKit's
// MolToSmarts on the same patterns (read once with SmartsToMol), plus a few large queries.

#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include "query/AtomConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmartsWrite.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <benchmark/benchmark.h>

#include "SmartsCorpus.h"
#include <boost/make_shared.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& corpusLines()
{
    return benchcorpus::smartsCorpus();
}

// The static is filled on the first call and kept for the process, so reading costs nothing in the
// timed loops as long as a benchmark fetches the list before its loop. Lines for which
// parseSmartsQuery returns null are dropped, so the list can be shorter than the corpus.
const std::vector<boost::shared_ptr<SubstructureSearchQuery>>& corpusQueries()
{
    static const auto queries = [] {
        std::vector<boost::shared_ptr<SubstructureSearchQuery>> read;
        for (const std::string& line : corpusLines())
            if (auto query = parseSmartsQuery(line))
                read.push_back(query);
        return read;
    }();
    return queries;
}

// Filters on its own what RDKit can read, so this list and corpusQueries() may hold different
// patterns. The "patterns" counters of the two corpus benchmarks show whether their rates cover
// equally many.
const std::vector<std::unique_ptr<RDKit::RWMol>>& rdkitCorpus()
{
    static const auto molecules = [] {
        std::vector<std::unique_ptr<RDKit::RWMol>> read;
        for (const std::string& line : corpusLines()) {
            // SmartsToMol can fail with a null pointer or with an exception; either way the line
            // is skipped. A returned molecule belongs to the caller, hence the unique_ptr.
            try {
                if (RDKit::RWMol* mol = RDKit::SmartsToMol(line))
                    read.emplace_back(mol);
            } catch (const std::exception&) {
            }
        }
        return read;
    }();
    return molecules;
}

// One iteration writes the whole corpus, so the item count is iterations times queries: 3
// iterations over 200 queries count as 600. The byte count already adds up over all iterations and
// must not be multiplied again.
void writeCorpus(benchmark::State& state)
{
    const auto& queries = corpusQueries();
    SmartsWriter writer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& query : queries) {
            const std::string text = writer.querySmarts(*query);
            bytes += text.size();
            // Makes the text count as used, so the compiler cannot drop the writing as dead work.
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * queries.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["patterns"] = static_cast<double>(queries.size());
}
BENCHMARK(writeCorpus)->Name("SmartsWriter/corpus");

void rdkitWriteCorpus(benchmark::State& state)
{
    const auto& molecules = rdkitCorpus();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& mol : molecules) {
            const std::string text = RDKit::MolToSmarts(*mol);
            bytes += text.size();
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * molecules.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["patterns"] = static_cast<double>(molecules.size());
}
BENCHMARK(rdkitWriteCorpus)->Name("RDKit_MolToSmarts/corpus");

// Builds a new atom with new constraints on each call, so no two atoms of a chain share state.
// Both conditions go into one combined constraint, and the atom itself carries only that one.
QueryAtomPtr aliphaticCarbon()
{
    auto combined = boost::make_shared<CombinedAtomConstraint>();
    combined->addConstraint(boost::make_shared<ElementTypeConstraint>(corvane::ElementType(6)));
    combined->addConstraint(boost::make_shared<AtomAromaticityConstraint>(1));
    auto atom = boost::make_shared<QueryAtom>();
    atom->addConstraint(combined);
    return atom;
}

/// A chain of n atoms, with a ring bond back from every `ringEvery`-th atom (0: none).
SubstructureSearchQuery chainQuery(std::size_t n, std::size_t ringEvery)
{
    SubstructureSearchQuery query;
    for (std::size_t i = 0; i < n; ++i) {
        query.addAtom(aliphaticCarbon());
        if (i > 0)
            query.addBondOfType(i - 1, i, corvane::Bond::Type(1));
        // Closes a six-membered ring over atoms i - 5 to i. The test for zero comes first because
        // the remainder would otherwise divide by zero, and i >= 5 keeps the unsigned i - 5 from
        // wrapping. With n = 10 and ringEvery = 3, atom 3 is passed over and the ring bonds are
        // 1-6 and 4-9.
        if (ringEvery != 0 && i >= 5 && i % ringEvery == 0)
            query.addBondOfType(i - 5, i, corvane::Bond::Type(1));
    }
    return query;
}

void writeLargeQuery(benchmark::State& state)
{
    const SubstructureSearchQuery query = chainQuery(static_cast<std::size_t>(state.range(0)),
                                                     static_cast<std::size_t>(state.range(1)));
    SmartsWriter writer;
    for (auto _ : state) {
        const std::string text = writer.querySmarts(query);
        benchmark::DoNotOptimize(text.data());
    }
    // Items are atoms here, not queries, so the rates of chains of different length compare
    // directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The arguments are the atom count and the ring spacing. {2000, 3} adds a ring bond at every
// multiple of 3 from 6 to 1998, which makes 665 of them.
BENCHMARK(writeLargeQuery)
    ->Name("SmartsWriter/chain")
    ->Args({100, 0})
    ->Args({2000, 0})
    ->Args({2000, 3})
    ->Unit(benchmark::kMicrosecond);

/// Long SMARTS texts: a chain of fused rings with shallow branches, the given number of units.
std::string longText(std::int64_t units)
{
    // Ring numbers 1, 2 and 3 are all closed again within the unit, so the next copy can reuse
    // them. A change that leaves one open would bond neighbouring units together. The unit has 64
    // characters: 505 units give 32320 bytes.
    const std::string unit = "[#6]-2-[#6]-c:1:c(:c:c:c:c:1)-[#6](-c:3:c:c:c:c:c-2:3)=[#6]-[#6]";
    std::string text;
    for (std::int64_t i = 0; i < units; ++i)
        text += unit;
    return text;
}

/// Our writing of the query read from the text.
void writeTextRead(benchmark::State& state, const std::string& text)
{
    const auto query = parseSmartsQuery(text);
    if (!query) {
        state.SkipWithError("text does not read");
        return;
    }
    SmartsWriter writer;
    for (auto _ : state) {
        const std::string written = writer.querySmarts(*query);
        benchmark::DoNotOptimize(written.data());
    }
    // Counts the bytes of the text that was read, not of the text written, so that our writer and
    // RDKit's are measured against the same amount even when their outputs differ in length. The
    // corpus benchmarks count written bytes instead.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void writeLongText(benchmark::State& state)
{
    writeTextRead(state, longText(state.range(0)));
}
BENCHMARK(writeLongText)
    ->Name("SmartsWriter/long_text")
    ->Arg(30)
    ->Arg(120)
    ->Arg(505)
    ->Unit(benchmark::kMillisecond);

/// RDKit's writing of its reading of the text.
void rdkitWriteTextRead(benchmark::State& state, const std::string& text)
{
    // Declared outside the try block so that a null result and an exception both end in the one
    // null check below.
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        mol.reset(RDKit::SmartsToMol(text));
    } catch (const std::exception&) {
    }
    if (!mol) {
        state.SkipWithError("RDKit does not read the text");
        return;
    }
    for (auto _ : state) {
        const std::string written = RDKit::MolToSmarts(*mol);
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}

void rdkitWriteLongText(benchmark::State& state)
{
    rdkitWriteTextRead(state, longText(state.range(0)));
}
BENCHMARK(rdkitWriteLongText)
    ->Name("RDKit_MolToSmarts/long_text")
    ->Arg(30)
    ->Arg(120)
    ->Arg(505)
    ->Unit(benchmark::kMillisecond);

/// The long texts of the reader benchmark, read once and written: the time per byte should not
/// grow with the length, stereo marks included.
void writeLongTextOfShape(benchmark::State& state)
{
    writeTextRead(state, benchcorpus::longTextFor(state));
}
BENCHMARK(writeLongTextOfShape)
    ->Name("SmartsWriter/long text of shape")
    ->ArgsProduct({benchcorpus::longTextShapeCodes(), {8, 16, 32, 64}})
    ->Unit(benchmark::kMillisecond);

void rdkitWriteLongTextOfShape(benchmark::State& state)
{
    rdkitWriteTextRead(state, benchcorpus::longTextFor(state));
}
// RDKit's reading of ring closures and its writing of chiral centres grow faster than the text:
// 32 kB of ring closures take five seconds to read, 16 kB of chiral chain eleven to write.
BENCHMARK(rdkitWriteLongTextOfShape)
    ->Name("RDKit_MolToSmarts/long text of shape")
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
        // Shape 6 is run at 8 only, each other shape at 8, 16 and 32. The size 64 of our own
        // benchmark has no RDKit counterpart.
        for (const std::int64_t shape : benchcorpus::longTextShapeCodes())
            for (const std::int64_t kilobytes : {8, 16, 32})
                if (shape != 6 || kilobytes == 8)
                    benchmark->Args({shape, kilobytes});
    })
    ->Unit(benchmark::kMillisecond);

} // namespace
