/*
 * Builds and edits a graph of shared atoms and bonds, stores it as a versioned byte record, and
 * tracks whether values computed from it still hold. Edits of atoms, bonds and rings here drop the
 * kept values, which draws a new state stamp. A reader takes a ChangeSource first, computes, then
 * hands both to keepDerivedValues; later lookups return the values only while the stamp and the
 * atoms' and bonds' change counts still match. The atoms and bonds may belong to several
 * molecules, so their changes are noted through shared, reference-counted counts instead of
 * through the molecule.
 */
#include "chemistry/Molecule.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"

#include <boost/make_shared.hpp>
#include <boost/uuid/random_generator.hpp>

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

namespace corvane {

namespace {

// The number selects branches in read: the properties are expected from version 2, the stereo
// centres from 3, the origin kind from 4 and the nil-UUID flag from 5. A layout change needs a new
// number here and a matching branch there.
constexpr int moleculeRecordVersion = 5;
constexpr int propertiesRecordVersion = 1;

/// Smallest id not in the set; sets dense when the ids are exactly 0..k-1.
int smallestFreeId(const std::set<std::uint32_t>& ids, bool& dense)
{
    // The set iterates in ascending order, so the first id that differs from the counter marks the
    // lowest gap: for {0, 1, 3} the counter is 2 when 3 comes up, and 2 is returned. On a gap
    // dense is left as the caller set it, not cleared. An empty set gives 0 and dense.
    std::uint32_t counter = 0;
    for (std::uint32_t id : ids) {
        if (id != counter)
            return static_cast<int>(counter);
        ++counter;
    }
    dense = true;
    return static_cast<int>(counter);
}

} // namespace

boost::uuids::uuid drawRandomUuid()
{
    static std::mutex mutex;
    // Created on first use (thread-safe) and seeded once from the operating system.
    static boost::uuids::random_generator generator;
    // One generator serves all threads and changes its state on each draw, so the draws are
    // serialised.
    std::lock_guard<std::mutex> lock(mutex);
    return generator();
}

AtomPtr makeSharedAtom(Atom&& atom)
{
    return boost::make_shared<Atom>(std::move(atom));
}

void MoleculeProperties::write(const MoleculeProperties& properties, ByteStreamWriter& writer)
{
    writer.writeByte(propertiesRecordVersion);
    writeUnsignedText(writer, properties.m_word);
}

void MoleculeProperties::read(MoleculeProperties& properties, ByteStreamReader& reader)
{
    // The byte must be consumed even though its value is not used, or the word would be read from
    // the wrong place.
    reader.readByte(); // record version
    properties.m_word = readUnsignedText(reader);
}

Molecule::Molecule() : m_uuid(drawRandomUuid()) {}

Molecule::Molecule(const boost::uuids::uuid& uuid) : m_uuid(uuid) {}

Molecule::~Molecule() = default;

MoleculeDerivedValues::~MoleculeDerivedValues() = default;

std::atomic<std::uint64_t> detail::modelRevisionCount{1};

ChangeNotice::~ChangeNotice()
{
    // The count is null if no reader ever watched this object. Otherwise this gives back the
    // reference that watch took for the notice; sources holding the count keep their own.
    if (SharedChangeCount* count = m_count.load(std::memory_order_acquire))
        count->release();
}

// Returns the count this notice reports to, installing the proposed one if it has none. Once
// installed, a count is not replaced here, so earlier sources go on seeing changes.
SharedChangeCount* ChangeNotice::watch(SharedChangeCount* proposed) const
{
    SharedChangeCount* count = m_count.load(std::memory_order_acquire);
    if (count)
        return count;
    // The notice's reference is taken before the exchange publishes the pointer; taken afterwards,
    // it could come too late for a thread already using the count. A failed exchange loads the
    // winner into count, and the reference is given back.
    proposed->hold();
    if (m_count.compare_exchange_strong(count, proposed, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        return proposed;
    // Another reader gave the owner its count first.
    proposed->release();
    return count;
}

// A single proposed count is offered to every notice, so objects watched for the first time
// together share it. A new molecule of 30 atoms and 30 bonds then needs one count to check, not
// 60.
ChangeSourceBuilder::ChangeSourceBuilder(std::uint64_t stamp)
    : m_stamp(stamp), m_proposed(ChangeCountRef::adopt(new SharedChangeCount))
{
}

void ChangeSourceBuilder::watch(const ChangeNotice& notice)
{
    SharedChangeCount* count = notice.watch(m_proposed.get());
    // Neighbouring objects often share a count, so comparing with the last one keeps most repeats
    // out of the list; finish removes the rest.
    if (count != m_last) {
        m_seen.push_back(count);
        m_last = count;
    }
}

ChangeSource ChangeSourceBuilder::finish()
{
    // Sorting brings equal pointers together, which std::unique needs. The values are sampled only
    // after everything is watched, so a later change to any of the objects moves a count away from
    // its sample.
    std::sort(m_seen.begin(), m_seen.end());
    m_seen.erase(std::unique(m_seen.begin(), m_seen.end()), m_seen.end());
    std::vector<std::pair<ChangeCountRef, std::uint64_t>> counts;
    counts.reserve(m_seen.size());
    for (SharedChangeCount* count : m_seen)
        counts.emplace_back(ChangeCountRef::share(count), count->value());
    return ChangeSource(m_stamp, std::move(counts));
}

void KeptDerivedValues::SpinLock::lock()
{
    // The inner loop only reads the flag, so waiting threads do not keep taking the cache line
    // from the holder by writing to it. The outer loop tries again because another waiter may get
    // in first.
    while (m_flag.test_and_set(std::memory_order_acquire)) {
        while (m_flag.test(std::memory_order_relaxed))
            std::this_thread::yield();
    }
}

// Assignment takes nothing from the right-hand side and invalidates what the target kept, since
// the target's contents are changing. An ended target stays ended: references to its graph may
// still be in use.
KeptDerivedValues& KeptDerivedValues::operator=(const KeptDerivedValues&)
{
    drop();
    return *this;
}

// Stamps start at 1 and come from one counter for the whole process, so two states do not share
// one, even across molecules. 0 stays free to mean ended.
std::uint64_t KeptDerivedValues::drawStateStamp()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t KeptDerivedValues::stateStamp() const
{
    return m_ended.load(std::memory_order_acquire) ? 0
                                                   : m_stateStamp.load(std::memory_order_acquire);
}

std::shared_ptr<const MoleculeDerivedValues> KeptDerivedValues::get() const
{
    // The hints only warm the cache before the lock is taken. They may be null or out of date,
    // which is harmless because a prefetch does not fault and nothing here dereferences them.
    __builtin_prefetch(m_valuesHint.load(std::memory_order_relaxed));
    __builtin_prefetch(m_countHint.load(std::memory_order_relaxed));
    const std::uint64_t stamp = stateStamp();
    std::lock_guard<SpinLock> lock(m_lock);
    // Values that fail the check are not freed here; they stay until the next keep, drop or end.
    if (m_values && m_source.isCurrent(stamp))
        return m_values;
    return nullptr;
}

void KeptDerivedValues::keep(std::shared_ptr<const MoleculeDerivedValues> values,
                             ChangeSource source) const
{
    // What is replaced is released after the lock.
    {
        std::lock_guard<SpinLock> lock(m_lock);
        // Tested under the lock to pair with end, which sets the flag before locking. Either this
        // sees the flag and stores nothing, or it finishes first and end then clears what it
        // stored.
        if (m_ended.load(std::memory_order_acquire))
            return;
        std::swap(m_values, values);
        std::swap(m_source, source);
        m_valuesHint.store(m_values.get(), std::memory_order_relaxed);
        m_countHint.store(m_source.firstCount(), std::memory_order_relaxed);
    }
}

void KeptDerivedValues::drop()
{
    // Declared before the lock guard and so destroyed after it: freeing a large set of values does
    // not hold up other threads spinning on the lock.
    std::shared_ptr<const MoleculeDerivedValues> dropped;
    ChangeSource droppedSource;
    // The new stamp comes before the clearing, so values made from the earlier state no longer
    // match, even if a slower thread hands them to keep after this returns.
    m_stateStamp.store(drawStateStamp(), std::memory_order_release);
    std::lock_guard<SpinLock> lock(m_lock);
    std::swap(m_values, dropped);
    std::swap(m_source, droppedSource);
    m_valuesHint.store(nullptr, std::memory_order_relaxed);
    m_countHint.store(nullptr, std::memory_order_relaxed);
}

void KeptDerivedValues::end()
{
    std::shared_ptr<const MoleculeDerivedValues> dropped;
    ChangeSource droppedSource;
    // Nothing resets this flag: a caller holding a mutable reference can change the graph at any
    // time without a drop, so no later value could be trusted to match.
    m_ended.store(true, std::memory_order_release);
    std::lock_guard<SpinLock> lock(m_lock);
    std::swap(m_values, dropped);
    std::swap(m_source, droppedSource);
    m_valuesHint.store(nullptr, std::memory_order_relaxed);
    m_countHint.store(nullptr, std::memory_order_relaxed);
}

ChangeSource Molecule::changeSource() const
{
    // The stamp is read before the atoms and bonds are visited. If the molecule changes during the
    // walk, the source carries the old stamp and fails its check instead of passing for the new
    // state.
    const std::uint64_t stamp = stateStamp();
    if (stamp == 0)
        return {};
    ChangeSourceBuilder builder(stamp);
    for (VertexIndex vertex = 0; vertex < atomCount(); ++vertex)
        if (const AtomPtr& atom = m_graph[vertex])
            builder.watch(atom->changeNotice());
    for (const Edge& edge : boost::make_iterator_range(boost::edges(m_graph)))
        if (const BondPtr& bond = m_graph[edge])
            builder.watch(bond->changeNotice());
    return builder.finish();
}

Molecule::VertexIndex Molecule::addAtom(const AtomPtr& atom)
{
    if (!atom)
        throw std::invalid_argument("Molecule::addAtom: null atom");
    // The id is drawn before the vertex is added because dense numbering uses the count: with
    // atoms 0, 1 and 2 the new one gets 3, while after the append the count would say 4. The id is
    // written into the shared atom, so another molecule holding the same atom sees it change too.
    atom->setId(nextAtomId());
    m_kept.drop();
    return boost::add_vertex(atom, m_graph);
}

Molecule::VertexIndex Molecule::addAtomFromText(const std::string& isotopeText)
{
    return addAtom(boost::make_shared<Atom>(isotopeText));
}

std::pair<Molecule::Edge, bool> Molecule::addBond(VertexIndex u, VertexIndex v, const BondPtr& bond)
{
    const VertexIndex count = atomCount();
    if (!bond || u >= count || v >= count)
        return {Edge(), false};
    bond->setId(nextBondId());
    m_kept.drop();
    return boost::add_edge(u, v, bond, m_graph);
}

std::pair<Molecule::Edge, bool> Molecule::addBondOfType(VertexIndex u, VertexIndex v, int bondType)
{
    return addBond(u, v, boost::make_shared<Bond>(static_cast<Bond::Type>(bondType)));
}

std::pair<Molecule::Edge, bool> Molecule::addBondBetween(const AtomPtr& a, const AtomPtr& b,
                                                         const BondPtr& bond)
{
    if (!a || !b || !bond)
        return {Edge(), false};
    const auto [u, foundU] = indexOfAtom(a);
    const auto [v, foundV] = indexOfAtom(b);
    if (!foundU || !foundV)
        return {Edge(), false};
    m_kept.drop();
    return boost::add_edge(u, v, bond, m_graph);
}

std::set<std::uint32_t> Molecule::usedAtomIds() const
{
    // Empty vertices are skipped. A negative id would wrap to a large unsigned value, -1 to
    // 4294967295, and sort last, so it does not take up a low number.
    std::set<std::uint32_t> ids;
    for (VertexIndex vertex = 0; vertex < atomCount(); ++vertex)
        if (const AtomPtr& atom = m_graph[vertex])
            ids.insert(static_cast<std::uint32_t>(atom->id()));
    return ids;
}

std::set<std::uint32_t> Molecule::usedBondIds() const
{
    std::set<std::uint32_t> ids;
    for (const Edge& edge : boost::make_iterator_range(boost::edges(m_graph)))
        if (const BondPtr& bond = m_graph[edge])
            ids.insert(static_cast<std::uint32_t>(bond->id()));
    return ids;
}

void Molecule::noteIdsRead()
{
    // Dense: the ids are exactly 0 to count - 1, none repeated.
    const auto dense = [](const std::set<std::uint32_t>& ids, std::size_t count) {
        // A fresh local is needed because smallestFreeId sets its flag but never clears it. The
        // size test catches repeats: three atoms with ids 0, 0 and 1 leave the set {0, 1}, which
        // has no gap but only 2 entries.
        bool noGap = false;
        smallestFreeId(ids, noGap);
        return noGap && ids.size() == count;
    };
    m_atomIdsDense = dense(usedAtomIds(), atomCount());
    m_bondIdsDense = dense(usedBondIds(), bondCount());
}

int Molecule::nextAtomId()
{
    // The shortcut saves collecting and sorting all ids on each addition. After a removal the slow
    // path runs until a scan finds no gap: with ids 0 and 2 it returns 1 and stays slow; once 1 is
    // used, the next scan returns 3 and turns the shortcut back on.
    if (m_atomIdsDense)
        return static_cast<int>(atomCount());
    return smallestFreeId(usedAtomIds(), m_atomIdsDense);
}

int Molecule::nextBondId()
{
    if (m_bondIdsDense)
        return static_cast<int>(bondCount());
    return smallestFreeId(usedBondIds(), m_bondIdsDense);
}

// Compares pointers, not contents, in a linear scan; the other lookups by atom go through it, so
// loops that already know the index should use that. Check the flag, since 0 is also a valid
// index.
std::pair<Molecule::VertexIndex, bool> Molecule::indexOfAtom(const AtomPtr& atom) const
{
    if (atom)
        for (VertexIndex vertex = 0; vertex < atomCount(); ++vertex)
            if (m_graph[vertex] == atom)
                return {vertex, true};
    return {0, false};
}

std::pair<Molecule::Edge, bool> Molecule::edgeOfBond(const BondPtr& bond) const
{
    if (bond)
        for (const Edge& edge : boost::make_iterator_range(boost::edges(m_graph)))
            if (m_graph[edge] == bond)
                return {edge, true};
    return {Edge(), false};
}

std::vector<AtomPtr> Molecule::atoms() const
{
    // Entry i is the payload of vertex i. Empty vertices stay in the list as null pointers, so
    // positions keep matching indices.
    std::vector<AtomPtr> result;
    result.reserve(atomCount());
    for (VertexIndex vertex = 0; vertex < atomCount(); ++vertex)
        result.push_back(m_graph[vertex]);
    return result;
}

std::vector<BondPtr> Molecule::bonds() const
{
    std::vector<BondPtr> result;
    result.reserve(bondCount());
    for (const Edge& edge : boost::make_iterator_range(boost::edges(m_graph)))
        result.push_back(m_graph[edge]);
    return result;
}

Molecule::OutEdgeRange Molecule::outEdgesOfAtom(const AtomPtr& atom) const
{
    const auto [vertex, found] = indexOfAtom(atom);
    if (!found)
        return {};
    return boost::make_iterator_range(boost::out_edges(vertex, m_graph));
}

Molecule::AdjacentRange Molecule::adjacentAtomsOf(const AtomPtr& atom) const
{
    const auto [vertex, found] = indexOfAtom(atom);
    if (!found)
        return {};
    return boost::make_iterator_range(boost::adjacent_vertices(vertex, m_graph));
}

std::size_t Molecule::degreeOf(const AtomPtr& atom) const
{
    const auto [vertex, found] = indexOfAtom(atom);
    return found ? boost::out_degree(vertex, m_graph) : 0;
}

AtomPtr Molecule::bondSourceAtom(const BondPtr& bond) const
{
    const auto [edge, found] = edgeOfBond(bond);
    return found ? m_graph[boost::source(edge, m_graph)] : AtomPtr();
}

AtomPtr Molecule::bondTargetAtom(const BondPtr& bond) const
{
    const auto [edge, found] = edgeOfBond(bond);
    return found ? m_graph[boost::target(edge, m_graph)] : AtomPtr();
}

AtomPtr Molecule::neighbourAcross(const Edge& edge, const AtomPtr& atom) const
{
    // Comparing the ends makes the result independent of which way round the edge descriptor runs.
    const AtomPtr& sourceAtom = m_graph[boost::source(edge, m_graph)];
    if (sourceAtom == atom)
        return m_graph[boost::target(edge, m_graph)];
    return sourceAtom;
}

void Molecule::removeAtom(const AtomPtr& atom)
{
    const auto [vertex, found] = indexOfAtom(atom);
    if (found)
        removeAtomAt(vertex);
}

void Molecule::removeAtomAt(VertexIndex index)
{
    if (index >= atomCount())
        return;
    // Removing atom 1 of 0 to 3 leaves a count of 3, an id still held by the last atom, so the
    // count can no longer serve as the next id.
    m_atomIdsDense = false;
    m_kept.drop();
    // remove_vertex expects a vertex without edges. The first out-edge is fetched anew each time
    // because removing an edge can invalidate the iterators.
    while (boost::out_degree(index, m_graph) > 0)
        boost::remove_edge(*boost::out_edges(index, m_graph).first, m_graph);
    boost::remove_vertex(index, m_graph);
    // Runs last because validity is judged against the graph as it now stands.
    pruneStereoCentres();
}

void Molecule::setRingMembership(const RingMembership& membership)
{
    m_kept.drop();
    // The argument may be the molecule's own record, obtained through ringMembership(); copying it
    // onto itself is skipped, but the kept values are dropped all the same.
    if (&membership != &m_ringMembership)
        m_ringMembership = membership;
}

TetrahedralCentre Molecule::tetrahedralCentreAt(const AtomPtr& atom) const
{
    for (const TetrahedralCentre& centre : m_stereoCentres)
        if (centre.centre() == atom)
            return centre;
    return TetrahedralCentre(atom);
}

bool Molecule::hasStereoCentre(const AtomPtr& atom) const
{
    return std::any_of(m_stereoCentres.begin(), m_stereoCentres.end(),
                       [&](const TetrahedralCentre& centre) { return centre.centre() == atom; });
}

bool Molecule::setTetrahedralCentre(const TetrahedralCentre& centre)
{
    if (!centre.isValidFor(*this))
        return false;
    const auto existing = std::find_if(
        m_stereoCentres.begin(), m_stereoCentres.end(),
        [&](const TetrahedralCentre& other) { return other.centre() == centre.centre(); });
    // A record with parity replaces the one for the same centre atom instead of being appended,
    // since lookups stop at the first match. Without parity, the result is true even if there was
    // no record to erase.
    if (centre.hasParity()) {
        if (existing != m_stereoCentres.end())
            *existing = centre;
        else
            m_stereoCentres.push_back(centre);
    } else if (existing != m_stereoCentres.end()) {
        m_stereoCentres.erase(existing);
    }
    return true;
}

bool Molecule::removeStereoCentre(const AtomPtr& atom)
{
    const auto before = m_stereoCentres.size();
    std::erase_if(m_stereoCentres,
                  [&](const TetrahedralCentre& centre) { return centre.centre() == atom; });
    return m_stereoCentres.size() != before;
}

void Molecule::pruneStereoCentres()
{
    std::erase_if(m_stereoCentres,
                  [&](const TetrahedralCentre& centre) { return !centre.isValidFor(*this); });
}

void Molecule::write(const Molecule& molecule, ByteStreamWriter& writer)
{
    const Graph& graph = molecule.m_graph;
    writer.writeByte(moleculeRecordVersion);
    const bool nil = molecule.m_uuid.is_nil();
    writer.writeBool(nil);
    if (!nil)
        writeUuidText(writer, molecule.m_uuid);

    writeSizeText(writer, molecule.atomCount());
    for (VertexIndex vertex = 0; vertex < molecule.atomCount(); ++vertex) {
        // Checked as the records go out, so a throw here leaves the header, count and earlier
        // atoms already in the output.
        if (!graph[vertex])
            throw std::invalid_argument("molecule record: vertex " + std::to_string(vertex) +
                                        " holds no atom");
        Atom::write(*graph[vertex], writer);
    }

    writeSizeText(writer, molecule.bondCount());
    // The edges' order here becomes the bonds' order in the record, and read numbers the bonds by
    // it.
    for (const Edge& edge : boost::make_iterator_range(boost::edges(graph))) {
        if (!graph[edge])
            throw std::invalid_argument("molecule record: an edge holds no bond");
        // Ends are stored as 16-bit vertex indices, so a bond can refer to indices 0 to 65535 at
        // most.
        writer.writeCheckedU16(static_cast<std::int64_t>(boost::source(edge, graph)),
                               "bond source vertex index");
        writer.writeCheckedU16(static_cast<std::int64_t>(boost::target(edge, graph)),
                               "bond target vertex index");
        Bond::write(*graph[edge], writer);
    }

    RingMembership::write(molecule.m_ringMembership, writer);
    MoleculeProperties::write(molecule.m_properties, writer);
    writeSizeText(writer, molecule.m_stereoCentres.size());
    // Centres follow the atoms and bonds because read checks each one against the finished graph.
    for (const TetrahedralCentre& centre : molecule.m_stereoCentres)
        TetrahedralCentre::write(centre, molecule, writer);
    writeUnsignedText(writer, molecule.m_originKind);
}

void Molecule::read(Molecule& molecule, ByteStreamReader& reader)
{
    // Atoms are appended without clearing the graph, while the bond indices count from vertex 0.
    // In a molecule that already held atoms, the bonds would attach to the wrong ones.
    molecule.m_kept.drop();
    const int version = reader.readByte();
    // The version test must come first: records up to version 4 have no flag byte, and reading one
    // would swallow the start of the UUID text. A true flag means that no text follows.
    if (version > 4 && reader.readBool())
        molecule.m_uuid = boost::uuids::uuid{};
    else
        molecule.m_uuid = readUuidText(reader);

    // Counts come from the data: nothing is reserved from them, and each record read consumes
    // bytes, so a hostile count ends at the end of the data.
    const std::uint64_t atomCount = readSizeText(reader);
    for (std::uint64_t index = 0; index < atomCount; ++index) {
        auto atom = boost::make_shared<Atom>();
        Atom::read(*atom, reader);
        boost::add_vertex(atom, molecule.m_graph);
    }

    const std::uint64_t bondCount = readSizeText(reader);
    for (std::uint64_t index = 0; index < bondCount; ++index) {
        const VertexIndex source = reader.readU16();
        const VertexIndex target = reader.readU16();
        auto bond = boost::make_shared<Bond>();
        Bond::read(*bond, reader);
        // Tested before the edge is added and against the atoms actually read: with 3 atoms, ends
        // 0 and 3 give a maximum of 3, which is not below 3, so the read throws.
        if (source >= molecule.atomCount() || target >= molecule.atomCount())
            throw std::out_of_range(
                "molecule record: bond vertex index " + std::to_string(std::max(source, target)) +
                " is not below the atom count " + std::to_string(molecule.atomCount()));
        // A bond from an atom to itself is read as the graph holds it.
        bond->setId(molecule.nextBondId());
        boost::add_edge(source, target, bond, molecule.m_graph);
    }

    // The ids now come from the record, so the flags cannot be assumed; the next additions rely on
    // them.
    molecule.noteIdsRead();

    RingMembership::read(molecule.m_ringMembership, reader);
    if (version > 1)
        MoleculeProperties::read(molecule.m_properties, reader);
    if (version > 2) {
        const std::uint64_t centreCount = readSizeText(reader);
        for (std::uint64_t index = 0; index < centreCount; ++index) {
            TetrahedralCentre centre;
            TetrahedralCentre::read(centre, molecule, reader);
            // The result is ignored: a centre that is not valid for this graph is left out and
            // reading goes on.
            molecule.setTetrahedralCentre(centre);
        }
    }
    // Older records carry no origin kind. It becomes 0 if the first atom has a defined position;
    // otherwise a fresh molecule keeps its default of 4.
    if (version > 3) {
        molecule.m_originKind = readUnsignedText(reader);
    } else if (molecule.atomCount() > 0 && molecule.m_graph[0]->position().isDefined()) {
        molecule.m_originKind = 0;
    }
}

MoleculeText MoleculeText::fromMolecule(const Molecule& molecule)
{
    std::string bytes;
    ByteStreamWriter writer;
    // The writer must be attached to the string before the record is written. If the write throws,
    // the partial bytes go with the local string and no snapshot is made.
    writer.begin(bytes);
    Molecule::write(molecule, writer);
    return MoleculeText(std::move(bytes), 1);
}

} // namespace corvane
