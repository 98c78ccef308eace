// Perception operations of the toolkit molecule, run on RDKit images of it.

#include "toolkit/LargeMoleculeLayout.h"
#include "toolkit/RDKitImage.h"
#include "toolkit/ToolkitMolecule.h"

#include <CIPLabeler/CIPLabeler.h>
#include <GraphMol/Conformer.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RingInfo.h>
#include <GraphMol/new_canon.h>

#include <boost/dynamic_bitset.hpp>
#include <boost/shared_array.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <tuple>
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
    if (!m_cipCache || m_cipCache->revision != m_revision)
        m_cipCache = std::make_unique<CipCache>(perceiveCip({}));
    return *m_cipCache;
}

namespace {

/// Connected-component number of every atom by storage index.
std::vector<unsigned int> componentNumbers(const ToolkitMolecule& molecule, std::size_t storageSize)
{
    std::vector<unsigned int> parent(storageSize);
    for (unsigned int i = 0; i < parent.size(); ++i)
        parent[i] = i;
    const auto root = [&parent](unsigned int i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (const ToolkitBond* bond : molecule.bonds())
        parent[root(bond->begin()->index())] = root(bond->end()->index());
    for (unsigned int i = 0; i < parent.size(); ++i)
        parent[i] = root(i);
    return parent;
}

/// The most stereo elements with tied ligands that one component has labelled. The labeller
/// settles such an element by the descriptors of the stereo in its branches, and those by the
/// stereo in theirs: its work grows exponentially with their nesting (a symmetric tree of
/// cumulenes of 129 atoms with 14 of them took seconds, with 30 most of a minute), and in such
/// trees it mostly settles nothing.
constexpr std::size_t maximumTiedStereoElements = 8;

/// True when two ligands of the atom (neighbours other than `except`, and implicit hydrogens)
/// are alike by constitution: ranking them needs the descriptors of the stereo beyond them.
bool hasTiedLigands(const RDKit::Atom& atom, const RDKit::Atom* except,
                    const std::vector<unsigned int>& ranks)
{
    std::vector<long> ligands(atom.getTotalNumHs(), -1);
    for (const RDKit::Atom* neighbour : atom.getOwningMol().atomNeighbors(&atom))
        if (neighbour != except)
            ligands.push_back(long(ranks[neighbour->getIdx()]));
    std::sort(ligands.begin(), ligands.end());
    return std::adjacent_find(ligands.begin(), ligands.end()) != ligands.end();
}

/// The image's stereo atoms and stereo bonds whose ligands tie by constitution, as bitsets.
std::pair<boost::dynamic_bitset<>, boost::dynamic_bitset<>> tiedStereoElements(RDKit::ROMol& mol)
{
    boost::dynamic_bitset<> atoms(mol.getNumAtoms());
    boost::dynamic_bitset<> bonds(mol.getNumBonds());
    std::vector<unsigned int> ranks;
    RDKit::Canon::rankMolAtoms(mol, ranks, false, false, true);
    for (const RDKit::Atom* atom : mol.atoms())
        if (atom->getChiralTag() != RDKit::Atom::CHI_UNSPECIFIED &&
            hasTiedLigands(*atom, nullptr, ranks))
            atoms.set(atom->getIdx());
    for (const RDKit::Bond* bond : mol.bonds())
        if (bond->getStereo() > RDKit::Bond::STEREOANY &&
            (hasTiedLigands(*bond->getBeginAtom(), bond->getEndAtom(), ranks) ||
             hasTiedLigands(*bond->getEndAtom(), bond->getBeginAtom(), ranks)))
            bonds.set(bond->getIdx());
    return {atoms, bonds};
}

} // namespace

ToolkitMolecule::CipCache ToolkitMolecule::perceiveCip(const std::vector<bool>& wantedAtoms) const
{
    CipCache cache;
    cache.revision = m_revision;
    cache.atoms.assign(m_atoms.size(), AtomCip::None);
    cache.bonds.assign(m_bonds.size(), BondCip::None);
    const auto wanted = [&wantedAtoms](const ToolkitAtom* atom) {
        return wantedAtoms.empty() ||
               (atom->index() < wantedAtoms.size() && wantedAtoms[atom->index()]);
    };
    // A label depends on its own connected component alone, and RDKit's labeller finds a bond
    // by walking the bonds before it: each component with wanted stereo is labelled in an image
    // of its own, and a component without stereo gets no labels.
    const std::vector<unsigned int> component = componentNumbers(*this, m_atoms.size());
    std::vector<bool> labelled(m_atoms.size(), false);
    for (const ToolkitAtom* atom : atoms())
        if (atom->hasStereoSpecified() && wanted(atom))
            labelled[component[atom->index()]] = true;
    for (const ToolkitBond* bond : bonds())
        if (bond->hasStereoSpecified() && wanted(bond->begin()))
            labelled[component[bond->begin()->index()]] = true;
    std::vector<unsigned int> roots;
    for (unsigned int i = 0; i < labelled.size(); ++i)
        if (labelled[i])
            roots.push_back(i);

    try {
        for (const unsigned int root : roots) {
            ImageOptions options;
            options.atomStereo = true;
            options.bondStereo = true;
            options.includesAtom = [&component, root](const ToolkitAtom* atom) {
                return component[atom->index()] == root;
            };
            RDKitImage image = makeImage(*this, options);
            RDKit::RWMol& mol = *image.mol;
            prepareImage(mol, false);
            // Beyond the bound, elements with tied ligands are left out and stay unknown.
            auto [tiedAtoms, tiedBonds] = tiedStereoElements(mol);
            const bool bounded = tiedAtoms.count() + tiedBonds.count() > maximumTiedStereoElements;
            if (wantedAtoms.empty() && !bounded) {
                RDKit::CIPLabeler::assignCIPLabels(mol);
            } else {
                boost::dynamic_bitset<> atoms(mol.getNumAtoms());
                boost::dynamic_bitset<> bonds(mol.getNumBonds());
                for (const RDKit::Atom* rdAtom : mol.atoms())
                    atoms[rdAtom->getIdx()] =
                        wanted(image.atomOf(rdAtom)) && !(bounded && tiedAtoms[rdAtom->getIdx()]);
                for (const RDKit::Bond* rdBond : mol.bonds())
                    bonds[rdBond->getIdx()] =
                        wanted(image.bondOfRdIndex[rdBond->getIdx()]->begin()) &&
                        !(bounded && tiedBonds[rdBond->getIdx()]);
                RDKit::CIPLabeler::assignCIPLabels(mol, atoms, bonds);
            }
            std::string code;
            for (const RDKit::Atom* rdAtom : mol.atoms())
                if (rdAtom->getPropIfPresent(RDKit::common_properties::_CIPCode, code))
                    cache.atoms[image.atomOf(rdAtom)->index()] = atomCipValue(code);
            for (const RDKit::Bond* rdBond : mol.bonds())
                if (rdBond->getPropIfPresent(RDKit::common_properties::_CIPCode, code))
                    cache.bonds[image.bondOfRdIndex[rdBond->getIdx()]->index()] =
                        bondCipValue(code);
        }
    } catch (...) {
        // Too large or inconsistent for the labeller: no labels.
        cache.failed = true;
        std::fill(cache.atoms.begin(), cache.atoms.end(), AtomCip::None);
        std::fill(cache.bonds.begin(), cache.bonds.end(), BondCip::None);
    }
    return cache;
}

namespace {

/// The first neighbour of each end other than the other end (null when there is none): the
/// pair that the CIP setting of a bond refers its stereo to.
std::pair<ToolkitAtom*, ToolkitAtom*> referencePair(const ToolkitBond& bond)
{
    ToolkitAtom* a = nullptr;
    ToolkitAtom* b = nullptr;
    for (ToolkitAtom* n : bond.begin()->neighbours())
        if (n != bond.end() && !a)
            a = n;
    for (ToolkitAtom* n : bond.end()->neighbours())
        if (n != bond.begin() && !b)
            b = n;
    return {a, b};
}

} // namespace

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
    const auto [a, b] = referencePair(*bond);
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

std::vector<bool> ToolkitMolecule::setCipStereo(const std::vector<CipTarget>& targets)
{
    std::vector<bool> results(targets.size(), false);
    const auto settle = [this](const CipTarget& target) {
        return target.atom ? setCipStereo(target.atom, target.value)
                           : setCipStereo(target.bond, target.value);
    };
    const auto ownAtom = [this](const ToolkitAtom* atom) {
        return atom && !atom->isDeleted() && &atom->molecule() == this;
    };
    const auto ownBond = [this](const ToolkitBond* bond) {
        return bond && !bond->isDeleted() && &bond->molecule() == this;
    };
    // A target that perceives: a live atom set to R or S, a live double bond set to E or Z.
    const auto perceives = [&](const CipTarget& target) {
        if (target.atom)
            return ownAtom(target.atom) &&
                   (target.value == AtomCip::R || target.value == AtomCip::S);
        return ownBond(target.bond) && target.bond->order() == 2 &&
               (target.value == BondCip::E || target.value == BondCip::Z);
    };
    const std::size_t perceiving =
        static_cast<std::size_t>(std::count_if(targets.begin(), targets.end(), perceives));
    if (perceiving < 2) {
        for (std::size_t i = 0; i < targets.size(); ++i)
            results[i] = settle(targets[i]);
        return results;
    }

    // CIP values depend only on the stereo within an atom's own connected component, so the
    // targets of each component are settled in order, one from every component per perception.
    const std::vector<unsigned int> component = componentNumbers(*this, m_atoms.size());
    std::vector<std::vector<std::size_t>> queues;
    std::vector<int> queueOfComponent(m_atoms.size(), -1);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const CipTarget& target = targets[i];
        const ToolkitAtom* anchor = ownAtom(target.atom)   ? target.atom
                                    : ownBond(target.bond) ? target.bond->begin()
                                                           : nullptr;
        if (!anchor) {
            results[i] = settle(target);
            continue;
        }
        int& queue = queueOfComponent[component[anchor->index()]];
        if (queue < 0) {
            queue = static_cast<int>(queues.size());
            queues.emplace_back();
        }
        queues[static_cast<std::size_t>(queue)].push_back(i);
    }

