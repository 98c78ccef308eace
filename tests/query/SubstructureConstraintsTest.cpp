/*
 * Exercises the extra conditions a substructure query can place on a match: stereo at a centre or
 * a double bond, and the length of the path between two atoms. The matching tests draw a small
 * molecule and hand each constraint a mapping of query atom ids to molecule atom indices. The
 * storage tests then send one shared set of samples through both stored forms, the compact byte
 * record and the Boost text archive. These differ in what they keep: the record holds 16-bit ids
 * and the linker's cyclicity, the archive holds full ids but drops the cyclicity.
 */
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "../chemistry/DrawingBuilder.h"
#include "chemistry/ArchivePointerOwnership.h"

#include "chemistry/ByteStream.h"
#include "query/ConstraintFactory.h"
#include "query/LinkerConstraints.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureConstraint.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using corvane::AtomPtr;
using corvane::Bond;
using corvane::testing::Drawing;

namespace {

// Gives the body of the record alone. The type code that readSubstructureConstraint expects first
// is not part of it and has to be written separately.
std::string recordOf(const SubstructureConstraint& constraint)
{
    std::string out;
    corvane::ByteStreamWriter writer(out);
    constraint.write(writer);
    return out;
}

// Saving through the base pointer makes Boost write the key of the actual class, which loadArchive
// needs to create the right object.
std::string archiveOf(const SubstructureConstraintPtr& constraint)
{
    std::ostringstream stream;
    {
        // The inner block ends the archive's life before the text is taken, because a text archive
        // may finish its output only in its destructor.
        boost::archive::text_oarchive archive(stream);
        archive << constraint;
    }
    return stream.str();
}

SubstructureConstraintPtr loadArchive(const std::string& text)
{
    std::istringstream stream(text);
    boost::archive::text_iarchive archive(stream);
    SubstructureConstraintPtr constraint;
    archive >> constraint;
    return constraint;
}

// A file that cannot be opened gives an empty string and no error, so a caller that expects a
// failed load should check for empty text first.
std::string fixture(const std::string& name)
{
    std::ifstream file(std::string(VARNEX_TEST_DATA) + "/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/// Boost does not free an object allocated for a pointer whose body throws part way, so loads
/// that are meant to fail leak it; the leak checker ignores what is allocated in this scope.
struct FailedLoadLeaksIgnored
{
#if defined(__SANITIZE_ADDRESS__)
    FailedLoadLeaksIgnored()
    {
        // Disabling and enabling must be balanced on the same thread; tying them to a scope keeps
        // that true when a test returns early.
        __lsan_disable();
    }
    ~FailedLoadLeaksIgnored()
    {
        __lsan_enable();
    }
#endif
};

/// Centre C bonded to N, O, S and F, stored with parity 1 for the ligand order (F; N, O, S).
struct StereoCentreDrawing
{
    // Members are initialised in this order, so the drawing exists before atoms are added to it,
    // and centre, n, o, s, f get the indices 0 to 4 that identity() relies on.
    Drawing d;
    AtomPtr centre = d.atom(6, 0, 0);
    AtomPtr n = d.atom(7, 0, 1);
    AtomPtr o = d.atom(8, 1, 0);
    AtomPtr s = d.atom(16, 0, -1);
    AtomPtr f = d.atom(9, -1, 0);

    StereoCentreDrawing()
    {
        for (const auto& ligand : {n, o, s, f})
            d.bond(centre, ligand);
        // Only three ligands are passed; F, the neighbour not listed, is the remaining one that
        // the parity is seen against.
        EXPECT_TRUE(d.molecule->addTetrahedralCentre(centre, n, o, s, 1));
    }
    /// Query atoms 0..4 mapped to centre, n, o, s, f.
    AtomMapping identity() const { return {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}; }
};

/// A(0)-B(1)=C(2)-D(3) with D drawn on the side the flag says.
struct DoubleBondDrawing
{
    // A sits above B, and the fourth atom, held in e, is placed above C for cis and below it for
    // trans. Indices 0 to 3 follow the chain.
    Drawing d;
    AtomPtr a, b, c, e;
    corvane::BondPtr doubleBond;

    DoubleBondDrawing(bool cis, int bondType = Bond::Double, int stereo = corvane::StereoZ)
    {
        a = d.atom(6, 0, 1);
        b = d.atom(6, 0, 0);
        c = d.atom(6, 1, 0);
        e = d.atom(6, 1, cis ? 1.0F : -1.0F);
        d.bond(a, b);
        doubleBond = d.bond(b, c, bondType);
        // The stereo code is set independently of the positions, so a test can make the two
        // disagree.
        doubleBond->setDoubleBondStereo(static_cast<corvane::EZStereoChemistry>(stereo));
        d.bond(c, e);
    }
};

} // namespace

TEST(TetrahedralStereoConstraintTest, ParityFollowsTheLigandOrder)
{
    StereoCentreDrawing t;
    const auto mapping = t.identity();
    // Even permutations of (N, O, S) keep parity 1; odd ones (the reverse among them) give 2.
    struct Case
    {
        QueryAtomId a, b, c;
        int value;
        bool expected;
    };
    // Turning (1, 2, 3) into (2, 3, 1) takes two swaps and keeps parity 1; (3, 2, 1) takes one and
    // gives 2. In the last case F and N trade places, which is again one swap, so the expected
    // value is 2.
    for (const Case& c : {Case{1, 2, 3, 1, true}, Case{2, 3, 1, 1, true}, Case{3, 2, 1, 1, false},
                          Case{3, 2, 1, 2, true}, Case{1, 2, 3, 2, false},
                          // F among the listed ligands: N becomes the remaining one.
                          Case{4, 2, 3, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.c << " value " << c.value);
        EXPECT_EQ(
            TetrahedralStereoConstraint(0, c.a, c.b, c.c, c.value).matches(mapping, *t.d.molecule),
            c.expected);
    }
    // A ligand that is not a neighbour of the centre leaves the stored order unchanged:
    // (F; N, O, S) parity 1 is compared as it is.
    Drawing& d = t.d;
    // Not bonded to the centre, and mapped from a new query id 5, so the constraint can name it as
    // a ligand.
    const AtomPtr stray = d.atom(17, 5, 5);
    AtomMapping withStray = mapping;
    withStray.emplace_back(5, d.index(stray));
    EXPECT_TRUE(TetrahedralStereoConstraint(0, 5, 1, 2, 1).matches(withStray, *d.molecule));
    EXPECT_FALSE(TetrahedralStereoConstraint(0, 5, 1, 2, 2).matches(withStray, *d.molecule));
}

TEST(TetrahedralStereoConstraintTest, UndefinedCentresAndUnmatchedIds)
{
    StereoCentreDrawing t;
    // Asks for parity 2 while the drawing stores 1, so in the plain ligand order it must fail and
    // after one swap it must match.
    TetrahedralStereoConstraint constraint(0, 1, 2, 3, 2);
    // An unmatched id, or one left out as an optional atom, never matches.
    EXPECT_FALSE(constraint.matches({{0, 0}, {1, 1}, {2, 2}}, *t.d.molecule));
    // An optional atom left out of the match is present in the mapping but points to nullVertex;
    // it counts the same as a missing id.
    EXPECT_FALSE(constraint.matches({{0, 0}, {1, 1}, {2, 2}, {3, nullVertex}}, *t.d.molecule));
    // The first pair of an id counts.
    EXPECT_FALSE(constraint.matches({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, *t.d.molecule));
    // Id 2 appears twice. Its first pair sends it to S and id 3 goes to O, so the order is N, S,
    // O: one swap from the stored one, hence parity 2. Taking the later pair would put both ids on
    // O.
    EXPECT_TRUE(constraint.matches({{0, 0}, {1, 1}, {2, 3}, {3, 2}, {2, 2}}, *t.d.molecule));

    // CIP label 3 gives matchUnspecified whatever the record says.
    t.centre->setCipLabel(corvane::CipUnspecified);
    // The stored parity is 1 and would match, so the failure comes from the label alone.
    EXPECT_FALSE(TetrahedralStereoConstraint(0, 1, 2, 3, 1).matches(t.identity(), *t.d.molecule));
    TetrahedralStereoConstraint lenient(0, 1, 2, 3, 1);
    lenient.setMatchUnspecified(true);
    EXPECT_TRUE(lenient.matches(t.identity(), *t.d.molecule));
    // The label is reset so that the checks below depend on the missing record and not on the
    // label.
    t.centre->setCipLabel(corvane::NoCipLabel);

    // Without a record or a wedge there is no parity: matchUnspecified decides.
    t.d.molecule->clearStereoCentres();
    EXPECT_FALSE(TetrahedralStereoConstraint(0, 1, 2, 3, 1).matches(t.identity(), *t.d.molecule));
    EXPECT_TRUE(lenient.matches(t.identity(), *t.d.molecule));
    // A wedge at the centre is perceived instead.
    t.d.molecule->bondBetween(t.centre, t.n)->setWedge(5);
    // The test does not fix which parity the wedge stands for, only that a definite one is found:
    // exactly one of the two values may match.
    const bool first =
        TetrahedralStereoConstraint(0, 1, 2, 3, 1).matches(t.identity(), *t.d.molecule);
    const bool second =
        TetrahedralStereoConstraint(0, 1, 2, 3, 2).matches(t.identity(), *t.d.molecule);
    EXPECT_NE(first, second);
}

// Value 0 asks for cis, 1 for trans and 3 accepts either side. The sides are read from the
// coordinates, while the stereo code only tells whether the bond has a defined configuration.
TEST(DoubleBondStereoConstraintTest, SidesComeFromTheDrawing)
{
    struct Case
    {
        const char* name;
        bool cis;
        int bondType, stereo, value;
        bool matchUnspecified, expected;
    };
    // The last two cases show the order of the checks. An undefined configuration is settled by
    // matchUnspecified before the bond type is looked at, so a single bond without a code matches
    // when lenient. With a code it goes on to the bond type and fails, lenient or not.
    for (const Case& c : {
             Case{"cis asked cis", true, Bond::Double, corvane::StereoZ, 0, false, true},
             Case{"cis asked trans", true, Bond::Double, corvane::StereoZ, 1, false, false},
             Case{"trans asked trans", false, Bond::Double, corvane::StereoE, 1, false, true},
             // The E/Z code only says that the configuration is defined.
             Case{"trans labelled Z", false, Bond::Double, corvane::StereoZ, 1, false, true},
             Case{"either value", false, Bond::Double, corvane::StereoE, 3, false, true},
             Case{"undefined bond", true, Bond::Double, corvane::NoEZStereo, 0, false, false},
             Case{"either bond, lenient", true, Bond::Double, corvane::StereoEither, 1, true, true},
             Case{"single bond", true, Bond::Single, corvane::StereoZ, 0, true, false},
             Case{"single bond undefined", true, Bond::Single, corvane::NoEZStereo, 0, true, true},
         }) {
        SCOPED_TRACE(c.name);
        DoubleBondDrawing t(c.cis, c.bondType, c.stereo);
        DoubleBondStereoConstraint constraint(0, 1, 2, 3, c.value);
        constraint.setMatchUnspecified(c.matchUnspecified);
        EXPECT_EQ(constraint.matches({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, *t.d.molecule), c.expected);
    }

    // Collinear positions decide nothing: 0 and 1 fail, 3 still matches.
    DoubleBondDrawing line(true);
    // All four atoms now lie on the x axis. The bond keeps its Z code and so still counts as
    // defined; only the geometry is left without an answer.
    line.e->setPosition(corvane::XYCoordinate(2, 0));
    line.a->setPosition(corvane::XYCoordinate(-1, 0));
    const AtomMapping mapping{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_FALSE(DoubleBondStereoConstraint(0, 1, 2, 3, 0).matches(mapping, *line.d.molecule));
    EXPECT_FALSE(DoubleBondStereoConstraint(0, 1, 2, 3, 1).matches(mapping, *line.d.molecule));
    EXPECT_TRUE(DoubleBondStereoConstraint(0, 1, 2, 3, 3).matches(mapping, *line.d.molecule));
    // Atoms that are not bonded: no match.
    EXPECT_FALSE(DoubleBondStereoConstraint(0, 1, 3, 2, 3).matches(mapping, *line.d.molecule));
}

TEST(StereoConstraintTest, IdsRemapAndCloneKeepsEverything)
{
    DoubleBondStereoConstraint constraint(1, 2, 3, 4, 0);
    constraint.setMatchUnspecified(true);
    // Ids that the map does not name stay as they are; here only 2 changes, to 7.
    constraint.remapAtomIds({{2, 7}});
    EXPECT_EQ(constraint.atomIds(), (std::vector<QueryAtomId>{1, 7, 3, 4}));
    // clone returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<SubstructureConstraint> copy(constraint.clone());
    EXPECT_EQ(copy->atomIds(), constraint.atomIds());
    EXPECT_TRUE(dynamic_cast<DoubleBondStereoConstraint&>(*copy).matchUnspecified());
    // The defaults differ: a tetrahedral constraint starts with parity 1, a double bond one with
    // 3, which accepts both sides.
    EXPECT_EQ(TetrahedralStereoConstraint().stereoValue(), 1);
    EXPECT_EQ(DoubleBondStereoConstraint().stereoValue(), 3);
}

TEST(LinkerConstraintTest, LengthsAvoidOtherImages)
{
    // a(0) - x(1) - b(2), and c(3) apart.
    Drawing d;
    // Indices follow creation: a is 0, x is 1, b is 2, and the unbonded atom added next is 3.
    const auto a = d.atom(6), x = d.atom(6), b = d.atom(6);
    d.atom(6);
    d.bond(a, x);
    d.bond(x, b);
    const auto& molecule = *d.molecule;
    // An exact length makes the tests show which length was found, not merely that some path was
    // accepted.
    auto linkerOf = [](QueryAtomId end1, QueryAtomId end2, int length) {
        return LinkerConstraint(end1, end2, Conditions::makeEqualTo(length));
    };
    auto pathOf = [](QueryAtomId end1, QueryAtomId end2, int length) {
        // The bond-path constraint has no ids constructor: fill it from its record.
        std::string record;
        corvane::ByteStreamWriter writer(record);
        // The fields go in the order read takes them: a byte, the two end ids as 16-bit values,
        // then the condition.
        writer.writeByte(1);
        writer.writeU16(static_cast<int>(end1));
        writer.writeU16(static_cast<int>(end2));
        Conditions::writeIntCondition(writer, Conditions::makeEqualTo(length));
        corvane::ByteStreamReader reader(record);
        BondPathLengthConstraint constraint;
        constraint.read(reader);
        return constraint;
    };

    // x matched to a third query atom: the linker has no way round it, the bond path does.
    const AtomMapping throughX{{0, 0}, {1, 2}, {2, 1}};
    // A linker may not run through the image of another query atom, so its length becomes
    // noPathLength; the plain bond path ignores the other images and finds 2.
    EXPECT_TRUE(linkerOf(0, 1, noPathLength).matches(throughX, molecule));
    EXPECT_TRUE(pathOf(0, 1, 2).matches(throughX, molecule));
    EXPECT_FALSE(pathOf(0, 1, 1).matches(throughX, molecule));

    struct Case
    {
        const char* name;
        AtomMapping mapping;
        int length;
    };
    // With no third query atom in the way both constraints measure the same length: 0 when both
    // ends share an atom, and noPathLength when nothing joins them.
    for (const Case& c :
         {Case{"same atom", {{0, 1}, {1, 1}}, 0}, Case{"adjacent", {{0, 0}, {1, 1}}, 1},
          Case{"two bonds", {{0, 0}, {1, 2}}, 2},
          Case{"unconnected", {{0, 0}, {1, 3}}, noPathLength}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(linkerOf(0, 1, c.length).matches(c.mapping, molecule));
        // One more than the true length must fail, which rules out a constraint that accepts
        // everything.
        EXPECT_FALSE(linkerOf(0, 1, c.length + 1).matches(c.mapping, molecule));
        EXPECT_TRUE(pathOf(0, 1, c.length).matches(c.mapping, molecule));
    }

    // The default range accepts even a missing path; 0..20 does not; 1..3 rejects length 0.
    EXPECT_TRUE(
        LinkerConstraint(0, 1, LinkerConstraint().condition()).matches({{0, 0}, {1, 3}}, molecule));
    // The value tested for a missing path is noPathLength, so it has to lie within the default 0
    // to 999999 and outside 0 to 20.
    EXPECT_FALSE(LinkerConstraint(0, 1, Conditions::makeInclusiveRange(0, 20))
                     .matches({{0, 0}, {1, 3}}, molecule));
    // Both ends map to atom 1, which gives length 0, just below the lower bound.
    EXPECT_FALSE(LinkerConstraint(0, 1, Conditions::makeInclusiveRange(1, 3))
                     .matches({{0, 1}, {1, 1}}, molecule));
    // An end that is not matched never matches.
    const LinkerConstraint anyLength(0, 1, Conditions::makeInclusiveRange(0, 999999));
    EXPECT_FALSE(anyLength.matches({{0, 0}}, molecule));
    EXPECT_FALSE(anyLength.matches({{0, 0}, {1, nullVertex}}, molecule));
    EXPECT_FALSE(BondPathLengthConstraint().matches({{1, 0}}, molecule));
}

TEST(LinkerConstraintTest, CyclicityKeepsThePathOffRingBonds)
{
    // Ring 0-1-2-3 with ring flags, plus an undetermined bond 0-4.
    Drawing d;
    // Atoms 0 to 3 form the ring; the modulo closes it with the bond from 3 back to 0.
    std::vector<AtomPtr> ring;
    for (int i = 0; i < 4; ++i)
        ring.push_back(d.atom(6));
    for (int i = 0; i < 4; ++i)
        d.bond(ring[i], ring[(i + 1) % 4])->setInRing(true);
    const auto tail = d.atom(6);
    d.bond(ring[0], tail);
    // Atoms 0 and 2 are opposite each other, two bonds apart whichever way round the path goes.
    const AtomMapping across{{0, 0}, {1, 2}};

    LinkerConstraint anyBonds(0, 1, Conditions::makeEqualTo(2));
    EXPECT_TRUE(anyBonds.matches(across, *d.molecule));
    // With ring bonds barred no bond is left between the two atoms, so the expected length is
    // noPathLength instead of 2.
    LinkerConstraint chainOnly(0, 1, Conditions::makeEqualTo(noPathLength));
    chainOnly.setCyclicity(LinkerConstraint::noRingBonds);
    EXPECT_TRUE(chainOnly.matches(across, *d.molecule));
    // Undetermined ring flags stay usable.
    LinkerConstraint toTail(0, 1, Conditions::makeEqualTo(1));
    toTail.setCyclicity(LinkerConstraint::noRingBonds);
    EXPECT_TRUE(toTail.matches({{0, 0}, {1, 4}}, *d.molecule));
    // Any other cyclicity value acts as 0.
    anyBonds.setCyclicity(1);
    EXPECT_TRUE(anyBonds.matches(across, *d.molecule));
}

// A clone copies label, cyclicity and ids but points to the same condition object, so a change
// made to that object would show in both.
TEST(LinkerConstraintTest, CloneSharesTheConditionAndIdsRemap)
{
    LinkerConstraint linker(3, 4, Conditions::makeInclusiveRange(1, 3));
    linker.setLabel("1-3");
    linker.setCyclicity(2);
    std::unique_ptr<LinkerConstraint> copy(linker.clone());
    EXPECT_EQ(copy->condition().get(), linker.condition().get());
    EXPECT_EQ(copy->label(), "1-3");
    EXPECT_EQ(copy->cyclicity(), 2);
    // Id 4 becomes 0, and the entry for 9 has no effect because the linker does not hold that id.
    linker.remapAtomIds({{4, 0}, {9, 9}});
    EXPECT_EQ(linker.atomIds(), (std::vector<QueryAtomId>{3, 0}));
    // The default condition is a real range from 0 to 999999, not a null pointer.
    const auto range = boost::dynamic_pointer_cast<Conditions::InclusiveRange<int>>(
        LinkerConstraint().condition());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->lower(), 0);
    EXPECT_EQ(range->upper(), 999999);
}

TEST(SubstructureConstraintFactoryTest, CodesMakeTheirClasses)
{
    // Codes run from 1 to 4 without gaps, and each made object must report the code it was made
    // from, since that is what gets stored.
    for (std::uint64_t code = 1; code <= 4; ++code) {
        SCOPED_TRACE(code);
        std::unique_ptr<SubstructureConstraint> made(createSubstructureConstraint(code));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->typeCode(), static_cast<int>(code));
    }
    EXPECT_TRUE(dynamic_cast<DoubleBondStereoConstraint*>(
        std::unique_ptr<SubstructureConstraint>(createSubstructureConstraint(3)).get()));
    // Codes just outside the range give a null pointer here; readSubstructureConstraint turns that
    // situation into an exception, as the bad record test shows.
    EXPECT_EQ(createSubstructureConstraint(0), nullptr);
    EXPECT_EQ(createSubstructureConstraint(5), nullptr);
}

namespace {

// The order matters: later tests pick samples by index (0 tetrahedral, 2 linker, 3 linker without
// condition) and pair the list with a list of class names. Append new samples at the end and
// extend that list too.
std::vector<SubstructureConstraintPtr> sampleConstraints()
{
    // 65535 is the largest id that fits the 16-bit field of the record.
    auto tetrahedral = boost::make_shared<TetrahedralStereoConstraint>(0, 1, 2, 65535, 2);
    tetrahedral->setMatchUnspecified(true);
    auto doubleBond = boost::make_shared<DoubleBondStereoConstraint>(4, 5, 6, 7, 1);
    auto linker = boost::make_shared<LinkerConstraint>(1, 9, Conditions::makeInclusiveRange(2, 4));
    linker->setCyclicity(2);
    linker->setLabel("2-4 bonds");
    // A null condition is a valid state and must survive storage as null.
    auto withoutCondition = boost::make_shared<LinkerConstraint>(0, 1, IntConditionPtr());
    auto path = boost::make_shared<BondPathLengthConstraint>();
    return {tetrahedral, doubleBond, linker, withoutCondition, path};
}

} // namespace

TEST(SubstructureConstraintStorageTest, RecordsRoundTripToTheSameBytes)
{
    // Comparing the bytes written by the original and by the reloaded constraint covers every
    // stored field without naming each one.
    for (const auto& constraint : sampleConstraints()) {
        SCOPED_TRACE(constraint->typeCode());
        const std::string record = recordOf(*constraint);
        std::string withCode;
        corvane::ByteStreamWriter writer(withCode);
        // The type code goes before the body, written as size text, because the reader picks the
        // class from it.
        corvane::writeSizeText(writer, static_cast<std::uint64_t>(constraint->typeCode()));
        withCode += record;
        corvane::ByteStreamReader reader(withCode);
        // The second argument is the number of query atoms and ids must be below it, so 65536 just
        // admits the sample's id 65535.
        const auto read = readSubstructureConstraint(reader, 65536);
        // Constraints are read one after another from a stream, so a reader that stops short or
        // runs over would spoil whatever follows.
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(read->atomIds(), constraint->atomIds());
        EXPECT_EQ(recordOf(*read), record);
    }
    // The linker record keeps cyclicity and label; an absent condition stays absent and then
    // accepts every length.
    const auto samples = sampleConstraints();
    // Read directly into an object of known class, so no type code is put in front.
    const std::string linkerRecord = recordOf(*samples[2]);
    corvane::ByteStreamReader reader(linkerRecord);
    LinkerConstraint linker;
    linker.read(reader);
    EXPECT_EQ(linker.cyclicity(), 2);
    EXPECT_EQ(linker.label(), "2-4 bonds");
    const std::string bare = recordOf(*samples[3]);
    corvane::ByteStreamReader bareReader(bare);
    LinkerConstraint noCondition;
    noCondition.read(bareReader);
    EXPECT_FALSE(noCondition.condition());
    Drawing d;
    d.atom(6);
    // Both ends lie on the one atom, giving length 0, which the absent condition accepts.
    EXPECT_TRUE(noCondition.matches({{0, 0}, {1, 0}}, *d.molecule));
}

TEST(SubstructureConstraintStorageTest, BadRecordsFailWithClearErrors)
{
    // An id naming an atom the query does not hold.
    std::string record;
    corvane::ByteStreamWriter writer(record);
    corvane::writeSizeText(writer, TetrahedralStereoConstraint::code);
    // Ids 0, 1 and 2 are fine for four atoms, while id 5 needs at least six.
    TetrahedralStereoConstraint(0, 1, 2, 5, 1).write(writer);
    {
        corvane::ByteStreamReader reader(record);
        try {
            // With 4 atoms, id 5 is out of range and the message must name it; with 6 the same
            // bytes load. A second reader is used because the first has already moved on in the
            // record.
            readSubstructureConstraint(reader, 4);
            ADD_FAILURE() << "accepted an id beyond the atoms read";
        } catch (const InvalidAtomReferenceError& error) {
            EXPECT_NE(std::string(error.what()).find("query atom 5"), std::string::npos);
        }
        corvane::ByteStreamReader again(record);
        EXPECT_NO_THROW(readSubstructureConstraint(again, 6));
    }
    // An unknown type code, and a record cut short.
    std::string unknown;
    corvane::ByteStreamWriter unknownWriter(unknown);
    // Only the code is written, with no body after it, so the error must come from the code itself
    // before any field is read.
    corvane::writeSizeText(unknownWriter, 5);
    corvane::ByteStreamReader unknownReader(unknown);
    EXPECT_THROW(readSubstructureConstraint(unknownReader, 10), UnknownConstraintTypeError);
    // Dropping the last two bytes leaves a valid code and an incomplete body.
    const std::string cut = record.substr(0, record.size() - 2);
    corvane::ByteStreamReader cutReader(cut);
    EXPECT_THROW(readSubstructureConstraint(cutReader, 10), std::out_of_range);

    // Values that do not fit their fields are refused instead of written cut.
    EXPECT_THROW(recordOf(TetrahedralStereoConstraint(0, 1, 2, 65536, 1)), std::out_of_range);
    EXPECT_THROW(recordOf(DoubleBondStereoConstraint(0, 1, 2, 3, 256)), std::out_of_range);
    LinkerConstraint wide(70000, 1, Conditions::makeEqualTo(1));
    EXPECT_THROW(recordOf(wide), std::out_of_range);
    LinkerConstraint badCyclicity;
    // The record holds no negative cyclicity. The setter accepts the value, so the refusal comes
    // when the record is written.
    badCyclicity.setCyclicity(-1);
    EXPECT_THROW(recordOf(badCyclicity), std::out_of_range);
}

TEST(SubstructureConstraintStorageTest, ArchivesRoundTripThroughTheBasePointer)
{
    // Entry i is the class name expected in the archive of sample i; the linker appears twice
    // because two samples use it.
    const std::vector<std::string> keys{"TetrahedralStereoConstraint", "DoubleBondStereoConstraint",
                                        "LinkerConstraint", "LinkerConstraint",
                                        "BondPathLengthConstraint"};
    const auto samples = sampleConstraints();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        const std::string text = archiveOf(samples[i]);
        // Loading through the base pointer depends on this name, so renaming a class key would
        // make stored archives unreadable.
        EXPECT_NE(text.find(keys[i]), std::string::npos);
        const auto loaded = loadArchive(text);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->typeCode(), samples[i]->typeCode());
        EXPECT_EQ(loaded->atomIds(), samples[i]->atomIds());
        // Saving the loaded object again must give the same text, which covers each archived
        // member at once.
        EXPECT_EQ(archiveOf(loaded), text);
    }
    // Stereo members come back whole; the linker keeps its label and condition but not its
    // cyclicity.
    const auto tetrahedral = boost::dynamic_pointer_cast<TetrahedralStereoConstraint>(
        loadArchive(archiveOf(samples[0])));
    ASSERT_TRUE(tetrahedral);
    EXPECT_EQ(tetrahedral->atomId4(), 65535U);
    EXPECT_EQ(tetrahedral->stereoValue(), 2);
    EXPECT_TRUE(tetrahedral->matchUnspecified());
    const auto linker =
        boost::dynamic_pointer_cast<LinkerConstraint>(loadArchive(archiveOf(samples[2])));
    ASSERT_TRUE(linker);
    EXPECT_EQ(linker->label(), "2-4 bonds");
    // The sample was saved with cyclicity 2; after loading it is back at its default of 0.
    EXPECT_EQ(linker->cyclicity(), 0);
    // The sample's range is 2 to 4, so 3 lies inside and 5 outside.
    EXPECT_TRUE(linker->condition()->test(3));
    EXPECT_FALSE(linker->condition()->test(5));
    // Ids above 65535 survive the archive, which carries them whole.
    const auto wide =
        boost::make_shared<DoubleBondStereoConstraint>(70000, 1, 2, QueryAtomId{1} << 40, 0);
    EXPECT_EQ(loadArchive(archiveOf(wide))->atomIds(), wide->atomIds());
}

TEST(SubstructureConstraintStorageTest, OlderAndNewerClassVersions)
{
    // Version 0 of the linker ends after the condition and leaves the label empty.
    const auto old = boost::dynamic_pointer_cast<LinkerConstraint>(
        loadArchive(fixture("linker_constraint_v0.txt")));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->atomIds(), (std::vector<QueryAtomId>{2, 5}));
    EXPECT_TRUE(old->label().empty());
    ASSERT_TRUE(old->condition());
    EXPECT_TRUE(old->condition()->test(3));
    EXPECT_FALSE(old->condition()->test(4));

    // Declared after the successful load above, so leaks from that one are still reported; it
    // covers the rest of the test.
    [[maybe_unused]] const FailedLoadLeaksIgnored leaksIgnored;
    for (const char* name :
         {"linker_constraint_v2_refused.txt", "tetrahedral_stereo_constraint_v1_refused.txt",
          "bond_path_length_constraint_v1_refused.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = fixture(name);
        // An empty text would also make the archive throw, though for another reason, so a missing
        // fixture is caught here first.
        ASSERT_FALSE(text.empty());
        try {
            loadArchive(text);
            ADD_FAILURE() << "a newer class version was accepted";
        } catch (const boost::archive::archive_exception& error) {
            // The code is checked because Boost uses the same exception type for damaged input;
            // only this value shows that the version was the reason.
            EXPECT_EQ(error.code, boost::archive::archive_exception::unsupported_class_version);
        }
    }
}
