// Many SMARTS filters over many drug-like molecules, first match only: every corpus pattern that
// both readers take against the 200 NCI records of the SD file, ours on our molecules beside
// RDKit on its own reading of the same records. Rates are pattern x molecule pairs per second.

#include "../FilterCorpus.h"

#include <limits>

namespace {

const bool registered = [] {
    benchcorpus::registerFilterBenchmarks("BM_SdFilters", [] {
        return benchcorpus::readMolecules("/usr/share/RDKit/Data/NCI/first_200.props.sdf",
                                          benchcorpus::RecordFormat::Molfile,
                                          std::numeric_limits<std::size_t>::max());
    });
    return true;
}();

} // namespace
