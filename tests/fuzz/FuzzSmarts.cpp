// SMARTS text: read, written back and read again; the atom expression check agrees with the
// reader on the text alone and as a recursive SMARTS.

#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

using namespace fuzz;

int main(int argc, char** argv)
{
    Reader reader;
    reader.name = "smarts";
    for (const char* path : {"/usr/share/RDKit/Data/SmartsLib/RLewis_smarts.txt",
                             "/usr/share/RDKit/Data/SmartsLib/patty_rules.txt",
                             "/usr/share/RDKit/Contrib/mmpa/data/sample_db_input_subs_smarts.txt"})
        for (const std::string& smarts : firstFields(path, 200))
            reader.seeds.push_back(smarts);
    reader.dictionary = {"[", "]", "(", ")", "$(", "!", "&", ";",   ",",         "@", "@@", "#",
                         "-", "+", "D", "X", "R",  "r", "H", "%10", "999999999", "/", "\\", "~"};
    reader.read = [](const std::string& input) {
        for (const std::string& expression : {input, "[$(" + input + ")]"})
            if (isValidSmartsAtomExpression(expression) !=
                bool(parseSmartsAtomExpression(expression)))
                fail("atom expression check and reader disagree on " + expression);
        const auto query = parseSmartsQuery(input);
        if (!query)
            return;
        SmartsWriter writer;
        parseSmartsQuery(writer.querySmarts(*query));
    };
    return run(argc, argv, reader);
}
