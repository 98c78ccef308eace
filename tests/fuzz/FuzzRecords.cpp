// Byte-stream records of molecules ("M") and queries ("Q"), as snapshots and stored documents
// hold them.

#include "FuzzCore.h"
#include "FuzzSeeds.h"
#include "chemistry/ArchivePointerOwnership.h"

#include "chemistry/ByteStream.h"

using namespace fuzz;

namespace {

// Gives the bare bytes, without the kind letter: main puts that in front for seeds, and readQuery
// rereads the bytes as they are.
template <class T> std::string record(const T& object)
{
    std::string bytes;
    corvane::ByteStreamWriter writer(bytes);
    object.write(writer);
    return bytes;
}

// An exception means different things in the two reads: in the first it refuses the input, in the
// second it is a failure, since those bytes are our own. The writing between them stands outside
// both try blocks, so an exception there is not taken for a refusal.
void readQuery(const std::string& bytes)
{
    SubstructureSearchQuery query;
    try {
        corvane::ByteStreamReader reader(bytes);
        query.read(reader);
    } catch (const std::exception&) {
        return;
    }
    // What was read is written and read back.
    const std::string again = record(query);
    SubstructureSearchQuery reread;
    corvane::ByteStreamReader reader(again);
    try {
        reread.read(reader);
    } catch (const std::exception& error) {
        fail(std::string("a query record read cannot be read back: ") + error.what());
    }
}

void readMolecule(const std::string& bytes)
{
    // The 1 goes with byte-stream records, where FuzzMoleculeArchives passes 0 for archive text.
    const corvane::MoleculePtr molecule =
        corvane::MoleculeText::toMolecule(corvane::MoleculeText(bytes, 1));
    if (!molecule)
        return;
    requireConsistent(*molecule, true);
    if (!corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(*molecule)))
        fail("a molecule record read cannot be read back");
}

} // namespace

int main(int argc, char** argv)
{
    Reader reader;
    reader.name = "records";
    for (const auto& molecule : realMolecules(30))
        reader.seeds.push_back("M" + corvane::MoleculeText::fromMolecule(*molecule).text());
    for (const auto& query : realQueries(30))
        reader.seeds.push_back("Q" + record(*query));
    // The explicit lengths keep the zero bytes: built from the literal alone, "\0\0" would be an
    // empty string and "\x01\x00" a single byte.
    reader.dictionary = {"M",
                         "Q",
                         std::string("\xff\xff", 2),
                         std::string("\0\0", 2),
                         std::string("\x01\x00", 2),
                         "18446744073709551615",
                         "-1"};
    reader.read = [](const std::string& input) {
        if (input.empty())
            return;
        const std::string body = input.substr(1);
        // Only 'Q' selects the query reader. Every other first byte goes to the molecule reader,
        // so a mutated letter still leads to a read; the body may be empty.
        if (input[0] == 'Q')
            readQuery(body);
        else
            readMolecule(body);
    };
    return run(argc, argv, reader);
}
