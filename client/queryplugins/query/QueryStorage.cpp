// Byte-stream records and text-archive bodies of queries, query atoms, query bonds and the
// combined and recursive atom constraints.

#include "query/QueryStorage.h"

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/ArchivedGraph.h"
#include "chemistry/ByteStream.h"
#include "chemistry/CheckedTextArchive.h"
#include "query/ClassVersion.h"
#include "query/CombinedAtomConstraints.h"
#include "query/ConstraintFactory.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureConstraint.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/void_cast.hpp>

#include <algorithm>
#include <string>
#include <tuple>
#include <type_traits>

// Stores queries in two forms: byte-stream records through write and read, and Boost archive
// bodies through save and load. Atoms hold constraints, and a recursive constraint holds a whole
// query, so both forms can re-enter themselves. The thread-local state of NestingGuard limits that
// depth, and LoadScope lets archive loading reject an object that contains itself. Each writer and
// its reader must keep the same field order, and stored version numbers decide which fields a
// reader expects. Malformed input raises an exception, which queryFromArchiveText turns into an
// empty pointer and a message.
VARNEX_COMPOSITE_ATOM_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_EXPORT_IMPLEMENT)

using corvane::ByteStreamReader;
using corvane::ByteStreamWriter;

namespace {

/// Counts the combined and recursive constraints being read on this thread, so that a hostile
/// record cannot nest them until the stack runs out.
class NestingGuard
{
public:
    // Depth is the number of guards alive on this thread, with combined and recursive constraints
    // sharing one count. Siblings do not add up, because each guard gives its level back when it
    // ends. With the limit of 100, 60 combined constraints around 40 recursive ones pass; one more
    // inside them makes depth 101 and throws.
    explicit NestingGuard(const char* what)
    {
        if (++depth > maxStoredConstraintNesting) {
            // A constructor that throws gets no destructor call, so the increment has to be undone
            // here. Otherwise each refused record would permanently lower the limit for this
            // thread.
            --depth;
            throw QueryRecordError(std::string(what) + " nested deeper than " +
                                   std::to_string(maxStoredConstraintNesting) + " levels");
        }
    }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    static thread_local int depth;
};

thread_local int NestingGuard::depth = 0;

/// The query objects (queries, query atoms, combined and recursive constraints) whose archive
/// bodies are being read on this thread. An archive's object reference can name one of them from
/// inside its own body; holding it would make the object contain itself, and matching would
/// recurse without end.
class LoadScope
{
public:
    explicit LoadScope(const void* object) { loading.push_back(object); }
    // Scopes are local variables, so they end in reverse order and the last entry is the one this
    // scope pushed. A scope that outlived an inner one would remove the wrong object.
    ~LoadScope() { loading.pop_back(); }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

