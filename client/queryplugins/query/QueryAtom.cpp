/*
 * Holds a query atom's list of constraints, joined by a LogicCombination, and the functions that
 * match, search, edit, label and build such lists. Edits go through shared list helpers that get
 * the constraints and the operators together, and each edit is noted for the edit stamp. The
 * questions about elements, aromaticity and counts start from findAtomConstraints(), which looks
 * at the list and one level into combined constraints, whatever operators join them.
 * makeQueryAtomFromAtom() goes the other way and turns an atom of a molecule into constraints
 * picked by option bits.
 */
#include "query/QueryAtom.h"
#include "chemistry/ArchivePointerOwnership.h"

#include "chemistry/Atom.h"
#include "chemistry/CheckedTextArchive.h"
#include "chemistry/Hydrogens.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "query/CombinedAtomConstraints.h"
#include "query/ConstraintList.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/make_shared.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>

#include <algorithm>
#include <exception>
#include <sstream>
#include <type_traits>
#include <typeinfo>

using chemistry::AndOrOperatorType;
using chemistry::LogicCombination;

namespace {

constexpr auto carbon = static_cast<corvane::ElementType>(6);

bool sameClass(const AtomConstraint& a, const AtomConstraint& b)
{
    // Compares the dynamic classes exactly; a base class and a class derived from it are
    // different.
    return typeid(a) == typeid(b);
}

/// Deletes the first occurrence of prefix followed by "=" (the "=" only).
void dropEqualsAfter(std::string& text, const std::string& prefix)
{
    // An empty prefix would match the first "=" anywhere and so take a sign out of the condition
    // itself.
    if (prefix.empty())
        return;
    // With the prefix "D", "D=3" becomes "D3", while "D>=3" has no "D=" and stays as it is.
    const auto found = text.find(prefix + "=");
    if (found != std::string::npos)
        text.erase(found + prefix.size(), 1);
}

/// The prefix and the condition's text, with no "=" right after the prefix.
std::string prefixedConditionText(const std::string& prefix, const IntConditionPtr& condition)
{
    // A missing condition leaves the prefix alone as the text.
    std::string text = prefix;
    if (condition)
        text += condition->toString();
    dropEqualsAfter(text, prefix);
    return text;
}

} // namespace

QueryAtom::QueryAtom() = default;

QueryAtom::QueryAtom(corvane::ElementType elementType)
{
    // Goes through addConstraint() so that the operators and the edit stamp follow the list from
    // the start.
    addConstraint(boost::make_shared<ElementTypeConstraint>(elementType));
}

// Copies the list of pointers, not the constraints: both query atoms then hold the same constraint
// objects, and a change made to one of these shows in both.
QueryAtom::QueryAtom(const QueryAtom& other) = default;

QueryAtom& QueryAtom::operator=(const QueryAtom& other) = default;

QueryAtom::~QueryAtom() = default;

const char* QueryAtom::get_key() const
{
    return nullptr;
}

void QueryAtom::addConstraint(const AtomConstraintPtr& constraint)
{
    addConstraintWithOperator(chemistry::HighPrecedenceAnd, constraint);
}

void QueryAtom::addConstraintWithOperator(AndOrOperatorType op, const AtomConstraintPtr& constraint)
{
    // The list and the operators are passed together because they must change together: n
    // constraints need n - 1 operators.
    chemistry::appendConstraint(m_constraints, m_logic, op, constraint);
    m_edits.note();
}

void QueryAtom::setConstraint(const AtomConstraintPtr& constraint)
{
    // Returns before anything is removed, so a null constraint leaves the atom unchanged.
    if (!constraint)
        return;
    // Removal comes first because it can take away the last OR, and the joining operator is chosen
    // from what is left. If A OR B remains, the new constraint C joins by the low-precedence AND,
    // giving (A OR B) AND C; with no OR left it joins by the plain AND.
    removeConstraintsOfSameKind(*constraint, *this);
    addConstraintWithOperator(m_logic.joiningOperator(), constraint);
}

