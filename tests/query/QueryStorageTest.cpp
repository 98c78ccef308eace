/*
 * Checks that queries, their atoms, bonds and nested constraints survive storage in two forms: a
 * compact byte record made by write and read, and a Boost text archive. The helpers at the top
 * build sample objects and turn them into either form; most tests then load that form back, store
 * it again and compare the two texts, with getter checks for what such a comparison can't see.
 * Fixture files hold archives of older class versions, which must still load, and of newer ones,
 * which must be refused. The remaining tests damage records or archives and expect an exception,
 * in some cases of an exact type and with the target object left unchanged.
 */
#include "query/QueryStorage.h"
#include "../ArchiveText.h"
#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "query/CombinedAtomConstraints.h"
#include "query/ConstraintFactory.h"
#include "query/LinkerConstraints.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using corvane::Bond;
using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;
using corvane::ElementType;

namespace {

constexpr auto C = static_cast<ElementType>(6);
constexpr auto N = static_cast<ElementType>(7);
constexpr auto O = static_cast<ElementType>(8);

// Opens the file in binary mode because several tests compare a freshly saved archive with the
// fixture character by character, so no line ending may be translated. A missing file is reported
// but doesn't stop the test: the function then returns an empty string, and the caller's load
// fails after it.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(VARNEX_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using varnextest::saveText;

// Value-initialises the object first, so a smart pointer type starts as null and T needs a default
// constructor. Exceptions from the archive pass through to the caller, which the tests of refused
// and damaged texts depend on.
template <class T> T loadText(const std::string& text)
{
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    T object{};
    archive >> object;
    return object;
}

// The writer appends to the string it is given, so the string must exist before the writer and
// holds the whole record once write returns. Tests compare these strings instead of the objects.
template <class T> std::string record(const T& object)
{
    std::string bytes;
    ByteStreamWriter writer(bytes);
    object.write(writer);
    return bytes;
}

// The atEnd check matters as much as the read itself. Records are stored one after another inside
// larger ones, so a read that stopped short would leave bytes to be taken for the next field.
template <class T> boost::shared_ptr<T> readRecord(const std::string& bytes)
{
    auto object = boost::make_shared<T>();
    ByteStreamReader reader(bytes);
    object->read(reader);
    EXPECT_TRUE(reader.atEnd());
    return object;
}

// Copies the operators into plain ints so they can be compared with literal lists. An Or comes out
// as 2: the sample query joins its two substructure constraints with one Or, and its test expects
// {2}.
std::vector<int> operatorsOf(const chemistry::LogicCombination& logic)
{
    return {logic.operators().begin(), logic.operators().end()};
}

/// not (C or (N and aromatic)), with a recursive "bonded to oxygen" test inside.
boost::shared_ptr<CombinedAtomConstraint> nestedGroup()
{
    // Tests reach into this group by index, so the order of the calls counts. The outer group
    // holds the carbon test at 0, the inner group at 1 and the recursive test at 2, with Or
    // between the first two and the low-precedence And before the third.
    auto inner = boost::make_shared<CombinedAtomConstraint>();
    inner->addConstraint(boost::make_shared<ElementTypeConstraint>(N));
    inner->addConstraint(boost::make_shared<AtomAromaticityConstraint>(0));
    auto outer = boost::make_shared<CombinedAtomConstraint>();
    outer->addConstraint(boost::make_shared<ElementTypeConstraint>(C));
    outer->addConstraintWithOperator(chemistry::Or, inner);
    // The recursive query has an atom without constraints at index 0 and the oxygen at index 1,
    // and the bond call names them by those indexes. Both atoms must therefore be added before the
    // bond.
    auto oxygen = boost::make_shared<SubstructureSearchQuery>();
    oxygen->addAtom(boost::make_shared<QueryAtom>());
    oxygen->addAtomOfElement(O);
    oxygen->addBondOfType(0, 1, Bond::Single);
    auto recursive = boost::make_shared<RecursiveAtomConstraint>(oxygen);
    recursive->setMatchMode(1);
    outer->addConstraintWithOperator(chemistry::LowPrecedenceAnd, recursive);
    outer->setMatchMode(1);
    return outer;
}

/// Three atoms, two bonds, a linker and a stereo constraint joined by OR; one optional atom
/// without a position and a nested group.
boost::shared_ptr<SubstructureSearchQuery> sampleQuery()
{
    // Atoms are numbered in the order they are added: carbon 0, nitrogen 1, oxygen 2. The bond
    // calls and the checks in the tests use those numbers, so moving an addAtom call changes what
    // they refer to. The sample sets a value for nearly each stored field, because a field left at
    // its default would look right even if it were lost.
    auto query = boost::make_shared<SubstructureSearchQuery>();
    auto first = boost::make_shared<QueryAtom>(C);
    first->setPosition({1.25f, -3.5f});
    first->setLabel("C*");
    // The constructor has already placed the element test at index 0, so the nested group becomes
    // constraint 1 and the Or stands between the two.
    first->addConstraintWithOperator(chemistry::Or, nestedGroup());
    query->addAtom(first);
    auto optional = boost::make_shared<QueryAtom>(N);
    optional->setOptional(true);
    query->addAtom(optional);
    query->addAtomOfElement(O);
    auto bond = boost::make_shared<QueryBond>(Bond::Double);
    bond->addConstraintWithOperator(chemistry::Or, boost::make_shared<BondCyclicityConstraint>(1));
    query->addBond(0, 1, bond);
    query->addBondOfType(1, 2, Bond::Single);
    query->name() = "sample";
    auto linker = boost::make_shared<LinkerConstraint>();
    query->addSubstructureConstraint(linker);
    query->addSubstructureConstraintWithOperator(chemistry::Or,
                                                 boost::make_shared<TetrahedralStereoConstraint>());
    return query;
}

/// Runs read on every proper prefix and on every single-byte change of the record: each must
/// either read or throw, never crash.
template <class T> void expectTruncationsFailCleanly(const std::string& bytes)
{
    // A proper prefix lacks at least one byte that read needs, so here an exception is required,
    // starting with the empty record at length 0. Object and reader are new in each round, so
    // nothing left by one failed read can influence the next.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string truncated = bytes.substr(0, length);
        T object;
        ByteStreamReader reader(truncated);
        EXPECT_ANY_THROW(object.read(reader));
    }
    for (std::size_t position = 0; position < bytes.size(); ++position) {
        // Four values are tried at each position, so a record of 100 bytes gives 400 reads. No
        // exception is demanded: the value may equal the byte already there, or may give another
        // valid record. An exception that isn't a std::exception escapes the handler and fails the
        // test.
        for (const unsigned char value : {0x00, 0x01, 0x39, 0xff}) {
            std::string mutated = bytes;
            mutated[position] = static_cast<char>(value);
            T object;
            ByteStreamReader reader(mutated);
            try {
                object.read(reader);
            } catch (const std::exception&) {
            }
        }
    }
}

} // namespace