    template <class T> static bool isLoading(const T* object)
    {
        const void* identity = object;
        // A pointer to a base may differ from the address of the whole object. The cast yields the
        // address of the most derived object, which is what the load functions register with their
        // own this pointer.
        if constexpr (std::is_polymorphic_v<T>)
            identity = dynamic_cast<const void*>(object);
        return object && std::find(loading.begin(), loading.end(), identity) != loading.end();
    }

private:
    static thread_local std::vector<const void*> loading;
};

thread_local std::vector<const void*> LoadScope::loading;

/// Throws (after dropping the list, which would otherwise keep the object alive through itself)
/// when an entry of the list just read is an object still being read.
template <class T> void refuseCycle(std::vector<boost::shared_ptr<T>>& list, const char* what)
{
    for (const auto& entry : list)
        if (LoadScope::isLoading(entry.get())) {
            // Clearing invalidates the loop's iterators and the current entry, so the throw has to
            // follow at once and must not use the entry.
            list.clear();
            throw QueryRecordError(std::string(what) + ": a constraint contains itself");
        }
}

/// The count, then the type code and record of each constraint.
template <class T>
void writeConstraints(ByteStreamWriter& writer, const std::vector<boost::shared_ptr<T>>& list)
{
    corvane::writeSizeText(writer, list.size());
    for (const auto& constraint : list) {
        // The code comes before the record because the reader must know which class to build
        // before it can read the fields. Entries are dereferenced without a check, so a list must
        // hold no empty pointer when it is written.
        corvane::writeSizeText(writer, static_cast<std::uint64_t>(constraint->typeCode()));
        constraint->write(writer);
    }
}

/// Reads one entry after another with readOne(reader): a count cannot make the reader allocate
/// ahead.
template <class ReadOne> auto readConstraints(ByteStreamReader& reader, ReadOne readOne)
{
    const std::uint64_t count = corvane::readSizeText(reader);
    // The element type is whatever readOne returns, so the same loop serves atom, bond and
    // substructure constraints. Each readOne call must consume the type code as well as the
    // record, or the next entry starts at the wrong byte.
    std::vector<decltype(readOne(reader))> list;
    for (std::uint64_t index = 0; index < count; ++index)
        list.push_back(readOne(reader));
    return list;
}

std::vector<AtomConstraintPtr> readAtomConstraints(ByteStreamReader& reader)
{
    return readConstraints(reader, readAtomConstraint);
}

// An archive can hold a null pointer as a list element, whereas the byte-stream writers
// dereference every entry. Rejecting nulls on load keeps that precondition true.
template <class T>
void requireEntries(const std::vector<boost::shared_ptr<T>>& list, const char* what)
{
    for (const auto& entry : list)
        if (!entry)
            throw QueryRecordError(std::string(what) + " holds an empty constraint");
}

/// A list of n constraints is joined by n-1 operators (or by none: all AND); any other number
/// would be written back as another pattern.
template <class T>
void requireOperatorCount(const std::vector<boost::shared_ptr<T>>& list,
                          const chemistry::LogicCombination& logic, const char* what)
{
    // No operators at all joins every constraint by AND, as stored queries have always read.
    const std::size_t expected = list.empty() ? 0 : list.size() - 1;
    // Three constraints are accepted with two operators or none, while one or three operators
    // throw. An empty list accepts only an empty operator list.
    if (!logic.operators().empty() && logic.operators().size() != expected)
        throw QueryRecordError(std::string(what) + ": " + std::to_string(list.size()) +
                               " constraints joined by " +
                               std::to_string(logic.operators().size()) + " operators");
}

// Atoms are added in stored order, so the atom read at position n becomes vertex n, the number by
// which the stored bonds refer to it.
template <class Archive> void loadQueryAtoms(Archive& archive, int count, QueryGraph& graph)
{
    for (int index = 0; index < count; ++index) {
        QueryAtomPtr atom;
        archive& atom;
        if (!atom)
            throw QueryRecordError("query archive: empty query atom at vertex " +
                                   std::to_string(index));
        // Catches an atom that returns through its own constraints: atom A holds a recursive
        // constraint whose query lists A as a vertex. A is still registered by QueryAtom::load at
        // that moment, so the inner query is refused.
        if (LoadScope::isLoading(atom.get()))
            throw QueryRecordError("query archive: a query atom contains itself");
        boost::add_vertex(atom, graph);
    }
}

void addStoredBond(long long source, long long target, const QueryBondPtr& bond, QueryGraph& graph,
                   const char* what)
{
    // The count is made signed so that a negative stored index can be compared as it is. With 3
    // atoms, indexes 0 to 2 pass, while -1 and 3 throw.
    const auto vertexCount = static_cast<long long>(boost::num_vertices(graph));
    for (const long long index : {source, target})
        if (index < 0 || index >= vertexCount)
            throw InvalidAtomReferenceError(
                std::string(what) + ": query bond refers to query atom " + std::to_string(index) +
                ", but the query has " + std::to_string(vertexCount) + " atoms");
    if (!bond)
        throw QueryRecordError(std::string(what) + ": empty query bond");
    // The casts to unsigned are valid only after the range check above; a negative index would
    // otherwise become a huge vertex number.
    boost::add_edge(static_cast<std::size_t>(source), static_cast<std::size_t>(target), bond,
                    graph);
}

} // namespace

// Query atom

void QueryAtom::write(ByteStreamWriter& writer) const
{
    writer.writeByte(recordVersion);
    writeConstraints(writer, m_constraints);
    // A position with a NaN or infinite component is written as none, which the reader takes.
    const bool hasPosition = m_position.isStorable();
    // The flag tells the reader whether two coordinates follow. Without it the label would be read
    // from the wrong place.
    writer.writeBool(hasPosition);
    if (hasPosition) {
        corvane::writeFloatText(writer, m_position.x());
        corvane::writeFloatText(writer, m_position.y());
    }
    writer.writeString(m_label);
    m_logic.write(writer);
    writer.writeBool(m_optional);
}

