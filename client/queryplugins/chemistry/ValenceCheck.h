#pragma once

// Finds atoms whose bonds do not add up to a valence that their element allows at their formal
// charge. Only hydrogens that are atoms of the graph count.

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>
#include <vector>

namespace corvane {

class Atom;
class Molecule;

class ValenceErrorChecker
{
public:
    /// Allowed valences of one element at formal charges -3 to +5 (position charge + 3).
    using ChargeTable = std::vector<std::vector<int>>;

    static constexpr int lowestCharge = -3;
    static constexpr int highestCharge = 5;

    ValenceErrorChecker();
    virtual ~ValenceErrorChecker();

    /// Atoms that fail isAtomValid, in vertex order; empty when all pass.
    std::vector<boost::shared_ptr<Atom>> check(const Molecule& molecule) const;
    /// True when the atom at the vertex passes; a vertex without an atom has nothing to fail.
    bool isAtomValid(std::size_t vertex, const Molecule& molecule) const;

    const std::map<int, ChargeTable>& table() const { return m_allowedValences; }

private:
    std::map<int, ChargeTable> m_allowedValences;
};

} // namespace corvane
