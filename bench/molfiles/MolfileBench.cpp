// SD records per second, read and written, ours beside RDKit's MolBlockToMol and MolToMolBlock
// on the same records.

#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileWriter.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compares reading and writing SD records by our classes and by RDKit, all from memory. The file
// is loaded into one string, which is cut into record texts and also parsed into our records; each
// result is built on first use and kept. Our reader walks a stream over the whole string, while
// RDKit gets one record text at a time. The number of cut records tells our reader's loops when to
// stop, so the cutting and the reader must agree on where a record ends.
const std::string& sdText()
{
    static const std::string text = [] {
        std::ifstream input("/usr/share/RDKit/Data/NCI/first_200.props.sdf");
        std::stringstream buffer;
        buffer << input.rdbuf();
        return buffer.str();
    }();
    return text;
}

const std::vector<std::string>& recordTexts()
{
    static const std::vector<std::string> records = [] {
        std::vector<std::string> result;
        const std::string& text = sdText();
        std::size_t start = 0;
        // Each piece keeps its five-character delimiter. In "A\n$$$$\nB\n$$$$\n" the first match
        // is at 2, so the first record is characters 0 to 6 and the next search starts at 7. Text
        // after the last delimiter is dropped, and a file with CRLF line ends would give no
        // records.
        for (std::size_t end; (end = text.find("$$$$\n", start)) != std::string::npos;
             start = end + 5)
            result.push_back(text.substr(start, end + 5 - start));
        return result;
    }();
    return records;
}

const std::vector<MolfileRecord>& ourRecords()
{
    static const std::vector<MolfileRecord> records = [] {
        std::vector<MolfileRecord> result;
        MolfileReader reader;
        reader.setOptions(MolfileReader::ReadPropertyLines);
        std::istringstream input(sdText());
        for (std::size_t index = 0; index < recordTexts().size(); ++index) {
            // A new record for each pass, because it is stored in the list, unlike the single
            // record that BM_ReadOurs refills.
            MolfileRecord record;
            reader.readRecord(record, input);
            result.push_back(record);
        }
        return result;
    }();
    return records;
}

void BM_ReadOurs(benchmark::State& state)
{
    MolfileReader reader;
    reader.setOptions(MolfileReader::ReadPropertyLines);
    for (auto _ : state) {
        // The previous iteration used up its stream, so each one starts with a new stream; copying
        // the text into it is timed too.
        std::istringstream input(sdText());
        MolfileRecord record;
        for (std::size_t index = 0; index < recordTexts().size(); ++index) {
            reader.readRecord(record, input);
            benchmark::DoNotOptimize(record.molecule());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(recordTexts().size()));
}
BENCHMARK(BM_ReadOurs);

void BM_ReadRdkit(benchmark::State& state)
{
    // The argument switches RDKit's sanitizing: 1 runs it, 0 measures bare parsing. The final
    // false in the call below keeps explicit hydrogens in the molecule.
    const bool sanitize = state.range(0) != 0;
    for (auto _ : state) {
        for (const std::string& record : recordTexts()) {
            std::unique_ptr<RDKit::RWMol> molecule(RDKit::MolBlockToMol(record, sanitize, false));
            benchmark::DoNotOptimize(molecule.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(recordTexts().size()));
}
BENCHMARK(BM_ReadRdkit)->Arg(1)->Arg(0);

void BM_WriteOurs(benchmark::State& state)
{
    MolfileWriter writer;
    writer.setOptions(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const MolfileRecord& record : ourRecords()) {
            // One stream per record keeps the text from growing across the pass.
            std::ostringstream output;
            writer.writeRecord(record, output, true);
            benchmark::DoNotOptimize(output.str());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(ourRecords().size()));
}
// The argument is the writer's option bits; the second run adds the WriteV3000 bit to the same
// base value.
BENCHMARK(BM_WriteOurs)->Arg(0x31)->Arg(0x31 | MolfileWriter::WriteV3000);

void BM_WriteRdkit(benchmark::State& state)
{
    // Parsed ahead of the loop, so that only writing is timed.
    std::vector<std::unique_ptr<RDKit::RWMol>> molecules;
    for (const std::string& record : recordTexts())
        molecules.emplace_back(RDKit::MolBlockToMol(record, true, false));
    const bool v3000 = state.range(0) != 0;
    for (auto _ : state) {
        // Writes stereo, the default conformer (-1) and kekulized bonds; the last argument forces
        // the V3000 format.
        for (const auto& molecule : molecules)
            benchmark::DoNotOptimize(RDKit::MolToMolBlock(*molecule, true, -1, true, v3000));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(molecules.size()));
}
BENCHMARK(BM_WriteRdkit)->Arg(0)->Arg(1);

} // namespace
