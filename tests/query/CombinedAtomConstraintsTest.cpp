/*
 * Checks atom constraints that are made of other constraints: groups that join children with
 * logical operators, and recursive constraints that run a whole query from one atom. Both are
 * asked through matches with a vertex index and a molecule, and match mode 1 normally turns the
 * answer round. The expected lists hold one answer for each vertex of the same small molecule, C0,
 * C1, O2 and N3. Editing, cloning, factory codes and visitors are covered too.
 */
#include "query/CombinedAtomConstraints.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "query/ConstraintFactory.h"
#include "query/ConstraintVisitors.h"
#include "query/SubstructureSearchQuery.h"
#include "query/Visitor.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using corvane::Atom;
using corvane::Bond;
using corvane::ElementType;
using corvane::Molecule;

namespace {

constexpr auto C = static_cast<ElementType>(6);
constexpr auto N = static_cast<ElementType>(7);
constexpr auto O = static_cast<ElementType>(8);

/// C0-C1-O2 and a separate N3.
Molecule ethanolAndNitrogen()
{
    // The order of adding fixes the vertex numbers that the expected lists rely on. No hydrogens
    // are added, so the vertices have 1, 2, 1 and 0 bonds.
    Molecule molecule;
    for (const auto element : {C, C, O, N})
        molecule.addAtom(boost::make_shared<Atom>(element));
    molecule.addBondOfType(0, 1, Bond::Single);
    molecule.addBondOfType(1, 2, Bond::Single);
    return molecule;
}

AtomConstraintPtr element(ElementType type)
{
    // Each call makes a new object, which matters below where a group looks up a child by pointer.
    return boost::make_shared<ElementTypeConstraint>(type);
}

/// Carbon bonded to oxygen, anchored at the carbon.
boost::shared_ptr<SubstructureSearchQuery> carbonBoundToOxygen()
{
    auto query = boost::make_shared<SubstructureSearchQuery>();
    // The first atom added is the anchor: with oxygen first, the constraint would hold for O2 and
    // no longer for C1.
    query->addAtomOfElement(C);
    query->addAtomOfElement(O);
    query->addBondOfType(0, 1, Bond::Single);
    return query;
}

// Counts the calls that accept makes. Besides corvane::Visitor it carries one interface for each
// of the two kinds of constraint; a visitor that lacks them is passed over.
struct RecordingVisitor : corvane::Visitor,
                          CombinedAtomConstraintVisitor,
                          RecursiveAtomConstraintVisitor
{
    void visit(const CombinedAtomConstraint&) override { ++combined; }
    void visit(const RecursiveAtomConstraint&) override { ++recursive; }
    int combined = 0;
    int recursive = 0;
};

} // namespace

TEST(CombinedAtomConstraintTest, EmptyGroupAndNegation)
{
    const Molecule molecule = ethanolAndNitrogen();
    CombinedAtomConstraint empty;
    EXPECT_TRUE(empty.hasNoConstraints());
    EXPECT_TRUE(empty.matches(0, molecule));
    // Negation applies to the empty group too, unlike a recursive constraint without a query,
    // which matches in both modes.
    empty.setMatchMode(1);
    EXPECT_FALSE(empty.matches(0, molecule));

    // not (C or N)
    CombinedAtomConstraint notCarbonOrNitrogen;
    notCarbonOrNitrogen.addConstraint(element(C));
    notCarbonOrNitrogen.addConstraintWithOperator(chemistry::Or, element(N));
    notCarbonOrNitrogen.setMatchMode(1);
    const std::vector<bool> expected{false, false, true, false};
    for (std::size_t vertex = 0; vertex < expected.size(); ++vertex) {
        SCOPED_TRACE(vertex);
        EXPECT_EQ(notCarbonOrNitrogen.matches(vertex, molecule), expected[vertex]);
    }
}

