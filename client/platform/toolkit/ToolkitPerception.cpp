// Basic perception operations of the toolkit molecule (aromaticity, Kekulé form, implicit
// hydrogens, rings, symmetry classes), run on RDKit images of it.

#include "toolkit/RDKitImage.h"
#include "toolkit/SmallestRings.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/MolOps.h>
#include <GraphMol/RingInfo.h>

#include <vector>

namespace toolkit {

using detail::ImageOptions;
using detail::makeImage;
using detail::RDKitImage;

bool ToolkitMolecule::assignAromaticFlags(AromaticityModel model)
{
    // Either model assigns the database's flags (below): unchanged since an assignment, the
    // molecule holds the flags this one would set.
    if (m_aromaticModel != 0 && m_aromaticRevision == m_revision)
        return true;
    RDKitImage image = makeImage(*this, {});
    RDKit::RWMol& mol = *image.mol;
    try {
        mol.updatePropertyCache(false);
        detail::findSmallestRings(mol);
        RDKit::MolOps::Kekulize(mol, true);
        // An atom short of its valence ("[c]1ccccc1", a bracket atom with no hydrogen) holds a
        // radical, which gives the ring its electron, as a SMILES reader counts it.
        RDKit::MolOps::assignRadicals(mol);
        // Either model answers as the database, which searches with RDKit's default model
        // (fused ring systems taken whole, exocyclic double bonds to electronegative atoms).
        RDKit::MolOps::setAromaticity(mol, RDKit::MolOps::AROMATICITY_RDKIT);
    } catch (...) {
        return false;
    }
    for (const RDKit::Atom* rdAtom : mol.atoms())
        image.atomOf(rdAtom)->setAromatic(rdAtom->getIsAromatic());
    for (const RDKit::Bond* rdBond : mol.bonds())
        image.bondOfRdIndex[rdBond->getIdx()]->setAromatic(rdBond->getIsAromatic());
    m_aromaticModel = static_cast<int>(model);
    m_aromaticRevision = m_revision;
    return true;
}

bool ToolkitMolecule::kekulize()
{
    RDKitImage image = makeImage(*this, {});
    RDKit::RWMol& mol = *image.mol;
    for (RDKit::Bond* rdBond : mol.bonds())
        if (image.bondOfRdIndex[rdBond->getIdx()]->integerType() == 5) {
            rdBond->setBondType(RDKit::Bond::AROMATIC);
            rdBond->setIsAromatic(true);
            rdBond->getBeginAtom()->setIsAromatic(true);
            rdBond->getEndAtom()->setIsAromatic(true);
        }
    try {
        mol.updatePropertyCache(false);
        detail::findSmallestRings(mol);
        RDKit::MolOps::Kekulize(mol, false);
    } catch (...) {
        return false;
    }
    for (const RDKit::Bond* rdBond : mol.bonds()) {
        ToolkitBond* bond = image.bondOfRdIndex[rdBond->getIdx()];
        if (bond->integerType() != 5)
            continue;
        bond->setOrder(rdBond->getBondType() == RDKit::Bond::DOUBLE ? 2 : 1);
    }
    return true;
}

void ToolkitMolecule::assignImplicitHydrogens()
{
    ImageOptions options;
    options.defaultValences = true;
    RDKitImage image = makeImage(*this, options);
    for (RDKit::Atom* rdAtom : image.mol->atoms()) {
        int count = 0;
        try {
            rdAtom->updatePropertyCache(false);
            count = static_cast<int>(rdAtom->getNumImplicitHs());
        } catch (...) {
        }
        ToolkitAtom* atom = image.atomOf(rdAtom);
        if (atom->atomicNumber() == 0)
            count = 0;
        if (atom->implicitHydrogenCount() != count)
            atom->setImplicitHydrogenCount(count);
    }
}

void ToolkitMolecule::assignImplicitHydrogens(ToolkitAtom* atom)
{
    if (!atom || atom->isDeleted() || &atom->molecule() != this)
        return;
    ImageOptions options;
    options.defaultValences = true;
    RDKitImage image = makeImage(*this, options);
    const int index = image.rdIndex(atom);
    if (index < 0)
        return;
    RDKit::Atom* rdAtom = image.mol->getAtomWithIdx(static_cast<unsigned int>(index));
    int count = 0;
    try {
        rdAtom->updatePropertyCache(false);
        count = static_cast<int>(rdAtom->getNumImplicitHs());
    } catch (...) {
    }
    if (atom->atomicNumber() == 0)
        count = 0;
    if (atom->implicitHydrogenCount() != count)
        atom->setImplicitHydrogenCount(count);
}

void ToolkitMolecule::perceiveRings()
{
    RDKitImage image = makeImage(*this, {});
    RDKit::RWMol& mol = *image.mol;
    try {
        mol.updatePropertyCache(false);
        RDKit::MolOps::fastFindRings(mol);
    } catch (...) {
        return;
    }
    const RDKit::RingInfo* rings = mol.getRingInfo();
    for (const RDKit::Atom* rdAtom : mol.atoms())
        image.atomOf(rdAtom)->m_inRing = rings->numAtomRings(rdAtom->getIdx()) > 0;
    for (const RDKit::Bond* rdBond : mol.bonds())
        image.bondOfRdIndex[rdBond->getIdx()]->m_inRing = rings->numBondRings(rdBond->getIdx()) > 0;
}

void ToolkitMolecule::perceiveSymmetryClasses()
{
    RDKitImage image = makeImage(*this, {});
    RDKit::RWMol& mol = *image.mol;
    std::vector<unsigned int> ranks;
    if (!detail::constitutionalRanks(mol, ranks))
        return;
    for (const RDKit::Atom* rdAtom : mol.atoms())
        image.atomOf(rdAtom)->m_symmetryClass = static_cast<int>(ranks[rdAtom->getIdx()]) + 1;
}

} // namespace toolkit
