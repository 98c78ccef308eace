#pragma once

// The "either" marks of molfiles in the model. A crossed double bond (V2000 bond stereo 3, V3000
// "CFG=2") is a double bond whose E/Z code is "either". A wavy single bond (V2000 bond stereo 4,
// V3000 "CFG=2") is a single bond whose E/Z code is "either": it leaves open the configuration of
// the stereo centre at its first atom (the edge's source) and of every double bond at its atoms.

#include "chemistry/Molecule.h"

#include <vector>

/// True for a single bond carrying the wavy "either" mark.
bool isEitherSingleBond(const corvane::Bond& bond);
/// By vertex: true for the first atom of a wavy bond, a centre whose configuration is open.
std::vector<bool> eitherCentres(const corvane::Molecule& molecule);
/// What the wavy bonds leave open becomes open in the model: the double bonds at their atoms get
/// the "either" code, and the atoms at their first ends lose their stereo centre and CIP label.
void openEitherStereo(corvane::Molecule& molecule);
