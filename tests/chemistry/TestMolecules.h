#pragma once

// Small molecule builders for the perception tests.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"

#include <boost/make_shared.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace testmolecules {

struct BondSpec
{
    std::size_t from;
    std::size_t to;
    int type = corvane::Bond::Single;
};

/// One atom per element symbol, then the bonds in order.
inline corvane::MoleculePtr build(const std::vector<std::string>& symbols,
                                  const std::vector<BondSpec>& bonds)
{
    auto molecule = boost::make_shared<corvane::Molecule>();
    for (const std::string& symbol : symbols)
        molecule->addAtomFromText(symbol);
    for (const BondSpec& bond : bonds)
        molecule->addBondOfType(bond.from, bond.to, bond.type);
    return molecule;
}

/// Appends a ring of the given symbols bonded in order (last to first), with alternating types
/// when a second type is given; returns the first new vertex.
inline std::size_t addRing(corvane::Molecule& molecule, const std::vector<std::string>& symbols,
                           int type, int alternateType = 0)
{
    const std::size_t first = molecule.atomCount();
    for (const std::string& symbol : symbols)
        molecule.addAtomFromText(symbol);
    for (std::size_t index = 0; index < symbols.size(); ++index) {
        const int bondType = (alternateType != 0 && index % 2 == 1) ? alternateType : type;
        molecule.addBondOfType(first + index, first + (index + 1) % symbols.size(), bondType);
    }
    return first;
}

inline std::size_t addChain(corvane::Molecule& molecule, std::size_t length)
{
    const std::size_t first = molecule.atomCount();
    for (std::size_t index = 0; index < length; ++index) {
        molecule.addAtomFromText("C");
        if (index > 0)
            molecule.addBondOfType(first + index - 1, first + index, corvane::Bond::Single);
    }
    return first;
}

/// Linear fused six-rings (acenes): 4 * rings + 2 carbons.
inline corvane::MoleculePtr acene(std::size_t rings, int type = corvane::Bond::Aromatic)
{
    auto molecule = boost::make_shared<corvane::Molecule>();
    // Two rows of carbons, top t0..tn and bottom b0..bn, joined at every other column.
    const std::size_t columns = 2 * rings + 1;
    for (std::size_t index = 0; index < 2 * columns; ++index)
        molecule->addAtomFromText("C");
    for (std::size_t column = 0; column + 1 < columns; ++column) {
        molecule->addBondOfType(column, column + 1, type);
        molecule->addBondOfType(columns + column, columns + column + 1, type);
    }
    for (std::size_t column = 0; column < columns; column += 2)
        molecule->addBondOfType(column, columns + column, type);
    return molecule;
}

/// Honeycomb patch as a brick wall: rows x columns carbons, every brick a six-ring.
inline corvane::MoleculePtr brickWall(std::size_t rows, std::size_t columns)
{
    auto molecule = boost::make_shared<corvane::Molecule>();
    for (std::size_t index = 0; index < rows * columns; ++index)
        molecule->addAtomFromText("C");
    for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t vertex = row * columns + column;
            if (column + 1 < columns)
                molecule->addBondOfType(vertex, vertex + 1, corvane::Bond::Aromatic);
            if (row + 1 < rows && (row + column) % 2 == 0)
                molecule->addBondOfType(vertex, vertex + columns, corvane::Bond::Aromatic);
        }
    return molecule;
}

} // namespace testmolecules
