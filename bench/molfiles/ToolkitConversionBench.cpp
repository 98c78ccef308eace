// SMILES to molecule through the toolkit layer (parse, depiction, perception, conversion) beside
// plain RDKit SmilesToMol on the same inputs.

#include "molfiles/ToolkitConversion.h"

#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times SMILES reading through the toolkit layer and through plain RDKit, and SMILES writing
// through the layer. The three benchmarks share one list of inputs, built on first use from a few
// fixed strings and from SMILES that RDKit writes for an SD file. They fetch that list before
// their loops, so building it is not timed, and one iteration handles the whole list.
const std::vector<std::string>& smilesInputs()
{
    static const std::vector<std::string> inputs = [] {
        // The fixed strings make sure that tetrahedral centres and double-bond geometry are
        // covered, whatever the SD file holds.
        std::vector<std::string> result = {
            "N[C@@H](C)C(=O)O", "C/C=C/C(=O)O", "C[C@@H]1CC[C@H](C)CC1",
            "C[C@]12CC[C@H](O)CC1=CC[C@@H]1[C@@H]2CC[C@]2(C)[C@@H](O)CC[C@@H]12"};
        RDKit::SDMolSupplier supplier("/usr/share/RDKit/Data/NCI/first_200.props.sdf");
        while (!supplier.atEnd()) {
            std::unique_ptr<RDKit::ROMol> mol(supplier.next());
            // Records RDKit could not parse come back as null and are left out.
            if (mol)
                result.push_back(RDKit::MolToSmiles(*mol));
        }
        return result;
    }();
    return inputs;
}

void BM_LayerMoleculeFromSmiles(benchmark::State& state)
{
    const auto& inputs = smilesInputs();
    for (auto _ : state)
        for (const std::string& smiles : inputs)
            benchmark::DoNotOptimize(moleculeFromSmiles(smiles));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
}
// The milliseconds are for one pass over the whole list; the items rate gives the speed per
// SMILES.
BENCHMARK(BM_LayerMoleculeFromSmiles)->Unit(benchmark::kMillisecond);

void BM_RDKitSmilesToMol(benchmark::State& state)
{
    const auto& inputs = smilesInputs();
    // The unnamed unique_ptr frees its molecule at once, so the time covers both parsing and
    // destruction.
    for (auto _ : state)
        for (const std::string& smiles : inputs)
            std::unique_ptr<RDKit::RWMol>(RDKit::SmilesToMol(smiles));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
}
BENCHMARK(BM_RDKitSmilesToMol)->Unit(benchmark::kMillisecond);

void BM_LayerMoleculeToSmiles(benchmark::State& state)
{
    // Converted before the loop, so only the writing of SMILES is measured.
    std::vector<corvane::MoleculePtr> molecules;
    for (const std::string& smiles : smilesInputs())
        molecules.push_back(moleculeFromSmiles(smiles));
    for (auto _ : state)
        for (const auto& molecule : molecules)
            benchmark::DoNotOptimize(moleculeToSmiles(molecule, 125));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(molecules.size()));
}
BENCHMARK(BM_LayerMoleculeToSmiles)->Unit(benchmark::kMillisecond);

} // namespace