void QueryAtom::read(ByteStreamReader& reader)
{
    // Read aside and assigned at the end, so a failed read leaves the atom as it was.
    const int version = reader.readByte();
    auto constraints = readAtomConstraints(reader);
    corvane::XYCoordinate position;
    if (reader.readBool()) {
        // Two separate statements fix the order of x and y. As arguments of a single constructor
        // call, the two reads could run in either order.
        const float x = corvane::readFiniteFloatText(reader, "query atom x");
        const float y = corvane::readFiniteFloatText(reader, "query atom y");
        position = corvane::XYCoordinate(x, y);
    }
    std::string label = reader.readString();
    chemistry::LogicCombination logic;
    logic.read(reader);
    // Records below version 2 carry no such flag, so the atom keeps the value it had before the
    // read.
    bool optional = m_optional;
    if (version >= 2)
        optional = reader.readBool();
    requireOperatorCount(constraints, logic, "query atom record");

    // Everything that can reject the record has run by now. Keep further checks above this point,
    // or a refused record could leave a half-changed atom.
    m_constraints = std::move(constraints);
    m_position = position;
    m_label = std::move(label);
    m_logic = std::move(logic);
    m_optional = optional;
    m_edits.note();
}

template <class Archive> void QueryAtom::save(Archive& archive, const unsigned int) const
{
    // New fields belong at the end with a higher class version, since load decides by version
    // where an older body stops. Moving a field would make existing archives unreadable.
    archive& m_constraints;
    archive& m_position;
    archive& m_label;
    archive& m_logic;
    boost::serialization::void_cast_register<QueryAtom, corvane::Annotations>();
    archive& boost::serialization::base_object<corvane::Annotations>(*this);
}

template <class Archive> void QueryAtom::load(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<QueryAtom, Archive>(version, "QueryAtom");
    // Registered before the constraints are read, because the checks for a reference back to this
    // atom run while those nested bodies are loading.
    const LoadScope scope(this);
    // Members are loaded in place, so the edit is noted before the first one changes. A load that
    // throws halfway then still counts as an edit.
    m_edits.note();
    archive& m_constraints;
    requireEntries(m_constraints, "query atom archive");
    // Finds outer objects too, not just direct self-reference. If combined constraint C holds a
    // recursive constraint whose query contains this atom, and the atom's list names C, then C is
    // still registered and the load throws.
    refuseCycle(m_constraints, "query atom archive");
    archive& m_position;
    // Each version adds one field to the body: version 0 ends after the position, version 1 adds
    // the label, version 2 the operators and version 3 the annotations. Fields missing from an
    // older body keep the values the atom already has.
    if (version >= 1)
        archive& m_label;
    if (version >= 2) {
        archive& m_logic;
        requireOperatorCount(m_constraints, m_logic, "query atom archive");
    }
    if (version >= 3) {
        boost::serialization::void_cast_register<QueryAtom, corvane::Annotations>();
        archive& boost::serialization::base_object<corvane::Annotations>(*this);
    }
}

// Query bond

void QueryBond::write(ByteStreamWriter& writer) const
{
    writer.writeByte(recordVersion);
    writeConstraints(writer, m_constraints);
    m_logic.write(writer);
}

void QueryBond::read(ByteStreamReader& reader)
{
    // The version byte is consumed to reach the constraint list; its value does not change how the
    // rest is read.
    reader.readByte();
    ConstraintList constraints = readConstraints(reader, readBondConstraint);
    chemistry::LogicCombination logic;
    logic.read(reader);
    requireOperatorCount(constraints, logic, "query bond record");
    m_constraints = std::move(constraints);
    m_logic = std::move(logic);
    m_edits.note();
}

template <class Archive> void QueryBond::save(Archive& archive, const unsigned int) const
{
    archive& m_constraints;
    archive& m_logic;
}