bool QueryAtom::removeConstraint(const AtomConstraintPtr& constraint)
{
    // Noted before the removal, whose result is returned directly, and so also when the constraint
    // was not in the list.
    m_edits.note();
    return chemistry::removeConstraint(m_constraints, m_logic, constraint);
}

void QueryAtom::clearConstraints()
{
    chemistry::clearConstraints(m_constraints, m_logic);
    m_edits.note();
}

std::optional<AndOrOperatorType>
QueryAtom::operatorBefore(const AtomConstraintPtr& constraint) const
{
    return chemistry::operatorBefore(m_constraints, m_logic, constraint);
}

bool QueryAtom::matches(std::size_t vertex, const corvane::Molecule& molecule) const
{
    // Matching is const for callers, yet evaluating the combination fills its caches, so one query
    // atom must not be matched from two threads at once.
    return matchConstraintList(m_constraints, vertex, molecule, m_logic);
}

bool QueryAtom::matches(std::size_t vertex, const corvane::Molecule& molecule,
                        const MoleculeInvariants& invariants) const
{
    // The invariants must have been made from this molecule in its present state, because a
    // constraint is handed both and may read either.
    return matchConstraintList(m_constraints, vertex, molecule, invariants, m_logic);
}

void QueryAtom::setLabel(const std::string& label)
{
    // A caller may pass the atom's own label back by reference; nothing needs copying then. The
    // edit is noted in any case, even when the text stays the same.
    if (&label != &m_label)
        m_label = label;
    m_edits.note();
}

std::uint64_t QueryAtom::editStamp() const
{
    // The greater of both values, so that a change on either side raises the stamp. Callers that
    // do not care about moves use editStampButPosition().
    return std::max(editStampButPosition(), m_moves.value());
}

std::uint64_t QueryAtom::editStampButPosition() const
{
    // The constraints' own stamps count too, because a constraint can be changed through its
    // pointer without a call to this atom.
    return greatestEditStamp(m_edits.value(), m_constraints);
}

bool QueryAtom::isSingleElement(corvane::ElementType elementType) const
{
    if (!isSingleElementQueryAtom(*this))
        return false;
    // The check above has made sure that an element type constraint exists, so first is not null.
    // It may still list nothing while a later constraint holds the one type, hence the test for an
    // empty list.
    const auto first = firstElementTypeConstraint(*this);
    const auto types = first->elementTypes();
    return !types.empty() && types.front() == elementType;
}

bool matchConstraintList(const std::vector<AtomConstraintPtr>& constraints, std::size_t vertex,
                         const corvane::Molecule& molecule, LogicCombination& combination)
{
    // Both overloads share one way of walking the list and differ in the test for one constraint:
    // this one has the constraint read the molecule, the other also passes it the invariants.
    return chemistry::matchesConstraintList(
        constraints, combination,
        [&](const AtomConstraintPtr& constraint) { return constraint->matches(vertex, molecule); });
}

bool matchConstraintList(const std::vector<AtomConstraintPtr>& constraints, std::size_t vertex,
                         const corvane::Molecule& molecule, const MoleculeInvariants& invariants,
                         LogicCombination& combination)
{
    return chemistry::matchesConstraintList(
        constraints, combination, [&](const AtomConstraintPtr& constraint) {
            return constraint->matchesUsing(vertex, molecule, invariants);
        });
}

// The result follows the list's order, with the children of a combined constraint in that
// constraint's place. Only one level is opened: what a combined constraint inside another one
// holds is not found. A constraint held in two places is returned twice.
template <class T> std::vector<boost::shared_ptr<T>> findAtomConstraints(const QueryAtom& atom)
{
    std::vector<boost::shared_ptr<T>> found;
    for (const auto& constraint : atom.constraints()) {
        if (!constraint)
            continue;
        // The exact class is checked first, which makes the static cast valid.
        if (isOfFinalClass<T>(*constraint))
            found.push_back(boost::static_pointer_cast<T>(constraint));
        if (isOfFinalClass<CombinedAtomConstraint>(*constraint)) {
            const auto& combined = static_cast<const CombinedAtomConstraint&>(*constraint);
            for (const auto& child : combined.constraints())
                if (child && isOfFinalClass<T>(*child))
                    found.push_back(boost::static_pointer_cast<T>(child));
        }
    }
    return found;
}

