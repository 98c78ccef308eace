#pragma once

// Texts for the tests that write queries and molecules in each stored form and read them back:
// the SMARTS corpus of the benchmarks, the NCI structures of rdkit-data, and a seeded generator
// of recursive, negated and combined patterns made from the corpus.

#include "SessionNumbers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace varnextest {

inline std::vector<std::string> smartsCorpusTexts()
{
    std::vector<std::string> texts;
    std::ifstream in(VARNEX_SMARTS_CORPUS);
    EXPECT_TRUE(in) << "missing " << VARNEX_SMARTS_CORPUS;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            texts.push_back(line);
    return texts;
}

/// The SMILES of the first NCI structures that rdkit-data ships.
inline std::vector<std::string> nciSmilesTexts()
{
    std::vector<std::string> texts;
    std::ifstream in("/usr/share/RDKit/Data/NCI/first_200.props.sdf");
    EXPECT_TRUE(in) << "rdkit-data is not installed";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(">  <SMILES>", 0) == 0 && std::getline(in, line))
            texts.push_back(line);
    return texts;
}

/// Fixed in CI; VARNEX_SESSION_SEED and VARNEX_SESSION_LENGTH (or --session-seed=,
/// --session-length=) for a longer run by hand.
inline unsigned storedFormsSeed()
{
    return unsigned(givenNumber("session-seed", "VARNEX_SESSION_SEED").value_or(20261217));
}

inline int storedFormsLength(int ciLength)
{
    return int(givenNumber("session-length", "VARNEX_SESSION_LENGTH").value_or(ciLength));
}

/// A pattern made from corpus texts the way people write them: one anchored inside a plain or
/// negated recursive atom, two joined as fragments, or an amine test around one.
inline std::string randomPattern(std::mt19937& random, const std::vector<std::string>& corpus)
{
    std::uniform_int_distribution<std::size_t> pick(0, corpus.size() - 1);
    const std::string& first = corpus[pick(random)];
    const std::string& second = corpus[pick(random)];
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0:
        return "[C;!$(" + first + ")]";
    case 1:
        return "[$(" + first + "),$(" + second + ")]CN";
    case 2:
        return first + "." + second;
    case 3:
        return "[N;H2;D1;$(N-!@C);!$(" + first + ")]";
    default:
        return "[!$(" + first + ");!$(" + second + ")]";
    }
}

} // namespace varnextest
