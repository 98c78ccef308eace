// Perception operations of the toolkit molecule, run on RDKit images of it.

#include "toolkit/RDKitImage.h"
#include "toolkit/ToolkitMolecule.h"

#include <CIPLabeler/CIPLabeler.h>
#include <GraphMol/Conformer.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/new_canon.h>

#include <string>

namespace toolkit {

using detail::ImageOptions;
using detail::makeImage;
using detail::prepareImage;
using detail::RDKitImage;

bool ToolkitMolecule::assignAromaticFlags(AromaticityModel model)
{
    RDKitImage image = makeImage(*this, {});
    RDKit::RWMol& mol = *image.mol;
    try {
        mol.updatePropertyCache(false);
        RDKit::MolOps::findSSSR(mol);
        RDKit::MolOps::Kekulize(mol, true);
        RDKit::MolOps::setAromaticity(mol, model == AromaticityModel::Daylight
                                               ? RDKit::MolOps::AROMATICITY_RDKIT
                                               : RDKit::MolOps::AROMATICITY_SIMPLE);
    } catch (...) {
        return false;
    }
    for (const RDKit::Atom* rdAtom : mol.atoms())
        image.atomOf(rdAtom)->setAromatic(rdAtom->getIsAromatic());
    for (const RDKit::Bond* rdBond : mol.bonds())
        image.bondOfRdIndex[rdBond->getIdx()]->setAromatic(rdBond->getIsAromatic());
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
        RDKit::MolOps::findSSSR(mol);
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
    try {
        prepareImage(mol, false);
        RDKit::Canon::rankMolAtoms(mol, ranks, false, false, true);
    } catch (...) {
        return;
    }
    for (const RDKit::Atom* rdAtom : mol.atoms())
        image.atomOf(rdAtom)->m_symmetryClass = static_cast<int>(ranks[rdAtom->getIdx()]) + 1;
}

// CIP

namespace {

int atomCipValue(const std::string& code)
{
    if (code == "R" || code == "r")
        return AtomCip::R;
    if (code == "S" || code == "s")
        return AtomCip::S;
    return AtomCip::None;
}

int bondCipValue(const std::string& code)
{
    if (code == "E" || code == "e")
        return BondCip::E;
    if (code == "Z" || code == "z")
        return BondCip::Z;
    return BondCip::None;
}

} // namespace

const ToolkitMolecule::CipCache& ToolkitMolecule::cipCache() const
{
    if (m_cipCache && m_cipCache->revision == m_revision)
        return *m_cipCache;
    auto cache = std::make_unique<CipCache>();
    cache->revision = m_revision;
    cache->atoms.assign(m_atoms.size(), AtomCip::None);
    cache->bonds.assign(m_bonds.size(), BondCip::None);
    ImageOptions options;
    options.atomStereo = true;
    options.bondStereo = true;
    RDKitImage image = makeImage(*this, options);
    RDKit::RWMol& mol = *image.mol;
    try {
        prepareImage(mol, false);
        RDKit::CIPLabeler::assignCIPLabels(mol);
        std::string code;
        for (const RDKit::Atom* rdAtom : mol.atoms())
            if (rdAtom->getPropIfPresent(RDKit::common_properties::_CIPCode, code))
                cache->atoms[image.atomOf(rdAtom)->index()] = atomCipValue(code);
        for (const RDKit::Bond* rdBond : mol.bonds())
            if (rdBond->getPropIfPresent(RDKit::common_properties::_CIPCode, code))
                cache->bonds[image.bondOfRdIndex[rdBond->getIdx()]->index()] = bondCipValue(code);
    } catch (...) {
        // Too large or inconsistent for the labeller: no labels.
    }
    m_cipCache = std::move(cache);
    return *m_cipCache;
}

int ToolkitMolecule::cipStereo(const ToolkitAtom* atom) const
{
    if (!atom || atom->isDeleted() || &atom->molecule() != this || !atom->hasStereoSpecified())
        return AtomCip::None;
    return cipCache().atoms[atom->index()];
}

int ToolkitMolecule::cipStereo(const ToolkitBond* bond) const
{
    if (!bond || bond->isDeleted() || &bond->molecule() != this || !bond->hasStereoSpecified() ||
        bond->order() != 2)
        return BondCip::None;
    if (bond->stereo(nullptr, nullptr) == BondStereo::Either)
        return BondCip::Unspecified;
    return cipCache().bonds[bond->index()];
}

bool ToolkitMolecule::setCipStereo(ToolkitAtom* atom, int value)
{
    if (!atom || atom->isDeleted() || &atom->molecule() != this)
        return false;
    if (value == AtomCip::None || value == AtomCip::Unspecified) {
        atom->setStereo({}, AtomStereo::None);
        return true;
    }
    if (value != AtomCip::R && value != AtomCip::S)
        return false;
    const std::vector<ToolkitAtom*> neighbours = atom->neighbours();
    if (!atom->setStereo(neighbours, AtomStereo::Clockwise))
        return false;
    const int found = cipStereo(atom);
    if (found == value)
        return true;
    if (found != AtomCip::None) {
        atom->setStereo(neighbours, AtomStereo::Anticlockwise);
        return true;
    }
    atom->setStereo({}, AtomStereo::None);
    return false;
}

bool ToolkitMolecule::setCipStereo(ToolkitBond* bond, int value)
{
    if (!bond || bond->isDeleted() || &bond->molecule() != this || bond->order() != 2)
        return false;
    ToolkitAtom* a = nullptr;
    ToolkitAtom* b = nullptr;
    for (ToolkitAtom* n : bond->begin()->neighbours())
        if (n != bond->end() && !a)
            a = n;
    for (ToolkitAtom* n : bond->end()->neighbours())
        if (n != bond->begin() && !b)
            b = n;
    if (value == BondCip::None)
        return bond->setStereo(nullptr, nullptr, BondStereo::None);
    if (value == BondCip::Unspecified)
        return bond->setStereo(a, b, BondStereo::Either);
    if ((value != BondCip::E && value != BondCip::Z) || !bond->setStereo(a, b, BondStereo::Cis))
        return false;
    const int found = cipStereo(bond);
    if (found == value)
        return true;
    if (found != BondCip::None)
        return bond->setStereo(a, b, BondStereo::Trans);
    bond->setStereo(nullptr, nullptr, BondStereo::None);
    return false;
}

// Wedges and depiction

namespace {

/// Stereo perceived on an image that carries coordinates and wedge directions.
void perceiveFromDirections(RDKit::RWMol& mol)
{
    prepareImage(mol, true);
    const int conformer =
        mol.getNumConformers() > 0 ? static_cast<int>(mol.getConformer().getId()) : -1;
    if (conformer < 0)
        return;
    RDKit::MolOps::assignChiralTypesFromBondDirs(mol, conformer, true);
    RDKit::MolOps::clearSingleBondDirFlags(mol);
    RDKit::MolOps::detectBondStereochemistry(mol, conformer);
    RDKit::MolOps::assignStereochemistry(mol, true, true, true);
}

} // namespace

bool ToolkitMolecule::perceiveStereoFromWedges()
{
    ImageOptions options;
    options.coordinates = true;
    options.wedges = true;
    RDKitImage image = makeImage(*this, options);
    try {
        perceiveFromDirections(*image.mol);
    } catch (...) {
        return false;
    }
    detail::readStereo(image);
    return true;
}

bool ToolkitMolecule::stereoReadsBack(bool atomsToo, bool bondsToo) const
{
    ImageOptions options;
    options.coordinates = true;
    options.wedges = true;
    RDKitImage image = makeImage(*this, options);
    try {
        perceiveFromDirections(*image.mol);
    } catch (...) {
        return false;
    }
    RDKit::RWMol& mol = *image.mol;
    if (atomsToo)
        for (const RDKit::Atom* rdAtom : mol.atoms()) {
            const ToolkitAtom* atom = image.atomOf(rdAtom);
            if (!atom->hasStereoSpecified() || !rdAtom->hasProp("_ChiralityPossible"))
                continue;
            const auto tag = rdAtom->getChiralTag();
            std::vector<ToolkitAtom*> list;
            for (const RDKit::Bond* bond : mol.atomBonds(rdAtom))
                list.push_back(image.atomOfRdIndex[bond->getOtherAtomIdx(rdAtom->getIdx())]);
            const int held = atom->stereo(list);
            const int read = tag == RDKit::Atom::CHI_TETRAHEDRAL_CW    ? AtomStereo::Clockwise
                             : tag == RDKit::Atom::CHI_TETRAHEDRAL_CCW ? AtomStereo::Anticlockwise
                                                                       : AtomStereo::None;
            if (held != read)
                return false;
        }
    if (bondsToo)
        for (const RDKit::Bond* rdBond : mol.bonds()) {
            const ToolkitBond* bond = image.bondOfRdIndex[rdBond->getIdx()];
            if (!bond->hasStereoSpecified() || bond->stereo(nullptr, nullptr) == BondStereo::Either)
                continue;
            const auto stereo = rdBond->getStereo();
            if (stereo < RDKit::Bond::STEREOZ || rdBond->getStereoAtoms().size() != 2) {
                if (!bond->isInRing())
                    return false;
                continue;
            }
            const bool cis = stereo == RDKit::Bond::STEREOZ || stereo == RDKit::Bond::STEREOCIS;
            const ToolkitAtom* a =
                image.atomOfRdIndex[static_cast<std::size_t>(rdBond->getStereoAtoms()[0])];
            const ToolkitAtom* b =
                image.atomOfRdIndex[static_cast<std::size_t>(rdBond->getStereoAtoms()[1])];
            if (image.atomOf(rdBond->getBeginAtom()) != bond->begin())
                std::swap(a, b);
            if (bond->stereo(a, b) != (cis ? BondStereo::Cis : BondStereo::Trans))
                return false;
        }
    return true;
}

bool ToolkitMolecule::hasCorrectAtomStereoDepiction() const
{
    return stereoReadsBack(true, false);
}

bool ToolkitMolecule::hasCorrectBondStereoDepiction() const
{
    return stereoReadsBack(false, true);
}

bool ToolkitMolecule::depict()
{
    ImageOptions options;
    options.atomStereo = true;
    options.bondStereo = true;
    RDKitImage image = makeImage(*this, options);
    RDKit::RWMol& mol = *image.mol;
    try {
        prepareImage(mol, false);
        // The layout draws atoms of triple bonds and cumulated double bonds straight only when
        // they are known to be sp.
        try {
            RDKit::MolOps::setHybridization(mol);
        } catch (...) {
        }
        RDDepict::compute2DCoords(mol);
        if (mol.getNumConformers() == 0)
            return false;
    } catch (...) {
        return false;
    }
    const RDKit::Conformer& conformer = mol.getConformer();
    for (const RDKit::Atom* rdAtom : mol.atoms()) {
        const RDGeom::Point3D& p = conformer.getAtomPos(rdAtom->getIdx());
        image.atomOf(rdAtom)->setCoordinates(p.x, p.y, 0.0);
    }
    m_dimension = 2;
    for (ToolkitBond* bond : bonds())
        bond->clearWedge();
    try {
        RDKit::WedgeMolBonds(mol, &conformer);
    } catch (...) {
        return false;
    }
    for (const RDKit::Bond* rdBond : mol.bonds()) {
        ToolkitBond* bond = image.bondOfRdIndex[rdBond->getIdx()];
        ToolkitAtom* narrow = image.atomOf(rdBond->getBeginAtom());
        if (rdBond->getBondDir() == RDKit::Bond::BEGINWEDGE)
            bond->setWedge(WedgeMark::Solid, narrow);
        else if (rdBond->getBondDir() == RDKit::Bond::BEGINDASH)
            bond->setWedge(WedgeMark::Hashed, narrow);
    }
    return hasCorrectAtomStereoDepiction() && hasCorrectBondStereoDepiction();
}

} // namespace toolkit