template <class Archive> void QueryBond::load(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<QueryBond, Archive>(version, "QueryBond");
    m_edits.note();
    archive& m_constraints;
    requireEntries(m_constraints, "query bond archive");
    // Version 0 bodies end after the constraints, so reading operators from them would consume
    // data that belongs to the next object.
    if (version >= 1) {
        archive& m_logic;
        requireOperatorCount(m_constraints, m_logic, "query bond archive");
    }
}

// Query

void SubstructureSearchQuery::write(ByteStreamWriter& writer) const
{
    writer.writeByte(recordVersion);
    corvane::writeIntText(writer, static_cast<int>(boost::num_vertices(m_graph)));
    // Atoms are written in vertex order because the bonds below name their ends by vertex index.
    for (std::size_t vertex = 0; vertex < boost::num_vertices(m_graph); ++vertex)
        m_graph[vertex]->write(writer);
    corvane::writeIntText(writer, static_cast<int>(boost::num_edges(m_graph)));
    for (const auto& edge : boost::make_iterator_range(boost::edges(m_graph))) {
        // Vertex indexes take 16 bits in the record, which covers 0 to 65535. The wide value is
        // handed to the checked writer so that it can be tested before it is narrowed.
        writer.writeCheckedU16(static_cast<std::int64_t>(boost::source(edge, m_graph)),
                               "query bond source vertex");
        writer.writeCheckedU16(static_cast<std::int64_t>(boost::target(edge, m_graph)),
                               "query bond target vertex");
        m_graph[edge]->write(writer);
    }
    writer.writeString(m_name);
    writeConstraints(writer, m_substructureConstraints);
    m_logic.write(writer);
}

void SubstructureSearchQuery::read(ByteStreamReader& reader)
{
    // Everything is read aside first; the query changes only when the whole record was read.
    reader.readByte();
    const int atomCount = corvane::readIntText(reader);
    // A negative count would simply skip the loop and pass for a query without atoms, so it is
    // refused explicitly.
    if (atomCount < 0)
        throw QueryRecordError("query record: negative atom count " + std::to_string(atomCount));
    std::vector<QueryAtomPtr> atoms;
    for (int index = 0; index < atomCount; ++index) {
        auto atom = boost::make_shared<QueryAtom>();
        atom->read(reader);
        atoms.push_back(atom);
    }
    const std::size_t vertexTotal = boost::num_vertices(m_graph) + atoms.size();
    const int bondCount = corvane::readIntText(reader);
    if (bondCount < 0)
        throw QueryRecordError("query record: negative bond count " + std::to_string(bondCount));
    std::vector<std::tuple<std::size_t, std::size_t, QueryBondPtr>> bonds;
    for (int index = 0; index < bondCount; ++index) {
        const std::size_t source = reader.readU16();
        const std::size_t target = reader.readU16();
        // Checked as soon as both ends are known, before the bond's own record is read. For a
        // record of 5 atoms read into a new query, vertex 4 passes and vertex 5 throws.
        for (const std::size_t vertex : {source, target})
            if (vertex >= vertexTotal)
                throw InvalidAtomReferenceError("query record: query bond refers to query atom " +
                                                std::to_string(vertex) + ", but the query has " +
                                                std::to_string(vertexTotal) + " atoms");
        auto bond = boost::make_shared<QueryBond>();
        bond->read(reader);
        bonds.emplace_back(source, target, bond);
    }
    std::string name = reader.readString();
    // The lambda adapts a reader that also needs the vertex total to the one-argument form that
    // readConstraints calls.
    SubstructureConstraintList constraints =
        readConstraints(reader, [vertexTotal](ByteStreamReader& from) {
            return readSubstructureConstraint(from, vertexTotal);
        });
    chemistry::LogicCombination logic;
    logic.read(reader);

    // Atoms go in before bonds, since a bond can only join vertices that exist.
    for (const auto& atom : atoms)
        addAtom(atom);
    for (const auto& [source, target, bond] : bonds)
        addBond(source, target, bond);
    m_name = std::move(name);
    m_substructureConstraints = std::move(constraints);
    m_logic = std::move(logic);
}

