// SMARTS text: read, written back and read again.

#include "FuzzCore.h"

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
        const auto query = parseSmartsQuery(input);
        if (!query)
            return;
        SmartsWriter writer;
        parseSmartsQuery(writer.querySmarts(*query));
    };
    return run(argc, argv, reader);
}
