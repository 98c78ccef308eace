// Archive texts of stored queries: read through the checked archive, then written as SMARTS and
// matched, which would recurse without end on a constraint that contains itself.

#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "query/QueryAtom.h"
#include "query/QueryStorage.h"
#include "query/SubstructureSearcher.h"
#include "smarts/SmartsWriter.h"

#include "chemistry/ArchivePointerOwnership.h"

#include <fstream>
#include <sstream>

using namespace fuzz;

int main(int argc, char** argv)
{
    Reader reader;
    reader.name = "query_archives";
    // Up to 31 seeds: one query for each molecule read, and the hand-built one that realQueries
    // appends, which holds a recursive constraint.
    for (const auto& query : realQueries(30))
        reader.seeds.push_back(archiveText(*query));
    for (int version = 0; version <= 2; ++version) {
        std::ifstream file(std::string(VARNEX_FUZZ_DATA) + "/query/data/query_v" +
                           std::to_string(version) + ".txt");
        std::stringstream text;
        text << file.rdbuf();
        reader.seeds.push_back(text.str());
    }
    reader.dictionary = {"22 CombinedAtomConstraint 1 0",
                         "21 ElementTypeConstraint 1 2",
                         "23 RecursiveAtomConstraint 1 0",
                         " 0 0 ",
                         " 1 0 2 ",
                         " 4294967296 ",
                         " -1 ",
                         " 1 0 "};
    // Static, so that the lambda can use it without a capture and the molecule is read once rather
    // than for each input. front() needs realMolecules to find at least one.
    static const corvane::MoleculePtr target = realMolecules(1).front();
    reader.read = [](const std::string& input) {
        std::vector<int> values;
        // The same text is also tried as an integer vector; neither its result nor the values
        // decide what follows.
        intVectorFromArchiveText(input, values);
        const auto query = queryFromArchiveText(input);
        if (!query)
            return;
        SmartsWriter writer;
        // The SMARTS text is dropped: the walk through the whole constraint tree is the test.
        writer.querySmarts(*query);
        SubstructureSearcher searcher;
        // Stopping at 20 matches keeps a query that fits the target in many ways from dominating
        // the run.
        searcher.setMaxMatches(20);
        searcher.search(*target, query);
    };
    return run(argc, argv, reader);
}