#define VARNEX_FIND_ATOM_CONSTRAINTS(Class, Code, Key)                                             \
    template std::vector<boost::shared_ptr<Class>> findAtomConstraints<Class>(const QueryAtom&);
// The template's body is in this source file, so other files can link only against the classes
// instantiated here; a new constraint class has to be in this list before they can search for it.
VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_FIND_ATOM_CONSTRAINTS)
#undef VARNEX_FIND_ATOM_CONSTRAINTS

namespace {

/// Removes the atom's constraints that pass the test, also the children of its combined
/// constraints that do; combined constraints left empty go too.
template <class Test> void removeMatchingConstraints(QueryAtom& atom, Test test)
{
    // A copy, because removals change the atom's own list during the walk; its pointers also keep
    // a removed constraint alive until the loop is done with it.
    const auto snapshot = atom.constraints();
    for (const auto& held : snapshot) {
        if (test(*held)) {
            atom.removeConstraint(held);
            // A combined constraint that passes the test itself goes as a whole, without a look at
            // its children.
            continue;
        }
        if (!isOfFinalClass<CombinedAtomConstraint>(*held))
            continue;
        auto& combined = static_cast<CombinedAtomConstraint&>(*held);
        // Copied for the same reason as the outer list: the removal below changes the original.
        const auto children = combined.constraints();
        for (const auto& child : children)
            if (child && test(*child))
                combined.removeConstraint(child);
        // Tested after the children are gone; a combined constraint that was empty before is
        // dropped here as well.
        if (combined.hasNoConstraints())
            atom.removeConstraint(held);
    }
}

} // namespace

void removeConstraintsOfSameClass(const AtomConstraint& constraint, QueryAtom& atom)
{
    removeMatchingConstraints(
        atom, [&](const AtomConstraint& held) { return sameClass(held, constraint); });
}

void removeConstraintsOfSameKind(const AtomConstraint& constraint, QueryAtom& atom)
{
    // Bond count constraints of different count modes or ring flags stand side by side on one
    // atom, so replacing one must leave the others. For other constraints the class alone decides.
    if (const auto* count = constraintAs<BondCountConstraint>(&constraint))
        removeBondCountConstraints(atom, count->countMode(), count->ringBondsOnly());
    else
        removeConstraintsOfSameClass(constraint, atom);
}

std::vector<corvane::ElementType> elementTypeList(const QueryAtom& atom, int matchMode)
{
    std::vector<corvane::ElementType> types;
    for (const auto& constraint : findAtomConstraints<ElementTypeConstraint>(atom)) {
        // Constraints of another match mode are passed over, so listed and excluded elements do
        // not end up in one list.
        if (constraint->matchMode() != matchMode)
            continue;
        const auto listed = constraint->elementTypes();
        types.insert(types.end(), listed.begin(), listed.end());
    }
    return types;
}

boost::shared_ptr<ElementTypeConstraint> firstElementTypeConstraint(const QueryAtom& atom)
{
    const auto found = findAtomConstraints<ElementTypeConstraint>(atom);
    // Null when the atom has no such constraint; callers check this or make sure of one
    // beforehand.
    return found.empty() ? nullptr : found.front();
}

corvane::ElementType representativeElement(const QueryAtom& atom)
{
    const auto first = firstElementTypeConstraint(atom);
    // Carbon stands in when nothing restricts the element.
    if (!first || first->isUnrestricted())
        return carbon;
    // Takes in match mode 0 only, so an atom whose sole list has mode 1, such as the one from
    // makeHeteroatomConstraint(), also ends at carbon.
    const auto types = elementTypeList(atom, 0);
    if (types.empty())
        return carbon;
    // Hydrogen is passed over when something follows it: {hydrogen, nitrogen} gives nitrogen,
    // while hydrogen alone gives hydrogen.
    if (types.front() == corvane::Hydrogen && types.size() > 1)
        return types[1];
    return types.front();
}

