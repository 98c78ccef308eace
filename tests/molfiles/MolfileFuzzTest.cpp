// Mutated real records: the reader and the writer never crash, hang or build an inconsistent
// molecule.

#include "chemistry/Atom.h"
#include "molfiles/GenericReaction.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileWriter.h"
#include "molfiles/RxnReader.h"
#include "molfiles/Smirks.h"
#include "query/SubstructureConstraint.h"
#include "smarts/SmartsWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns the first two SDF records followed by a hand-written V3000 record, so a random position
// can land in either format. If the SDF cannot be opened, both searches return npos, npos + 1 and
// npos + 5 wrap to 0 and 4, and the V3000 record alone is left; the caller's size check catches
// that.
std::string seedRecords()
{
    std::ifstream input("/usr/share/RDKit/Data/NCI/first_200.props.sdf");
    std::stringstream buffer;
    buffer << input.rdbuf();
    std::string text = buffer.str();
    // A few records of the file and one V3000 record with collections.
    std::string seeds = text.substr(0, text.find("$$$$\n", text.find("$$$$\n") + 1) + 5);
    seeds += "v3000\n\n\n  0  0  0     0  0            999 V3000\n"
             "M  V30 BEGIN CTAB\nM  V30 COUNTS 3 2 0 0 0\nM  V30 BEGIN ATOM\n"
             "M  V30 1 C 0 0 0 0 CFG=1\nM  V30 2 N 1.5 0 0 0 CHG=1\nM  V30 3 O -1 1 0 0 MASS=17\n"
             "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2 CFG=1\nM  V30 2 2 1 3 CFG=2\n"
             "M  V30 END BOND\nM  V30 BEGIN COLLECTION\nM  V30 MDLV30/STERAC1 ATOMS=(2 1 3)\n"
             "M  V30 END COLLECTION\nM  V30 END CTAB\nM  END\n>  <ID>\nX\n\n$$$$\n";
    return seeds;
}

// Applies one to four random edits to its own copy of the text, so the seeds stay intact while the
// generator's state moves on. Truncating at 0 or deleting the sole line leaves an empty string,
// and the loop then stops, because there is no position left to edit.
std::string mutate(std::string text, std::mt19937& random)
{
    const auto pick = [&](std::size_t size) {
        return size == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    const int mutations = 1 + static_cast<int>(pick(4));
    for (int round = 0; round < mutations && !text.empty(); ++round) {
        const std::size_t at = pick(text.size());
        switch (pick(7)) {
        case 0: // byte flip, binary included
            text[at] = static_cast<char>(pick(256));
            break;
        case 1: // truncate
            text.resize(at);
            break;
        case 2: { // delete a line
            // In "ab\ncd\nef" with at = 4, start is 2 and end is 5, so three characters go and
            // "ab\nef" stays. On the first line start is npos and erasing begins at 0 with a
            // length that wraps to end + 1, which takes the line's own newline.
            const std::size_t start = text.rfind('\n', at);
            const std::size_t end = text.find('\n', at);
            text.erase(start == std::string::npos ? 0 : start,
                       end == std::string::npos ? std::string::npos : end - start);
            break;
        }
        case 3: { // duplicate a line
            // On the first line npos + 1 wraps to 0. If at is on a newline, start is end + 1 and
            // the copied length is 0, so nothing is inserted. A last line without a newline is
            // left alone.
            const std::size_t start = text.rfind('\n', at) + 1;
            const std::size_t end = text.find('\n', at);
            if (end != std::string::npos)
                text.insert(start, text.substr(start, end - start + 1));
            break;
        }
        case 4: // a digit becomes another (counts, atom numbers, charges)
            if (text[at] >= '0' && text[at] <= '9')
                text[at] = static_cast<char>('0' + pick(10));
            else
                text[at] = '9';
            break;
        case 5: // insert garbage
            text.insert(at, std::string(pick(40), static_cast<char>(pick(256))));
            break;
        default: // a huge V3000 number
            // Twenty nines do not fit into 64 bits, so number parsing has to cope with overflow.
            text.insert(at, "99999999999999999999");
            break;
        }
    }
    return text;
}

// A failing ASSERT returns from this function alone, so the caller has to query HasFatalFailure()
// to stop. Bond ends must be two different indices below the atom count, or later lookups by index
// would leave the atom table.
void checkConsistent(const corvane::Molecule& molecule)
{
    const auto& graph = molecule.graph();
    for (const auto& edge : corvane::edgeRange(molecule)) {
        ASSERT_LT(boost::source(edge, graph), molecule.atomCount());
        ASSERT_LT(boost::target(edge, graph), molecule.atomCount());
        ASSERT_NE(boost::source(edge, graph), boost::target(edge, graph));
        ASSERT_TRUE(graph[edge]);
    }
    for (const auto& centre : molecule.stereoCentres())
        ASSERT_TRUE(centre.isValidFor(molecule));
}

} // namespace

