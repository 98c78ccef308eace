#pragma once

// Every value a molecule's atoms and bonds hold, in vertex and edge order with the vertices each
// bond joins, floats by their bits: what the kept toolkit results compare a new reading of a
// drawing with.

#include "chemistry/Annotations.h"
#include "chemistry/Molecule.h"

#include <cstdint>
#include <string>
#include <vector>

struct AtomValues
{
    int elementType = 0;
    int massNumber = 0;
    std::string name;
    int formalCharge = 0;
    std::uint32_t x = 0, y = 0, x3 = 0, y3 = 0, z3 = 0;
    int cipLabel = 0;
    int id = 0;
    int groupKind = 0;
    int groupNumber = 0;
    std::uint64_t partialCharge = 0;
    std::vector<corvane::Annotations::Entry> entries;

    bool operator==(const AtomValues&) const = default;
};

struct BondValues
{
    std::size_t source = 0;
    std::size_t target = 0;
    int type = 0;
    int wedge = 0;
    int inRing = 0;
    int id = 0;
    int doubleBondStereo = 0;
    std::vector<corvane::Annotations::Entry> entries;

    bool operator==(const BondValues&) const = default;
};

struct DrawingValues
{
    std::vector<AtomValues> atoms;
    std::vector<BondValues> bonds;

    bool operator==(const DrawingValues&) const = default;
};

/// The molecule's values; false when it holds an empty atom or bond.
bool drawingValuesOf(const corvane::Molecule& molecule, DrawingValues& values);
