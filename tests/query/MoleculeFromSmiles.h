/*
 * Builds a molecule from SMILES text by acting as the handler that smiles::parse calls back. Atom
 * callbacks append atoms, bond callbacks connect them by index. A bond symbol arrives before its
 * bond, so it waits in m_pendingType until onBond uses it, and ring bonds keep theirs by ring
 * number in between.
 */
#pragma once

// Plain molecules from SMILES text for the matching tests and benchmarks: elements, charges,
// explicit bond symbols (aromatic between two aromatic atoms otherwise single). No hydrogens
// are added and no positions are set.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "smiles/Parser.h"

#include <boost/make_shared.hpp>

#include <map>
#include <string_view>
#include <vector>

namespace matchingtest {

class SmilesMoleculeBuilder
{
public:
    corvane::MoleculePtr molecule = boost::make_shared<corvane::Molecule>();

    void onAtom(int atomicNumber, bool aromatic) { addAtom(atomicNumber, aromatic); }
    void onAtomStart() { m_bracket = true; }
    void onAtomPrimitive(int code, int value)
    {
        // Values are only collected here; the atom is created in onAtomEnd, so element and charge
        // may come in either order.
        if (code == smiles::AromaticElement || code == smiles::AliphaticElement) {
            m_bracketElement = value;
            m_bracketAromatic = code == smiles::AromaticElement;
        } else if (code == smiles::Charge) {
            m_bracketCharge = value;
        }
    }
    void onAtomOperator(int) {}
    void onAtomEnd()
    {
        addAtom(m_bracketElement, m_bracketAromatic);
        molecule->atoms().back()->setFormalCharge(m_bracketCharge);
        m_bracket = false;
        // Back to a plain uncharged carbon, so that the next bracket atom does not inherit this
        // one's charge or aromatic flag.
        m_bracketElement = 6;
        m_bracketAromatic = false;
        m_bracketCharge = 0;
    }
    void onBond(int source, int target, int, bool, bool)
    {
        // Type 0 means that no symbol was given. Both atoms must already have been added, since
        // their flags are looked up by index.
        int type = m_pendingType;
        if (type == 0)
            type = m_aromatic[std::size_t(source)] && m_aromatic[std::size_t(target)]
                       ? corvane::Bond::Aromatic
                       : corvane::Bond::Single;
        molecule->addBondOfType(std::size_t(source), std::size_t(target), type);
        m_pendingType = 0;
    }
    void onBondPrimitive(int code)
    {
        switch (code) {
        case smiles::SingleBond:
            m_pendingType = corvane::Bond::Single;
            break;
        case smiles::DoubleBond:
            m_pendingType = corvane::Bond::Double;
            break;
        case smiles::TripleBond:
            m_pendingType = corvane::Bond::Triple;
            break;
        case smiles::AromaticBond:
            m_pendingType = corvane::Bond::Aromatic;
            break;
        default:
            break;
        }
    }
    void onBondOperator(int) {}
    void onRingBondOpen(int number)
    {
        // The symbol is set aside and cleared, or the next chain bond would take it. In C=1CC1 the
        // double bond belongs to the ring closure.
        m_ringTypes[number] = m_pendingType;
        m_pendingType = 0;
    }
    void onRingBondClose(int number)
    {
        // A symbol at the closing digit wins over the one stored at the opening.
        if (m_pendingType == 0)
            m_pendingType = m_ringTypes[number];
    }
    void onRecursiveStart() {}
    void onRecursiveEnd() {}
    void onChirality(int, int, const std::vector<int>&) {}

private:
    void addAtom(int atomicNumber, bool aromatic)
    {
        molecule->addAtom(boost::make_shared<corvane::Atom>(atomicNumber));
        // Must stay in step with the molecule's atoms, because onBond uses one index for both.
        m_aromatic.push_back(aromatic);
    }

    std::vector<bool> m_aromatic;
    std::map<int, int> m_ringTypes;
    int m_pendingType = 0;
    bool m_bracket = false;
    int m_bracketElement = 6;
    bool m_bracketAromatic = false;
    int m_bracketCharge = 0;
};

/// The molecule of the text; throws smiles::SyntaxError.
inline corvane::MoleculePtr moleculeFromSmiles(std::string_view text)
{
    SmilesMoleculeBuilder builder;
    smiles::parse(text, builder, smiles::Mode::Smiles);
    return builder.molecule;
}

} // namespace matchingtest
