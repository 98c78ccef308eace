#pragma once

// One vertex of a substructure query: atom constraints joined by a logic combination, a drawing
// position, a display label, annotations and an optional flag.

#include "chemistry/Annotations.h"
#include "chemistry/Coordinates.h"
#include "chemistry/Elements.h"
#include "query/AtomConstraints.h"
#include "query/EditStamp.h"
#include "query/LogicCombination.h"

#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
class ByteStreamReader;
class ByteStreamWriter;
class Molecule;
} // namespace corvane

class CombinedAtomConstraint;
class QueryAtom;

using QueryAtomPtr = boost::shared_ptr<QueryAtom>;

/// The option word that says which constraints a query built from a molecule derives from each
/// atom and bond (bit meanings with buildQueryFromMolecule and the builders below).
using QueryBuildOptions = std::uint32_t;

class QueryAtom : public corvane::Annotations
{
public:
    using ConstraintList = std::vector<AtomConstraintPtr>;
    using const_iterator = ConstraintList::const_iterator;

    static constexpr int recordVersion = 2;

    QueryAtom();
    /// One ElementTypeConstraint of the element.
    explicit QueryAtom(corvane::ElementType elementType);
    /// Member-wise; the constraint objects are shared with the copy.
    QueryAtom(const QueryAtom& other);
    QueryAtom& operator=(const QueryAtom& other);
    ~QueryAtom() override;

    /// Null: query atoms are archived only through pointers of their own type.
    const char* get_key() const override;

    /// Appends the constraint, joined by operator 1 when the list is not empty; an empty pointer
    /// is ignored.
    void addConstraint(const AtomConstraintPtr& constraint);
    void addConstraintWithOperator(chemistry::AndOrOperatorType op,
                                   const AtomConstraintPtr& constraint);
    /// Replaces the constraints of its kind (removeConstraintsOfSameKind); joined by operator 3
    /// when the list then holds an OR, else by 1.
    void setConstraint(const AtomConstraintPtr& constraint);
    /// Removes the constraint (pointer identity) and the operator before it.
    bool removeConstraint(const AtomConstraintPtr& constraint);
    void clearConstraints();

    const_iterator constraintsBegin() const { return m_constraints.begin(); }
    const_iterator constraintsEnd() const { return m_constraints.end(); }
    const ConstraintList& constraints() const { return m_constraints; }
    std::size_t constraintCount() const { return m_constraints.size(); }

    /// Empty when the constraint is not held; 1 for the first; else the operator before it.
    std::optional<chemistry::AndOrOperatorType>
    operatorBefore(const AtomConstraintPtr& constraint) const;
    const chemistry::LogicCombination& logicCombination() const { return m_logic; }

    bool matches(std::size_t vertex, const corvane::Molecule& molecule) const;
    /// The same, with the constraints reading the molecule's invariants where they can.
    bool matches(std::size_t vertex, const corvane::Molecule& molecule,
                 const MoleculeInvariants& invariants) const;

    std::string& label() { return m_label; }
    const std::string& label() const { return m_label; }
    void setLabel(const std::string& label);

    const corvane::XYCoordinate& position() const { return m_position; }
    /// Setting the position it holds, bit for bit, is no change: the drawing sets every query
    /// atom's position each time it reads its query.
    void setPosition(const corvane::XYCoordinate& position)
    {
        if (std::bit_cast<std::uint32_t>(position.x()) ==
                std::bit_cast<std::uint32_t>(m_position.x()) &&
            std::bit_cast<std::uint32_t>(position.y()) ==
                std::bit_cast<std::uint32_t>(m_position.y()))
            return;
        m_position = position;
        m_moves.note();
    }

    /// When set, the search may leave this query atom unmatched. Set by stored records.
    bool isOptional() const { return m_optional; }
    void setOptional(bool optional)
    {
        m_optional = optional;
        m_edits.note();
    }

    /// Moves with every change of the constraint list, the position, the flag and the
    /// constraints held (also those changed in place). Not seen: the label changed through its
    /// reference and the annotations, which a caller that keeps values compares itself.
    std::uint64_t editStamp() const;
    /// The same but for the position: unchanged while only the position changed.
    std::uint64_t editStampButPosition() const;

    /// True for a single-element query atom of that element.
    bool isSingleElement(corvane::ElementType elementType) const;