    // What the targets held before, for the one-by-one fallback.
    struct AtomState
    {
        ToolkitAtom* atom;
        std::vector<ToolkitAtom*> reference;
        int value;
    };
    struct BondState
    {
        ToolkitBond* bond;
        ToolkitAtom* first;
        ToolkitAtom* second;
        int value;
    };
    std::vector<AtomState> atomStates;
    std::vector<BondState> bondStates;
    for (const CipTarget& target : targets) {
        if (ownAtom(target.atom))
            atomStates.push_back(
                {target.atom, target.atom->m_stereoReference, target.atom->m_stereoValue});
        else if (!target.atom && ownBond(target.bond))
            bondStates.push_back({target.bond, target.bond->m_stereoFirst,
                                  target.bond->m_stereoSecond, target.bond->m_stereoValue});
    }

    struct Pending
    {
        std::size_t target;
        std::vector<ToolkitAtom*> neighbours;
        ToolkitAtom* a = nullptr;
        ToolkitAtom* b = nullptr;
        int found = 0;
    };
    std::vector<std::size_t> next(queues.size(), 0);
    for (;;) {
        std::vector<Pending> pending;
        for (std::size_t q = 0; q < queues.size(); ++q) {
            const std::vector<std::size_t>& queue = queues[q];
            while (next[q] < queue.size()) {
                const std::size_t index = queue[next[q]++];
                const CipTarget& target = targets[index];
                if (!perceives(target)) {
                    results[index] = settle(target);
                    continue;
                }
                // The first half of the single-target call: the trial value.
                Pending entry{index, {}, nullptr, nullptr, 0};
                bool set = false;
                if (target.atom) {
                    entry.neighbours = target.atom->neighbours();
                    set = target.atom->setStereo(entry.neighbours, AtomStereo::Clockwise);
                } else {
                    std::tie(entry.a, entry.b) = referencePair(*target.bond);
                    set = target.bond->setStereo(entry.a, entry.b, BondStereo::Cis);
                }
                if (!set)
                    continue;
                pending.push_back(std::move(entry));
                break;
            }
        }
        if (pending.empty())
            break;
        // Only the components with a trial value are perceived.
        std::vector<bool> wantedComponent(m_atoms.size(), false);
        for (const Pending& entry : pending) {
            const CipTarget& target = targets[entry.target];
            wantedComponent
                [component[(target.atom ? target.atom : target.bond->begin())->index()]] = true;
        }
        std::vector<bool> wanted(m_atoms.size(), false);
        for (std::size_t i = 0; i < wanted.size(); ++i)
            wanted[i] = wantedComponent[component[i]];
        const CipCache values = perceiveCip(wanted);
        for (Pending& entry : pending) {
            const CipTarget& target = targets[entry.target];
            entry.found = target.atom ? values.atoms[target.atom->index()]
                                      : values.bonds[target.bond->index()];
        }
        if (values.failed) {
            // The labeller's failure may depend on what else is set: redo one by one.
            for (const AtomState& state : atomStates) {
                state.atom->m_stereoReference = state.reference;
                state.atom->m_stereoValue = state.value;
            }
            for (const BondState& state : bondStates) {
                state.bond->m_stereoFirst = state.first;
                state.bond->m_stereoSecond = state.second;
                state.bond->m_stereoValue = state.value;
            }
            touch();
            for (std::size_t i = 0; i < targets.size(); ++i)
                results[i] = settle(targets[i]);
            return results;
        }
        // The second half: keep, invert or clear the trial value.
        for (const Pending& entry : pending) {
            const CipTarget& target = targets[entry.target];
            auto result = results[entry.target];
            if (target.atom) {
                result = entry.found != AtomCip::None;
                if (entry.found == target.value)
                    continue;
                if (entry.found != AtomCip::None)
                    target.atom->setStereo(entry.neighbours, AtomStereo::Anticlockwise);
                else
                    target.atom->setStereo({}, AtomStereo::None);
            } else {
                result = entry.found != BondCip::None;
                if (entry.found == target.value)
                    continue;
                if (entry.found != BondCip::None)
                    result = target.bond->setStereo(entry.a, entry.b, BondStereo::Trans);
                else
                    target.bond->setStereo(nullptr, nullptr, BondStereo::None);
            }
        }
    }
    return results;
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
