#pragma once

namespace corvane {

/// Root of every constraint visitor. Concrete visitors derive from it first and then from the
/// per-constraint visitor interfaces they implement; `accept` cross-casts to those interfaces.
class Visitor
{
public:
    virtual ~Visitor();
};

} // namespace corvane
