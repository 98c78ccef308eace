// The SMARTS corpus shared by the benchmarks: one pattern a line, blank lines and '#' comments
// skipped.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchcorpus {

inline const std::vector<std::string>& smartsCorpus()
{
    static const std::vector<std::string> texts = [] {
        std::ifstream in(VARNEX_SMARTS_CORPUS);
        if (!in)
            throw std::runtime_error("cannot open " VARNEX_SMARTS_CORPUS);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                lines.push_back(line);
        return lines;
    }();
    return texts;
}

/// About `bytes` bytes of the unit repeated.
inline std::string repeatedUntil(const std::string& unit, std::size_t bytes)
{
    std::string text = unit;
    while (text.size() < bytes)
        text += unit;
    return text;
}

/// Names of the shapes of long texts, by code.
inline const char* const longTextShapes[] = {
    "corpus fragments", "branched chain", "branches on one atom", "recursive atoms",
    "ring closures",    "alternatives",   "chiral chain",         "directional polyene"};

inline std::vector<std::int64_t> longTextShapeCodes()
{
    return {0, 1, 2, 3, 4, 5, 6, 7};
}

/// Texts of about `bytes` bytes, of the shapes the fuzz pass repeats into long texts; the time per
/// byte should not grow with the length.
inline std::string longTextOfShape(std::int64_t shape, std::size_t bytes)
{
    switch (shape) {
    case 0: { // the corpus, one fragment per pattern
        std::string text;
        for (std::size_t line = 0; text.size() < bytes; ++line) {
            if (!text.empty())
                text += '.';
            text += smartsCorpus()[line % smartsCorpus().size()];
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
    case 6: // a chiral centre on every atom of a chain
        return "F" + repeatedUntil("[C@@H](Cl)", bytes) + "F";
    default: // directional bonds around every double bond
        return "F" + repeatedUntil("/C=C", bytes) + "/F";
    }
}

/// The text of a benchmark whose arguments are a shape and a size in kB; labels the run with the
/// shape.
inline std::string longTextFor(benchmark::State& state)
{
    state.SetLabel(longTextShapes[state.range(0)]);
    return longTextOfShape(state.range(0), std::size_t(state.range(1)) * 1024);
}

} // namespace benchcorpus
