#pragma once

// Reading SD files as record texts for tests that compare with RDKit.

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace varnextest {

/// Every how many records the heaviest agreement tests read: each record in the release tree, a
/// slice in the sanitizer tree, whose Debug code is many times slower and whose task is the
/// memory faults a few records already reach.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t agreementRecordStride = 5;
#else
inline constexpr std::size_t agreementRecordStride = 1;
#endif

/// Debian rdkit-data's 200 NCI records.
inline constexpr char nciFirst200File[] = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";

/// The whole file; empty when it cannot be read.
inline std::string fileText(const char* path)
{
    std::ifstream input(path);
    std::stringstream buffer;
    buffer << input.rdbuf();
    return buffer.str();
}

/// The file's records as texts, each ending with its "$$$$" line.
inline std::vector<std::string> recordTexts(const std::string& text)
{
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("$$$$\n", start)) != std::string::npos; start = end + 5)
        records.push_back(text.substr(start, end + 5 - start));
    return records;
}

/// The file's lines that are not empty, such as a pattern corpus of one SMARTS a line.
inline std::vector<std::string> nonEmptyLines(const char* path)
{
    std::vector<std::string> lines;
    std::ifstream input(path);
    for (std::string line; std::getline(input, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace varnextest