TEST(CombinedAtomConstraintTest, NestedGroupsFollowPrecedence)
{
    const Molecule molecule = ethanolAndNitrogen();
    // O or (not (C and degree 1)): matches O, the inner carbon and N, not the end carbon.
    auto terminalCarbon = boost::make_shared<CombinedAtomConstraint>();
    terminalCarbon->addConstraint(element(C));
    auto degreeOne = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(1));
    terminalCarbon->addConstraint(degreeOne);
    terminalCarbon->setMatchMode(1);
    CombinedAtomConstraint outer;
    outer.addConstraint(element(O));
    outer.addConstraintWithOperator(chemistry::Or, terminalCarbon);
    // C0 is a carbon with one bond, so the inner condition holds, its negation fails, and C0 is
    // not oxygen either. C1 has two bonds and N3 is no carbon, so the negated group accepts both;
    // O2 passes by the first child.
    const std::vector<bool> expected{false, true, true, true};
    for (std::size_t vertex = 0; vertex < expected.size(); ++vertex) {
        SCOPED_TRACE(vertex);
        EXPECT_EQ(outer.matches(vertex, molecule), expected[vertex]);
    }
}

TEST(CombinedAtomConstraintTest, ChildListEditing)
{
    struct Case
    {
        std::size_t removed;
        std::vector<int> operators;
    };
    // The group reads C Or N LowPrecedenceAnd O. Removing C drops the operator after it and leaves
    // LowPrecedenceAnd, 3; removing O drops the one before it and leaves Or, 2.
    for (const Case& c : {Case{0, {3}}, Case{2, {2}}}) {
        SCOPED_TRACE(c.removed);
        CombinedAtomConstraint group;
        const std::vector<AtomConstraintPtr> children{element(C), element(N), element(O)};
        group.addConstraint(children[0]);
        group.addConstraintWithOperator(chemistry::Or, children[1]);
        group.addConstraintWithOperator(chemistry::LowPrecedenceAnd, children[2]);
        EXPECT_TRUE(group.removeConstraint(children[c.removed]));
        const auto logic = group.logicCombination();
        EXPECT_EQ(std::vector<int>(logic.operators().begin(), logic.operators().end()),
                  c.operators);
        EXPECT_EQ(group.constraintCount(), 2u);
    }
    CombinedAtomConstraint group;
    const auto first = element(C);
    group.addConstraint(first);
    // Children are found by identity: an equal constraint in another object is not a member.
    EXPECT_FALSE(group.removeConstraint(element(C)));
    EXPECT_EQ(group.constraintCount(), 1u);
    // The first child reports HighPrecedenceAnd although nothing stands before it, while a
    // constraint outside the group gives an empty optional.
    EXPECT_EQ(group.operatorBefore(first), chemistry::HighPrecedenceAnd);
    EXPECT_FALSE(group.operatorBefore(element(C)).has_value());

    // A clone shares the children and copies the operators and match mode.
    group.addConstraintWithOperator(chemistry::Or, element(N));
    group.setMatchMode(1);
    const std::unique_ptr<CombinedAtomConstraint> clone(group.clone());
    // Equal lists mean the same child pointers, so a change to a child shows in both groups.
    EXPECT_EQ(clone->constraints(), group.constraints());
    EXPECT_TRUE(clone->logicCombination().containsOr());
    EXPECT_EQ(clone->matchMode(), 1);
}

TEST(CombinedAtomConstraintTest, FactoryCodesAndVisitors)
{
    // The caller owns the pointer the factory returns, so it is wrapped at once. The code passed
    // in must come back from typeCode.
    const std::unique_ptr<AtomConstraint> combined(createAtomConstraint(8));
    const std::unique_ptr<AtomConstraint> recursive(createAtomConstraint(14));
    ASSERT_TRUE(dynamic_cast<CombinedAtomConstraint*>(combined.get()));
    ASSERT_TRUE(dynamic_cast<RecursiveAtomConstraint*>(recursive.get()));
    EXPECT_EQ(combined->typeCode(), 8);
    EXPECT_EQ(recursive->typeCode(), 14);
    EXPECT_FALSE(dynamic_cast<RecursiveAtomConstraint&>(*recursive).query());

    RecordingVisitor visitor;
    combined->accept(visitor);
    recursive->accept(visitor);
    EXPECT_EQ(visitor.combined, 1);
    EXPECT_EQ(visitor.recursive, 1);
    struct Other : corvane::Visitor
    {
    } other;
    combined->accept(other); // no interface: nothing happens
}

