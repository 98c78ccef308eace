/*
 * Edits, matches and summarises the constraints of one query edge, and builds such edges from a
 * molecule's bonds. Edits pass the constraint list and its logic combination together to the
 * chemistry helpers, because the operators belong to positions in the list, and also mark m_edits.
 * Matching gives the same pair to a helper along with a test for a single constraint. The free
 * functions pick constraints out by class to derive a type to draw, a label or a yes/no answer.
 */
#include "query/QueryBond.h"

#include "query/ConstraintList.h"

#include <boost/make_shared.hpp>

#include <type_traits>
#include <typeinfo>

using chemistry::AndOrOperatorType;

namespace {

/// True without bond type constraints; else when a listed type meets the test in a plain
/// constraint, or fails it in an excluding one.
template <class Test> bool allowsBondTypeWhere(const QueryBond& bond, Test test)
{
    const auto found = findBondConstraints<BondTypeConstraint>(bond);
    // An edge with no type constraint admits every type. Constraints that exist but list no types
    // fall through to false instead.
    if (found.empty())
        return true;
    for (const auto& constraint : found) {
        const bool plain = constraint->matchMode() == 0;
        for (const auto listed : constraint->bondTypes())
            if (test(listed) == plain)
                return true;
    }
    return false;
}

} // namespace

QueryBond::QueryBond(corvane::Bond::Type type)
{
    addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                              boost::make_shared<BondTypeConstraint>(type));
}

// The new bond starts with its own m_logic and m_edits, so operators and the edit stamp do not
// carry over. Cloning keeps later in-place changes to one bond's constraints out of the other; the
// defaulted assignment copies the pointers and so shares the objects.
QueryBond::QueryBond(const QueryBond& other)
{
    for (const auto& constraint : other.m_constraints)
        if (constraint)
            m_constraints.emplace_back(constraint->clone());
}

QueryBond::~QueryBond() = default;

void QueryBond::addConstraintWithOperator(AndOrOperatorType op, const BondConstraintPtr& constraint)
{
    chemistry::appendConstraint(m_constraints, m_logic, op, constraint);
    m_edits.note();
}

bool QueryBond::removeConstraint(const BondConstraintPtr& constraint)
{
    // Noted before the outcome is known, so the stamp moves even when the constraint is not held.
    m_edits.note();
    return chemistry::removeConstraint(m_constraints, m_logic, constraint);
}

void QueryBond::clearConstraints()
{
    chemistry::clearConstraints(m_constraints, m_logic);
    m_edits.note();
}

std::uint64_t QueryBond::editStamp() const
{
    // Taking the greatest of the bond's own stamp and those of its constraints makes a constraint
    // changed in place visible, although m_edits does not move then.
    return greatestEditStamp(m_edits.value(), m_constraints);
}

bool QueryBond::matches(const corvane::Molecule::Edge& edge,
                        const corvane::Molecule& molecule) const
{
    return chemistry::matchesConstraintList(
        m_constraints, m_logic,
        [&](const BondConstraintPtr& constraint) { return constraint->matches(edge, molecule); });
}

bool QueryBond::matches(const corvane::Molecule::Edge& edge, const corvane::Molecule& molecule,
                        const BondInvariants& bond) const
{
    return chemistry::matchesConstraintList(
        m_constraints, m_logic, [&](const BondConstraintPtr& constraint) {
            return constraint->matchesUsing(edge, molecule, bond);
        });
}

void QueryBond::setBondType(corvane::Bond::Type type)
{
    // The default-constructed constraint serves only to name the class to remove. Removal has to
    // come first, or the new constraint would be removed as well; the replacement therefore ends
    // up last in the list.
    removeBondConstraintsOfSameClass(BondTypeConstraint(), *this);
    addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                              boost::make_shared<BondTypeConstraint>(type));
}

void QueryBond::setAromaticBondType()
{
    setBondType(corvane::Bond::Aromatic);
}

// By the convention of makeQueryBondFromBond, 0 asks for a ring bond and 1 for a chain bond.
void QueryBond::setBondCyclicity(int value)
{
    removeBondConstraintsOfSameClass(BondCyclicityConstraint(), *this);
    addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                              boost::make_shared<BondCyclicityConstraint>(value));
}

std::vector<corvane::Bond::Type> QueryBond::bondTypes() const
{
    const auto found = findBondConstraints<BondTypeConstraint>(*this);
    // The match mode is not reported, so an excluding list looks the same as a plain one here.
    return found.empty() ? std::vector<corvane::Bond::Type>() : found.front()->bondTypes();
}

