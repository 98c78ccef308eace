/*
 * Keeps a molecule's rings and answers which of them hold a given atom, matching atoms by id.
 * Look-ups go through a sorted index of id and ring position, built from m_rings on first use and
 * dropped whenever the rings change. Canonical texts let rings of different molecules be compared
 * whatever their starting atom or direction. The rings also travel through byte-stream records and
 * Boost archives, which treat the perceived flag differently.
 */
#include "chemistry/RingData.h"
#include "chemistry/ArchivePointerOwnership.h"

#include "chemistry/ArchiveCollections.h"
#include "chemistry/ArchiveVersion.h"
#include "chemistry/Atom.h"
#include "chemistry/ByteStream.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <algorithm>
#include <stdexcept>

namespace corvane {

namespace {

constexpr int membershipRecordVersion = 1;

} // namespace

// Tries each rotation in both directions and keeps the smallest, at a cost quadratic in the
// length. "NCCO" becomes "CCNO", a rotation of its reverse "OCCN". Rotation moves single
// characters, so a two-letter symbol may be split: the result is a key for comparison, not a list
// of symbols.
std::string canonicalRingText(const std::string& text)
{
    if (text.empty())
        return text;
    std::string best = text;
    const std::string reversed(text.rbegin(), text.rend());
    for (const std::string* form : {&text, &reversed}) {
        std::string rotation = *form;
        // The last shift brings the string back to its start, so the unrotated reverse is compared
        // as well. The early return for empty text is what makes begin() + 1 valid.
        for (std::size_t shift = 0; shift < form->size(); ++shift) {
            std::rotate(rotation.begin(), rotation.begin() + 1, rotation.end());
            if (rotation < best)
                best = rotation;
        }
    }
    return best;
}

void RingData::setCanonicalText(const std::string& text)
{
    m_canonicalText = canonicalRingText(text);
}

bool RingData::containsAtomId(unsigned int atomId) const
{
    return std::find(m_atomIds.begin(), m_atomIds.end(), atomId) != m_atomIds.end();
}

// The version checks run on saving too, where the version is the declared class version 1 and
// passes. The canonical text is restored as stored, without going through setCanonicalText.
template <class Archive> void RingData::serialize(Archive& archive, unsigned int version)
{
    refuseNewerClassVersion<RingData>(version, "corvane::RingData");
    if (version < 1)
        throw std::runtime_error("RingData::serialize Sorry we cannot read versions less than 1");
    archive& m_id;
    serializePrimitiveVector(archive, m_atomIds);
    archive& m_canonicalText;
    archive& m_aromatic;
}

// Written by hand because the mutex and the atomic flag cannot be copied. The copy starts without
// an index and builds its own on the first look-up.
RingMembership::RingMembership(const RingMembership& other)
    : m_rings(other.m_rings), m_perceived(other.m_perceived)
{
}

RingMembership::RingMembership(RingMembership&& other) noexcept
    : m_rings(std::move(other.m_rings)), m_perceived(other.m_perceived)
{
    // The source has given up its rings, so an index left there would hold positions of rings it
    // no longer has.
    other.dropMemberIndex();
}

RingMembership& RingMembership::operator=(const RingMembership& other)
{
    if (this != &other) {
        m_rings = other.m_rings;
        m_perceived = other.m_perceived;
        dropMemberIndex();
    }
    return *this;
}

RingMembership& RingMembership::operator=(RingMembership&& other) noexcept
{
    if (this != &other) {
        m_rings = std::move(other.m_rings);
        m_perceived = other.m_perceived;
        dropMemberIndex();
        other.dropMemberIndex();
    }
    return *this;
}

RingMembership::~RingMembership() = default;

// Takes no lock, so changing a membership must not overlap with look-ups on other threads. Any
// code that alters m_rings has to call this, or look-ups would use old ring positions.
void RingMembership::dropMemberIndex()
{
    m_indexed.store(false, std::memory_order_release);
    m_memberIndex.clear();
}

const std::vector<RingMembership::Member>& RingMembership::memberIndex() const
{
    // The acquire load pairs with the release store below: a thread that sees true also sees the
    // finished index and can skip the lock.
    if (m_indexed.load(std::memory_order_acquire))
        return m_memberIndex;
    std::lock_guard<std::mutex> lock(m_indexMutex);
    // Checked again under the lock, because another thread may have built the index while this one
    // waited.
    if (!m_indexed.load(std::memory_order_relaxed)) {
        // Built aside, so if an allocation throws, the flag stays false and the next look-up tries
        // again. Rings {5,6,7} and {7,8} give (5,0), (6,0), (7,0), (7,1), (8,1).
        std::vector<Member> index;
        for (std::size_t ring = 0; ring < m_rings.size(); ++ring)
            for (const unsigned int id : m_rings[ring].atomIds())
                index.push_back({id, static_cast<std::uint32_t>(ring)});
        // Sorting by id and then ring puts equal pairs side by side, as std::unique needs, and
        // leaves the entries of one id in ring order.
        std::sort(index.begin(), index.end(), [](const Member& a, const Member& b) {
            return a.atomId != b.atomId ? a.atomId < b.atomId : a.ring < b.ring;
        });
        // A ring that names an atom twice holds it once.
        index.erase(std::unique(index.begin(), index.end()), index.end());
        m_memberIndex = std::move(index);
        m_indexed.store(true, std::memory_order_release);
    }
    return m_memberIndex;
}

std::span<const RingMembership::Member> RingMembership::membersWithId(unsigned int atomId) const
{
    // The comparison looks at ids only, so the 0 in the probe has no effect. In the index (5,0),
    // (6,0), (7,0), (7,1), (8,1), id 7 yields positions 2 to 4, a span of two; an unknown id
    // yields an empty span.
    const std::vector<Member>& index = memberIndex();
    const auto [first, last] =
        std::equal_range(index.begin(), index.end(), Member{atomId, 0},
                         [](const Member& a, const Member& b) { return a.atomId < b.atomId; });
    return {index.data() + (first - index.begin()), static_cast<std::size_t>(last - first)};
}

// Only the id is matched, not the atom object, so an atom of another molecule with the same id
// finds the same rings.
std::span<const RingMembership::Member> RingMembership::membersOf(const AtomPtr& atom) const
{
    if (!atom)
        return {};
    return membersWithId(static_cast<unsigned int>(atom->id()));
}

bool RingMembership::isInRing(const AtomPtr& atom) const
{
    return !membersOf(atom).empty();
}

std::vector<RingData> RingMembership::ringsOfAtom(const AtomPtr& atom) const
{
    std::vector<RingData> result;
    for (const Member& member : membersOf(atom))
        result.push_back(m_rings[member.ring]);
    return result;
}

bool RingMembership::shareRing(const AtomPtr& a, const AtomPtr& b) const
{
    const auto ringsOfA = membersOf(a);
    const auto ringsOfB = membersOf(b);
    // Equal positions settle the usual case cheaply; comparing member lists also accepts a ring
    // stored twice. The lists must agree in order, so {1,2,3} and {2,3,1} count as different.
    for (const Member& ringA : ringsOfA)
        for (const Member& ringB : ringsOfB)
            if (ringA.ring == ringB.ring ||
                m_rings[ringA.ring].atomIds() == m_rings[ringB.ring].atomIds())
                return true;
    return false;
}

// When just one of the atoms is in a ring, the loops have nothing to compare and the result is
// false. Ring size and the aromatic flag are not consulted, only the texts.
bool RingMembership::ringsMatch(const AtomPtr& a, const RingMembership& ringsOfA, const AtomPtr& b,
                                const RingMembership& ringsOfB)
{
    const auto listA = ringsOfA.membersOf(a);
    const auto listB = ringsOfB.membersOf(b);
    if (listA.empty() && listB.empty())
        return true;
    for (const Member& ringA : listA)
        for (const Member& ringB : listB)
            if (ringsOfA.m_rings[ringA.ring].canonicalText() ==
                ringsOfB.m_rings[ringB.ring].canonicalText())
                return true;
    return false;
}

void RingMembership::clear()
{
    m_rings.clear();
    m_perceived = false;
    dropMemberIndex();
}

void RingMembership::write(const RingMembership& membership, ByteStreamWriter& writer)
{
    writer.writeByte(membershipRecordVersion);
    writer.writeBool(membership.m_perceived);
    // A record without the perceived flag ends here, even if the list holds rings.
    if (!membership.m_perceived)
        return;
    writer.writeCheckedU16(static_cast<std::int64_t>(membership.m_rings.size()), "ring count");
    for (const RingData& ring : membership.m_rings) {
        // A ring still carrying the default id -1 does not fit the field and makes the write
        // throw.
        writer.writeCheckedU16(ring.id(), "ring id");
        writer.writeCheckedU16(static_cast<std::int64_t>(ring.size()), "ring member count");
        for (unsigned int atomId : ring.atomIds())
            writer.writeCheckedU16(atomId, "ring member atom id");
        writer.writeString(ring.canonicalText());
        writer.writeBool(ring.isAromatic());
    }
}

// Must take the fields in exactly the order write puts them. The version byte is stepped over
// without being examined.
void RingMembership::read(RingMembership& membership, ByteStreamReader& reader)
{
    reader.readByte(); // record version
    if (!reader.readBool())
        return;
    std::vector<RingData> rings;
    const std::uint16_t ringCount = reader.readU16();
    for (std::uint16_t index = 0; index < ringCount; ++index) {
        RingData ring;
        ring.setId(reader.readU16());
        const std::uint16_t memberCount = reader.readU16();
        std::vector<unsigned int> atomIds;
        for (std::uint16_t member = 0; member < memberCount; ++member)
            atomIds.push_back(reader.readU16());
        ring.setAtoms(std::move(atomIds));
        ring.setCanonicalText(reader.readString());
        ring.setFlag(reader.readBool());
        rings.push_back(std::move(ring));
    }
    // Appends instead of replacing: reading 3 rings into a membership that holds 2 leaves 5. Call
    // clear() first to start afresh.
    membership.m_rings.insert(membership.m_rings.end(), rings.begin(), rings.end());
    membership.m_perceived = true;
    membership.dropMemberIndex();
}

// Archives hold the rings but not the perceived flag, so after loading the flag is false even when
// rings are present.
template <class Archive> void RingMembership::serialize(Archive& archive, unsigned int version)
{
    if constexpr (Archive::is_loading::value) {
        refuseNewerClassVersion<RingMembership>(version, "corvane::RingMembership");
        // Dropped before reading as well, so a load that throws midway cannot leave an index
        // describing the former rings.
        dropMemberIndex();
    }
    archive& m_rings;
    if constexpr (Archive::is_loading::value) {
        m_perceived = false;
        dropMemberIndex();
    }
}

// Null atoms add nothing to the text. Lower-casing covers whole symbols, so "Cl" becomes "cl", and
// the explicit A to Z range keeps it independent of the locale. The result follows the given atom
// order and is not yet canonical.
std::string ringTextOfAtoms(const std::vector<boost::shared_ptr<Atom>>& atoms, bool lower)
{
    std::string text;
    for (const auto& atom : atoms)
        if (atom)
            text += atom->symbol();
    if (lower)
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The serialize bodies are defined only in this source file, so each archive type in use needs its
// instantiation here.
template void RingData::serialize(boost::archive::text_iarchive&, unsigned int);
template void RingData::serialize(boost::archive::text_oarchive&, unsigned int);
template void RingData::serialize(boost::archive::binary_iarchive&, unsigned int);
template void RingData::serialize(boost::archive::binary_oarchive&, unsigned int);
template void RingMembership::serialize(boost::archive::text_iarchive&, unsigned int);
template void RingMembership::serialize(boost::archive::text_oarchive&, unsigned int);
template void RingMembership::serialize(boost::archive::binary_iarchive&, unsigned int);
template void RingMembership::serialize(boost::archive::binary_oarchive&, unsigned int);

} // namespace corvane
