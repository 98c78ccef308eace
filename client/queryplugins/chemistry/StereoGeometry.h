#pragma once

// 2D geometry of stereo drawings: bearings around a centre and the sides of a double bond.

#include "chemistry/Coordinates.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace corvane {

class Atom;
class Bond;

/// Bearing of a 2D vector in radians, from the +y axis toward the +x axis. The +y axis and the
/// zero vector have the bearing 6.28318 (not 0).
double bearingOf(float x, float y);

/// Sides of the chain P-Q=R-S: 0 when P and S lie on the same side of Q=R (cis), 1 on opposite
/// sides (trans), 2 when either turn is degenerate.
int sideRelation(const XYCoordinate& p, const XYCoordinate& q, const XYCoordinate& r,
                 const XYCoordinate& s);

/// The substituents of a double bond and how they lie (Molecule::perceiveDoubleBondStereo).
struct DoubleBondArrangement
{
    enum Relation : int
    {
        Cis = 0,
        Trans = 1,
        Undetermined = 2,
    };

    /// Empty, or (substituent of the first atom, first atom, second atom, substituent of the
    /// second atom).
    std::vector<boost::shared_ptr<Atom>> atoms;
    int relation = Undetermined;
};

/// The arrangement of a double bond taken from a reading without positions: `first` and
/// `second` are substituents at the bond's two ends and `relation` is theirs (Cis or Trans).
struct DoubleBondConfiguration
{
    boost::shared_ptr<Bond> bond;
    boost::shared_ptr<Atom> first;
    boost::shared_ptr<Atom> second;
    int relation = DoubleBondArrangement::Undetermined;
};

} // namespace corvane