bool isAnyElementQueryAtom(const QueryAtom& atom)
{
    const auto found = findAtomConstraints<ElementTypeConstraint>(atom);
    // True for an atom without element type constraints too, since std::all_of holds for an empty
    // range.
    return std::all_of(found.begin(), found.end(),
                       [](const auto& constraint) { return constraint->isUnrestricted(); });
}

bool hasUnusualElementCount(const QueryAtom& atom)
{
    // Types are added up over the constraints of mode 0: no type at all is unusual, and so are
    // two, even if both are the same element.
    return elementTypeList(atom, 0).size() != 1;
}

bool isSingleElementQueryAtom(const QueryAtom& atom)
{
    const auto found = findAtomConstraints<ElementTypeConstraint>(atom);
    if (found.empty())
        return false;
    // Summed over all the constraints found: two that each list carbon give 2 and so do not count
    // as a single element.
    std::size_t listed = 0;
    for (const auto& constraint : found) {
        if (constraint->matchMode() != 0)
            return false;
        listed += constraint->elementTypes().size();
    }
    return listed == 1;
}

bool isAromaticQueryAtom(const QueryAtom& atom)
{
    const auto found = findAtomConstraints<AtomAromaticityConstraint>(atom);
    // The emptiness test is needed because std::all_of is true for an empty range, which would
    // make an atom without aromaticity constraints aromatic.
    return !found.empty() && std::all_of(found.begin(), found.end(), [](const auto& constraint) {
        return constraint->constraintValue() == 0;
    });
}

const std::vector<corvane::ElementType>& halogenElements()
{
    // Fluorine, chlorine, bromine and iodine by atomic number. Keep the list ascending:
    // sameElements() sorts only the list it is compared with.
    static const std::vector<corvane::ElementType> halogens{
        static_cast<corvane::ElementType>(9), static_cast<corvane::ElementType>(17),
        static_cast<corvane::ElementType>(35), static_cast<corvane::ElementType>(53)};
    return halogens;
}

const std::vector<corvane::ElementType>& nonHeteroatomElements()
{
    // Ascending as well, for the same comparison: hydrogen is 1 and carbon 6.
    static const std::vector<corvane::ElementType> hydrogenAndCarbon{corvane::Hydrogen, carbon};
    return hydrogenAndCarbon;
}

namespace {

bool sameElements(std::vector<corvane::ElementType> elements,
                  const std::vector<corvane::ElementType>& wanted)
{
    // Sorts its own copy, so the order of the caller's list does not matter. Duplicates do: a list
    // that names fluorine twice is not equal to the halogens.
    std::sort(elements.begin(), elements.end());
    return elements == wanted;
}

} // namespace

bool listsAnyHalogen(int matchMode, std::vector<corvane::ElementType> elements)
{
    // Match mode 1 turns a list into an exclusion, so the same four elements then mean anything
    // but a halogen.
    return matchMode != 1 && sameElements(std::move(elements), halogenElements());
}

bool listsAnyHeteroatom(int matchMode, std::vector<corvane::ElementType> elements)
{
    // Any heteroatom is expressed as neither hydrogen nor carbon, hence the exclusion mode here.
    return matchMode == 1 && sameElements(std::move(elements), nonHeteroatomElements());
}

boost::shared_ptr<ElementTypeConstraint> makeHalogenConstraint()
{
    return boost::make_shared<ElementTypeConstraint>(halogenElements());
}