// Equal bytes alone can't prove the round trip, since a field that write leaves out would be
// missing from both records. The getter checks after the comparison cover that by looking for the
// values sampleQuery put in.
TEST(QueryStorageTest, QueryRecordRoundTripsToSameBytes)
{
    const auto query = sampleQuery();
    const std::string bytes = record(*query);
    const auto read = readRecord<SubstructureSearchQuery>(bytes);
    EXPECT_EQ(record(*read), bytes);

    ASSERT_EQ(corvane::vertexCount(*read), 3u);
    ASSERT_EQ(corvane::edgeCount(*read), 2u);
    EXPECT_EQ(read->name(), "sample");
    EXPECT_EQ(operatorsOf(read->logicCombination()), (std::vector<int>{2}));
    EXPECT_EQ(findSubstructureConstraints<LinkerConstraint>(*read).size(), 1u);
    const auto& first = corvane::graphVertex(*read, 0);
    EXPECT_EQ(first->label(), "C*");
    EXPECT_FLOAT_EQ(first->position().y(), -3.5f);
    EXPECT_TRUE(corvane::graphVertex(*read, 1)->isOptional());
    EXPECT_TRUE(corvane::graphVertex(*read, 1)->position().isUndefined());
    // Index 1 is the nested group, after the element test from the atom's constructor. The cast
    // gives null if the record brought back another constraint class, and the ASSERT stops the
    // test before that null is used.
    const auto group = boost::dynamic_pointer_cast<CombinedAtomConstraint>(first->constraints()[1]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->matchMode(), 1);
    const auto recursive =
        boost::dynamic_pointer_cast<RecursiveAtomConstraint>(group->constraints()[2]);
    ASSERT_TRUE(recursive);
    EXPECT_EQ(recursive->matchMode(), 1);
    EXPECT_EQ(corvane::vertexCount(*recursive->query()), 2u);
}

TEST(QueryStorageTest, NestedConstraintRecordsRoundTrip)
{
    const auto group = nestedGroup();
    const std::string bytes = record(*group);
    EXPECT_EQ(record(*readRecord<CombinedAtomConstraint>(bytes)), bytes);

    // Through the factory, as constraint lists read them.
    std::string listed;
    ByteStreamWriter writer(listed);
    // A constraint's own record doesn't say which class it is; in a list a type code stands before
    // it. Here 8 is the code of the combined group. readAtomConstraint takes the code, creates the
    // matching object and lets it read the rest, so writing the result again gives the bytes
    // without the code.
    corvane::writeSizeText(writer, 8);
    group->write(writer);
    ByteStreamReader reader(listed);
    const auto restored = readAtomConstraint(reader);
    EXPECT_EQ(record(*restored), bytes);

    RecursiveAtomConstraint withoutQuery;
    // The length 3 has to be passed explicitly: built from the literal alone, the string would end
    // at its first zero byte and hold one byte instead of three. A recursive constraint without a
    // query is a valid record and must come back with a null query.
    EXPECT_EQ(record(withoutQuery), std::string("\x01\x00\x00", 3));
    EXPECT_FALSE(readRecord<RecursiveAtomConstraint>(record(withoutQuery))->query());
}