template <class T> std::vector<boost::shared_ptr<T>> findBondConstraints(const QueryBond& bond)
{
    // With a final class, the exact class test finds every T and the static cast below is valid.
    static_assert(std::is_final_v<T>);
    std::vector<boost::shared_ptr<T>> found;
    for (const auto& constraint : bond.constraints())
        if (constraint && isOfFinalClass<T>(*constraint))
            found.push_back(boost::static_pointer_cast<T>(constraint));
    return found;
}

// The template body is visible only in this source file, so another constraint class needs its own
// instantiation here and an extern declaration in the header.
template std::vector<boost::shared_ptr<BondTypeConstraint>>
findBondConstraints<BondTypeConstraint>(const QueryBond&);
template std::vector<boost::shared_ptr<BondCyclicityConstraint>>
findBondConstraints<BondCyclicityConstraint>(const QueryBond&);

void removeBondConstraintsOfSameClass(const BondConstraint& constraint, QueryBond& bond)
{
    // A copy, because removeConstraint changes the list being walked; its shared pointers also
    // keep each constraint alive during its removal.
    const auto snapshot = bond.constraints();
    for (const auto& held : snapshot)
        if (held && typeid(*held) == typeid(constraint))
            bond.removeConstraint(held);
}

bool isAromaticOnlyQueryBond(const QueryBond& bond)
{
    const auto found = findBondConstraints<BondTypeConstraint>(bond);
    // Without a type constraint any type may match, so the bond is not aromatic only, whereas
    // hasAromaticBondType answers true for it.
    if (found.empty())
        return false;
    for (const auto& constraint : found) {
        const auto types = constraint->bondTypes();
        const bool plain = constraint->matchMode() == 0;
        for (const auto type : types)
            if (corvane::isAromaticBondType(type) != plain)
                return false;
    }
    return true;
}

corvane::Bond::Type representativeBondType(const QueryBond& bond)
{
    // Tested first so that any type isAromaticBondType accepts is drawn as Aromatic, not as the
    // listed value.
    if (isAromaticOnlyQueryBond(bond))
        return corvane::Bond::Aromatic;
    const auto found = findBondConstraints<BondTypeConstraint>(bond);
    if (!found.empty()) {
        const auto types = found.front()->bondTypes();
        // Types listed under match mode 1 are refused ones, so none of them can stand for the
        // bond. A plain list of Double and Single gives Double; an excluding list of Double falls
        // back to Single.
        if (!types.empty() && found.front()->matchMode() != 1)
            return types.front();
    }
    return corvane::Bond::Single;
}

bool hasAromaticBondType(const QueryBond& bond)
{
    return allowsBondTypeWhere(
        bond, [](corvane::Bond::Type type) { return corvane::isAromaticBondType(type); });
}

bool hasBondType(const QueryBond& bond, corvane::Bond::Type type)
{
    return allowsBondTypeWhere(bond, [type](corvane::Bond::Type listed) { return listed == type; });
}

std::string bondCyclicityLabel(const QueryBond& bond)
{
    const auto found = findBondConstraints<BondCyclicityConstraint>(bond);
    if (found.empty())
        return {};
    const int value = found.front()->constraintValue();
    // Constraints that disagree give no label: values 0 and 1 together return an empty string,
    // while two zeros return "r".
    for (const auto& constraint : found)
        if (constraint->constraintValue() != value)
            return {};
    return value != 0 ? "ch" : "r";
}

QueryBondPtr makeQueryBondFromBond(const corvane::Bond& bond, QueryBuildOptions options)
{
    auto queryBond = boost::make_shared<QueryBond>();
    const auto add = [&](const BondConstraintPtr& constraint) {
        queryBond->addConstraintWithOperator(chemistry::HighPrecedenceAnd, constraint);
    };
    // This bit suppresses the type constraint, while the other bits tested here request one.
    // Options 0 thus yield the type alone, and 0x100400 on a ring bond yields only cyclicity 0.
    if (!(options & 0x100000))
        add(boost::make_shared<BondTypeConstraint>(bond.type()));
    if (options & 0x400) {
        const auto inRing = bond.inRing();
        if (inRing)
            add(boost::make_shared<BondCyclicityConstraint>(0));
        else if (!inRing)
            add(boost::make_shared<BondCyclicityConstraint>(1));
    }
    // A zero wedge adds nothing, so a bond drawn without one leaves the query open on that point.
    if ((options & 0x800) && bond.wedge() != 0)
        add(boost::make_shared<BondWedgeTypeConstraint>(bond.wedge()));
    // Stereo is constrained only on a double bond with a nonzero value; the constraint also
    // receives the whole option word.
    if ((options & 0x200) && bond.doubleBondStereo() != 0 && bond.type() == corvane::Bond::Double)
        add(boost::make_shared<BondStereoCIPConstraint>(bond.doubleBondStereo(),
                                                        static_cast<int>(options)));
    return queryBond;
}
