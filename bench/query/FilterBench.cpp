// SMARTS filters over a thousand NCI molecules, first match, hydrogens ignored: the plain search
// call as every caller makes it, the call with invariants that the caller made once per molecule,
// and RDKit's SubstructMatch on its own reading of the same SMILES. Rates are filter x molecule
// pairs per second.

#include "../FilterCorpus.h"

namespace {

const bool registered = [] {
    benchcorpus::registerFilterBenchmarks("BM_Filters", [] {
        return benchcorpus::readMolecules("/usr/share/RDKit/Data/NCI/first_5K.smi",
                                          benchcorpus::RecordFormat::Smiles, 1000);
    });
    return true;
}();

} // namespace