TEST(QueryStorageTest, RecordsReadBackToSameBytes)
{
    QueryAtom atom(N);
    atom.addConstraintWithOperator(chemistry::Or, nestedGroup());
    // Coordinates are stored as text, so these values test the number formatting: 0.1f has no
    // exact binary form and 2e7f is large. If either lost digits on the way, the second record
    // would differ from the first.
    atom.setPosition({0.1f, 2e7f});
    atom.setLabel("N+");
    atom.setOptional(true);
    EXPECT_EQ(record(*readRecord<QueryAtom>(record(atom))), record(atom));

    QueryBond bond(Bond::Aromatic);
    bond.addConstraintWithOperator(chemistry::Or, boost::make_shared<BondCyclicityConstraint>(0));
    bond.addConstraintWithOperator(chemistry::LowPrecedenceAnd,
                                   boost::make_shared<BondWedgeTypeConstraint>(3));
    EXPECT_EQ(record(*readRecord<QueryBond>(record(bond))), record(bond));

    // A query with no atoms, bonds or constraints still has to give a complete record, one that
    // reads to its end and writes the same bytes again.
    SubstructureSearchQuery empty;
    EXPECT_EQ(record(*readRecord<SubstructureSearchQuery>(record(empty))), record(empty));
}

TEST(QueryStorageTest, QueryAtomRecordFields)
{
    QueryAtom atom(C);
    const std::string bytes = record(atom);
    // version 2, one constraint, then position byte 0 with no coordinates
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 2);
    const auto read = readRecord<QueryAtom>(bytes);
    EXPECT_TRUE(read->position().isUndefined());
    EXPECT_EQ(record(*read), bytes);
    EXPECT_EQ(bytes.substr(bytes.size() - 1), std::string(1, '\0')); // optional false

    // A version-1 record has no optional byte; what follows it is read as the next field.
    std::string old = bytes.substr(0, bytes.size() - 1);
    // Removing the last byte, the optional flag, and setting the leading version byte to 1 turns
    // the current record into an old one. The string appended next is the probe: a reader that
    // still looked for the flag would take the string's first byte, and readString would no longer
    // return "next".
    old[0] = 1;
    ByteStreamWriter writer(old);
    writer.writeString("next");
    QueryAtom target;
    target.setOptional(false);
    ByteStreamReader reader(old);
    target.read(reader);
    EXPECT_FALSE(target.isOptional());
    EXPECT_EQ(reader.readString(), "next");
}

TEST(QueryStorageTest, LogicCombinationRecords)
{
    chemistry::LogicCombination logic;
    logic.addOperator(chemistry::Or);
    logic.addOperator(chemistry::HighPrecedenceAnd);
    logic.addOperator(chemistry::LowPrecedenceAnd);
    // This record is taken before the first evaluate call, when the precedence index is still
    // empty, and the copy must read back with an empty index too. Evaluating the copy then shows
    // that it can work out the precedence from the operators alone.
    const std::string unevaluated = record(logic);
    chemistry::LogicCombination read;
    ByteStreamReader reader(unevaluated);
    read.read(reader);
    EXPECT_TRUE(read.precedenceIndex().empty());
    // Three operators join four operands, so each row holds four results. The rows only check that
    // the copy and the original agree; no expected value is written down.
    const std::vector<std::vector<bool>> results{
        {false, true, true, false}, {false, true, true, true}, {true, false, false, true}};
    for (const auto& r : results)
        EXPECT_EQ(read.evaluate(r), logic.evaluate(r));

    // Version 1 carries one more byte, read and dropped.
    std::string old = record(logic);
    old[0] = 1;
    old.push_back('\x01');
    // The four letters measure how much was read. With the extra byte dropped, exactly 4 bytes
    // remain; a reader that ignored it would leave 5.
    old += "tail";
    chemistry::LogicCombination fromOld;
    ByteStreamReader oldReader(old);
    fromOld.read(oldReader);
    EXPECT_EQ(fromOld.operators(), logic.operators());
    EXPECT_EQ(fromOld.precedenceIndex(), logic.precedenceIndex());
    EXPECT_EQ(oldReader.remaining(), 4u);
}

