#pragma once

// One mutation and supervision core for the reader fuzz drivers. Each driver names its reader,
// its seeds and a dictionary of tokens an attacker would insert; the core derives input i from
// the seed and i alone (so any input can be made again by its number), mutates it as an attacker
// would (byte flips, truncations, spliced records, huge and negative numbers in count and length
// fields, edited archive tokens), and runs the reader in a child process that the parent watches:
// a crash or a hang ends the child, is counted and the run goes on from the next input.
//
//     fuzz_<reader> [--inputs=N] [--seed=S] [--time-limit=CPU-SECONDS] [--save=FOLDER]
//
// The last line printed is "fuzz <reader>: inputs N, crashes C, hangs H, leak reports L, ...";
// the exit status is non-zero when any of the three is.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

struct Reader
{
    std::string name;
    std::vector<std::string> seeds;
    /// Texts spliced in by the mutations (keywords, tags, archive tokens).
    std::vector<std::string> dictionary;
    /// Reads one input. It must not throw: readers report bad input by their results.
    std::function<void(const std::string&)> read;
};

/// Input `index` of a run with the given seed.
std::string makeInput(const Reader& reader, unsigned long long seed, unsigned long long index);

int run(int argc, char** argv, const Reader& reader);

/// The records of an SD file, each ending in "$$$$\n"; at most `limit`.
std::vector<std::string> sdRecords(const std::string& path, std::size_t limit);
/// The first whitespace-separated field of each line of a text file; at most `limit`.
std::vector<std::string> firstFields(const std::string& path, std::size_t limit);

} // namespace fuzz
