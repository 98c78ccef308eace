/*
 * Declares the two visitors that translate a single constraint into SMARTS text. The caller
 * creates one, dispatches a constraint to it, then checks handled before using text. Joining
 * primitives, adding brackets and reporting failures are left to the writer.
 */
#pragma once

// Visitors that give one atom or bond constraint its SMARTS primitive.

#include "query/ConstraintVisitors.h"
#include "query/Visitor.h"

#include <cstdint>
#include <string>

/// Placeholders left by the aromaticity primitive; the atom writer resolves them.
extern const std::string aliphaticPlaceholder; // "<A>"
extern const std::string aromaticPlaceholder;  // "<a>"

class AtomSmartsVisitor : public AtomConstraintVisitor
{
public:
    // The bits come from AtomSmartsFlags. HydrogenSymbols decides whether a hydrogen element is
    // spelled "H" or "#1".
    explicit AtomSmartsVisitor(std::uint32_t flags) : flags(flags) {}
    ~AtomSmartsVisitor() override;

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
    // Starts false, so a visitor that was never given a constraint, as happens for a null pointer,
    // counts as a failure.
    bool handled = false;
    std::uint32_t flags = 0;
};

class BondSmartsVisitor : public BondConstraintVisitor
{
public:
    BondSmartsVisitor() = default;
    ~BondSmartsVisitor() override;

    void visit(const AnyBondConstraint& constraint) override;
    void visit(const BondCyclicityConstraint& constraint) override;
    void visit(const BondStereoCIPConstraint& constraint) override;
    void visit(const BondTypeConstraint& constraint) override;
    void visit(const BondWedgeTypeConstraint& constraint) override;

    // May be empty although handled is true: single or aromatic together is what SMARTS reads
    // where no bond symbol stands.
    std::string text;
    bool handled = false;
};