    /// Byte-stream record; the annotations are not part of it.
    void write(corvane::ByteStreamWriter& writer) const;
    void read(corvane::ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int version) const;
    template <class Archive> void load(Archive& archive, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    ConstraintList m_constraints;
    corvane::XYCoordinate m_position;
    std::string m_label;
    mutable chemistry::LogicCombination m_logic; // caches fill during matching
    bool m_optional = false;
    EditStamp m_edits;
    /// Of the changes of the position alone.
    EditStamp m_moves;
};

/// True when the constraints, joined by the combination, hold for the atom. An empty list holds;
/// all-AND and all-OR combinations stop at the first deciding result.
bool matchConstraintList(const std::vector<AtomConstraintPtr>& constraints, std::size_t vertex,
                         const corvane::Molecule& molecule,
                         chemistry::LogicCombination& combination);
bool matchConstraintList(const std::vector<AtomConstraintPtr>& constraints, std::size_t vertex,
                         const corvane::Molecule& molecule, const MoleculeInvariants& invariants,
                         chemistry::LogicCombination& combination);

/// Constraints of the atom whose class is T, including the children of class T of its combined
/// constraints (one level), each right after its combined constraint.
template <class T> std::vector<boost::shared_ptr<T>> findAtomConstraints(const QueryAtom& atom);

#define VARNEX_FIND_ATOM_CONSTRAINTS(Class, Code, Key)                                             \
    extern template std::vector<boost::shared_ptr<Class>> findAtomConstraints<Class>(              \
        const QueryAtom&);
VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_FIND_ATOM_CONSTRAINTS)
#undef VARNEX_FIND_ATOM_CONSTRAINTS

/// Removes every constraint of the atom whose dynamic class is the constraint's, also the
/// children of that class of its combined constraints; combined constraints left empty go too.
void removeConstraintsOfSameClass(const AtomConstraint& constraint, QueryAtom& atom);
/// The same for the constraint's kind: its class, and for bond counts also its count kind and
/// ring flag, so that a heavy-atom count leaves a count of all bonds alone.
void removeConstraintsOfSameKind(const AtomConstraint& constraint, QueryAtom& atom);

/// Element lists of the element constraints with the match mode, concatenated.
std::vector<corvane::ElementType> elementTypeList(const QueryAtom& atom, int matchMode);
boost::shared_ptr<ElementTypeConstraint> firstElementTypeConstraint(const QueryAtom& atom);
/// The element drawn for the query atom (carbon unless one is listed).
corvane::ElementType representativeElement(const QueryAtom& atom);
bool isAnyElementQueryAtom(const QueryAtom& atom);
bool hasUnusualElementCount(const QueryAtom& atom);
bool isSingleElementQueryAtom(const QueryAtom& atom);
bool isAromaticQueryAtom(const QueryAtom& atom);
/// F, Cl, Br, I: the elements of "any halogen".
const std::vector<corvane::ElementType>& halogenElements();
/// Hydrogen and carbon: the elements that "any heteroatom" refuses.
const std::vector<corvane::ElementType>& nonHeteroatomElements();
/// True when elements read with the match mode stand for any halogen: exactly the halogens
/// (in any order), listed rather than refused.
bool listsAnyHalogen(int matchMode, std::vector<corvane::ElementType> elements);
/// True when they stand for any heteroatom: exactly hydrogen and carbon, refused (match mode 1).
bool listsAnyHeteroatom(int matchMode, std::vector<corvane::ElementType> elements);
/// F, Cl, Br, I.
boost::shared_ptr<ElementTypeConstraint> makeHalogenConstraint();
/// Neither carbon nor hydrogen.
boost::shared_ptr<ElementTypeConstraint> makeHeteroatomConstraint();

void removeBondCountConstraints(QueryAtom& atom, int countKind, int ringBondsOnly);
/// Replaces the bond-count constraints of that kind; nothing for an empty condition.
void setBondCountConstraint(QueryAtom& atom, int countKind, int ringBondsOnly,
                            const IntConditionPtr& condition);

/// "H2", "H>=2", "h0"; empty unless there is exactly one hydrogen count constraint.
std::string hydrogenCountLabel(const QueryAtom& atom);
/// "D3", "x2", "Y>1".
std::string bondCountConstraintLabel(const BondCountConstraint& constraint);
std::string bondCountLabel(const QueryAtom& atom);

/// Reads one int from a text archive; the target keeps its value when the text does not decode.
/// Returns whether it decoded.
bool intFromArchiveText(const std::string& text, int& value);
/// The same for an archived list of ints; the list holds what was read before an error.
bool intVectorFromArchiveText(const std::string& text, std::vector<int>& values);

/// A copy of the query atom's position.
corvane::XYCoordinate queryAtomPosition(const QueryAtomPtr& atom);

/// A new query atom for the molecule's atom at the vertex, with the constraints the options ask
/// for.
QueryAtomPtr makeQueryAtomFromAtom(std::size_t vertex, const corvane::Molecule& molecule,
                                   QueryBuildOptions options);

BOOST_CLASS_VERSION(QueryAtom, 3)