TEST(QueryStorageTest, QueryRecordNamingMissingAtomFails)
{
    const auto query = sampleQuery();
    const std::string good = record(*query);
    // Rewrite the target vertex of the first bond (after the three atom records) to 7.
    std::string atoms;
    // Rebuilds the start of the record by hand to learn where the bonds begin: version byte 1,
    // atom count 3, the three atom records and bond count 2. The comparison with the real record
    // guards the offsets used below, so a change of layout fails there instead of corrupting some
    // other field.
    ByteStreamWriter atomWriter(atoms);
    atomWriter.writeByte(1);
    corvane::writeIntText(atomWriter, 3);
    for (std::size_t vertex = 0; vertex < 3; ++vertex)
        corvane::graphVertex(*query, vertex)->write(atomWriter);
    corvane::writeIntText(atomWriter, 2);
    ASSERT_EQ(good.compare(0, atoms.size(), atoms), 0);
    std::string bad = good;
    // A bond starts with its two atom numbers, two bytes each with the low byte first. Offsets 0
    // and 1 hold the source, 2 and 3 the target, so writing 7 and then 0 makes the target 7 while
    // only atoms 0 to 2 exist.
    bad[atoms.size() + 2] = 7;
    bad[atoms.size() + 3] = 0;

    SubstructureSearchQuery target;
    // The target starts with one atom so that each outcome can be told apart: a count of 1 means
    // untouched, 0 would mean cleared, and 4 would mean the three read atoms had been added before
    // the bond failed.
    target.addAtomOfElement(C);
    ByteStreamReader reader(bad);
    try {
        target.read(reader);
        FAIL() << "read a bond to a missing atom";
    } catch (const InvalidAtomReferenceError& error) {
        EXPECT_NE(std::string(error.what()).find("query atom 7"), std::string::npos);
    }
    EXPECT_EQ(corvane::vertexCount(target), 1u); // nothing of the bad record was added
    EXPECT_EQ(corvane::edgeCount(target), 0u);
}

TEST(QueryStorageTest, BadRecordsFailWithClearErrors)
{
    {
        SCOPED_TRACE("unknown constraint code");
        std::string bytes;
        ByteStreamWriter writer(bytes);
        // The record is well formed up to the constraint list: version 2, a list of one, then code
        // 99, which no constraint has. The atom must keep the one constraint its constructor gave
        // it, so read may not discard the old list before the new one is complete.
        writer.writeByte(2);
        corvane::writeSizeText(writer, 1);
        corvane::writeSizeText(writer, 99);
        QueryAtom atom(C);
        ByteStreamReader reader(bytes);
        EXPECT_THROW(atom.read(reader), UnknownConstraintTypeError);
        EXPECT_EQ(atom.constraintCount(), 1u); // left as it was
    }
    {
        SCOPED_TRACE("nesting beyond the limit");
        std::string bytes;
        ByteStreamWriter writer(bytes);
        // Each round writes the head of one group: version 1, one constraint, and code 8, which
        // makes that constraint a group again. The loop runs two times more than the limit, so a
        // limit of 3 would give five heads. Reading recurses once for each level, and the limit
        // keeps a short record from using up the stack.
        for (int level = 0; level <= maxStoredConstraintNesting + 1; ++level) {
            writer.writeByte(1);
            corvane::writeSizeText(writer, 1);
            corvane::writeSizeText(writer, 8);
        }
        CombinedAtomConstraint group;
        ByteStreamReader reader(bytes);
        EXPECT_THROW(group.read(reader), QueryRecordError);
    }
    {
        SCOPED_TRACE("negative atom count");
        std::string bytes;
        ByteStreamWriter writer(bytes);
        writer.writeByte(1);
        // The count is stored as signed text, so a negative number can be written. It has to be
        // refused before it is used as a size, where -1 would turn into a huge unsigned value.
        corvane::writeIntText(writer, -1);
        SubstructureSearchQuery query;
        ByteStreamReader reader(bytes);
        EXPECT_THROW(query.read(reader), QueryRecordError);
    }
    {
        SCOPED_TRACE("a NaN position");
        QueryAtom positioned(C);
        positioned.setPosition(corvane::XYCoordinate(1.5f, 2.0f));
        std::string bytes = record(positioned);
        const std::size_t x = bytes.find("1.5");
        ASSERT_NE(x, std::string::npos);
        // "nan" is as long as "1.5", so the bytes around it stay where they were and only the
        // number changes. The later comparison with a new nitrogen atom covers the whole object:
        // had read stored the carbon constraint before it met the bad position, the records would
        // differ.
        bytes.replace(x, 3, "nan");
        QueryAtom atom(N);
        ByteStreamReader reader(bytes);
        EXPECT_THROW(atom.read(reader), std::domain_error);
        EXPECT_TRUE(atom.position().isUndefined()); // left as it was
        EXPECT_EQ(record(atom), record(QueryAtom(N)));
    }
    {
        SCOPED_TRACE("match mode that does not fit a byte");
        CombinedAtomConstraint group;
        // The mode takes a single byte in the record, so values above 255 don't fit. Without the
        // check 300 would be cut to 300 - 256 = 44 and read back as another mode with no sign of
        // an error.
        group.setMatchMode(300);
        std::string bytes;
        ByteStreamWriter writer(bytes);
        EXPECT_THROW(group.write(writer), std::out_of_range);
    }
}

