#pragma once

// Drawings of a given size made of NCI structures, for the canvas and sketcher benchmarks.

#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace benchdata {

/// NCI structures joined into one SMILES until it has at least the given heavy atoms.
inline std::string drawingSmiles(int heavyAtoms)
{
    static std::map<int, std::string> made;
    if (auto found = made.find(heavyAtoms); found != made.end())
        return found->second;
    std::ifstream file("/usr/share/RDKit/Data/NCI/first_5k.tpsa.csv");
    std::string line;
    std::string joined;
    int count = 0;
    while (count < heavyAtoms && std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string smiles = line.substr(0, line.find(','));
        std::unique_ptr<RDKit::ROMol> molecule(RDKit::SmilesToMol(smiles));
        if (!molecule || molecule->getNumAtoms() > unsigned(heavyAtoms - count) + 5)
            continue;
        joined += (joined.empty() ? "" : ".") + smiles;
        count += int(molecule->getNumAtoms());
    }
    return made[heavyAtoms] = joined;
}

} // namespace benchdata
