// The SMARTS corpus shared by the benchmarks: one pattern a line, blank lines and '#' comments
// skipped.
#pragma once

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

} // namespace benchcorpus