TEST(QueryStorageTest, ArchivedNestingBeyondTheLimitFails)
{
    AtomConstraintPtr nested = boost::make_shared<ElementTypeConstraint>(C);
    // The loop runs once more than the limit, so the element test ends up inside limit + 1 groups,
    // the smallest depth that must fail.
    for (int level = 0; level <= maxStoredConstraintNesting; ++level) {
        auto group = boost::make_shared<CombinedAtomConstraint>();
        group->addConstraint(nested);
        nested = group;
    }
    EXPECT_THROW(loadText<AtomConstraintPtr>(saveText(nested)), QueryRecordError);
    // Within the limit the same chain loads.
    auto shallow = boost::dynamic_pointer_cast<CombinedAtomConstraint>(nested);
    // Each step takes off one outer group, which leaves limit + 1 - 5 groups: 6 for a limit of 10.
    // The limit must be at least 5 for this to work, since otherwise the cast reaches the element
    // test and gives null.
    for (int level = 0; level < 5; ++level)
        shallow = boost::dynamic_pointer_cast<CombinedAtomConstraint>(shallow->constraints()[0]);
    EXPECT_TRUE(loadText<AtomConstraintPtr>(saveText(AtomConstraintPtr(shallow))));
}

TEST(QueryStorageTest, TruncatedAndMutatedRecordsNeverCrash)
{
    expectTruncationsFailCleanly<SubstructureSearchQuery>(record(*sampleQuery()));
    expectTruncationsFailCleanly<CombinedAtomConstraint>(record(*nestedGroup()));
    QueryBond bond(Bond::Double);
    bond.addConstraintWithOperator(chemistry::Or, boost::make_shared<BondCyclicityConstraint>(0));
    expectTruncationsFailCleanly<QueryBond>(record(bond));
}

// Boost 1.74 trusts the class ids, object ids and tracking flags of its own preambles, so archive
// texts are cut only between tokens and corrupted only by turning a token into a letter.
TEST(QueryStorageTest, TruncatedAndCorruptedArchiveTextsFailCleanly)
{
    struct Case
    {
        const char* file;
        std::function<void(const std::string&)> load;
    };
    // Each lambda fixes the type to load and drops the result, so queries and constraints can
    // share one table of cases.
    const auto loadQuery = [](const std::string& text) {
        loadText<SubstructureSearchQueryPtr>(text);
    };
    const auto loadConstraint = [](const std::string& text) {
        loadText<AtomConstraintPtr>(text);
    };
    for (const Case& c :
         {Case{"query_v0.txt", loadQuery}, Case{"query_v1.txt", loadQuery},
          Case{"query_v2.txt", loadQuery}, Case{"combined_atom_constraint_v0.txt", loadConstraint},
          Case{"recursive_atom_constraint_v0.txt", loadConstraint},
          Case{"recursive_atom_constraint_v1.txt", loadConstraint}}) {
        SCOPED_TRACE(c.file);
        const std::string text = fixture(c.file);
        // Stops only at the first character of a token, one that isn't a space but follows one. In
        // "22 serialization" that is position 3. Starting at 1 keeps text[at - 1] valid and leaves
        // the first token alone.
        for (std::size_t at = 1; at < text.size(); ++at) {
            if (std::isspace(static_cast<unsigned char>(text[at])) ||
                !std::isspace(static_cast<unsigned char>(text[at - 1])))
                continue;
            // A token that is just the final character of the text is corrupted below but not cut
            // off.
            if (at + 1 < text.size()) {
                EXPECT_ANY_THROW(c.load(text.substr(0, at))) << at;
            }
            std::string corrupted = text;
            // Only the token's first character changes. In a number this makes the token
            // unreadable, but in a stored string such as a label 'x' is an ordinary letter and the
            // load may succeed, so both results are accepted.
            corrupted[at] = 'x';
            try {
                c.load(corrupted);
            } catch (const std::exception&) {
            }
        }
    }
}

