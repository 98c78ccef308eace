// RXN text through our reader: a reaction read is written as SMIRKS and split again; a refusal
// leaves an empty reaction and says why.

#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "molfiles/GenericReaction.h"
#include "molfiles/RxnReader.h"
#include "molfiles/Smirks.h"
#include "smarts/SmartsWriter.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace fuzz;

namespace {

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
    SmartsWriter writer;
    splitSmirks(reactionSmirks(*result.reaction, writer));
}

std::vector<std::string> rxnFixtures()
{
    std::vector<std::string> texts;
    const std::filesystem::path folder = std::filesystem::path(VARNEX_FUZZ_DATA) / "molfiles/data";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".rxn")
            continue;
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
                         "M  V30 1 [C,N] 0 0 0 0 HCOUNT=-1\n",
                         "M  END\n"};
    return run(argc, argv, reader);
}