boost::shared_ptr<ElementTypeConstraint> makeHeteroatomConstraint()
{
    auto constraint = boost::make_shared<ElementTypeConstraint>(
        std::vector<corvane::ElementType>{carbon, corvane::Hydrogen});
    // Without this mode the constraint would list carbon and hydrogen as wanted, and
    // listsAnyHeteroatom() would not recognise it.
    constraint->setMatchMode(1);
    return constraint;
}

void removeBondCountConstraints(QueryAtom& atom, int countKind, int ringBondsOnly)
{
    removeMatchingConstraints(atom, [&](const AtomConstraint& held) {
        if (!isOfFinalClass<BondCountConstraint>(held))
            return false;
        const auto& count = static_cast<const BondCountConstraint&>(held);
        // Both values must agree: removing the all-bonds count with ring flag 1 leaves the one
        // with flag 0 in place.
        return count.countMode() == countKind && count.ringBondsOnly() == ringBondsOnly;
    });
}

void setBondCountConstraint(QueryAtom& atom, int countKind, int ringBondsOnly,
                            const IntConditionPtr& condition)
{
    if (!condition)
        return;
    auto constraint = boost::make_shared<BondCountConstraint>(condition);
    // The mode and the ring flag must be set before setConstraint(), which uses them to choose the
    // constraints to replace.
    constraint->setCountMode(countKind);
    constraint->setRingBondsOnly(ringBondsOnly);
    atom.setConstraint(constraint);
}

std::string hydrogenCountLabel(const QueryAtom& atom)
{
    const auto found = findAtomConstraints<HydrogenCountConstraint>(atom);
    // A label stands for exactly one constraint; with none or several the text is empty.
    if (found.size() != 1)
        return {};
    const auto& constraint = *found.front();
    return prefixedConditionText(constraint.countsImplicitHydrogens() ? "h" : "H",
                                 constraint.condition());
}

std::string bondCountConstraintLabel(const BondCountConstraint& constraint)
{
    std::string prefix;
    // A mode that is not listed keeps the prefix empty, and the condition's text then comes out
    // whole, including a leading "=". The ring flag changes the letter for AllBonds only. The "h"
    // used here is also what hydrogenCountLabel() writes for implicit hydrogens.
    switch (constraint.countMode()) {
    case BondCountConstraint::ExplicitBonds:
        prefix = "D";
        break;
    case BondCountConstraint::HeavyAndUnwedgedHydrogens:
        prefix = "h";
        break;
    case BondCountConstraint::AllBonds:
        prefix = constraint.ringBondsOnly() == 1 ? "x" : "X";
        break;
    case BondCountConstraint::HeavyAtoms:
        prefix = "Y";
        break;
    default:
        break;
    }
    return prefixedConditionText(prefix, constraint.condition());
}

std::string bondCountLabel(const QueryAtom& atom)
{
    std::string text;
    for (const auto& constraint : findAtomConstraints<BondCountConstraint>(atom))
        text += bondCountConstraintLabel(*constraint);
    return text;
}

