#pragma once

// Ring records of a molecule: each ring names its member atoms by atom id.

#include "chemistry/ArchiveCollections.h"

#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace boost::serialization {
class access;
}

namespace corvane {

class Atom;
class ByteStreamReader;
class ByteStreamWriter;

/// One ring: member atom ids in ring order, its canonical element text and aromatic flag.
class RingData
{
public:
    RingData() = default;

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    const std::vector<unsigned int>& atomIds() const { return m_atomIds; }
    void setAtoms(std::vector<unsigned int> atomIds) { m_atomIds = std::move(atomIds); }

    const std::string& canonicalText() const { return m_canonicalText; }
    /// Stores the smallest rotation of the text or of its reverse.
    void setCanonicalText(const std::string& text);

    bool isAromatic() const { return m_aromatic; }
    void setFlag(bool aromatic) { m_aromatic = aromatic; }

    std::size_t size() const { return m_atomIds.size(); }
    bool containsAtomId(unsigned int atomId) const;

    bool operator==(const RingData&) const = default;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned int version);

    int m_id = -1;
    std::vector<unsigned int> m_atomIds;
    std::string m_canonicalText;
    bool m_aromatic = false;
};

/// A molecule's rings and whether perception (or a stored record) filled them.
class RingMembership
{
public:
    using AtomPtr = boost::shared_ptr<Atom>;

    /// One membership: an atom id and the position in rings() of a ring that holds it.
    struct Member
    {
        unsigned int atomId = 0;
        std::uint32_t ring = 0;

        bool operator==(const Member&) const = default;
    };

    RingMembership() = default;
    RingMembership(const RingMembership& other);
    RingMembership(RingMembership&& other) noexcept;
    RingMembership& operator=(const RingMembership& other);
    RingMembership& operator=(RingMembership&& other) noexcept;
    ~RingMembership();

    const std::vector<RingData>& rings() const { return m_rings; }
    bool isPerceived() const { return m_perceived; }
    void setPerceived(bool perceived) { m_perceived = perceived; }

    /// The memberships of the atom id, in ring order (one per ring that holds the id); valid
    /// until the membership changes.
    std::span<const Member> membersWithId(unsigned int atomId) const;

    /// True when the atom's id is a member of some ring. A null atom is in no ring.
    bool isInRing(const AtomPtr& atom) const;
    /// Copies of the rings that contain the atom's id, in list order.
    std::vector<RingData> ringsOfAtom(const AtomPtr& atom) const;
    /// True when a ring of a and a ring of b have identical member lists.
    bool shareRing(const AtomPtr& a, const AtomPtr& b) const;
    /// True when neither atom is in a ring, or a ring of a and a ring of b have equal
    /// canonical texts.
    static bool ringsMatch(const AtomPtr& a, const RingMembership& ringsOfA, const AtomPtr& b,
                           const RingMembership& ringsOfB);

    void addRing(const RingData& ring)
    {
        m_rings.push_back(ring);
        dropMemberIndex();
    }
    /// Empties the list and clears the perceived flag.
    void clear();

    /// Byte-stream record (version 1). Throws std::out_of_range when an id, count or member id
    /// does not fit its u16 field.
    static void write(const RingMembership& membership, ByteStreamWriter& writer);
    /// Appends the rings of a record and sets the perceived flag; a record without the perceived
    /// flag leaves the membership as it was. On a failed read nothing is appended.
    static void read(RingMembership& membership, ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, unsigned int version);

    /// The memberships of a null atom: none.
    std::span<const Member> membersOf(const AtomPtr& atom) const;
    /// Every membership, ordered by atom id and then ring: made on the first look-up after a
    /// change, under the lock, so that readers on several threads may ask at once.
    const std::vector<Member>& memberIndex() const;
    void dropMemberIndex();

    std::vector<RingData> m_rings;
    bool m_perceived = false;
    mutable std::vector<Member> m_memberIndex;
    mutable std::atomic<bool> m_indexed{false};
    mutable std::mutex m_indexMutex;
};

/// Archived lists of rings are read one ring at a time (see ArchiveCollections.h).
template <class Archive>
void serialize(Archive& archive, std::vector<RingData>& rings, const unsigned int /*version*/)
{
    serializeCollectionBody(archive, rings);
}

/// Element symbols of the atoms in ring order, lower-cased (ASCII) when lower is true.
std::string ringTextOfAtoms(const std::vector<boost::shared_ptr<Atom>>& atoms, bool lower);

/// Smallest rotation (by bytes) of the text or of its reverse.
std::string canonicalRingText(const std::string& text);

} // namespace corvane

BOOST_CLASS_VERSION(corvane::RingData, 1)
BOOST_CLASS_VERSION(corvane::RingMembership, 1)