TEST(QueryStorageTest, TextArchiveRoundTripsThroughBasePointers)
{
    const auto query = sampleQuery();
    const std::string text = saveText(query);
    const auto loaded = loadText<boost::shared_ptr<SubstructureSearchQuery>>(text);
    EXPECT_EQ(saveText(loaded), text);
    // sampleQuery marked atom 1 as optional, and the byte record keeps that flag, but the text
    // archive doesn't. The text comparison above can't show this, because the flag is absent from
    // both texts.
    EXPECT_FALSE(corvane::graphVertex(*loaded, 1)->isOptional()); // not archived
    EXPECT_TRUE(corvane::graphVertex(*loaded, 0)->logicCombination().containsOr());

    struct Case
    {
        const char* key;
        AtomConstraintPtr constraint;
    };
    for (const Case& c : {Case{"CombinedAtomConstraint", nestedGroup()},
                          Case{"RecursiveAtomConstraint",
                               boost::make_shared<RecursiveAtomConstraint>(sampleQuery())}}) {
        SCOPED_TRACE(c.key);
        const std::string saved = saveText(c.constraint);
        // Saved through a base class pointer, a derived object is preceded by its exported key,
        // which tells Boost which class to create on loading. The key is therefore part of the
        // stored format, and changing it would make existing archives unreadable.
        EXPECT_NE(saved.find(c.key), std::string::npos);
        const auto restored = loadText<AtomConstraintPtr>(saved);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->typeCode(), c.constraint->typeCode());
        EXPECT_EQ(saveText(restored), saved);
    }
}

TEST(QueryStorageTest, RecursiveMatchModeAndOptionSurviveTheStoredForms)
{
    struct Case
    {
        int mode;
        bool option;
    };
    // All four pairs of the two values are tried, so a form that derived one from the other, or
    // swapped them, would fail in at least one case.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{1, true}, Case{0, true}}) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.option ? ", option" : ""));
        auto constraint = boost::make_shared<RecursiveAtomConstraint>(sampleQuery());
        constraint->setMatchMode(c.mode);
        constraint->setMatchOption(c.option);
        const std::string saved = saveText(AtomConstraintPtr(constraint));
        const auto fromText = boost::dynamic_pointer_cast<RecursiveAtomConstraint>(
            loadText<AtomConstraintPtr>(saved));
        ASSERT_TRUE(fromText);
        EXPECT_EQ(fromText->matchMode(), c.mode);
        EXPECT_EQ(fromText->matchOption(), c.option);
        EXPECT_EQ(saveText(AtomConstraintPtr(fromText)), saved);
        // The byte record keeps the mode; the option is the enclosing search's to set.
        EXPECT_EQ(readRecord<RecursiveAtomConstraint>(record(*constraint))->matchMode(), c.mode);
    }
}

TEST(QueryStorageTest, QueryGraphBodyLayout)
{
    SubstructureSearchQuery query;
    query.addAtomOfElement(C);
    query.addAtomOfElement(C);
    query.addAtomOfElement(C);
    query.addBondOfType(0, 1, Bond::Single);
    // This bond runs from the higher atom to the lower on purpose. After loading, source must
    // still be 2 and target 1, so the archive may not sort the ends.
    query.addBondOfType(2, 1, Bond::Single);
    const std::string text = saveText(query);
    // header, class info (tracked, version 2), object id 0, then 0, V, E
    EXPECT_EQ(text.rfind("22 serialization::archive 18 1 2\n0 0 3 2 ", 0), 0u) << text;
    const auto loaded = loadText<SubstructureSearchQuery>(text);
    EXPECT_EQ(corvane::vertexCount(loaded), 3u);
    const auto edge = *corvane::edgeRange(loaded).begin();
    EXPECT_EQ(boost::source(edge, loaded.graph()), 0u);
    const auto second = *std::next(corvane::edgeRange(loaded).begin());
    EXPECT_EQ(boost::source(second, loaded.graph()), 2u);
    EXPECT_EQ(boost::target(second, loaded.graph()), 1u);
}

// The four files show what each class version added: version 1 the label, version 2 the operators,
// version 3 the named values. A field the file's version lacks must come out empty, while the
// constraints, element and position are expected in all four.
TEST(QueryStorageTest, QueryAtomClassVersions)
{
    struct Case
    {
        const char* file;
        const char* label;
        std::vector<int> operators;
        const char* note;
    };
    for (const Case& c :
         {Case{"query_atom_v0.txt", "", {}, ""}, Case{"query_atom_v1.txt", "N1", {}, ""},
          Case{"query_atom_v2.txt", "N1", {2}, ""}, Case{"query_atom_v3.txt", "N1", {2}, "kept"}}) {
        SCOPED_TRACE(c.file);
        const auto atom = loadText<QueryAtomPtr>(fixture(c.file));
        ASSERT_TRUE(atom);
        ASSERT_EQ(atom->constraintCount(), 2u);
        EXPECT_TRUE(atom->isSingleElement(N));
        EXPECT_FLOAT_EQ(atom->position().x(), 1.5f);
        EXPECT_EQ(atom->label(), c.label);
        EXPECT_EQ(operatorsOf(atom->logicCombination()), c.operators);
        EXPECT_EQ(atom->logicCombination().containsOr(), !c.operators.empty());
        EXPECT_EQ(atom->value("note"), c.note);
        EXPECT_FALSE(atom->isOptional());
    }
    // Saving uses the newest class version, so only the version 3 fixture can be reproduced
    // exactly; an older file would come back in the newer layout.
    EXPECT_EQ(saveText(loadText<QueryAtomPtr>(fixture("query_atom_v3.txt"))),
              fixture("query_atom_v3.txt"));
}

