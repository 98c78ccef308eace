// Archive text from outside the process: every text our writers produce loads through the
// checked archive as through Boost's own, and tampered bookkeeping tokens are refused before
// Boost's loader acts on them.

#include "chemistry/CheckedTextArchive.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/RingData.h"

#include "chemistry/ArchivePointerOwnership.h"

#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace corvane;

namespace {

// Binary mode keeps newline translation from altering the archive text. EXPECT_TRUE does not stop
// the test: a missing file is reported by name and the caller goes on with an empty string.
std::string readFixture(const std::string& name)
{
    std::ifstream file(std::string(VARNEX_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

template <class T> std::string saved(const T& value)
{
    std::ostringstream text;
    {
        // The inner block destroys the archive before the stream is read, because a Boost output
        // archive may finish its output in the destructor.
        boost::archive::text_oarchive archive(text);
        archive << value;
    }
    return text.str();
}

/// The message of the ArchiveTextError raised while loading, empty when the text loads.
template <class T> std::string refusal(const std::string& text, bool kindFirst = false)
{
    // Three outcomes stay apart: an empty string for a text that loads, the bare message for a
    // refusal by the check, and a prefixed message for another exception. The prefix keeps the
    // last kind non-empty, so it cannot pass for a successful load.
    try {
        CheckedTextArchive archive(text);
        // The version fixtures carry an integer ahead of the molecule; unless it is consumed
        // first, the molecule would be read from the wrong token.
        if (kindFirst) {
            int kind = 0;
            archive >> kind;
        }
        T value{};
        archive >> value;
        return {};
    } catch (const ArchiveTextError& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("not refused by the check: ") + error.what();
    }
}

// Builds a star: vertex 0, a carbon, bonded to a nitrogen, an oxygen and another carbon. Names
// follow the element number, so a6 occurs twice and a7 once.
MoleculePtr sampleMolecule()
{
    auto molecule = boost::make_shared<Molecule>();
    for (int element : {6, 7, 8, 6}) {
        auto atom = boost::make_shared<Atom>(ElementType(element));
        atom->setName("a" + std::to_string(element));
        atom->setValue("note", "kept");
        molecule->addAtom(atom);
    }
    for (int neighbour : {1, 2, 3})
        molecule->addBondOfType(0, neighbour, Bond::Single);
    return molecule;
}

/// An archived node that counts its live instances: a child through a pointer, then a value.
struct CountedNode
{
    // Raised by the default constructor and lowered by the destructor; with copying deleted, no
    // instance comes into being uncounted.
    static inline int live = 0;
    CountedNode() { ++live; }
    CountedNode(const CountedNode&) = delete;
    CountedNode& operator=(const CountedNode&) = delete;
    ~CountedNode() { --live; }

    boost::shared_ptr<CountedNode> child;
    std::vector<boost::shared_ptr<CountedNode>> leaves;
    int value = 0;

    template <class Archive> void serialize(Archive& archive, const unsigned int)
    {
        // The child goes first, so a node reachable both through child and as a leaf is written in
        // full under child and referred to afterwards from leaves.
        archive& child;
        archive& leaves;
        archive& value;
    }
};

} // namespace

TEST(CheckedTextArchive, ObjectsOfARefusedTextAreAllDestroyed)
{
    // A chain of three nodes, the middle one with two leaves, one of them shared.
    auto root = boost::make_shared<CountedNode>();
    root->value = 1;
    root->child = boost::make_shared<CountedNode>();
    root->child->value = 2;
    root->child->child = boost::make_shared<CountedNode>();
    root->child->child->value = 3;
    // Four nodes exist in all: three in the chain and a single leaf, which fills the first and
    // third slots around a null pointer.
    root->child->leaves = {boost::make_shared<CountedNode>(), nullptr};
    root->child->leaves.push_back(root->child->leaves.front());
    root->leaves = {root->child->child};
    const std::string text = saved(root);
    root.reset();
    ASSERT_EQ(CountedNode::live, 0);

    {
        CheckedTextArchive archive(text);
        boost::shared_ptr<CountedNode> loaded;
        archive >> loaded;
        ASSERT_EQ(CountedNode::live, 4);
        EXPECT_EQ(loaded->leaves.front(), loaded->child->child);
    }
    ASSERT_EQ(CountedNode::live, 0);

    // Every cut of the text, and every value token made unreadable, fails at another depth: no
    // object read so far outlives the refused load.
    std::vector<std::string> refused;
    // The longest cut drops two characters, since the archive ends its output with a newline and
    // dropping that alone would leave a complete text.
    for (std::size_t length = 0; length + 1 < text.size(); ++length)
        refused.push_back(text.substr(0, length));
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
        refused.push_back(text.substr(0, at + 1) + "x" + text.substr(at + 1));
    int failures = 0;
    for (const std::string& input : refused) {
        SCOPED_TRACE(input);
        try {
            CheckedTextArchive archive(input);
            boost::shared_ptr<CountedNode> loaded;
            archive >> loaded;
        } catch (const std::exception&) {
            ++failures;
        }
        // Checked after the try block, where loaded and the archive are already destroyed, so it
        // holds for a text that loads as well as for one that fails.
        ASSERT_EQ(CountedNode::live, 0);
    }
    // Guards against a vacuous loop: if the inputs mostly loaded, the zero counts above would say
    // little about refused loads.
    EXPECT_GT(failures, int(refused.size()) / 2);
}

TEST(CheckedTextArchive, OurWritersTextLoadsAsWithBoost)
{
    std::vector<std::string> texts;
    for (int version = 0; version <= 5; ++version)
        texts.push_back(readFixture("molecule_v" + std::to_string(version) + ".txt"));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(refusal<Molecule>(text, true), "");
    }
    EXPECT_EQ(refusal<Molecule>(saved(*sampleMolecule())), "");
    // Shared and null pointers, strings and vectors: the object table and the class table.
    const MoleculePtr molecule = sampleMolecule();
    std::vector<AtomPtr> atoms = molecule->atoms();
    // The list grows to seven entries: index 4 repeats atom 0, index 5 is null and index 6 repeats
    // atom 2. Repeats must load as the same object, not as equal copies.
    atoms.push_back(atoms[0]);
    atoms.push_back(nullptr);
    atoms.push_back(atoms[2]);
    const std::string text = saved(atoms);
    ASSERT_EQ(refusal<std::vector<AtomPtr>>(text), "");
    CheckedTextArchive archive(text);
    std::vector<AtomPtr> loaded;
    archive >> loaded;
    ASSERT_EQ(loaded.size(), atoms.size());
    EXPECT_EQ(loaded[4], loaded[0]);
    EXPECT_FALSE(loaded[5]);
    EXPECT_EQ(loaded[6], loaded[2]);
    EXPECT_EQ(loaded[1]->name(), "a7");
    for (int value : {0, 7, -3}) {
        CheckedTextArchive plain(saved(value));
        // Starts at 1, which is not among the saved values, so a read that leaves the variable
        // untouched is noticed.
        int read = 1;
        plain >> read;
        EXPECT_EQ(read, value);
    }
}

TEST(CheckedTextArchive, TamperedTokensAreRefused)
{
    std::vector<AtomPtr> atoms = sampleMolecule()->atoms();
    atoms.push_back(atoms[0]);
    const std::string list = saved(atoms);
    const std::string header = "22 serialization::archive 18 ";
    // 22 is the length of the signature and 18 the library version. A Boost release that writes
    // another version stops the test here, before body is cut at the wrong place.
    ASSERT_EQ(list.rfind(header, 0), 0u) << list;
    const std::string body = list.substr(header.size());

    struct Case
    {
        const char* name;
        std::string text;
        const char* refusal;
    };
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        // Searching from the end matters: the list closes with the repeated atom, so " 2 0" lands
        // on that entry, which the cases treat as class id 2 and object id 0. A missing pattern is
        // reported and the text returned unchanged.
        const std::size_t at = text.rfind(from);
        EXPECT_NE(at, std::string::npos) << from << " in " << text;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    for (const Case& c : std::vector<Case>{
             {"no header", body, "no archive header"},
             {"signature length", "21 serialization::archive 18 " + body, "no archive header"},
             {"signature", "22 serialization::archivE 18 " + body, "no archive header"},
             {"newer library", "22 serialization::archive 99 " + body, "library version"},
             {"string longer than the text", replaced(list, "2 a6", "4294967296 a6"),
              "characters that remain"},
             {"class id beyond the declared", replaced(list, " 2 0", " 9 0"), "beyond the"},
             {"negative class id", replaced(list, " 2 0", " -7 0"), "negative class id"},
             {"class id of no pointer class", replaced(list, " 2 0", " 0 0"), "names no class"},
             {"object id beyond the read", replaced(list, " 2 0", " 2 40"), "beyond the"},
             {"class version", replaced(list, "1 10\n0", "1 999\n0"), "class version"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(refusal<std::vector<AtomPtr>>(c.text).find(c.refusal), std::string::npos)
            << refusal<std::vector<AtomPtr>>(c.text) << "\n"
            << c.text;
    }
}
