// RXN text through our reader: a reaction read is written as SMIRKS and split again; a refusal
// leaves an empty reaction and says why. A reaction read never joins two atoms by two bonds.

#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "molfiles/GenericReaction.h"
#include "molfiles/RxnReader.h"
#include "molfiles/Smirks.h"
#include "smarts/SmartsWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

using namespace fuzz;

namespace {

// Holds the reader to one of two outcomes: a reaction with an empty error message, or no reaction
// and a message. Both at once, or neither, aborts.
void readRxnText(const std::string& input)
{
    RxnReader reader;
    std::istringstream text(input);
    const RxnReadResult result = reader.readRxn(text);
    if (!result.reaction) {
        if (reader.errorMessage().empty())
            fail("an RXN text was refused without a reason");
        return;
    }
    if (!reader.errorMessage().empty())
        fail("an RXN text was read and also refused: " + reader.errorMessage());
    for (const SubstructureSearchQuery* component : result.reaction->components()) {
        // A new set for each component, because vertex indexes start again in each: the pair 0 and
        // 1 may occur once in every component.
        std::set<std::pair<std::size_t, std::size_t>> joined;
        const auto& graph = component->graph();
        // minmax puts the smaller index first, so edges 0-1 and 1-0 both become (0, 1) and the
        // second insert reports false. It returns references to temporaries, so the pair has to be
        // copied into the set within this same expression.
        for (const auto& edge : corvane::edgeRange(*component))
            if (!joined.insert(std::minmax(boost::source(edge, graph), boost::target(edge, graph)))
                     .second)
                fail("an RXN component was read with two bonds between the same atoms");
    }
    SmartsWriter writer;
    // The split result is dropped; the call is there to run the splitter on SMIRKS that our own
    // writer made.
    splitSmirks(reactionSmirks(*result.reaction, writer));
}

/// Reactions whose tables join two atoms twice, in both table versions and both directions.
std::vector<std::string> duplicateBondTables()
{
    // The counts line announces three atoms and three bonds. Two of the bonds are fixed below, 1-2
    // and 2-3, and the third is the duplicate.
    const std::string v2000Atoms = "  3  3  0  0  0  0  0  0  0  0999 V2000\n"
                                   "    0.0000    0.0000    0.0000 C   0  0\n"
                                   "    1.0000    0.0000    0.0000 N   0  0\n"
                                   "    2.0000    0.0000    0.0000 O   0  0\n";
    // One atom and no bonds, so the product side has nothing to refuse and the duplicate in the
    // reactant is the only oddity.
    const std::string v2000Product = "$MOL\n\n  fuzz\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                                     "    0.0000    0.0000    0.0000 C   0  0\nM  END\n";
    std::vector<std::string> texts;
    // The first line repeats bond 1-2 as a double bond, the second gives it reversed, 2-1, as a
    // single bond.
    for (const char* second : {"  1  2  2  0\n", "  2  1  1  0\n"})
        texts.push_back("$RXN\n\n\n\n  1  1\n$MOL\n\n  fuzz\n\n" + v2000Atoms +
                        "  1  2  1  0\n  2  3  1  0\n" + second + "M  END\n" + v2000Product);
    // Here the fields are bond index, type and the two atoms: bond 3 repeats 1-2 as a single bond,
    // or reversed as a double bond. COUNTS 1 0 means one reactant and no product, so no product
    // block follows.
    for (const char* second : {"M  V30 3 1 1 2\n", "M  V30 3 2 2 1\n"})
        texts.push_back("$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN REACTANT\n"
                        "M  V30 BEGIN CTAB\nM  V30 COUNTS 3 3 0 0 0\nM  V30 BEGIN ATOM\n"
                        "M  V30 1 C 0 0 0 1\nM  V30 2 N 1 0 0 2\nM  V30 3 O 2 0 0 0\n"
                        "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 1 2 3\n" +
                        std::string(second) +
                        "M  V30 END BOND\nM  V30 END CTAB\nM  V30 END REACTANT\nM  END\n");
    return texts;
}

std::vector<std::string> rxnFixtures()
{
    std::vector<std::string> texts;
    const std::filesystem::path folder = std::filesystem::path(VARNEX_FUZZ_DATA) / "molfiles/data";
    // The order of directory entries is unspecified, so the seed order can differ between
    // machines. A missing folder throws here and ends the program before any input is read.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".rxn")
            continue;
        // Binary mode keeps the line endings as stored, so a fixture with CR LF reaches the reader
        // unchanged on every platform.
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        texts.push_back(text.str());
    }
    return texts;
}

} // namespace

int main(int argc, char** argv)
{
    Reader reader;
    reader.name = "rxn";
    reader.read = readRxnText;
    reader.seeds = rxnFixtures();
    // Appended after the assignment above, which would discard seeds added before it.
    for (const std::string& text : duplicateBondTables())
        reader.seeds.push_back(text);
    // The bond lines come in pairs that join atoms 1 and 2 in opposite directions, so that
    // mutation can turn other tables into duplicates. The counts include negative ones and
    // 999999999999, which does not fit a 32-bit integer.
    reader.dictionary = {"$RXN\n",
                         "$RXN V3000\n",
                         "$MOL\n",
                         "999999999999\n",
                         "  1  1\n",
                         " -1  1\n",
                         "M  V30 COUNT 1000000000 1\n",
                         "M  V30 BEGIN REACTANT\n",
                         "M  V30 END REACTANT\n",
                         "M  V30 BEGIN CTAB\n",
                         "M  V30 COUNTS 147483647 0 0 0 0\n",
                         "M  ALS   1 20 F C   N   \n",
                         "  1  2  1  0  0  0  0\n",
                         "  2  1  2  0  0  0  0\n",
                         "M  V30 9 1 1 2\n",
                         "M  V30 9 2 2 1\n",
                         "M  V30 1 [C,N] 0 0 0 0 HCOUNT=-1\n",
                         "M  END\n"};
    return run(argc, argv, reader);
}