template <class Archive>
void SubstructureSearchQuery::save(Archive& archive, const unsigned int) const
{
    const int unused = 0;
    const int vertexCount = static_cast<int>(boost::num_vertices(m_graph));
    const int edgeCount = static_cast<int>(boost::num_edges(m_graph));
    // A zero that carries no query data leads the body, followed by both counts. They precede the
    // atoms and bonds so that a loader knows how many of each to expect.
    archive& unused;
    archive& vertexCount;
    archive& edgeCount;
    for (std::size_t vertex = 0; vertex < boost::num_vertices(m_graph); ++vertex)
        archive& m_graph[vertex];
    for (const auto& edge : boost::make_iterator_range(boost::edges(m_graph))) {
        const int source = static_cast<int>(boost::source(edge, m_graph));
        const int target = static_cast<int>(boost::target(edge, m_graph));
        archive& source;
        archive& target;
        archive& m_graph[edge];
    }
    archive& m_name;
    archive& m_substructureConstraints;
    archive& m_logic;
}

template <class Archive>
void SubstructureSearchQuery::load(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<SubstructureSearchQuery, Archive>(version,
                                                                       "SubstructureSearchQuery");
    const LoadScope scope(this);
    // Filled aside and swapped in, so a failed load leaves the query as it was.
    Graph graph;
    // Hides the member function of the same name: bonds go into the graph passed in, not into
    // m_graph, which must stay unchanged until the load succeeds.
    const auto addBond = [](int source, int target, const QueryBondPtr& bond, Graph& into) {
        addStoredBond(source, target, bond, into, "query archive");
    };
    // Version 0 bodies go through a different graph loader. Both loaders get the same two
    // callbacks, so atoms and bonds face the same checks in either case.
    if (version >= 1)
        corvane::loadGraphBody<QueryRecordError>(archive, graph, "query archive",
                                                 loadQueryAtoms<Archive>, addBond);
    else
        corvane::loadOldGraphBody<QueryRecordError>(archive, graph, "query archive",
                                                    loadQueryAtoms<Archive>, addBond);
    std::string name;
    SubstructureConstraintList constraints;
    chemistry::LogicCombination logic;
    archive& name;
    archive& constraints;
    requireEntries(constraints, "query archive");
    // Atom ids are checked against the graph just loaded, because m_graph still holds the old
    // contents. The check for empty entries must come first, since each constraint is dereferenced
    // here.
    for (const auto& constraint : constraints)
        checkConstraintAtomIds(*constraint, boost::num_vertices(graph));
    if (version >= 2)
        archive& logic;

    m_graph.swap(graph);
    m_name = std::move(name);
    // Cached results belong to the graph that was just swapped out, so they must not survive it.
    m_sectionCache.clear();
    m_substructureConstraints = std::move(constraints);
    m_logic = std::move(logic);
}

// Combined atom constraint

void CombinedAtomConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(recordVersion);
    writeConstraints(writer, m_children);
    m_logic.write(writer);
    writer.writeCheckedByte(m_matchMode, "combined constraint match mode");
}

void CombinedAtomConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    // Has to exist before the children are read, because a nested combined or recursive constraint
    // takes its own guard inside that call.
    const NestingGuard guard("combined atom constraint");
    reader.readByte();
    auto children = readAtomConstraints(reader);
    chemistry::LogicCombination logic;
    logic.read(reader);
    const int matchMode = reader.readByte();
    requireOperatorCount(children, logic, "combined atom constraint record");
    // Assigned only after the match mode and the operator count were accepted, so a rejected
    // record leaves the children, operators and mode as they were.
    m_children = std::move(children);
    m_logic = std::move(logic);
    m_matchMode = matchMode;
}

template <class Archive>
void CombinedAtomConstraint::save(Archive& archive, const unsigned int) const
{
    archive& boost::serialization::base_object<AtomConstraint>(*this);
    archive& m_children;
    archive& m_logic;
    // Applies the same test as load, so a combination that load would refuse raises an error while
    // saving.
    requireOperatorCount(m_children, m_logic, "combined atom constraint archive");
    archive& m_matchMode;
}

template <class Archive>
void CombinedAtomConstraint::load(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<CombinedAtomConstraint, Archive>(version,
                                                                      "CombinedAtomConstraint");
    const NestingGuard guard("combined atom constraint");
    const LoadScope scope(this);
    archive& boost::serialization::base_object<AtomConstraint>(*this);
    archive& m_children;
    requireEntries(m_children, "combined atom constraint archive");
    // Runs right after the children are read, while this constraint and the objects around it are
    // still registered.
    refuseCycle(m_children, "combined atom constraint archive");
    archive& m_logic;
    requireOperatorCount(m_children, m_logic, "combined atom constraint archive");
    archive& m_matchMode;
}

