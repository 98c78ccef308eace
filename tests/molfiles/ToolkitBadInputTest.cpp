// Mutated molfile and SMILES text through the toolkit: an empty result or a molecule, never a
// crash or a hang.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// RDKit's molfile parser (2022.09) leaks the molecule it was building when it throws on a bad
// record; the leak checker of the sanitizer build is told to pass over that library's leaks only.
extern "C" const char* __lsan_default_suppressions()
{
    // The leak checker looks this function up by its exact C name, hence the extern "C". Each line
    // is "leak:" and a pattern, and a leak is passed over when its stack matches one.
    return "leak:libRDKitFileParsers\nleak:RDKit::makeBondIsInRingQuery\n";
}

namespace {

// Returns up to 20 records of the RDKit data file and then one built-in molfile. If the data file
// is not installed the stream yields no text, and the built-in record is the only one.
std::vector<std::string> sampleMolfiles()
{
    std::vector<std::string> records;
    std::ifstream input("/usr/share/RDKit/Data/NCI/first_200.props.sdf");
    std::stringstream buffer;
    buffer << input.rdbuf();
    const std::string text = buffer.str();
    std::size_t start = 0;
    // The size is tested first, so the search stops after 20 records. The 5 is the length of
    // "$$$$\n", and text after the last delimiter is left out.
    for (std::size_t end;
         records.size() < 20 && (end = text.find("$$$$\n", start)) != std::string::npos;
         start = end + 5)
        records.push_back(text.substr(start, end - start));
    // This record stays last, because a test below takes records.back() as a molfile known to be
    // readable.
    records.push_back("\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                      "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                      "    1.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                      "  1  2  1  0\nM  END\n");
    return records;
}

// Makes one to four random edits on its own copy of the text: replace a character, erase up to
// eight, insert one, or cut off the rest. The result may be empty.
std::string mutate(std::string text, std::mt19937& random)
{
    // The last byte is outside ASCII. The terminating null is left out of the draw by the "- 1"
    // after sizeof.
    const char alphabet[] = "0123456789 .-+=#()[]@/\\CNOHcnoM\n\xff";
    const int edits = 1 + static_cast<int>(random() % 4);
    // An erase or a cut can empty the text early, and the remainder by text.size() would then
    // divide by zero.
    for (int i = 0; i < edits && !text.empty(); ++i) {
        const std::size_t at = random() % text.size();
        switch (random() % 4) {
        case 0:
            text[at] = alphabet[random() % (sizeof alphabet - 1)];
            break;
        case 1:
            // The count may reach past the end; erase then stops at the end of the string.
            text.erase(at, 1 + random() % 8);
            break;
        case 2:
            text.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
            break;
        default:
            text.resize(at);
        }
    }
    return text;
}

} // namespace

TEST(ToolkitBadInput, MutatedMolfiles)
{
    // The fixed seed and the plain remainders give the same texts with every standard library, so
    // a failure can be repeated. The standard distributions would not promise that.
    std::mt19937 random(20261215);
    int read = 0;
    for (const std::string& record : sampleMolfiles())
        for (int i = 0; i < 60; ++i) {
            const std::string text = mutate(record, random);
            const corvane::MoleculePtr molecule = moleculeFromMolfile(text);
            // Refusing a mutated text is a valid outcome; only what is accepted is examined
            // further.
            if (!molecule)
                continue;
            ++read;
            EXPECT_GT(molecule->atomCount(), 0u);
            // The text is not compared with anything: writing an odd but accepted molecule simply
            // has to finish.
            moleculeToSmiles(molecule, 125);
        }
    // Guards against a run in which every text is refused and the checks in the loop never happen.
    EXPECT_GT(read, 0);
}

TEST(ToolkitBadInput, MutatedSmiles)
{
    // The seeds bring stereo centres, E/Z marks, aromatic and Kekule rings, fused rings and
    // charged fragments, so that edits land in different parts of the syntax.
    const std::string seeds[] = {
        "N[C@@H](C)C(=O)O", "C/C=C/[C@@H](C)O",
        "c1ccc2[nH]ccc2c1", "C[C@]12CC[C@H](O)CC1=CC[C@@H]1[C@@H]2CC[C@]2(C)[C@@H](O)CC[C@@H]12",
        "[NH4+].[Cl-]",     "OC(=O)C1=CC=CC=C1"};
    std::mt19937 random(7);
    for (const std::string& seed : seeds)
        for (int i = 0; i < 150; ++i) {
            const std::string text = mutate(seed, random);
            if (const corvane::MoleculePtr molecule = moleculeFromSmiles(text))
                moleculeToSmiles(molecule, 125);
        }
}

TEST(ToolkitBadInput, CountsBeyondTheTextGiveNoMolecule)
{
    // A few lines asking for 147483647 atoms: refused before the toolkit reserves 4.7 GB.
    const std::string hostile = "\n\n\n  0  0  0  0  0  0  0  0  0  0 V3000\n"
                                "M  V30 COUNTS 147483647 0 0 0 0\nM  END\n";
    EXPECT_FALSE(moleculeFromMolfile(hostile));
    const std::vector<std::string> records = sampleMolfiles();
    // An ordinary record must still be read, so the refusal above cannot come from a check that
    // turns down every count.
    EXPECT_TRUE(moleculeFromMolfile(records.back()));
}

TEST(ToolkitBadInput, TwoBondsBetweenTwoAtomsReachTheToolkitAsOne)
{
    // Ethanol with a second, double bond between C1 and C2: a graph the model allows.
    auto molecule = boost::make_shared<corvane::Molecule>();
    for (const char* symbol : {"C", "C", "O"})
        molecule->addAtom(boost::make_shared<corvane::Atom>(std::string(symbol)));
    const auto atoms = molecule->atoms();
    // Puts the atoms at (0,0), (1,0) and (2,0), so that no two share a place.
    for (std::size_t index = 0; index < atoms.size(); ++index)
        atoms[index]->setPosition(corvane::XYCoordinate(static_cast<float>(index), 0.0f));
    molecule->addBondOfType(0, 1, corvane::Bond::Single);
    molecule->addBondOfType(1, 2, corvane::Bond::Single);
    // The second bond runs from 1 to 0, against the direction of the first, so the pair has to be
    // recognised whichever way it is stored.
    molecule->addBondOfType(1, 0, corvane::Bond::Double);
    ASSERT_EQ(molecule->bondCount(), 3u);

    std::string smiles;
    EXPECT_NO_THROW(smiles = moleculeToSmiles(molecule, 125));
    EXPECT_EQ(smiles, "CCO") << "the first bond between two atoms is the one converted";
    EXPECT_NO_THROW(EXPECT_TRUE(generate2DDepiction(*molecule)));
    EXPECT_NO_THROW(perceiveStereoCentres(*molecule));
    OEMoleculeBridge bridge(molecule.get());
    EXPECT_NO_THROW(bridge.perceiveAromaticity());
    // The model keeps its three bonds, but the bridge pairs only two: the parallel bond has no
    // toolkit partner, and code that walks bondPairs does not meet it.
    EXPECT_EQ(bridge.bondPairs().size(), 2u);
}
