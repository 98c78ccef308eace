// Molfile and SD text through our reader (records read are written and read back) or, built with
// VARNEX_FUZZ_TOOLKIT, through the toolkit path that pasted molfiles take.

#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileWriter.h"
#include "molfiles/ToolkitConversion.h"

#include <sstream>

using namespace fuzz;

namespace {

// The toolkit build never refers to this function, hence the attribute, which keeps that build
// free of an unused-function warning.
[[maybe_unused]] void readWithOurReader(const std::string& input)
{
    MolfileReader reader;
    // The options depend only on the input's length, so a saved input repeats the same run: 7
    // bytes give ReadReactingCentres, 8 bytes give 0x3f.
    reader.setOptions(input.size() % 2 ? MolfileReader::ReadReactingCentres : 0x3f);
    std::istringstream text(input);
    // At most ten records are read from one input, which bounds its cost; the loop ends sooner
    // once the stream fails.
    for (int count = 0; count < 10 && text; ++count) {
        MolfileRecord record;
        reader.readRecord(record, text);
        // A record without a molecule does not end the input: the records after it are still
        // tried.
        if (!record.molecule())
            continue;
        requireConsistent(*record.molecule());
        MolfileWriter writer;
        // Records 0, 2, 4 are written without the WriteV3000 flag and 1, 3, 5 with it, so an input
        // of two readable records covers both settings.
        writer.setOptions(0x31 | (count % 2 ? MolfileWriter::WriteV3000 : 0));
        std::ostringstream written;
        writer.writeRecord(record, written, true);
        std::istringstream back(written.str());
        MolfileRecord reread;
        // A new reader with its default options, so that neither the options chosen above nor
        // state left from the first read affects the reread.
        MolfileReader again;
        again.readRecord(reread, back);
        if (!reread.molecule())
            fail("a record written from one read cannot be read:\n" + written.str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    Reader reader;
#if defined(VARNEX_FUZZ_TOOLKIT)
    reader.name = "molfile_toolkit";
    // Text that yields no molecule counts as refused and passes; only a molecule that was returned
    // is checked.
    reader.read = [](const std::string& input) {
        if (const auto molecule = moleculeFromMolfile(input))
            requireConsistent(*molecule);
    };
#else
    reader.name = "molfile_reader";
    reader.read = readWithOurReader;
#endif
    const std::vector<std::string> records = sdRecords(sdFile, 40);
    for (std::size_t index = 0; index < records.size(); ++index) {
        reader.seeds.push_back(records[index]);
        // The same molecule as our writer's V3000.
        std::istringstream text(records[index]);
        MolfileRecord record;
        MolfileReader().readRecord(record, text);
        if (record.molecule()) {
            MolfileWriter writer;
            writer.setOptions(0x31 | MolfileWriter::WriteV3000);
            std::ostringstream written;
            writer.writeRecord(record, written, true);
            reader.seeds.push_back(written.str());
        }
    }
    // Several records in one seed take the loop in readWithOurReader past its first pass. The
    // indexing needs sdRecords to have returned at least three.
    reader.seeds.push_back(records[0] + records[1] + records[2]);
    reader.dictionary = {"M  V30 COUNTS 147483647 0 0 0 0\n",
                         "M  END\n",
                         "$$$$\n",
                         "M  V30 BEGIN CTAB\n",
                         "M  CHG  1   1  -9\n",
                         "M  ISO  1   1 999999\n",
                         "M  V30 BEGIN COLLECTION\nM  V30 MDLV30/STERAC1 ATOMS=(999999 1)\n",
                         "999 V2000\n",
                         " V3000\n",
                         "M  V30 1 C 0 0 0 0 CFG=1 CHG=99\n"};
    return run(argc, argv, reader);
}
