/*
 * Tests an atom against conditions that are themselves made of query objects. A combined
 * constraint runs its children through the AND/OR logic, and a recursive one runs a nested
 * substructure search that starts at the tested atom. Both pass the molecule invariants down when
 * the caller supplies them, so inner and outer tests read the same data. The recursive test also
 * keeps its latest match for lastMatchAtoms, which makes a matching call change the object.
 */
#include "query/CombinedAtomConstraints.h"

#include "query/ConstraintList.h"
#include "query/ConstraintVisitors.h"
#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"
#include "query/Visitor.h"

using chemistry::AndOrOperatorType;

VARNEX_COMPOSITE_ATOM_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_ACCEPT)

// Combined

bool CombinedAtomConstraint::matches(std::size_t vertex, const corvane::Molecule& molecule) const
{
    const bool result = matchConstraintList(m_children, vertex, molecule, m_logic);
    // The inversion applies to the finished result of the group, not to each child.
    return m_matchMode == 1 ? !result : result;
}

bool CombinedAtomConstraint::matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                                          const MoleculeInvariants& invariants) const
{
    const bool result = matchConstraintList(m_children, vertex, molecule, invariants, m_logic);
    return m_matchMode == 1 ? !result : result;
}

void CombinedAtomConstraint::addConstraint(const AtomConstraintPtr& constraint)
{
    addConstraintWithOperator(chemistry::HighPrecedenceAnd, constraint);
}

void CombinedAtomConstraint::addConstraintWithOperator(AndOrOperatorType op,
                                                       const AtomConstraintPtr& constraint)
{
    chemistry::appendConstraint(m_children, m_logic, op, constraint);
    // The stamp moves even when an empty pointer was passed and the list stayed the same.
    noteEdit();
}

bool CombinedAtomConstraint::removeConstraint(const AtomConstraintPtr& constraint)
{
    // Noted before the removal is tried, so the stamp also moves when the child is not found.
    noteEdit();
    return chemistry::removeConstraint(m_children, m_logic, constraint);
}

std::uint64_t CombinedAtomConstraint::editStamp() const
{
    // Children are shared pointers that other owners can edit, so the group's own stamp is not
    // enough. With an own stamp of 5 and children at 3 and 9 the result is 9.
    return greatestEditStamp(AtomConstraint::editStamp(), m_children);
}

std::optional<AndOrOperatorType>
CombinedAtomConstraint::operatorBefore(const AtomConstraintPtr& constraint) const
{
    return chemistry::operatorBefore(m_children, m_logic, constraint);
}

// Recursive

RecursiveAtomConstraint::RecursiveAtomConstraint()
    : m_searcher(std::make_unique<SubstructureSearcher>())
{
}

RecursiveAtomConstraint::RecursiveAtomConstraint(boost::shared_ptr<SubstructureSearchQuery> query)
    : m_searcher(std::make_unique<SubstructureSearcher>()), m_query(std::move(query))
{
}

// A search changes the searcher, so each copy needs its own. The query is only shared, so an edit
// made to it shows in both constraints.
RecursiveAtomConstraint::RecursiveAtomConstraint(const RecursiveAtomConstraint& other)
    : AtomConstraint(other), m_searcher(std::make_unique<SubstructureSearcher>(*other.m_searcher)),
      m_query(other.m_query), m_matchMode(other.m_matchMode), m_matchOption(other.m_matchOption),
      m_lastMatch(other.m_lastMatch)
{
}

RecursiveAtomConstraint& RecursiveAtomConstraint::operator=(const RecursiveAtomConstraint& other)
{
    if (this != &other) {
        *m_searcher = *other.m_searcher;
        m_query = other.m_query;
        m_matchMode = other.m_matchMode;
        m_matchOption = other.m_matchOption;
        m_lastMatch = other.m_lastMatch;
    }
    return *this;
}

// Defined here because the header only forward-declares SubstructureSearcher, and unique_ptr needs
// the complete type to delete it.
RecursiveAtomConstraint::~RecursiveAtomConstraint() = default;

bool RecursiveAtomConstraint::matches(std::size_t vertex, const corvane::Molecule& molecule) const
{
    return anchoredSearchHolds(vertex, molecule, nullptr);
}

bool RecursiveAtomConstraint::matchesUsing(std::size_t vertex, const corvane::Molecule& molecule,
                                           const MoleculeInvariants& invariants) const
{
    return anchoredSearchHolds(vertex, molecule, &invariants);
}

bool RecursiveAtomConstraint::anchoredSearchHolds(std::size_t vertex,
                                                  const corvane::Molecule& molecule,
                                                  const MoleculeInvariants* invariants) const
{
    // The null test must come first, as the count dereferences the query. This exit also comes
    // before the match mode, so a missing or empty query holds even in mode 1.
    if (!m_query || corvane::vertexCount(*m_query) == 0)
        return true;
    // Ties query atom 0 to the tested atom: for vertex 7 the search starts from the pair {0, 7}.
    const AtomMapping seed{{0, vertex}};
    // One match settles whether the query is found. The limit and the flag are set on every call,
    // so a changed match option takes effect at the next test.
    m_searcher->setMaxMatches(1);
    m_searcher->setFlag(m_matchOption);
    // The nested search reads what the enclosing search reads.
    const auto& found = m_searcher->searchWithin(molecule, invariants, m_query, seed);
    // Returns before a match is stored, so m_lastMatch keeps whatever an earlier plain test left
    // there.
    if (m_matchMode == 1)
        return found.empty();
    // A failed search does not clear m_lastMatch either, so it can belong to an earlier atom.
    if (found.empty())
        return false;
    m_lastMatch = found.front();
    return true;
}

std::vector<boost::shared_ptr<corvane::Atom>> RecursiveAtomConstraint::lastMatchAtoms() const
{
    // The mode is checked as well, because a match stored before a switch to mode 1 is still held.
    if (!m_lastMatch || m_matchMode == 1)
        return {};
    return matchedAtomsOf(*m_lastMatch);
}