bool intFromArchiveText(const std::string& text, int& value)
{
    try {
        corvane::CheckedTextArchive archive(text);
        // Read into a local, so that value is untouched when reading throws and false is returned.
        int read = 0;
        archive >> read;
        value = read;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool intVectorFromArchiveText(const std::string& text, std::vector<int>& values)
{
    // Read item by item so that a corrupted count allocates nothing.
    try {
        corvane::CheckedTextArchive archive(text);
        boost::serialization::collection_size_type count;
        archive >> count;
        boost::serialization::item_version_type itemVersion(0);
        // Archives of a library version above 3 store an item version after the count; it has to
        // be read there, or it would be taken for the first item.
        if (boost::serialization::library_version_type(3) < archive.get_library_version())
            archive >> itemVersion;
        // Cleared only once the header has been read. If an item fails later, values holds the
        // items read up to then, and the result is false.
        values.clear();
        for (std::size_t index = 0; index < count; ++index) {
            int item = 0;
            archive >> item;
            values.push_back(item);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

corvane::XYCoordinate queryAtomPosition(const QueryAtomPtr& atom)
{
    // Without an atom the result is a default-constructed coordinate.
    return atom ? atom->position() : corvane::XYCoordinate();
}

QueryAtomPtr makeQueryAtomFromAtom(std::size_t vertex, const corvane::Molecule& molecule,
                                   QueryBuildOptions options)
{
    const auto& source = corvane::graphVertex(molecule, vertex);
    auto queryAtom = boost::make_shared<QueryAtom>();
    // A vertex without an atom object gives a query atom with no constraints and no position taken
    // over.
    if (!source)
        return queryAtom;
    const auto& atom = *source;

    if (options & 0x1) {
        auto elementType = atom.elementType();
        bool isotopesAsHydrogen = false;
        // With this bit, deuterium and tritium are written as hydrogen plus a flag, and the
        // isotope itself goes into the mass number constraint near the end, if the atom has a mass
        // number set. Without it they keep their own element types.
        if ((options & 0x40000) &&
            (elementType == corvane::Deuterium || elementType == corvane::Tritium)) {
            elementType = corvane::Hydrogen;
            isotopesAsHydrogen = true;
        }
        auto constraint = boost::make_shared<ElementTypeConstraint>(elementType);
        constraint->setHydrogenIsotopesAsHydrogen(isotopesAsHydrogen);
        queryAtom->addConstraint(constraint);
    }
    if (options & 0x8) {
        // Requires exactly the number of neighbours that the atom has in the source molecule, in
        // rings or not.
        auto constraint = boost::make_shared<BondCountConstraint>(
            Conditions::makeEqualTo(static_cast<int>(corvane::vertexDegree(molecule, vertex))));
        constraint->setCountMode(BondCountConstraint::AllBonds);
        constraint->setRingBondsOnly(0);
        queryAtom->addConstraint(constraint);
    }
    if (options & 0x4) {
        auto constraint = boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(
            corvane::hydrogenNeighbourCount(vertex, molecule, corvane::protiumOnlyMode)));
        constraint->setCountMode(HydrogenCountConstraint::Total);
        queryAtom->addConstraint(constraint);
    }
    // With 0x4000 alone a neutral atom gets the constraint charge = 0. If 0x8000 is set too, a
    // charge of 0 adds nothing, while a charge of 1 still adds charge = 1.
    if ((options & 0x4000) && !((options & 0x8000) && atom.formalCharge() == 0)) {
        queryAtom->addConstraint(boost::make_shared<FormalChargeConstraint>(
            Conditions::makeEqualTo(atom.formalCharge())));
    }
    // Depends on no option bit.
    queryAtom->setPosition(atom.position());
    if (options & 0x10) {
        queryAtom->addConstraint(boost::make_shared<AtomStereoCIPConstraint>(
            atom.cipLabel(), static_cast<int>(options)));
    }
    if (options & 0x2) {
        // The value holds a list of ints as archive text; the constraint accepts one of these ids,
        // and an empty value adds none.
        const std::string linkIds = atom.value("LinkIDS");
        if (!linkIds.empty()) {
            std::vector<int> ids;
            intVectorFromArchiveText(linkIds, ids);
            queryAtom->addConstraint(
                boost::make_shared<AtomLinkIDConstraint>(Conditions::OneOf<int>(ids)));
        }
    }
    if (options & 0x400000) {
        const std::string mapId = atom.value("MapID");
        int value = 0;
        // A value that does not decode, or is negative, carries no map number.
        if (!mapId.empty() && intFromArchiveText(mapId, value) && value >= 0)
            corvane::setReactionMapId(*queryAtom, static_cast<unsigned int>(value));
    }
    // The same bit as for the hydrogen isotopes above; an atom whose mass number is unset stays
    // free in this respect.
    if ((options & 0x40000) && atom.massNumber() != corvane::unsetMassNumber) {
        queryAtom->addConstraint(
            boost::make_shared<MassNumberConstraint>(Conditions::makeEqualTo(atom.massNumber())));
    }
    return queryAtom;
}
