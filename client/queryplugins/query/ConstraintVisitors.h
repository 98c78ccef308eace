#pragma once

// One visitor interface per concrete atom and bond constraint class, made from the class lists.
// A concrete visitor derives from corvane::Visitor first and then from the interfaces it
// implements; AtomConstraintVisitor and BondConstraintVisitor derive from all of them, so that a
// visitor built on them fails to compile when it leaves out a class.

#include "query/ConstraintClasses.h"
#include "query/Visitor.h"

#define VARNEX_CONSTRAINT_VISITOR(Class, Code, Key)                                                \
    class Class##Visitor                                                                           \
    {                                                                                              \
    public:                                                                                        \
        virtual void visit(const Class& constraint) = 0;                                           \
                                                                                                   \
    protected:                                                                                     \
        ~Class##Visitor() = default;                                                               \
    };
VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_VISITOR)
VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CONSTRAINT_VISITOR)
#undef VARNEX_CONSTRAINT_VISITOR

#define VARNEX_VISITOR_BASE(Class, Code, Key) , public Class##Visitor

/// Visits every atom constraint class; each visit is pure.
class AtomConstraintVisitor : public corvane::Visitor
                              VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_VISITOR_BASE)
{
};

/// Visits every bond constraint class; each visit is pure.
class BondConstraintVisitor : public corvane::Visitor
                              VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_VISITOR_BASE)
{
};

#undef VARNEX_VISITOR_BASE

/// Calls the visitor's visit for the constraint's final class, chosen by its type code and
/// checked by its type; a constraint of a class outside the list goes through accept().
#define VARNEX_VISIT_CASE(Class, Code, Key)                                                        \
    case Code:                                                                                     \
        if (isOfFinalClass<Class>(constraint)) {                                                   \
            visitor.visit(static_cast<const Class&>(constraint));                                  \
            return;                                                                                \
        }                                                                                          \
        break;

template <class Visitor, class Constraint>
void visitAtomConstraint(Visitor& visitor, const Constraint& constraint)
{
    switch (constraint.typeCode()) {
        VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_VISIT_CASE)
    default:
        break;
    }
    constraint.accept(visitor);
}

template <class Visitor, class Constraint>
void visitBondConstraint(Visitor& visitor, const Constraint& constraint)
{
    switch (constraint.typeCode()) {
        VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_VISIT_CASE)
    default:
        break;
    }
    constraint.accept(visitor);
}

#undef VARNEX_VISIT_CASE
