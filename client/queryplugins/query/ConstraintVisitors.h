#pragma once

// One visitor interface per concrete atom and bond constraint class. A concrete visitor derives
// from corvane::Visitor first and then from the interfaces it implements.

class AnyAtomConstraint;
class AtomAromaticityConstraint;
class AtomLinkIDConstraint;
class AtomStereoCIPConstraint;
class AtomValenceConstraint;
class BondCountConstraint;
class CombinedAtomConstraint;
class ElementTypeConstraint;
class FormalChargeConstraint;
class HydrogenCountConstraint;
class IsotopeConstraint;
class MassNumberConstraint;
class RecursiveAtomConstraint;
class RingCountConstraint;
class RingSizeConstraint;
class AnyBondConstraint;
class BondCyclicityConstraint;
class BondStereoCIPConstraint;
class BondTypeConstraint;
class BondWedgeTypeConstraint;

#define VARNEX_CONSTRAINT_VISITOR(Constraint)                                                      \
    class Constraint##Visitor                                                                      \
    {                                                                                              \
    public:                                                                                        \
        virtual void visit(const Constraint& constraint) = 0;                                      \
                                                                                                   \
    protected:                                                                                     \
        ~Constraint##Visitor() = default;                                                          \
    };

VARNEX_CONSTRAINT_VISITOR(AnyAtomConstraint)
VARNEX_CONSTRAINT_VISITOR(AtomAromaticityConstraint)
VARNEX_CONSTRAINT_VISITOR(AtomLinkIDConstraint)
VARNEX_CONSTRAINT_VISITOR(AtomStereoCIPConstraint)
VARNEX_CONSTRAINT_VISITOR(AtomValenceConstraint)
VARNEX_CONSTRAINT_VISITOR(BondCountConstraint)
VARNEX_CONSTRAINT_VISITOR(CombinedAtomConstraint)
VARNEX_CONSTRAINT_VISITOR(ElementTypeConstraint)
VARNEX_CONSTRAINT_VISITOR(FormalChargeConstraint)
VARNEX_CONSTRAINT_VISITOR(HydrogenCountConstraint)
VARNEX_CONSTRAINT_VISITOR(IsotopeConstraint)
VARNEX_CONSTRAINT_VISITOR(MassNumberConstraint)
VARNEX_CONSTRAINT_VISITOR(RecursiveAtomConstraint)
VARNEX_CONSTRAINT_VISITOR(RingCountConstraint)
VARNEX_CONSTRAINT_VISITOR(RingSizeConstraint)
VARNEX_CONSTRAINT_VISITOR(AnyBondConstraint)
VARNEX_CONSTRAINT_VISITOR(BondCyclicityConstraint)
VARNEX_CONSTRAINT_VISITOR(BondStereoCIPConstraint)
VARNEX_CONSTRAINT_VISITOR(BondTypeConstraint)
VARNEX_CONSTRAINT_VISITOR(BondWedgeTypeConstraint)

#undef VARNEX_CONSTRAINT_VISITOR
