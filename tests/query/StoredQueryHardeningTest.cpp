// Stored queries that would load into objects the matcher and the SMARTS writer cannot use:
// constraints containing themselves, operator lists of the wrong length, list counts far beyond
// the text. And every query our writers store loads back through the checked archive.

#include "../ArchiveText.h"
#include "MoleculeFromSmiles.h"

#include "chemistry/ByteStream.h"
#include "chemistry/CheckedTextArchive.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/QueryGraphOperations.h"
#include "query/QueryStorage.h"
#include "query/SubstructureSearchQuery.h"

#include "chemistry/ArchivePointerOwnership.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using corvane::Bond;
using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;

namespace {

constexpr auto C = static_cast<corvane::ElementType>(6);
constexpr auto N = static_cast<corvane::ElementType>(7);

using varnextest::saveText;

/// The message the load through the checked archive fails with; empty when it loads.
template <class T> std::string loadFailure(const std::string& text)
{
    // The archive is constructed inside the try, so a refused header is reported in the same way
    // as a refused object. Callers compare the result with "" or search it for words of the
    // expected message.
    try {
        corvane::CheckedTextArchive archive(text);
        T object{};
        archive >> object;
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Byte stream counterpart of saveText. It produces whole records as well as the operator part that
// is swapped inside them.
template <class T> std::string record(const T& object)
{
    std::string bytes;
    ByteStreamWriter writer(bytes);
    object.write(writer);
    return bytes;
}

template <class T> std::string readFailure(const std::string& bytes)
{
    try {
        T object;
        ByteStreamReader reader(bytes);
        object.read(reader);
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Replaces the last occurrence only, in its own copy of the text. With " 1 0 2" and " 2 0 2 2", "a
// 1 0 2 b" becomes "a 2 0 2 2 b". If nothing matches, the test fails and the text comes back
// unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.rfind(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

using varnextest::moleculeSnapshot;

// logicRecord(1) is the pattern searched for in larger records, which works because they contain
// the operator list in the same bytes as when it is written alone.
std::string logicRecord(int operatorCount)
{
    chemistry::LogicCombination logic;
    for (int index = 0; index < operatorCount; ++index)
        logic.addOperator(chemistry::Or);
    return record(logic);
}

} // namespace

TEST(StoredQueryHardening, ConstraintsThatContainThemselvesAreRefused)
{
    // A combined constraint whose one child is an object reference to itself.
    const std::string header = "22 serialization::archive 18 0 1 1 22 CombinedAtomConstraint 1 0\n";
    // These tokens follow the stored layout of CombinedAtomConstraint. If the class stores other
    // members, they must be adapted, or the load fails for a different reason and the message no
    // longer matches.
    const std::string selfChild = header + "0 0 0 0 0 1 1 1 0 0 0 0 0 0 0 0";
    EXPECT_NE(loadFailure<AtomConstraintPtr>(selfChild).find("contains itself"), std::string::npos)
        << loadFailure<AtomConstraintPtr>(selfChild);

    // Two combined constraints holding each other.
    const std::string pair = header + "0 0 0 0 0 1 1 1\n1 1 1 1 0 0 0 0 0 0 0 0 0 0 0";
    EXPECT_NE(loadFailure<AtomConstraintPtr>(pair).find("contains itself"), std::string::npos)
        << loadFailure<AtomConstraintPtr>(pair);

    // Deep nesting without a cycle still ends at the depth bound, and shallow nesting loads.
    const auto nested = [](int depth) {
        auto outer = boost::make_shared<CombinedAtomConstraint>();
        auto inner = outer;
        for (int level = 1; level < depth; ++level) {
            auto child = boost::make_shared<CombinedAtomConstraint>();
            inner->addConstraint(child);
            inner->addConstraint(boost::make_shared<ElementTypeConstraint>(C));
            inner = child;
        }
        return boost::static_pointer_cast<AtomConstraint>(outer);
    };
    EXPECT_EQ(loadFailure<AtomConstraintPtr>(saveText(nested(20))), "");
    // Derived from the constant, so this case follows a change of the bound. The 20 above is fixed
    // and needs a bound that still admits it.
    EXPECT_NE(loadFailure<AtomConstraintPtr>(saveText(nested(maxStoredConstraintNesting + 5)))
                  .find("nested deeper"),
              std::string::npos);
    // One constraint listed twice is no cycle.
    auto shared = boost::make_shared<CombinedAtomConstraint>();
    // The second entry is stored as a reference to an object already read. A check that refused
    // every object seen before would therefore reject this valid list; only one that is still
    // being entered makes a cycle.
    auto element = boost::make_shared<ElementTypeConstraint>(N);
    shared->addConstraint(element);
    shared->addConstraint(element);
    EXPECT_EQ(loadFailure<AtomConstraintPtr>(saveText(AtomConstraintPtr(shared))), "");
}

TEST(StoredQueryHardening, OperatorListsOfTheWrongLengthAreRefused)
{
    // Each of the three holders has two constraints joined by one operator. The element passed to
    // the QueryAtom constructor counts as a constraint, as does the bond type passed to QueryBond,
    // so one addition makes two.
    auto atom = boost::make_shared<QueryAtom>(C);
    atom->addConstraintWithOperator(chemistry::Or, boost::make_shared<ElementTypeConstraint>(N));
    auto bond = boost::make_shared<QueryBond>(Bond::Single);
    bond->addConstraintWithOperator(chemistry::Or,
                                    boost::make_shared<BondTypeConstraint>(Bond::Double));
    auto combined = boost::make_shared<CombinedAtomConstraint>();
    combined->addConstraint(boost::make_shared<ElementTypeConstraint>(C));
    combined->addConstraintWithOperator(chemistry::Or,
                                        boost::make_shared<ElementTypeConstraint>(N));
    ASSERT_EQ(atom->constraintCount(), 2u);
    ASSERT_EQ(bond->constraints().size(), 2u);

    // Byte stream: the one operator record replaced by one with none or two.
    struct RecordCase
    {
        const char* name;
        std::string bytes;
        // A plain function pointer lets readers of different classes stand in one list.
        std::string (*read)(const std::string&);
    };
    std::vector<RecordCase> records;
    // Two constraints leave room for one operator between them, so lists of two and of three are
    // both too long.
    for (int operators : {2, 3}) {
        records.push_back({"atom", replaced(record(*atom), logicRecord(1), logicRecord(operators)),
                           readFailure<QueryAtom>});
        records.push_back({"bond", replaced(record(*bond), logicRecord(1), logicRecord(operators)),
                           readFailure<QueryBond>});
        records.push_back({"combined",
                           replaced(record(*combined), logicRecord(1), logicRecord(operators)),
                           readFailure<CombinedAtomConstraint>});
    }
    for (const RecordCase& c : records) {
        SCOPED_TRACE(c.name);
        // The message has to mention operators, so a refusal for some unrelated reason does not
        // pass.
        EXPECT_NE(c.read(c.bytes).find("operators"), std::string::npos) << c.read(c.bytes);
    }
    // The unaltered record loads, which ties the refusals above to the swapped operator list.
    EXPECT_EQ(readFailure<QueryAtom>(record(*atom)), "");

    // Archives: the operator list's count, item version and single item (2, OR) altered.
    struct ArchiveCase
    {
        const char* name;
        std::string text;
        std::string (*load)(const std::string&);
    };
    // The leading space keeps the pattern from matching the end of a longer number, such as the
    // last digit of 11.
    const std::string one = " 1 0 2";
    std::vector<ArchiveCase> archives;
    // The count grows along with the items: " 3 0 2 2 1" states three and lists 2, 2 and 1. The
    // text stays well formed, and only the number of operators disagrees with the constraints.
    for (const std::string& to : {std::string(" 2 0 2 2"), std::string(" 3 0 2 2 1")}) {
        archives.push_back({"atom", replaced(saveText(atom), one, to), loadFailure<QueryAtomPtr>});
        archives.push_back({"bond", replaced(saveText(bond), one, to), loadFailure<QueryBondPtr>});
        // Converted to the base pointer before saving, because the load below also goes through
        // AtomConstraintPtr and needs the class name in the text.
        archives.push_back({"combined", replaced(saveText(AtomConstraintPtr(combined)), one, to),
                            loadFailure<AtomConstraintPtr>});
    }
    for (const ArchiveCase& c : archives) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.load(c.text).find("operators"), std::string::npos)
            << "[" << c.load(c.text) << "]\n"
            << c.text;
    }
    EXPECT_EQ(loadFailure<QueryAtomPtr>(saveText(atom)), "");
}

TEST(StoredQueryHardening, ListCountsFarBeyondTheTextAllocateNothing)
{
    // Element and bond type lists stating 4294967296 items end at the end of the text.
    auto element = boost::make_shared<ElementTypeConstraint>(C);
    auto bondType = boost::make_shared<BondTypeConstraint>(Bond::Double);
    for (const std::string& text : {saveText(AtomConstraintPtr(element)),
                                    saveText(boost::shared_ptr<BondConstraint>(bondType))}) {
        SCOPED_TRACE(text);
        // The search starts at the class name, so nothing in the archive header can match. The
        // trailing space matters too: it passes over a " 1 0" that ends its line, as the one after
        // the class name does in the header written out above.
        const std::size_t at = text.find(" 1 0 ", text.find("Constraint"));
        ASSERT_NE(at, std::string::npos);
        std::string hostile = text;
        // 5 is the length of " 1 0 ". The new count is 2 to the power 32, one more than a 32-bit
        // unsigned number can hold; cut to 32 bits it would be zero.
        hostile.replace(at, 5, " 4294967296 0 ");
        // Through the checked archive the count is refused as it is read; through Boost's own
        // loader the list is read item by item and the text runs out.
        EXPECT_NE(loadFailure<AtomConstraintPtr>(hostile), "");
        std::istringstream in(hostile);
        boost::archive::text_iarchive archive(in);
        // A text has to be read into the kind of base pointer it was saved from, so the class name
        // in it selects the type.
        if (text.find("BondType") != std::string::npos) {
            boost::shared_ptr<BondConstraint> loaded;
            EXPECT_THROW(archive >> loaded, std::exception);
        } else {
            AtomConstraintPtr loaded;
            EXPECT_THROW(archive >> loaded, std::exception);
        }
    }
}

TEST(StoredQueryHardening, QueriesOfRealMoleculesLoadThroughTheCheckedArchive)
{
    // The molecules come from a data file installed with RDKit. Without it the test fails instead
    // of being skipped.
    std::ifstream input("/usr/share/RDKit/Data/NCI/first_5K.smi");
    ASSERT_TRUE(input);
    std::string line;
    int tested = 0;
    const QueryBuildOptions options = QueryBuildOption::ElementType |
                                      QueryBuildOption::HydrogenCount |
                                      QueryBuildOption::BondCount | QueryBuildOption::BondCyclicity;
    // Lines that give no molecule or one without atoms are passed over without being counted, so
    // more than 150 lines may be read. The check after the loop fails if the file ends too early.
    while (tested < 150 && std::getline(input, line)) {
        // "CCO 17" gives "CCO". A line without a space or tab is taken whole, because
        // find_first_of then returns npos.
        const std::string smiles = line.substr(0, line.find_first_of(" \t"));
        const corvane::MoleculePtr molecule = matchingtest::moleculeFromSmiles(smiles);
        if (!molecule || molecule->atomCount() == 0)
            continue;
        SCOPED_TRACE(smiles);
        ++tested;
        const std::string moleculeText = moleculeSnapshot(*molecule);
        const corvane::MoleculePtr reread =
            corvane::MoleculeText::toMolecule(corvane::MoleculeText(moleculeText, 0));
        ASSERT_TRUE(reread);
        // Comparing the texts covers everything the snapshot stores, without going through atoms
        // and bonds one by one. The query below is checked in the same way.
        EXPECT_EQ(moleculeSnapshot(*reread), moleculeText);

        SubstructureSearchQuery query(*molecule, options);
        const std::string queryText = saveText(query);
        std::string error;
        const auto loaded = queryFromArchiveText(queryText, &error);
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(saveText(*loaded), queryText);
    }
    EXPECT_EQ(tested, 150);
    std::string error;
    // A refused text gives an empty result and a filled error string; an exception leaving the
    // function would fail this check.
    EXPECT_FALSE(queryFromArchiveText("22 serialization::archive 18 0 0 0 2147483647", &error));
    EXPECT_FALSE(error.empty());
}