TEST(QueryStorageTest, QueryBondAndQueryClassVersions)
{
    const auto oldBond = loadText<QueryBondPtr>(fixture("query_bond_v0.txt"));
    ASSERT_EQ(oldBond->constraintCount(), 2u);
    // A version 0 bond has two constraints but no stored operators, and loading must leave that
    // list empty instead of filling in a default.
    EXPECT_TRUE(oldBond->logicCombination().operators().empty());
    const auto bond = loadText<QueryBondPtr>(fixture("query_bond_v1.txt"));
    EXPECT_EQ(operatorsOf(bond->logicCombination()), (std::vector<int>{2}));
    EXPECT_EQ(saveText(bond), fixture("query_bond_v1.txt"));

    struct Case
    {
        const char* file;
        std::vector<int> logic;
    };
    for (const Case& c :
         {Case{"query_v0.txt", {}}, Case{"query_v1.txt", {}}, Case{"query_v2.txt", {2}}}) {
        SCOPED_TRACE(c.file);
        const auto query = loadText<SubstructureSearchQueryPtr>(fixture(c.file));
        ASSERT_TRUE(query);
        ASSERT_EQ(corvane::vertexCount(*query), 3u);
        ASSERT_EQ(corvane::edgeCount(*query), 2u);
        EXPECT_EQ(query->name(), "chain");
        EXPECT_TRUE(corvane::graphVertex(*query, 1)->isSingleElement(N));
        const auto second = *std::next(corvane::edgeRange(*query).begin());
        // The second bond must still run from atom 1 to atom 2 in each version, which checks both
        // the order of the bonds and their direction.
        EXPECT_EQ(boost::source(second, query->graph()), 1u);
        EXPECT_EQ(boost::target(second, query->graph()), 2u);
        EXPECT_EQ(operatorsOf(query->logicCombination()), c.logic);
        EXPECT_FALSE(query->substructureConstraints().empty());
        EXPECT_FALSE(query->contiguousSections().empty());
    }
    EXPECT_EQ(saveText(loadText<SubstructureSearchQueryPtr>(fixture("query_v2.txt"))),
              fixture("query_v2.txt"));
}

TEST(QueryStorageTest, CombinedAndRecursiveFixtures)
{
    // Loads through the base pointer, as the constraint was saved, and then casts. The cast gives
    // null if the archive created another class, which the ASSERT reports.
    const auto combined = boost::dynamic_pointer_cast<CombinedAtomConstraint>(
        loadText<AtomConstraintPtr>(fixture("combined_atom_constraint_v0.txt")));
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->constraintCount(), 2u);
    EXPECT_EQ(combined->matchMode(), 1);
    EXPECT_TRUE(combined->logicCombination().containsOr());

    // Version 0 kept neither the mode nor the option: it reads plain. Version 1 keeps both.
    struct Case
    {
        const char* file;
        int mode;
        bool option;
    };
    for (const Case& c : {Case{"recursive_atom_constraint_v0.txt", 0, false},
                          Case{"recursive_atom_constraint_v1.txt", 1, true}}) {
        SCOPED_TRACE(c.file);
        const auto recursive = boost::dynamic_pointer_cast<RecursiveAtomConstraint>(
            loadText<AtomConstraintPtr>(fixture(c.file)));
        ASSERT_TRUE(recursive);
        ASSERT_TRUE(recursive->query());
        EXPECT_EQ(corvane::vertexCount(*recursive->query()), 2u);
        EXPECT_EQ(recursive->matchMode(), c.mode);
        EXPECT_EQ(recursive->matchOption(), c.option);
    }
    EXPECT_EQ(saveText(loadText<AtomConstraintPtr>(fixture("recursive_atom_constraint_v1.txt"))),
              fixture("recursive_atom_constraint_v1.txt"));
}

