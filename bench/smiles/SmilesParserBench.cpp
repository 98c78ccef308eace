// Parser throughput on drug-like SMARTS and SMILES; reports bytes per second.
#include "smiles/Parser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The dot goes before each copy but the first, so there is none at either end: "C" three times
// gives "C.C.C". In SMILES and SMARTS it parts unbonded components.
std::string repeatedText(const char* unit, int copies)
{
    std::string text;
    for (int i = 0; i < copies; ++i) {
        if (i > 0)
            text += '.';
        text += unit;
    }
    return text;
}

void parseText(benchmark::State& state, const std::string& text, smiles::Mode mode)
{
    // Parser and callback are made once, outside the timed loop, and serve every iteration.
    smiles::Parser parser;
    smiles::NullCallback callback;
    for (auto _ : state) {
        parser.parse(text, callback, mode);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_Smarts(benchmark::State& state)
{
    // Static because the benchmark library may call this function several times while it settles
    // the iteration count.
    static const std::string text = repeatedText(
        "[#6;R2;X3;!a]~[#7,#8;H0]-,=[$([#6]=[O,S])][C@@H](F)c1ccc(cc1)[N+](=O)[O-]", 100);
    parseText(state, text, smiles::Mode::Smarts);
}

void BM_Smiles(benchmark::State& state)
{
    static const std::string text =
        repeatedText("O=C1CC(=O)N1[C@@H]2CC[C@H](O)CC2.c1ccc2c(c1)[nH]c1ccccc12", 100);
    parseText(state, text, smiles::Mode::Smiles);
}

} // namespace

BENCHMARK(BM_Smarts);
BENCHMARK(BM_Smiles);
