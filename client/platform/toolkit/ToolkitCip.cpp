// CIP perception and setting of the toolkit molecule, run on RDKit images of it.

#include "toolkit/RDKitImage.h"
#include "toolkit/ToolkitMolecule.h"

#include <CIPLabeler/CIPLabeler.h>
#include <GraphMol/MolOps.h>

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

namespace toolkit {

using detail::ImageOptions;
using detail::makeImage;
using detail::prepareImage;
using detail::RDKitImage;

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

std::shared_ptr<const ToolkitMolecule::CipCache> ToolkitMolecule::cipCache() const
{
    const std::lock_guard lock(m_cipMutex);
    if (!m_cipCache || m_cipCache->revision != m_revision)
        m_cipCache = std::make_shared<const CipCache>(perceiveCip({}));
    return m_cipCache;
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

/// The most nested tied stereo elements that one component has labelled. An element with tied
/// ligands (alike by constitution) is settled by the descriptors of the stereo in their
/// branches; when those branches hold further tied elements, settled the same way by theirs,
/// the labeller's work grows exponentially with the nesting (a symmetric tree of cumulenes of 129
/// atoms with 14 such bonds took seconds, with 30 most of a minute; five 1,4-cyclohexylene rings
/// with their ten ring-stereo centres in a record of 239 atoms take half a minute), and in such
/// structures it mostly settles nothing. A tied element whose tied branches hold only untied
/// stereo (a double bond with two enantiomeric ligands at one end) is settled from labels that
/// need no further descriptors: it is always labelled.
constexpr std::size_t maximumNestedTiedStereoElements = 8;

/// The ligands of the atom (neighbours other than `except`) that are alike by constitution with
/// another of its ligands (an implicit hydrogen counting as a ligand): ranking them needs the
/// descriptors of the stereo beyond them.
std::vector<const RDKit::Atom*> tiedLigands(const RDKit::Atom& atom, const RDKit::Atom* except,
                                            const std::vector<unsigned int>& ranks)
{
    std::vector<const RDKit::Atom*> ligands;
    for (const RDKit::Atom* neighbour : atom.getOwningMol().atomNeighbors(&atom))
        if (neighbour != except)
            ligands.push_back(neighbour);
    std::vector<const RDKit::Atom*> tied;
    for (const RDKit::Atom* ligand : ligands)
        for (const RDKit::Atom* other : ligands)
            if (other != ligand && ranks[other->getIdx()] == ranks[ligand->getIdx()]) {
                tied.push_back(ligand);
                break;
            }
    // Two implicit hydrogens tie, with nothing beyond them.
    if (tied.empty() && atom.getTotalNumHs() > 1)
        tied.push_back(nullptr);
    return tied;
}

/// The stereo elements of the image whose ligands tie by constitution and whose tied branches
/// hold another such element, as bitsets of atoms and bonds.
std::pair<boost::dynamic_bitset<>, boost::dynamic_bitset<>>
nestedTiedStereoElements(RDKit::RWMol& mol)
{
    std::vector<unsigned int> ranks;
    if (!detail::constitutionalRanks(mol, ranks))
        throw std::runtime_error("the image cannot be ranked");
    struct Tied
    {
        const RDKit::Atom* atom = nullptr; // the stereo atom, or
        const RDKit::Bond* bond = nullptr; // the stereo bond
        std::vector<const RDKit::Atom*> ligands;
    };
    std::vector<Tied> tied;
    for (const RDKit::Atom* atom : mol.atoms())
        if (atom->getChiralTag() != RDKit::Atom::CHI_UNSPECIFIED) {
            auto ligands = tiedLigands(*atom, nullptr, ranks);
            if (!ligands.empty())
                tied.push_back({atom, nullptr, std::move(ligands)});
        }
    for (const RDKit::Bond* bond : mol.bonds())
        if (bond->getStereo() > RDKit::Bond::STEREOANY) {
            auto ligands = tiedLigands(*bond->getBeginAtom(), bond->getEndAtom(), ranks);
            auto more = tiedLigands(*bond->getEndAtom(), bond->getBeginAtom(), ranks);
            ligands.insert(ligands.end(), more.begin(), more.end());
            if (!ligands.empty())
                tied.push_back({nullptr, bond, std::move(ligands)});
        }
    // The atoms at which a tied element sits (its atom, or both ends of its bond).
    std::vector<std::vector<std::size_t>> tiedAt(mol.getNumAtoms());
    for (std::size_t i = 0; i < tied.size(); ++i) {
        if (tied[i].atom) {
            tiedAt[tied[i].atom->getIdx()].push_back(i);
        } else {
            tiedAt[tied[i].bond->getBeginAtomIdx()].push_back(i);
            tiedAt[tied[i].bond->getEndAtomIdx()].push_back(i);
        }
    }
    boost::dynamic_bitset<> atoms(mol.getNumAtoms());
    boost::dynamic_bitset<> bonds(mol.getNumBonds());
    std::vector<std::size_t> seen(mol.getNumAtoms(), 0);
    std::vector<unsigned int> queue;
    for (std::size_t i = 0; i < tied.size(); ++i) {
        const Tied& element = tied[i];
        // The element's own atoms close its branches.
        const std::size_t mark = i + 1;
        if (element.atom) {
            seen[element.atom->getIdx()] = mark;
        } else {
            seen[element.bond->getBeginAtomIdx()] = mark;
            seen[element.bond->getEndAtomIdx()] = mark;
        }
        queue.clear();
        for (const RDKit::Atom* ligand : element.ligands)
            if (ligand && seen[ligand->getIdx()] != mark) {
                seen[ligand->getIdx()] = mark;
                queue.push_back(ligand->getIdx());
            }
        bool nested = false;
        for (std::size_t head = 0; head < queue.size() && !nested; ++head) {
            const unsigned int index = queue[head];
            nested = !tiedAt[index].empty();
            for (const RDKit::Atom* neighbour : mol.atomNeighbors(mol.getAtomWithIdx(index)))
                if (seen[neighbour->getIdx()] != mark) {
                    seen[neighbour->getIdx()] = mark;
                    queue.push_back(neighbour->getIdx());
                }
        }
        if (!nested)
            continue;
        if (element.atom)
            atoms.set(element.atom->getIdx());
        else
            bonds.set(element.bond->getIdx());
    }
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
            // Beyond the bound, nested tied elements are left out and stay unknown.
            auto [tiedAtoms, tiedBonds] = nestedTiedStereoElements(mol);
            const bool bounded =
                tiedAtoms.count() + tiedBonds.count() > maximumNestedTiedStereoElements;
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
    return cipCache()->atoms[atom->index()];
}

int ToolkitMolecule::cipStereo(const ToolkitBond* bond) const
{
    if (!bond || bond->isDeleted() || &bond->molecule() != this || !bond->hasStereoSpecified() ||
        bond->order() != 2)
        return BondCip::None;
    if (bond->stereo(nullptr, nullptr) == BondStereo::Either)
        return BondCip::Unspecified;
    return cipCache()->bonds[bond->index()];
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

namespace {

/// For each target that perceives: true when its ligands tie by constitution, so that its label
/// may depend on the stereo held elsewhere; an untied element reads the same whatever else is
/// set. Every such target counts as tied when the molecule cannot be ranked.
std::vector<bool> tiedTargets(const ToolkitMolecule& molecule,
                              const std::vector<CipTarget>& targets,
                              const std::function<bool(const CipTarget&)>& perceives)
{
    std::vector<bool> tied(targets.size(), false);
    for (std::size_t i = 0; i < targets.size(); ++i)
        tied[i] = perceives(targets[i]);
    RDKitImage image = makeImage(molecule, {});
    RDKit::RWMol& mol = *image.mol;
    std::vector<unsigned int> ranks;
    if (!detail::constitutionalRanks(mol, ranks))
        return tied;
    const auto rdAtom = [&](const ToolkitAtom* atom) {
        return mol.getAtomWithIdx(static_cast<unsigned int>(image.rdIndex(atom)));
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!tied[i])
            continue;
        const CipTarget& target = targets[i];
        if (target.atom) {
            tied[i] = !tiedLigands(*rdAtom(target.atom), nullptr, ranks).empty();
        } else {
            const RDKit::Atom* begin = rdAtom(target.bond->begin());
            const RDKit::Atom* end = rdAtom(target.bond->end());
            tied[i] = !tiedLigands(*begin, end, ranks).empty() ||
                      !tiedLigands(*end, begin, ranks).empty();
        }
    }
    return tied;
}

} // namespace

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
    const std::function<bool(const CipTarget&)> perceives = [&](const CipTarget& target) {
        if (target.atom)
            return ownAtom(target.atom) &&
                   (target.value == AtomCip::R || target.value == AtomCip::S);
        return ownBond(target.bond) && target.bond->order() == 2 &&
               (target.value == BondCip::E || target.value == BondCip::Z);
    };
    const auto oneByOne = [&] {
        for (std::size_t i = 0; i < targets.size(); ++i)
            results[i] = settle(targets[i]);
        return results;
    };
    if (std::count_if(targets.begin(), targets.end(), perceives) < 2)
        return oneByOne();

    // The stereo a live target's atom or bond holds; a list naming one twice is set one by one.
    struct State
    {
        std::vector<ToolkitAtom*> reference;
        ToolkitAtom* first = nullptr;
        ToolkitAtom* second = nullptr;
        int value = 0;
    };
    std::vector<bool> live(targets.size(), false);
    std::vector<bool> atomNamed(m_atoms.size(), false);
    std::vector<bool> bondNamed(m_bonds.size(), false);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const CipTarget& target = targets[i];
        if (target.atom ? !ownAtom(target.atom) : !ownBond(target.bond))
            continue;
        std::vector<bool>::reference named =
            target.atom ? atomNamed[target.atom->index()] : bondNamed[target.bond->index()];
        if (named)
            return oneByOne();
        named = true;
        live[i] = true;
    }
    const auto stateOf = [&](std::size_t i) {
        const CipTarget& target = targets[i];
        if (target.atom)
            return State{target.atom->m_stereoReference, nullptr, nullptr,
                         target.atom->m_stereoValue};
        return State{{},
                     target.bond->m_stereoFirst,
                     target.bond->m_stereoSecond,
                     target.bond->m_stereoValue};
    };
    const auto restore = [&](std::size_t i, const State& state) {
        const CipTarget& target = targets[i];
        if (target.atom) {
            target.atom->m_stereoReference = state.reference;
            target.atom->m_stereoValue = state.value;
        } else {
            target.bond->m_stereoFirst = state.first;
            target.bond->m_stereoSecond = state.second;
            target.bond->m_stereoValue = state.value;
        }
    };
    std::vector<State> before(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (live[i])
            before[i] = stateOf(i);
    const auto restoreAllAndSettleOneByOne = [&] {
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (live[i])
                restore(i, before[i]);
        touch();
        return oneByOne();
    };

    // The first half of the single-target call: the trial value, and what reading it gives.
    struct Trial
    {
        std::vector<ToolkitAtom*> neighbours;
        ToolkitAtom* a = nullptr;
        ToolkitAtom* b = nullptr;
    };
    std::vector<Trial> trials(targets.size());
    const auto setTrial = [&](std::size_t i) {
        const CipTarget& target = targets[i];
        Trial& trial = trials[i];
        if (target.atom) {
            trial.neighbours = target.atom->neighbours();
            return target.atom->setStereo(trial.neighbours, AtomStereo::Clockwise);
        }
        std::tie(trial.a, trial.b) = referencePair(*target.bond);
        return target.bond->setStereo(trial.a, trial.b, BondStereo::Cis);
    };
    // The second half: keep, invert or clear the trial value by the label found.
    const auto decide = [&](std::size_t i, const CipCache& values) {
        const CipTarget& target = targets[i];
        const Trial& trial = trials[i];
        if (target.atom) {
            const int found = values.atoms[target.atom->index()];
            results[i] = found != AtomCip::None;
            if (found == target.value)
                return;
            if (found != AtomCip::None)
                target.atom->setStereo(trial.neighbours, AtomStereo::Anticlockwise);
            else
                target.atom->setStereo({}, AtomStereo::None);
            return;
        }
        const int found = values.bonds[target.bond->index()];
        results[i] = found != BondCip::None;
        if (found == target.value)
            return;
        if (found != BondCip::None)
            results[i] = target.bond->setStereo(trial.a, trial.b, BondStereo::Trans);
        else
            target.bond->setStereo(nullptr, nullptr, BondStereo::None);
    };

    // CIP values depend only on the stereo within an atom's own connected component.
    const std::vector<unsigned int> component = componentNumbers(*this, m_atoms.size());
    const auto componentOf = [&](std::size_t i) {
        const CipTarget& target = targets[i];
        return component[(target.atom ? target.atom : target.bond->begin())->index()];
    };
    const auto perceiveComponents = [&](const std::vector<std::size_t>& of) {
        std::vector<bool> wantedComponent(m_atoms.size(), false);
        for (const std::size_t i : of)
            wantedComponent[componentOf(i)] = true;
        std::vector<bool> wanted(m_atoms.size(), false);
        for (std::size_t i = 0; i < wanted.size(); ++i)
            wanted[i] = wantedComponent[component[i]];
        return perceiveCip(wanted);
    };

    // An untied target reads the same whatever else is set: every one of them is tried at once
    // and settled from one perception. Targets that do not perceive are settled in passing.
    const std::vector<bool> tied = tiedTargets(*this, targets, perceives);
    std::vector<std::size_t> untried;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!perceives(targets[i]))
            results[i] = settle(targets[i]);
        else if (!tied[i] && setTrial(i))
            untried.push_back(i);
    }
    if (!untried.empty()) {
        const CipCache values = perceiveComponents(untried);
        // The labeller's failure may depend on what else is set: redo one by one.
        if (values.failed)
            return restoreAllAndSettleOneByOne();
        for (const std::size_t i : untried)
            decide(i, values);
    }
    std::vector<State> after(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (live[i])
            after[i] = stateOf(i);

    // A tied target is read as the single-target calls read it: with the targets before it
    // settled and those after it as they were, one of them from every component per perception.
    std::vector<std::vector<std::size_t>> queues;
    std::vector<int> queueOfComponent(m_atoms.size(), -1);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!perceives(targets[i]) || !tied[i])
            continue;
        int& queue = queueOfComponent[componentOf(i)];
        if (queue < 0) {
            queue = static_cast<int>(queues.size());
            queues.emplace_back();
        }
        queues[static_cast<std::size_t>(queue)].push_back(i);
    }
    std::vector<std::size_t> next(queues.size(), 0);
    for (;;) {
        std::vector<std::size_t> pending;
        for (std::size_t q = 0; q < queues.size(); ++q) {
            const std::vector<std::size_t>& queue = queues[q];
            while (next[q] < queue.size()) {
                const std::size_t index = queue[next[q]++];
                const unsigned int own = componentOf(index);
                for (std::size_t i = 0; i < targets.size(); ++i)
                    if (live[i] && componentOf(i) == own)
                        restore(i, i < index ? after[i] : before[i]);
                touch();
                if (setTrial(index)) {
                    pending.push_back(index);
                    break;
                }
                after[index] = before[index];
            }
        }
        if (pending.empty())
            break;
        const CipCache values = perceiveComponents(pending);
        if (values.failed)
            return restoreAllAndSettleOneByOne();
        for (const std::size_t i : pending) {
            decide(i, values);
            after[i] = stateOf(i);
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (live[i])
            restore(i, after[i]);
    touch();
    return results;
}
} // namespace toolkit
