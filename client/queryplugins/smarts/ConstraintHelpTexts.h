#pragma once

// English help texts of query atoms, query bonds and atom constraints.

#include "smarts/ConstraintGroups.h"

#include "query/ConstraintVisitors.h"
#include "query/Visitor.h"

#include <string>
#include <vector>

class QueryAtom;
class QueryBond;

class AtomHelpTextVisitor : public AtomConstraintVisitor
{
public:
    ~AtomHelpTextVisitor() override;

    void visit(const AnyAtomConstraint& constraint) override;
    void visit(const AtomAromaticityConstraint& constraint) override;
    void visit(const AtomLinkIDConstraint& constraint) override;
    void visit(const AtomStereoCIPConstraint& constraint) override;
    void visit(const AtomValenceConstraint& constraint) override;
    void visit(const BondCountConstraint& constraint) override;
    void visit(const CombinedAtomConstraint& constraint) override;
    void visit(const ElementTypeConstraint& constraint) override;
    void visit(const FormalChargeConstraint& constraint) override;
    void visit(const HydrogenCountConstraint& constraint) override;
    void visit(const IsotopeConstraint& constraint) override;
    void visit(const MassNumberConstraint& constraint) override;
    void visit(const RecursiveAtomConstraint& constraint) override;
    void visit(const RingCountConstraint& constraint) override;
    void visit(const RingSizeConstraint& constraint) override;

    std::string text;
};

class BondHelpTextVisitor : public BondConstraintVisitor
{
public:
    ~BondHelpTextVisitor() override;

    void visit(const AnyBondConstraint& constraint) override;
    void visit(const BondCyclicityConstraint& constraint) override;
    void visit(const BondStereoCIPConstraint& constraint) override;
    void visit(const BondTypeConstraint& constraint) override;
    /// Leaves the text as it was: wedges have no help text.
    void visit(const BondWedgeTypeConstraint& constraint) override;

    std::string text;
};

std::string queryAtomHelpText(const QueryAtom& atom);
std::string queryBondHelpText(const QueryBond& bond);
std::string constraintHelpText(AtomHelpTextVisitor& visitor, const AtomConstraintPtr& constraint);
std::string memberHelpText(const AtomConstraintPtr& constraint);

/// Joins one text per group by the groups' operators, with parentheses where precedence needs
/// them.
std::string joinGroupTexts(std::vector<std::string> texts, const ConstraintGrouping& grouping);
std::string joinGroupTexts(std::vector<std::string> texts, const BondConstraintGrouping& grouping);
void parenthesize(std::string& text);

/// Fluorine, chlorine, bromine and iodine, each once, not negated.
bool isAnyHalogen(const ElementTypeConstraint& constraint);
/// Negated hydrogen and carbon, each once.
bool isAnyHeteroatom(const ElementTypeConstraint& constraint);
