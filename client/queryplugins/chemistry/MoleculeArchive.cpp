// Text-archive bodies of molecules and their properties, and decoding of molecule snapshots.

#include "chemistry/Molecule.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/ArchiveVersion.h"
#include "chemistry/ArchivedGraph.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/CheckedTextArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <boost/uuid/uuid_serialize.hpp>

#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace corvane {

namespace {

/// Atoms of a graph block: each must be present and listed once.
template <class Archive> void loadAtoms(Archive& archive, int count, MoleculeGraph& graph)
{
    // Boost's pointer tracking restores a repeated reference to the same Atom object, so comparing
    // raw addresses is enough to catch a vertex that repeats an earlier one.
    std::set<const Atom*> seen;
    for (int index = 0; index < count; ++index) {
        AtomPtr atom;
        archive& atom;
        if (!atom)
            throw std::runtime_error("molecule archive: null atom at vertex " +
                                     std::to_string(index));
        if (!seen.insert(atom.get()).second)
            throw std::runtime_error("molecule archive: atom listed twice at vertex " +
                                     std::to_string(index));
        boost::add_vertex(atom, graph);
    }
}

// Checks one stored bond record before it touches the graph. With vecS vertices, boost::add_edge
// enlarges the graph when an index lies past its end, so an unchecked index would create vertices
// holding null atoms.
void addLoadedEdge(int source, int target, const BondPtr& bond, MoleculeGraph& graph)
{
    // A signed 64-bit count keeps the comparisons signed; against an unsigned one, -1 would turn
    // into a huge index. With 5 atoms, source 2 and target 9, the message names 9; if both are out
    // of range it names the source.
    const auto vertexCount = static_cast<long long>(boost::num_vertices(graph));
    if (source < 0 || target < 0 || source >= vertexCount || target >= vertexCount)
        throw std::runtime_error(
            "molecule archive: bond vertex index " +
            std::to_string(source < 0 || source >= vertexCount ? source : target) +
            " is not an atom of the " + std::to_string(vertexCount));
    if (!bond)
        throw std::runtime_error("molecule archive: null bond");
    boost::add_edge(static_cast<std::size_t>(source), static_cast<std::size_t>(target), bond,
                    graph);
}

} // namespace

template <class Archive> void MoleculeProperties::serialize(Archive& archive, unsigned int version)
{
    if constexpr (Archive::is_loading::value)
        refuseNewerClassVersion<MoleculeProperties>(version, "corvane::MoleculeProperties");
    archive& m_word;
}

// Writes a zero, the two counts, the atoms in vertex order, then a source, target and bond for
// each edge. Bonds refer to atoms by position: a chain of three atoms gives 0, 3, 2, its atoms,
// then 0 1 bond and 1 2 bond.
template <class Archive> void Molecule::save(Archive& archive, unsigned int /*version*/) const
{
    const int unused = 0;
    const int vertexCount = static_cast<int>(atomCount());
    const int edgeCount = static_cast<int>(bondCount());
    archive& unused;
    archive& vertexCount;
    archive& edgeCount;
    for (std::size_t vertex = 0; vertex < atomCount(); ++vertex)
        archive& m_graph[vertex];
    for (const Edge& edge : boost::make_iterator_range(boost::edges(m_graph))) {
        const int source = static_cast<int>(boost::source(edge, m_graph));
        const int target = static_cast<int>(boost::target(edge, m_graph));
        archive& source;
        archive& target;
        archive& m_graph[edge];
    }
    // These trailing fields must keep the order in which load reads them. A further field belongs
    // at the end, with a higher class version and its own version test in load.
    archive& m_uuid;
    archive& m_ringMembership;
    archive& m_properties;
    archive& m_originKind;
}

