#pragma once

// The value a query atom's constraint of one class tests for equality, as the reader tests
// compare it with RDKit's atom values.

#include "query/Conditions.h"
#include "query/QueryAtom.h"

#include <boost/pointer_cast.hpp>

namespace molfilestest {

/// The value of the atom's one equal-to constraint of the class; 0 without one.
template <class T> int equalValue(const QueryAtom& atom)
{
    for (const AtomConstraintPtr& constraint : atom.constraints())
        if (const auto typed = boost::dynamic_pointer_cast<T>(constraint))
            if (const auto equal =
                    boost::dynamic_pointer_cast<Conditions::EqualTo<int>>(typed->condition()))
                return equal->value();
    return 0;
}

} // namespace molfilestest
