/*
 * Checks ring records and the membership that holds them: canonical text, look-ups by atom id, the
 * byte record, the Boost archives and the index behind the look-ups. Expected values come from
 * literals, from fixture files or from scan, which walks the member lists afresh. The two stored
 * forms differ: the byte record keeps the perceived flag and leaves the rings out when it is
 * unset, while the archives keep the rings and drop the flag. The change test fills the index,
 * alters the membership and asks again, so an outdated index shows up as a disagreement with scan.
 */
#include "chemistry/RingData.h"
#include "chemistry/ArchivePointerOwnership.h"

#include "chemistry/Atom.h"
#include "chemistry/ByteStream.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace corvane;

namespace {

// The text goes through setCanonicalText, so the ring may hold another rotation than the one
// passed: NCCCCC is stored as CCCCCN.
RingData makeRing(int id, std::vector<unsigned int> atomIds, const std::string& text, bool aromatic)
{
    RingData ring;
    ring.setId(id);
    ring.setAtoms(std::move(atomIds));
    ring.setCanonicalText(text);
    ring.setFlag(aromatic);
    return ring;
}

// Gives a new object on each call, so two atoms with one id are different pointers and a look-up
// by pointer would fail these tests.
AtomPtr atomWithId(int id)
{
    auto atom = boost::make_shared<Atom>(ElementType(6));
    atom->setId(id);
    return atom;
}

std::string readFixture(const std::string& name)
{
    std::ifstream file(std::string(VARNEX_TEST_DATA) + "/" + name, std::ios::binary);
    // A failed open is reported with the file name but does not end the function, which goes on to
    // return an empty string.
    EXPECT_TRUE(file) << name;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(RingData, CanonicalTextIsSmallestRotationInEitherDirection)
{
    for (const char* text : {"CCCCCN", "NCCCCC", "CCNCCC", "CNCCCC", "CCCNCC"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(canonicalRingText(text), "CCCCCN");
    }
    EXPECT_EQ(canonicalRingText(""), "");
    // Rotation is by characters: a two-letter symbol may be split.
    EXPECT_EQ(canonicalRingText("ClCC"), "CCCl");
    // Characters compare by code, capitals before small letters. Of CSi, SiC, iCS and the reversed
    // iSC, SCi, CiS the smallest is CSi, since S sorts before i.
    EXPECT_EQ(canonicalRingText("CSi"), "CSi");
    EXPECT_EQ(canonicalRingText("ON"), "NO");

    RingData ring;
    EXPECT_EQ(ring.id(), -1);
    EXPECT_FALSE(ring.isAromatic());
    ring.setCanonicalText("NCCCCC");
    EXPECT_EQ(ring.canonicalText(), "CCCCCN");
}

TEST(RingData, RingTextOfAtoms)
{
    std::vector<AtomPtr> atoms;
    for (int element : {6, 17, 7, 6})
        atoms.push_back(boost::make_shared<Atom>(ElementType(element)));
    // The text follows the order of the atoms and is not canonical: the smallest rotation of these
    // characters would be CCCNl.
    EXPECT_EQ(ringTextOfAtoms(atoms, false), "CClNC");
    EXPECT_EQ(ringTextOfAtoms(atoms, true), "cclnc");
    EXPECT_EQ(ringTextOfAtoms({}, true), "");
}

TEST(RingMembership, QuestionsCompareAtomIds)
{
    // The rings overlap in atoms 4 and 5, which gives an atom with two rings (4), atoms with one
    // (0 and 7) and an atom with none (20).
    RingMembership rings;
    rings.addRing(makeRing(1, {0, 1, 2, 3, 4, 5}, "CCCCCC", false));
    rings.addRing(makeRing(2, {4, 5, 6, 7, 8, 9}, "CCCCCN", false));

    // Distinct objects with the same id count as the same atom.
    const AtomPtr a4 = atomWithId(4);
    const AtomPtr a0 = atomWithId(0);
    const AtomPtr a7 = atomWithId(7);
    const AtomPtr a20 = atomWithId(20);
    EXPECT_TRUE(rings.isInRing(atomWithId(4)));
    EXPECT_FALSE(rings.isInRing(a20));
    EXPECT_FALSE(rings.isInRing(AtomPtr()));
    EXPECT_EQ(rings.ringsOfAtom(a4).size(), 2u);
    EXPECT_EQ(rings.ringsOfAtom(a7).front().id(), 2);
    EXPECT_TRUE(rings.shareRing(a0, a4));
    EXPECT_FALSE(rings.shareRing(a0, a7));

    RingMembership other;
    // Stored as CCCCCN, so it equals the text of ring 2 above. Sharing id 1 with the first ring
    // does not make it match that one.
    other.addRing(makeRing(1, {10, 11, 12, 13, 14, 15}, "NCCCCC", false));
    EXPECT_TRUE(RingMembership::ringsMatch(a7, rings, atomWithId(12), other));
    EXPECT_FALSE(RingMembership::ringsMatch(a0, rings, atomWithId(12), other));
    EXPECT_TRUE(RingMembership::ringsMatch(a20, rings, atomWithId(30), other));
    EXPECT_FALSE(RingMembership::ringsMatch(a20, rings, atomWithId(12), other));

    // The flag must go together with the rings, or a cleared membership would pass for a molecule
    // known to have none.
    rings.setPerceived(true);
    rings.clear();
    EXPECT_TRUE(rings.rings().empty());
    EXPECT_FALSE(rings.isPerceived());
}

TEST(RingMembership, ByteRecord)
{
    // Without the perceived flag the record is two bytes, 1 and 0, and the ring is left out. The
    // explicit length 2 is needed because the string constructor would otherwise stop at the zero
    // byte.
    RingMembership notPerceived;
    notPerceived.addRing(makeRing(1, {0, 1, 2}, "CCC", false));
    std::string out;
    ByteStreamWriter writer(out);
    RingMembership::write(notPerceived, writer);
    EXPECT_EQ(out, std::string("\x01\x00", 2));
    {
        RingMembership target;
        ByteStreamReader reader(out);
        RingMembership::read(target, reader);
        EXPECT_TRUE(target.rings().empty());
        EXPECT_FALSE(target.isPerceived());
    }

    RingMembership rings;
    rings.addRing(makeRing(1, {0, 1, 2, 3, 4, 65535}, "cccccc", true));
    rings.addRing(makeRing(2, {7, 8, 9}, "CCN", false));
    rings.setPerceived(true);
    // The writer appends to the string it was built on, so emptying that string starts a new
    // record.
    out.clear();
    RingMembership::write(rings, writer);
    // Numbers take two bytes, low byte first: id 1, six members, their ids up to 65535 as FF FF,
    // then text length 6, the text and one byte for aromatic, 25 bytes in all. The text is a
    // separate literal because c is a hex digit and would be drawn into the escape before it.
    const std::string firstRing =
        std::string("\x01\x00\x06\x00", 4) +
        std::string("\x00\x00\x01\x00\x02\x00\x03\x00\x04\x00\xFF\xFF", 12) +
        std::string("\x06\x00", 2) + "cccccc" + "\x01";
    EXPECT_EQ(out.substr(0, 4 + firstRing.size()), std::string("\x01\x01\x02\x00", 4) + firstRing);

    RingMembership back;
    // Ring 9 must survive the read, which puts the new rings behind it and takes over the stored
    // flag.
    back.addRing(makeRing(9, {42}, "C", false));
    ByteStreamReader reader(out);
    RingMembership::read(back, reader);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(back.isPerceived());
    ASSERT_EQ(back.rings().size(), 3u) << "the reader appends";
    EXPECT_EQ(back.rings()[1], rings.rings()[0]);
    EXPECT_EQ(back.rings()[2], rings.rings()[1]);
}

TEST(RingMembership, ByteRecordRefusesValuesBeyondSixteenBits)
{
    struct Case
    {
        const char* name;
        RingData ring;
    };
    // The value 65535 still fits, as the record test shows. These lie outside: -1 below, 65536
    // just above, and 70000 as an atom id and as a text length.
    const std::vector<Case> cases = {
        {"new ring id", makeRing(-1, {0, 1, 2}, "CCC", false)},
        {"large ring id", makeRing(65536, {0, 1, 2}, "CCC", false)},
        {"large atom id", makeRing(1, {0, 1, 70000}, "CCC", false)},
        {"long text", makeRing(1, {0, 1, 2}, std::string(70000, 'C'), false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingMembership rings;
        rings.addRing(c.ring);
        // Without the flag the writer would skip the rings and not meet the bad value.
        rings.setPerceived(true);
        std::string out;
        ByteStreamWriter writer(out);
        EXPECT_ANY_THROW(RingMembership::write(rings, writer));
    }
}

TEST(RingMembership, TruncatedRecordFailsAndAppendsNothing)
{
    RingMembership rings;
    rings.addRing(makeRing(1, {0, 1, 2}, "CCN", true));
    rings.setPerceived(true);
    std::string out;
    ByteStreamWriter writer(out);
    RingMembership::write(rings, writer);
    // The record has 20 bytes: 4 of header, 2 for the ring id, 2 for the member count, 6 for the
    // atom ids, 2 for the text length, 3 of text and 1 for aromatic. The cuts run from 2 bytes,
    // where the ring count is missing, to 19, where only the last byte is.
    for (std::size_t length = 2; length < out.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string cut = out.substr(0, length);
        ByteStreamReader reader(cut);
        RingMembership target;
        EXPECT_THROW(RingMembership::read(target, reader), std::out_of_range);
        EXPECT_TRUE(target.rings().empty());
        EXPECT_FALSE(target.isPerceived());
    }
}

TEST(RingMembership, ArchivesRoundTripWithoutPerceivedFlag)
{
    RingMembership rings;
    rings.addRing(makeRing(1, {0, 1, 2, 3, 4, 5}, "cccccc", true));
    rings.addRing(makeRing(2, {4, 5, 6}, "CCN", false));
    rings.setPerceived(true);

    // The inner block destroys the archive before the stream is read, because Boost archives
    // finish their output on destruction.
    std::stringstream text;
    {
        boost::archive::text_oarchive archive(text);
        archive << rings;
    }
    RingMembership fromText;
    {
        boost::archive::text_iarchive archive(text);
        archive >> fromText;
    }
    EXPECT_EQ(fromText.rings(), rings.rings());
    // A loaded membership counts as not perceived, so perceiveRings will replace it even without
    // force.
    EXPECT_FALSE(fromText.isPerceived());

    std::stringstream binary;
    {
        boost::archive::binary_oarchive archive(binary);
        archive << rings;
    }
    RingMembership fromBinary;
    {
        boost::archive::binary_iarchive archive(binary);
        archive >> fromBinary;
    }
    EXPECT_EQ(fromBinary.rings(), rings.rings());
}

TEST(RingMembership, ArchiveFixtures)
{
    // Current class versions.
    {
        std::istringstream text(readFixture("ring_membership_v1.txt"));
        boost::archive::text_iarchive archive(text);
        RingMembership rings;
        archive >> rings;
        ASSERT_EQ(rings.rings().size(), 2u);
        EXPECT_EQ(rings.rings()[0], makeRing(1, {0, 1, 2, 3, 4, 5}, "cccccc", true));
        EXPECT_EQ(rings.rings()[1], makeRing(2, {6, 7, 8, 9, 10}, "CCCCN", false));
    }
    // A ring body of class version 0 is refused.
    {
        std::istringstream text(readFixture("ring_data_v0.txt"));
        boost::archive::text_iarchive archive(text);
        RingMembership rings;
        try {
            // FAIL returns without throwing, so the handler sees only what the load throws.
            // Boost's own archive_exception is not a runtime_error and would escape the handler,
            // which also fails the test.
            archive >> rings;
            FAIL() << "version 0 must be refused";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(),
                         "RingData::serialize Sorry we cannot read versions less than 1");
        }
    }
}

namespace {

/// The questions answered by scanning every ring's member list, as a fresh computation.
struct ScannedAnswers
{
    bool inRing = false;
    std::vector<int> ringIds;
};

ScannedAnswers scan(const RingMembership& membership, unsigned int id)
{
    ScannedAnswers answers;
    for (const RingData& ring : membership.rings()) {
        const auto& ids = ring.atomIds();
        // The search stops at the first hit, so a ring naming the atom twice counts once: ring 4
        // with members 13, 14, 13, 2 gives the single entry 4 for atom 13.
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            answers.inRing = true;
            answers.ringIds.push_back(ring.id());
        }
    }
    return answers;
}

/// Every look-up of the membership for ids 0 to 24 against a scan of its rings, and the two-atom
/// questions for every pair of those ids.
void expectLookupsAgreeWithAScan(const RingMembership& membership, const RingMembership& other)
{
    // The highest atom id in the rings of these cases is 24. A case with higher ids needs a larger
    // bound, or those atoms go unchecked.
    constexpr unsigned int ids = 25;
    std::vector<AtomPtr> atoms;
    for (unsigned int id = 0; id < ids; ++id)
        atoms.push_back(atomWithId(int(id)));
    for (unsigned int id = 0; id < ids; ++id) {
        SCOPED_TRACE("atom id " + std::to_string(id));
        const ScannedAnswers expected = scan(membership, id);
        EXPECT_EQ(membership.isInRing(atoms[id]), expected.inRing);
        std::vector<int> found;
        for (const RingData& ring : membership.ringsOfAtom(atoms[id]))
            found.push_back(ring.id());
        EXPECT_EQ(found, expected.ringIds);
        // A member entry holds the position of its ring in rings(), not the ring's id, so it is
        // translated before comparing. The order counts too.
        std::vector<int> members;
        for (const auto& member : membership.membersWithId(id)) {
            EXPECT_EQ(member.atomId, id);
            members.push_back(membership.rings()[member.ring].id());
        }
        EXPECT_EQ(members, expected.ringIds);
        for (unsigned int second = 0; second < ids; ++second) {
            // Equal member lists decide, not ring ids, so a ring present twice still counts as
            // shared. When both ids are the same, the answer is simply whether that atom is in a
            // ring.
            bool share = false;
            for (const RingData& a : membership.rings())
                for (const RingData& b : membership.rings())
                    share = share || (std::count(a.atomIds().begin(), a.atomIds().end(), id) &&
                                      std::count(b.atomIds().begin(), b.atomIds().end(), second) &&
                                      a.atomIds() == b.atomIds());
            EXPECT_EQ(membership.shareRing(atoms[id], atoms[second]), share) << second;
            // Two atoms outside the rings match from the start. Otherwise a ring of one must have
            // the same text as a ring of the other: atom 7 here and atom 6 in the other set match
            // by CCCCCN, although only one of those rings is flagged aromatic.
            bool match =
                scan(membership, id).ringIds.empty() && scan(other, second).ringIds.empty();
            for (const RingData& a : membership.rings())
                for (const RingData& b : other.rings())
                    match = match || (std::count(a.atomIds().begin(), a.atomIds().end(), id) &&
                                      std::count(b.atomIds().begin(), b.atomIds().end(), second) &&
                                      a.canonicalText() == b.canonicalText());
            EXPECT_EQ(RingMembership::ringsMatch(atoms[id], membership, atoms[second], other),
                      match)
                << second;
        }
    }
}

} // namespace

// The look-ups answer from an index of the members, made on first use: after every way the
// membership can change, they answer as a scan of the rings does (also in the sanitizer tree).
TEST(RingMembership, LookupsAgreeWithAScanAfterEveryChange)
{
    // The flag must be set, or the record would hold no ring to read back.
    const auto record = [] {
        RingMembership written;
        written.setPerceived(true);
        written.addRing(makeRing(7, {20, 21, 22, 23, 24}, "CCCCO", false));
        std::string bytes;
        ByteStreamWriter writer(bytes);
        RingMembership::write(written, writer);
        return bytes;
    }();
    const auto archive = [] {
        RingMembership saved;
        saved.addRing(makeRing(8, {3, 9, 15}, "CCN", false));
        std::ostringstream out;
        {
            boost::archive::text_oarchive archive(out);
            archive << saved;
        }
        return out.str();
    }();
    RingMembership other;
    other.addRing(makeRing(1, {0, 1, 2, 3, 4, 5}, "CCCCCC", false));
    other.addRing(makeRing(2, {6, 7, 8, 9, 10, 11}, "CCCCCN", true));

    struct Case
    {
        const char* name;
        std::function<void(RingMembership&)> change;
    };
    const std::vector<Case> cases = {
        {"nothing",
         [](RingMembership&) {
         }},
        {"a ring added",
         [](RingMembership& m) {
             m.addRing(makeRing(3, {10, 11, 12}, "CCC", 0));
         }},
        {"a ring naming an atom twice",
         [](RingMembership& m) {
             m.addRing(makeRing(4, {13, 14, 13, 2}, "CCCC", 0));
         }},
        {"the same ring twice",
         [](RingMembership& m) {
             // Atom 4 then belongs to rings 1, 2 and 1, in that order, and the index must keep the
             // repeated entry.
             m.addRing(m.rings().front());
         }},
        {"cleared",
         [](RingMembership& m) {
             m.clear();
         }},
        {"cleared and refilled",
         [](RingMembership& m) {
             m.clear();
             m.addRing(makeRing(5, {1, 16, 17}, "CCO", 0));
         }},
        {"a record read",
         [&](RingMembership& m) {
             ByteStreamReader reader(record);
             RingMembership::read(m, reader);
         }},
        {"an archive loaded",
         [&](RingMembership& m) {
             std::istringstream in(archive);
             boost::archive::text_iarchive loader(in);
             loader >> m;
         }},
        {"assigned",
         [&](RingMembership& m) {
             m = other;
         }},
        {"moved into",
         [&](RingMembership& m) {
             m = RingMembership(other);
         }},
        {"perceived flag set",
         [](RingMembership& m) {
             m.setPerceived(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingMembership membership;
        membership.addRing(makeRing(1, {0, 1, 2, 3, 4, 5}, "CCCCCC", false));
        membership.addRing(makeRing(2, {4, 5, 6, 7, 8, 9}, "CCCCCN", false));
        // The index is made before the change.
        expectLookupsAgreeWithAScan(membership, other);
        // In the cases that alter the rings, the index built above is now out of date, and the
        // next check shows whether it was renewed.
        c.change(membership);
        expectLookupsAgreeWithAScan(membership, other);
        // Copied once the index exists, so the check covers what a copy does with it. Being const,
        // the copy must answer through const look-ups.
        const RingMembership copy = membership;
        expectLookupsAgreeWithAScan(copy, membership);
        RingMembership moved = RingMembership(copy);
        expectLookupsAgreeWithAScan(moved, copy);
    }
}

// Readers on several threads may make the index at once: each gets the scan's answers.
TEST(RingMembership, ThreadsLookUpAtOnce)
{
    // No look-up happens before the threads start, so the first use, which makes the index, falls
    // inside them.
    RingMembership membership;
    // Atom 0 is in one ring, atom 1 in two and atoms 2 to 199 in three, while ids 202 to 204 are
    // in none and must give zero members.
    for (unsigned int ring = 0; ring < 200; ++ring)
        membership.addRing(makeRing(int(ring), {ring, ring + 1, ring + 2}, "CCC", false));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (unsigned int id = 0; id < 205; ++id)
                if (membership.membersWithId(id).size() != scan(membership, id).ringIds.size())
                    ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}