// Reads every class version up to the current one. Version 0 holds the graph alone, 1 adds the
// uuid, 2 the rings, 3 changes the graph layout, 4 adds the properties and 5 the origin kind.
template <class Archive> void Molecule::load(Archive& archive, unsigned int version)
{
    refuseNewerClassVersion<Molecule>(version, "corvane::Molecule");
    m_kept.drop();
    // Filled aside and swapped in, so a failed load leaves the molecule as it was.
    Graph graph;
    if (version >= 3)
        loadGraphBody<std::runtime_error>(archive, graph, "molecule archive", loadAtoms<Archive>,
                                          addLoadedEdge);
    else
        loadOldGraphBody<std::runtime_error>(archive, graph, "molecule archive", loadAtoms<Archive>,
                                             addLoadedEdge);

    // Version 0 carries nothing after the graph, so atoms are numbered by vertex, bonds get id 0,
    // and the uuid, rings, properties and origin kind already in the object stay.
    if (version == 0) {
        for (std::size_t vertex = 0; vertex < boost::num_vertices(graph); ++vertex)
            graph[vertex]->setId(static_cast<int>(vertex));
        for (const Edge& edge : boost::make_iterator_range(boost::edges(graph)))
            graph[edge]->setId(0);
        m_graph.swap(graph);
        m_stereoCentres.clear();
        noteIdsRead();
        return;
    }

    // The locals start from the current members so that fields absent from an older archive keep
    // their values. A version 2 archive replaces the uuid and rings but leaves the properties and
    // origin kind alone.
    boost::uuids::uuid uuid = m_uuid;
    RingMembership ringMembership = m_ringMembership;
    MoleculeProperties properties = m_properties;
    std::uint32_t originKind = m_originKind;
    archive& uuid;
    if (version > 1)
        archive& ringMembership;
    if (version > 3)
        archive& properties;
    if (version > 4)
        archive& originKind;

    // Members change only after the last read has succeeded. Stereo centres are not archived, so
    // those of the previous graph are cleared, and noteIdsRead comes after the new graph is in
    // place.
    m_graph.swap(graph);
    m_uuid = uuid;
    m_ringMembership = ringMembership;
    m_properties = properties;
    m_originKind = originKind;
    m_stereoCentres.clear();
    noteIdsRead();
}

// Decodes by format: 1 is a byte stream, anything else a text archive that starts with an integer
// kind. Exceptions raised while decoding are printed and turned into a null pointer, so callers
// must test the result.
MoleculePtr MoleculeText::toMolecule(const MoleculeText& snapshot)
{
    // Empty text counts as an empty molecule, not as a failure, so the result here is non-null.
    if (snapshot.m_text.empty())
        return boost::make_shared<Molecule>();
    try {
        if (snapshot.m_format == 1) {
            auto molecule = boost::make_shared<Molecule>(boost::uuids::uuid{});
            ByteStreamReader reader;
            reader.open(snapshot.m_text);
            Molecule::read(*molecule, reader);
            return molecule;
        }
        CheckedTextArchive archive(snapshot.m_text);
        // A kind of 0 or 1 gives a null pointer without any message; from 2 upwards the molecule
        // follows in the archive.
        int kind = 0;
        archive >> kind;
        if (kind < 2)
            return {};
        auto molecule = boost::make_shared<Molecule>();
        archive >> *molecule;
        return molecule;
    } catch (const boost::archive::archive_exception& error) {
        // archive_exception derives from std::exception, so this handler must stay ahead of the
        // next one to be reached.
        std::cout << "Caught archive exception: " << error.what() << std::endl;
    } catch (const std::exception& error) {
        // The std::runtime_error thrown by loadAtoms and addLoadedEdge ends up here.
        std::cout << "Caught standard library exception: " << error.what() << std::endl;
    } catch (...) {
        std::cout << "Unknown exception caught" << std::endl;
    }
    return {};
}

// The template bodies exist only in this source file, so other sources can link only against the
// archive types listed here. Supporting another archive type needs its own lines.
template void MoleculeProperties::serialize(boost::archive::text_iarchive&, unsigned int);
template void MoleculeProperties::serialize(boost::archive::text_oarchive&, unsigned int);
template void MoleculeProperties::serialize(boost::archive::binary_iarchive&, unsigned int);
template void MoleculeProperties::serialize(boost::archive::binary_oarchive&, unsigned int);
template void Molecule::save(boost::archive::text_oarchive&, unsigned int) const;
template void Molecule::load(boost::archive::text_iarchive&, unsigned int);
template void Molecule::save(boost::archive::binary_oarchive&, unsigned int) const;
template void Molecule::load(boost::archive::binary_iarchive&, unsigned int);

} // namespace corvane
