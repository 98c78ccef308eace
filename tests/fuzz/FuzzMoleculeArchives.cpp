// Archive texts of molecule snapshots and of typed annotation values.

#include "FuzzCore.h"
#include "FuzzSeeds.h"
#include "chemistry/ArchivePointerOwnership.h"

#include "chemistry/Annotations.h"

#include <fstream>
#include <sstream>

using namespace fuzz;

int main(int argc, char** argv)
{
    Reader reader;
    reader.name = "molecule_archives";
    // These seeds and the reread below both come from moleculeSnapshot, so the check at the end
    // covers the form the seeds have.
    for (const auto& molecule : realMolecules(30))
        reader.seeds.push_back(moleculeSnapshot(*molecule));
    // Versions 0 to 5 add one seed each; a file that does not open adds an empty one.
    for (int version = 0; version <= 5; ++version) {
        std::ifstream file(std::string(VARNEX_FUZZ_DATA) + "/chemistry/data/molecule_v" +
                           std::to_string(version) + ".txt");
        std::stringstream text;
        text << file.rdbuf();
        reader.seeds.push_back(text.str());
    }
    // Zero, a small value and 4294967295, the largest a 32-bit unsigned holds; 4294967296 in the
    // dictionary is one beyond it.
    for (unsigned int value : {0u, 7u, 4294967295u})
        reader.seeds.push_back(corvane::unsignedArchiveText(value));
    reader.dictionary = {"22 serialization::archive 18 ",
                         " 0 0 ",
                         " 1 10\n",
                         " -1 ",
                         " 2147483647 ",
                         "13 corvane::Atom",
                         " 4294967296 "};
    reader.read = [](const std::string& input) {
        unsigned int value = 0;
        // The result is ignored, and the same input goes on to the molecule reader whether or not
        // it held a number.
        corvane::decodeArchivedUnsigned(input, value);
        // The 0 goes with archive text as moleculeSnapshot writes it; FuzzRecords passes 1 for
        // byte-stream records.
        const corvane::MoleculePtr molecule =
            corvane::MoleculeText::toMolecule(corvane::MoleculeText(input, 0));
        if (!molecule)
            return;
        requireConsistent(*molecule, true);
        if (!corvane::MoleculeText::toMolecule(
                corvane::MoleculeText(moleculeSnapshot(*molecule), 0)))
            fail("a molecule archive read cannot be read back");
    };
    return run(argc, argv, reader);
}