// Recursive atom constraint

void RecursiveAtomConstraint::write(ByteStreamWriter& writer) const
{
    writer.writeByte(recordVersion);
    // The flag lets an absent query be stored: when it is false, the match mode follows directly.
    writer.writeBool(static_cast<bool>(m_query));
    if (m_query)
        m_query->write(writer);
    writer.writeCheckedByte(m_matchMode, "recursive constraint match mode");
}

void RecursiveAtomConstraint::read(ByteStreamReader& reader)
{
    noteEdit();
    const NestingGuard guard("recursive atom constraint");
    reader.readByte();
    boost::shared_ptr<SubstructureSearchQuery> query;
    if (reader.readBool()) {
        // The nested query is read into a new object, and m_query takes it only after the match
        // mode was read too. A failure inside it leaves the previous query in place.
        query = boost::make_shared<SubstructureSearchQuery>();
        query->read(reader);
    }
    const int matchMode = reader.readByte();
    m_query = query;
    m_matchMode = matchMode;
}

template <class Archive>
void RecursiveAtomConstraint::save(Archive& archive, const unsigned int) const
{
    archive& boost::serialization::base_object<AtomConstraint>(*this);
    archive& m_query;
    archive& m_matchMode;
    archive& m_matchOption;
}

template <class Archive>
void RecursiveAtomConstraint::load(Archive& archive, const unsigned int version)
{
    corvane::refuseNewerClassVersion<RecursiveAtomConstraint, Archive>(version,
                                                                       "RecursiveAtomConstraint");
    const NestingGuard guard("recursive atom constraint");
    const LoadScope scope(this);
    archive& boost::serialization::base_object<AtomConstraint>(*this);
    archive& m_query;
    if (LoadScope::isLoading(m_query.get())) {
        // Letting go of the query breaks the ownership ring of query, atom, constraint and query
        // again, which would otherwise keep all of them alive after the exception.
        m_query.reset();
        throw QueryRecordError("recursive atom constraint archive: a query contains itself");
    }
    // Version 0 bodies kept neither: such a constraint reads plain, as it always has.
    int matchMode = 0;
    bool matchOption = false;
    if (version >= 1) {
        archive& matchMode;
        archive& matchOption;
    }
    // Assigned for version 0 as well, so an object that is loaded again does not keep the mode and
    // option of its earlier contents.
    m_matchMode = matchMode;
    m_matchOption = matchOption;
}

boost::shared_ptr<SubstructureSearchQuery> queryFromArchiveText(std::string_view text,
                                                                std::string* error)
{
    // Failures of the archive and of the load checks derive from std::exception and end here. The
    // caller's error string is written only on failure, so test the returned pointer rather than
    // the string.
    try {
        corvane::CheckedTextArchive archive(text);
        auto query = boost::make_shared<SubstructureSearchQuery>();
        archive >> *query;
        return query;
    } catch (const std::exception& failure) {
        if (error)
            *error = failure.what();
    }
    return {};
}

// The save and load templates are defined in this source file, so other files can link only to the
// archive types instantiated here: text and binary, in both directions.
#define VARNEX_INSTANTIATE_BODIES(Class)                                                           \
    template void Class::save(boost::archive::text_oarchive&, const unsigned int) const;           \
    template void Class::load(boost::archive::text_iarchive&, const unsigned int);                 \
    template void Class::save(boost::archive::binary_oarchive&, const unsigned int) const;         \
    template void Class::load(boost::archive::binary_iarchive&, const unsigned int);

VARNEX_INSTANTIATE_BODIES(QueryAtom)
VARNEX_INSTANTIATE_BODIES(QueryBond)
VARNEX_INSTANTIATE_BODIES(SubstructureSearchQuery)
VARNEX_INSTANTIATE_BODIES(CombinedAtomConstraint)
VARNEX_INSTANTIATE_BODIES(RecursiveAtomConstraint)

#undef VARNEX_INSTANTIATE_BODIES
