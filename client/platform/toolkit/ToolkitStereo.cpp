// Stereo perception of the toolkit molecule from its wedges or 3D coordinates, and the check that
// the drawn stereo reads back as held, run on RDKit images of it.

#include "toolkit/RDKitImage.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RingInfo.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace toolkit {

using detail::ImageOptions;
using detail::makeImage;
using detail::prepareImage;
using detail::RDKitImage;

namespace {

/// Stereo perceived on an image that carries coordinates and wedge directions.
void perceiveFromDirections(RDKit::RWMol& mol)
{
    prepareImage(mol, true);
    const int conformer =
        mol.getNumConformers() > 0 ? static_cast<int>(mol.getConformer().getId()) : -1;
    // An image without a conformer leaves here with no stereo assigned but without an exception,
    // so the caller keeps it as a finished perception, not as a failed one.
    if (conformer < 0)
        return;
    // The order matters. The chiral tags are read from the wedge directions, so this runs before
    // those directions are cleared. The next call then stores its own directions on the single
    // bonds beside double bonds, and assignStereochemistry turns these into cis or trans. Its last
    // argument also marks possible centres with "_ChiralityPossible", which stereoReadsBack tests.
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
        // Implicit hydrogens count as neighbours here. A carbonyl oxygen has a connection count of
        // 1, so C=O is no candidate, while both carbons of CH3-CH=CH-CH3 have 3.
        candidates = candidates || (bond->order() == 2 && bond->begin()->connectionCount() > 1 &&
                                    bond->end()->connectionCount() > 1);
    }
    if (!candidates)
        return true;
    // Ring sizes are needed only once a candidate exists, so molecules without one never pay for
    // an image. If the preparation fails, the answer is false and the caller goes on to the full
    // perception.
    RDKitImage image = makeImage(molecule, ImageOptions());
    if (!prepareImage(*image.mol, false))
        return false;
    const RDKit::RingInfo* rings = image.mol->getRingInfo();
    for (const RDKit::Bond* rdBond : image.mol->bonds()) {
        const ToolkitBond* bond = image.bondOfRdIndex[rdBond->getIdx()];
        // A double bond in a six-membered ring passes as showing nothing; one whose smallest ring
        // has eight atoms does not. Bonds outside rings need their own test, because RDKit reports
        // a smallest ring size of 0 for them.
        if (bond->order() == 2 && bond->begin()->connectionCount() > 1 &&
            bond->end()->connectionCount() > 1 &&
            (rings->numBondRings(rdBond->getIdx()) == 0 ||
             rings->minBondRingSize(rdBond->getIdx()) >= 8))
            return false;
    }
    return true;
}

// Atomic because the mutex around the perception belongs to one molecule, while this count is
// shared by all of them.
std::atomic<std::uint64_t> wedgePerceptions{0};

} // namespace

// One perception result together with the two counters it was made under; it is current only while
// both still equal the molecule's.
struct ToolkitMolecule::PerceivedStereo
{
    std::uint64_t revision = 0;
    std::uint64_t drawingRevision = 0;
    /// Null when RDKit's perception failed.
    std::shared_ptr<const RDKitImage> image;
};

std::uint64_t wedgePerceptionCount()
{
    return wedgePerceptions.load();
}

// A rebuild replaces the kept pointer and leaves the old object alone, so a caller may go on
// reading its result after the molecule has changed.
std::shared_ptr<const ToolkitMolecule::PerceivedStereo> ToolkitMolecule::perceivedFromWedges() const
{
    // Checked and rebuilt under one lock: readers of a const molecule may ask at once.
    const std::lock_guard<std::mutex> lock(m_perceivedMutex);
    // A kept failure (null image) is returned as well, so a drawing that RDKit rejected is not
    // tried again until one of the counters moves.
    if (m_perceived && m_perceived->revision == m_revision &&
        m_perceived->drawingRevision == m_drawingRevision)
        return m_perceived;
    auto perceived = std::make_shared<PerceivedStereo>();
    perceived->revision = m_revision;
    perceived->drawingRevision = m_drawingRevision;
    ImageOptions options;
    options.coordinates = true;
    options.wedges = true;
    auto image = std::make_shared<RDKitImage>(makeImage(*this, options));
    ++wedgePerceptions;
    try {
        perceiveFromDirections(*image->mol);
        // Handed over only after the perception has returned, so an exception leaves the image
        // null and no half-perceived stereo can be read from it.
        perceived->image = std::move(image);
    } catch (...) {
    }
    m_perceived = perceived;
    return perceived;
}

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
    // The perception of this drawing that the check of a layout made is read again.
    const auto perceived = perceivedFromWedges();
    // The stereo held so far stays as it was when the perception failed.
    if (!perceived->image)
        return false;
    detail::readStereo(*perceived->image);
    return true;
}

// Works on an image of its own, made without wedges and not kept, so each call perceives anew. The
// molecule is written only after RDKit has finished, which leaves its stereo unchanged on every
// false return.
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

// Compares in one direction only: each stereo value held must be found in the drawing, but stereo
// that the drawing shows and the molecule does not hold is no mismatch.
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
    // With nothing held there is nothing to contradict, and the costly perception is skipped.
    if (!atomStereoHeld && !bondStereoHeld)
        return true;
    const auto perceived = perceivedFromWedges();
    if (!perceived->image)
        return false;
    const RDKitImage& image = *perceived->image;
    const RDKit::RWMol& mol = *image.mol;
    if (atomsToo)
        for (const RDKit::Atom* rdAtom : mol.atoms()) {
            const ToolkitAtom* atom = image.atomOf(rdAtom);
            // A centre that RDKit does not regard as a possible stereo centre is passed over, not
            // counted as a mismatch.
            if (!atom->hasStereoSpecified() || !rdAtom->hasProp("_ChiralityPossible"))
                continue;
            const auto tag = rdAtom->getChiralTag();
            std::vector<ToolkitAtom*> list;
            // RDKit's chiral tag is relative to the order of the atom's bonds in the image.
            // Listing the neighbours in that order makes the held value directly comparable; with
            // three neighbours, the one left out is n3.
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
            // STEREONONE and STEREOANY sort below STEREOZ, so this catches double bonds without a
            // definite reading. In a ring that is tolerated, since RDKit assigns none in small
            // rings; the flag asked is the molecule's own, not this image's ring information.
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
            // The stereo atoms follow the image bond's begin and end. If that bond runs the other
            // way round, they are exchanged so that a lies at the begin atom, as
            // ToolkitBond::stereo requires.
            if (image.atomOf(rdBond->getBeginAtom()) != bond->begin())
                std::swap(a, b);
            // RDKit may have chosen other reference neighbours than the held pair. If Cis is held
            // for one neighbour and RDKit names the other one at that end, stereo(a, b) gives
            // Trans, and the image must read trans too.
            if (bond->stereo(a, b) != (cis ? BondStereo::Cis : BondStereo::Trans))
                return false;
        }
    return true;
}

bool ToolkitMolecule::depictThenPerceiveStereoFromWedges()
{
    // The check of depict() keeps its perception of the new wedges: the reading takes it over.
    const bool readsBack = depict();
    // Tests the dimension and not the result: depict() also returns false when it keeps a layout
    // that does not read back, and the stereo must then still follow the drawing.
    if (dimension() == 2)
        perceiveStereoFromWedges();
    return readsBack;
}

bool ToolkitMolecule::hasCorrectAtomStereoDepiction() const
{
    return stereoReadsBack(true, false);
}

bool ToolkitMolecule::hasCorrectBondStereoDepiction() const
{
    return stereoReadsBack(false, true);
}

} // namespace toolkit
