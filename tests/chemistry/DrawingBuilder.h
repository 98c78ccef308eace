#pragma once

// Builds small 2D drawings for the stereo and layout tests.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"

#include <boost/make_shared.hpp>

#include <optional>

namespace corvane::testing {

struct Drawing
{
    boost::shared_ptr<Molecule> molecule = boost::make_shared<Molecule>();

    /// An atom of the element at (x, y); without coordinates its position stays unset.
    AtomPtr atom(int element, std::optional<XYCoordinate> position = std::nullopt)
    {
        auto made = boost::make_shared<Atom>(ElementType(element));
        if (position)
            made->setPosition(*position);
        molecule->addAtom(made);
        return made;
    }
    AtomPtr atom(int element, float x, float y) { return atom(element, XYCoordinate(x, y)); }

    /// A bond from a (source) to b (target).
    BondPtr bond(const AtomPtr& a, const AtomPtr& b, int type = Bond::Single, int wedge = 0)
    {
        auto made = boost::make_shared<Bond>(static_cast<Bond::Type>(type));
        made->setWedge(wedge);
        const auto ends = std::pair{molecule->indexOfAtom(a).first, molecule->indexOfAtom(b).first};
        molecule->addBond(ends.first, ends.second, made);
        return made;
    }

    Molecule::VertexIndex index(const AtomPtr& atom) const
    {
        return molecule->indexOfAtom(atom).first;
    }
    Molecule::Edge edge(const BondPtr& bond) const { return molecule->edgeOfBond(bond).first; }
};

} // namespace corvane::testing