TEST(RecursiveAtomConstraintTest, AnchoredMatchAndLastMatch)
{
    const Molecule molecule = ethanolAndNitrogen();
    RecursiveAtomConstraint constraint(carbonBoundToOxygen());
    EXPECT_FALSE(constraint.matches(0, molecule)); // C0 has no oxygen neighbour
    EXPECT_TRUE(constraint.lastMatchAtoms().empty());
    EXPECT_TRUE(constraint.matches(1, molecule));
    EXPECT_FALSE(constraint.matches(3, molecule));
    // The failed try at N3 has not cleared the match found at C1. The atoms come in query order,
    // the carbon first and then the oxygen.
    const auto atoms = constraint.lastMatchAtoms();
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(atoms[0], corvane::graphVertex(molecule, 1));
    EXPECT_EQ(atoms[1], corvane::graphVertex(molecule, 2));

    // In mode 1 the answers swap and the match is hidden, not dropped: back in mode 0 it is there
    // again without a new search.
    constraint.setMatchMode(1);
    EXPECT_TRUE(constraint.matches(0, molecule));
    EXPECT_FALSE(constraint.matches(1, molecule));
    EXPECT_TRUE(constraint.lastMatchAtoms().empty());
    constraint.setMatchMode(0);
    EXPECT_EQ(constraint.lastMatchAtoms().front(), corvane::graphVertex(molecule, 1));
}

TEST(RecursiveAtomConstraintTest, MissingOrEmptyQueryMatchesEverything)
{
    const Molecule molecule = ethanolAndNitrogen();
    // With no atoms to search for, the mode has no effect: negating does not turn the answer into
    // false.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        RecursiveAtomConstraint none;
        none.setMatchMode(mode);
        RecursiveAtomConstraint empty(boost::make_shared<SubstructureSearchQuery>());
        empty.setMatchMode(mode);
        for (std::size_t vertex = 0; vertex < 4; ++vertex) {
            EXPECT_TRUE(none.matches(vertex, molecule));
            EXPECT_TRUE(empty.matches(vertex, molecule));
        }
    }
}

TEST(RecursiveAtomConstraintTest, MatchOptionIgnoresHydrogens)
{
    Molecule molecule;
    molecule.addAtom(boost::make_shared<Atom>(C));
    molecule.addAtom(boost::make_shared<Atom>(corvane::Hydrogen));
    molecule.addBondOfType(0, 1, Bond::Single);
    auto query = boost::make_shared<SubstructureSearchQuery>();
    query->addAtomOfElement(C);
    query->addAtom(boost::make_shared<QueryAtom>()); // any atom
    query->addBondOfType(0, 1, Bond::Single);

    RecursiveAtomConstraint constraint(query);
    EXPECT_TRUE(constraint.matches(0, molecule));
    // The hydrogen is the only neighbour, so once it is ignored the open query atom has nothing to
    // take.
    constraint.setMatchOption(true);
    EXPECT_FALSE(constraint.matches(0, molecule));
}

TEST(RecursiveAtomConstraintTest, NestsInsideQueriesAndGroups)
{
    const Molecule molecule = ethanolAndNitrogen();
    // Carbon whose neighbour is a carbon bonded to oxygen: C[$(CO)] anchored at the first carbon.
    auto inner = boost::make_shared<QueryAtom>(C);
    inner->addConstraint(boost::make_shared<RecursiveAtomConstraint>(carbonBoundToOxygen()));
    auto outerQuery = boost::make_shared<SubstructureSearchQuery>();
    outerQuery->addAtomOfElement(C);
    outerQuery->addAtom(inner);
    outerQuery->addBondOfType(0, 1, Bond::Single);

    auto nested = boost::make_shared<RecursiveAtomConstraint>(outerQuery);
    CombinedAtomConstraint group; // nitrogen or the nested test
    group.addConstraint(element(N));
    group.addConstraintWithOperator(chemistry::Or, nested);
    // C0 passes because its neighbour C1 is a carbon bonded to O2. C1 fails: its neighbour C0 has
    // no oxygen and O2 is no carbon. O2 is neither nitrogen nor carbon, and N3 passes by the first
    // child.
    const std::vector<bool> expected{true, false, false, true};
    for (std::size_t vertex = 0; vertex < expected.size(); ++vertex) {
        SCOPED_TRACE(vertex);
        EXPECT_EQ(group.matches(vertex, molecule), expected[vertex]);
    }

    // The clone copies the searcher and shares the query and the last match.
    const std::unique_ptr<RecursiveAtomConstraint> clone(nested->clone());
    EXPECT_EQ(clone->query(), nested->query());
    EXPECT_EQ(clone->lastMatchAtoms(), nested->lastMatchAtoms());
    EXPECT_TRUE(clone->matches(0, molecule));
}