TEST(MolfileFuzz, MutatedRecordsNeverBreakTheReaderOrTheWriter)
{
    const std::string seeds = seedRecords();
    // Fails at once when the SDF was not found, because the V3000 record alone is far shorter than
    // 1000 characters.
    ASSERT_GT(seeds.size(), 1000u);
    std::mt19937 random(20240611);
    const int optionSets[] = {MolfileReader::ReadReactingCentres, 0x3f};
    // One reader with default options serves all the rereads, so state left over from one record
    // can disturb the next and be noticed.
    MolfileReader again;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const std::string text = mutate(seeds, random);
        SCOPED_TRACE(iteration);
        MolfileReader reader;
        reader.setOptions(optionSets[iteration % 2]);
        std::istringstream input(text);
        // The bound of 10 ends the loop even if readRecord stops consuming input. The unmutated
        // text holds three records, and reading goes on after a record without a molecule.
        for (int record = 0; record < 10 && input; ++record) {
            MolfileRecord read;
            reader.readRecord(read, input);
            if (!read.molecule())
                continue;
            checkConsistent(*read.molecule());
            // A molecule that was accepted has to be writable in three forms, and each text must
            // read back with status 0. Atoms and bonds are not compared with the first reading.
            for (int options : {0x31, 0x31 | MolfileWriter::WriteV3000 | MolfileWriter::Write3D,
                                0x31 | MolfileWriter::WriteChargeLines}) {
                MolfileWriter writer;
                writer.setOptions(options);
                std::ostringstream output;
                writer.writeRecord(read, output, true);
                std::istringstream back(output.str());
                MolfileRecord reread;
                again.readRecord(reread, back);
                ASSERT_TRUE(reread.molecule()) << output.str();
                EXPECT_EQ(again.status(), 0);
            }
        }
        // Ends the test at the first bad iteration; SCOPED_TRACE then names the iteration whose
        // text failed.
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST(MolfileFuzz, MutatedRxnRecordsGiveAReactionOrAnErrorText)
{
    std::vector<std::string> seeds;
    for (const char* name : {"esterification_mapped_v2000.rxn", "esterification_mapped_v3000.rxn",
                             "suzuki_mapped_v3000.rxn", "query_lists_charges_v2000.rxn"}) {
        std::ifstream input(std::string(VARNEX_TEST_DATA) + "/" + name);
        std::stringstream buffer;
        buffer << input.rdbuf();
        seeds.push_back(buffer.str());
        // A missing file would give an empty seed, which mutate returns unchanged, and a quarter
        // of the iterations would test nothing.
        ASSERT_GT(seeds.back().size(), 500u) << name;
    }
    std::mt19937 random(20261215);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        SCOPED_TRACE(iteration);
        const std::string text = mutate(seeds[iteration % seeds.size()], random);
        RxnReader reader;
        std::istringstream input(text);
        const RxnReadResult result = reader.readRxn(input);
        // A result has either a reaction or an error text: a silent failure and a leftover message
        // beside a valid reaction both count as errors.
        if (!result.reaction) {
            ASSERT_FALSE(reader.errorMessage().empty());
            continue;
        }
        ASSERT_TRUE(reader.errorMessage().empty());
        for (SubstructureSearchQuery* component : result.reaction->components()) {
            const auto& graph = component->graph();
            const std::size_t atoms = corvane::vertexCount(*component);
            for (const auto vertex : corvane::vertexRange(*component))
                ASSERT_TRUE(graph[vertex]);
            for (const auto& edge : corvane::edgeRange(*component)) {
                ASSERT_NE(boost::source(edge, graph), boost::target(edge, graph));
                ASSERT_TRUE(graph[edge]);
            }
            // Constraints refer to atoms by number within their own component, so an id equal to
            // the vertex count is already out of range.
            for (const auto& constraint : component->substructureConstraints())
                for (QueryAtomId id : constraint->atomIds())
                    ASSERT_LT(id, atoms);
        }
        // Mutated map numbers may occur once or several times. After autoMap each number left must
        // belong to exactly two atoms.
        result.reaction->autoMap();
        for (const auto& [number, group] : result.reaction->atomsByMapNumber())
            ASSERT_EQ(group.size(), 2u);
        result.reaction->normalizeAtomMaps();
        SmartsWriter writer(0);
        const std::string smirks = reactionSmirks(*result.reaction, writer);
        // An empty SMIRKS is accepted for a reaction that cannot be written; otherwise the text
        // must split into a non-empty first part.
        if (!smirks.empty()) {
            EXPECT_FALSE(splitSmirks(smirks).first.empty());
        }
        ASSERT_FALSE(HasFatalFailure());
    }
}
