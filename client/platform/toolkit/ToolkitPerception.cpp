// Perception operations of the toolkit molecule, run on RDKit images of it.

#include "toolkit/LargeMoleculeLayout.h"
#include "toolkit/RDKitImage.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RingInfo.h>

#include <boost/shared_array.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace toolkit {

using detail::ImageOptions;
using detail::makeImage;
using detail::prepareImage;
using detail::RDKitImage;

bool ToolkitMolecule::assignAromaticFlags(AromaticityModel model)
{
    // Unchanged since the same assignment: the flags it would set are in place.
    if (m_aromaticModel == static_cast<int>(model) && m_aromaticRevision == m_revision)
        return true;
    RDKitImage image = makeImage(*this, {});
    RDKit::RWMol& mol = *image.mol;
    try {
        mol.updatePropertyCache(false);
        RDKit::MolOps::findSSSR(mol);
        RDKit::MolOps::Kekulize(mol, true);
        // An atom short of its valence ("[c]1ccccc1", a bracket atom with no hydrogen) holds a
        // radical, which gives the ring its electron, as a SMILES reader counts it.
        RDKit::MolOps::assignRadicals(mol);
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
    if (!detail::constitutionalRanks(mol, ranks))
        return;
    for (const RDKit::Atom* rdAtom : mol.atoms())
        image.atomOf(rdAtom)->m_symmetryClass = static_cast<int>(ranks[rdAtom->getIdx()]) + 1;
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

/// No wedge marks and no double bond that could show cis or trans (one with a further neighbour
/// at both ends, outside rings of fewer than eight atoms, where RDKit assigns none): the
/// drawing shows no stereo at all.
bool drawingShowsNoStereo(const ToolkitMolecule& molecule)
{
    bool candidates = false;
    for (const ToolkitBond* bond : molecule.bonds()) {
        if (bond->wedgeMark() != WedgeMark::None)
            return false;
        candidates = candidates || (bond->order() == 2 && bond->begin()->connectionCount() > 1 &&
                                    bond->end()->connectionCount() > 1);
    }
    if (!candidates)
        return true;
    RDKitImage image = makeImage(molecule, ImageOptions());
    if (!prepareImage(*image.mol, false))
        return false;
    const RDKit::RingInfo* rings = image.mol->getRingInfo();
    for (const RDKit::Bond* rdBond : image.mol->bonds()) {
        const ToolkitBond* bond = image.bondOfRdIndex[rdBond->getIdx()];
        if (bond->order() == 2 && bond->begin()->connectionCount() > 1 &&
            bond->end()->connectionCount() > 1 &&
            (rings->numBondRings(rdBond->getIdx()) == 0 ||
             rings->minBondRingSize(rdBond->getIdx()) >= 8))
            return false;
    }
    return true;
}

} // namespace

bool ToolkitMolecule::perceiveStereoFromWedges()
{
    // The perception ranks every atom, which takes seconds on large structures.
    if (drawingShowsNoStereo(*this)) {
        for (ToolkitAtom* atom : atoms())
            atom->setStereo({}, AtomStereo::None);
        for (ToolkitBond* bond : bonds())
            bond->setStereo(nullptr, nullptr, BondStereo::None);
        return true;
    }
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

bool ToolkitMolecule::perceiveStereoFrom3D()
{
    if (dimension() != 3)
        return false;
    ImageOptions options;
    options.coordinates = true;
    options.defaultValences = true;
    RDKitImage image = makeImage(*this, options);
    try {
        prepareImage(*image.mol, true);
        if (image.mol->getNumConformers() == 0)
            return false;
        RDKit::MolOps::assignStereochemistryFrom3D(*image.mol);
    } catch (...) {
        return false;
    }
    detail::readStereo(image);
    return true;
}

bool ToolkitMolecule::stereoReadsBack(bool atomsToo, bool bondsToo) const
{
    const auto atomList = atoms();
    const auto bondList = bonds();
    const bool atomStereoHeld =
        atomsToo && std::any_of(atomList.begin(), atomList.end(),
                                [](const ToolkitAtom* atom) { return atom->hasStereoSpecified(); });
    const bool bondStereoHeld =
        bondsToo && std::any_of(bondList.begin(), bondList.end(),
                                [](const ToolkitBond* bond) { return bond->hasStereoSpecified(); });
    if (!atomStereoHeld && !bondStereoHeld)
        return true;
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

namespace {

std::atomic<std::uint64_t> depictions{0};

/// Seeds the layout's cache of topological distances with a breadth-first search from every
/// atom, linear per atom where the toolkit's own all-pairs search is cubic in the atom count.
void seedTopologicalDistances(RDKit::ROMol& mol)
{
    const std::size_t count = mol.getNumAtoms();
    // Pairs in different fragments keep the toolkit's "unreachable" distance.
    constexpr double unreachable = 1e8;
    boost::shared_array<double> distances(new double[count * count]);
    std::fill(distances.get(), distances.get() + count * count, unreachable);
    std::vector<unsigned int> queue(count);
    for (std::size_t start = 0; start < count; ++start) {
        double* row = distances.get() + start * count;
        row[start] = 0.0;
        std::size_t head = 0;
        std::size_t tail = 0;
        queue[tail++] = static_cast<unsigned int>(start);
        while (head < tail) {
            const unsigned int atom = queue[head++];
            for (const RDKit::Atom* neighbour : mol.atomNeighbors(mol.getAtomWithIdx(atom))) {
                const unsigned int next = neighbour->getIdx();
                if (row[next] > row[atom] + 1.0) {
                    row[next] = row[atom] + 1.0;
                    queue[tail++] = next;
                }
            }
        }
    }
    mol.setProp("DistanceMatrix", distances, true);
}

} // namespace

std::uint64_t depictionCount()
{
    return depictions.load();
}

bool ToolkitMolecule::depict()
{
    const auto atomList = atoms();
    const auto heavyAtoms =
        std::count_if(atomList.begin(), atomList.end(),
                      [](const ToolkitAtom* atom) { return !atom->isHydrogen(); });
    if (static_cast<std::size_t>(heavyAtoms) > maximumDepictionAtoms)
        return false;
    ++depictions;
    ImageOptions options;
    options.atomStereo = true;
    options.bondStereo = true;
    RDKitImage image = makeImage(*this, options);
    RDKit::RWMol& mol = *image.mol;
    try {
        prepareImage(mol, false);
        // The layout draws atoms of triple bonds and cumulated double bonds straight only when
        // they are known to be sp; a bracket atom short of its valence holds a radical, which
        // keeps it bent.
        try {
            RDKit::MolOps::assignRadicals(mol);
            RDKit::MolOps::setHybridization(mol);
        } catch (...) {
        }
        if (static_cast<std::size_t>(heavyAtoms) > largestRDKitLayoutAtoms) {
            if (!detail::layOutLargeMolecule(mol))
                return false;
        } else {
            seedTopologicalDistances(mol);
            RDDepict::compute2DCoords(mol);
            mol.clearProp("DistanceMatrix");
        }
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
    return stereoReadsBack(true, true);
}

} // namespace toolkit