// Each file carries a version one above the newest its class can load, for example 4 for atoms,
// whose newest is 3. When a class gets a new version, its refused file must move up as well, or
// the load will stop failing as expected here.
TEST(QueryStorageTest, NewerClassVersionsAreRefused)
{
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases{
        {"query_atom_v4_refused.txt",
         [](const std::string& text) {
             loadText<QueryAtomPtr>(text);
         }},
        {"query_bond_v2_refused.txt",
         [](const std::string& text) {
             loadText<QueryBondPtr>(text);
         }},
        {"query_v3_refused.txt",
         [](const std::string& text) {
             loadText<SubstructureSearchQueryPtr>(text);
         }},
        {"combined_atom_constraint_v1_refused.txt",
         [](const std::string& text) {
             loadText<AtomConstraintPtr>(text);
         }},
        {"recursive_atom_constraint_v2_refused.txt",
         [](const std::string& text) {
             loadText<AtomConstraintPtr>(text);
         }},
    };
    for (const auto& [file, load] : cases) {
        SCOPED_TRACE(file);
        try {
            load(fixture(file));
            ADD_FAILURE() << "loaded a newer class version";
        } catch (const boost::archive::archive_exception& error) {
            // Boost throws the same exception type for many faults, such as a text that ends
            // early. Checking the code proves that the version was the reason for the refusal.
            EXPECT_EQ(error.code, boost::archive::archive_exception::unsupported_class_version);
        }
    }
}

TEST(QueryStorageTest, HostileArchiveCountsAllocateNothing)
{
    // The constraint count of a query atom and the operator count of its combination are
    // replaced by a huge number: the load fails on the missing items instead of reserving.
    const std::string text = fixture("query_atom_v3.txt");
    struct Case
    {
        const char* original;
        const char* hostile;
    };
    // The neighbouring tokens are part of the search text so that the right number is found: the
    // first case changes the constraint count 2, the second the operator count 1. The value
    // 4000000000 still fits an unsigned 32-bit number, so it can be parsed as a count, and the
    // failure has to come later.
    for (const Case& c : {Case{"0 0 0 2 1 0 1 4", "0 0 0 4000000000 1 0 1 4"},
                          Case{" 2 N1 0 0 0 0 1 0 2", " 2 N1 0 0 0 0 4000000000 0 2"}}) {
        SCOPED_TRACE(c.hostile);
        std::string hostile = text;
        const auto at = hostile.find(c.original);
        ASSERT_NE(at, std::string::npos);
        hostile.replace(at, std::string(c.original).size(), c.hostile);
        EXPECT_ANY_THROW(loadText<QueryAtomPtr>(hostile));
    }
}

TEST(QueryStorageTest, ArchivedBondToMissingAtomFails)
{
    SubstructureSearchQuery query;
    for (int i = 0; i < 3; ++i)
        query.addAtom(boost::make_shared<QueryAtom>());
    query.addBond(0, 1, boost::make_shared<QueryBond>());
    query.addBond(2, 1, boost::make_shared<QueryBond>());
    std::string text = saveText(query);
    // Loading the unchanged text first proves that the archive is good, so the failure after the
    // edit can only come from the changed atom number.
    EXPECT_EQ(corvane::edgeCount(loadText<SubstructureSearchQuery>(text)), 2u);
    // The second bond's vertex pair "2 1" is the last such pair of the text.
    const auto at = text.rfind(" 2 1 ");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 5, " 2 9 ");
    try {
        loadText<SubstructureSearchQuery>(text);
        FAIL() << "loaded a bond to a missing atom";
    } catch (const InvalidAtomReferenceError& error) {
        EXPECT_NE(std::string(error.what()).find("query atom 9"), std::string::npos);
    }
}

// Query atom ids are numbers, not lengths: the checked reader of outside archive text reads the
// archive of a query whose last constraints name atoms with ids above the characters left.
TEST(QueryStorageTest, CheckedReaderReadsTheArchiveOfHighAtomIds)
{
    // The ids sit close to the end of the text on purpose. A reader that took 36 for the length of
    // something to follow would find fewer characters left than that and refuse a valid archive.
    struct Case
    {
        const char* name;
        int atoms;
        SubstructureConstraintPtr last;
    };
    const std::vector<Case> cases = {
        {"tetrahedral centre among the last atoms", 40,
         boost::make_shared<TetrahedralStereoConstraint>(36, 37, 38, 39, 1)},
        {"double bond between the last atoms", 40,
         boost::make_shared<DoubleBondStereoConstraint>(36, 37, 38, 39, 0)},
        {"linker to the last atom", 200,
         boost::make_shared<LinkerConstraint>(198, 199,
                                              boost::make_shared<Conditions::EqualTo<int>>(2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto query = boost::make_shared<SubstructureSearchQuery>();
        for (int index = 0; index < c.atoms; ++index)
            query->addAtomOfElement(C);
        for (int index = 1; index < c.atoms; ++index)
            query->addBondOfType(index - 1, index, Bond::Single);
        // The query shares this constraint with the table of cases, so the id check at the end
        // compares the loaded copy with the very object that was saved.
        query->addSubstructureConstraint(c.last);
        const std::string text = saveText(*query);
        std::string error;
        const auto read = queryFromArchiveText(text, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(saveText(*read), text);
        ASSERT_EQ(read->substructureConstraints().size(), 1u);
        EXPECT_EQ(read->substructureConstraints()[0]->atomIds(), c.last->atomIds());
    }
}
