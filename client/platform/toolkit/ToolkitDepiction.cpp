// 2D depiction of the toolkit molecule, run on an RDKit image of it.

#include "toolkit/CipRanks.h"
#include "toolkit/LargeMoleculeLayout.h"
#include "toolkit/RDKitImage.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>

#include <boost/shared_array.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace toolkit {

using detail::ImageOptions;
using detail::makeImage;
using detail::prepareImage;
using detail::RDKitImage;

namespace {

std::atomic<std::uint64_t> depictions{0};
std::atomic<std::uint64_t> crowdingPairChecks{0};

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

/// Cell of a grid of the given size, as one key.
std::int64_t cellKey(double x, double y, double size, int dx = 0, int dy = 0)
{
    const auto column = static_cast<std::int64_t>(std::floor(x / size)) + dx;
    const auto row = static_cast<std::int64_t>(std::floor(y / size)) + dy;
    return (column << 32) ^ (row & 0xffffffff);
}

bool segmentsCross(const RDGeom::Point3D& a, const RDGeom::Point3D& b, const RDGeom::Point3D& c,
                   const RDGeom::Point3D& d)
{
    const auto side = [](const RDGeom::Point3D& p, const RDGeom::Point3D& q,
                         const RDGeom::Point3D& r) {
        const double cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return cross > 1e-9 ? 1 : (cross < -1e-9 ? -1 : 0);
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

} // namespace

namespace detail {

std::size_t layoutCrowding(const RDKit::ROMol& mol)
{
    if (mol.getNumConformers() == 0)
        return 0;
    const RDKit::Conformer& conformer = mol.getConformer();
    constexpr double bondLength = 1.5;
    // Atoms on top of each other are the worst, then atoms close together, then crossings.
    constexpr std::size_t stackedWeight = 100;
    constexpr std::size_t closeWeight = 4;
    double cell = bondLength;
    for (const RDKit::Bond* bond : mol.bonds())
        cell = std::max(cell, (conformer.getAtomPos(bond->getBeginAtomIdx()) -
                               conformer.getAtomPos(bond->getEndAtomIdx()))
                                  .length());
    // Heavy atoms closer than half a bond length: a cell of a bond length holds a few atoms.
    std::unordered_map<std::int64_t, std::vector<unsigned int>> atomCells;
    for (const RDKit::Atom* atom : mol.atoms())
        if (atom->getAtomicNum() != 1) {
            const RDGeom::Point3D& p = conformer.getAtomPos(atom->getIdx());
            atomCells[cellKey(p.x, p.y, cell)].push_back(atom->getIdx());
        }
    std::size_t crowded = 0;
    std::uint64_t checks = 0;
    for (const RDKit::Atom* atom : mol.atoms()) {
        if (atom->getAtomicNum() == 1)
            continue;
        const RDGeom::Point3D& p = conformer.getAtomPos(atom->getIdx());
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const auto found = atomCells.find(cellKey(p.x, p.y, cell, dx, dy));
                if (found == atomCells.end())
                    continue;
                for (const unsigned int other : found->second) {
                    if (other <= atom->getIdx())
                        continue;
                    ++checks;
                    const double distance = (conformer.getAtomPos(other) - p).length();
                    if (distance < 0.5 * bondLength)
                        crowded += distance < 0.1 * bondLength ? stackedWeight : closeWeight;
                }
            }
    }
    // Crossing bonds: their middles lie less than a bond length apart.
    std::unordered_map<std::int64_t, std::vector<const RDKit::Bond*>> bondCells;
    const auto middleOf = [&conformer](const RDKit::Bond* bond) {
        return (conformer.getAtomPos(bond->getBeginAtomIdx()) +
                conformer.getAtomPos(bond->getEndAtomIdx())) /
               2.0;
    };
    const auto heavy = [](const RDKit::Bond* bond) {
        return bond->getBeginAtom()->getAtomicNum() != 1 && bond->getEndAtom()->getAtomicNum() != 1;
    };
    for (const RDKit::Bond* bond : mol.bonds())
        if (heavy(bond)) {
            const RDGeom::Point3D m = middleOf(bond);
            bondCells[cellKey(m.x, m.y, cell)].push_back(bond);
        }
    for (const RDKit::Bond* bond : mol.bonds()) {
        if (!heavy(bond))
            continue;
        const RDGeom::Point3D m = middleOf(bond);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const auto found = bondCells.find(cellKey(m.x, m.y, cell, dx, dy));
                if (found == bondCells.end())
                    continue;
                for (const RDKit::Bond* other : found->second) {
                    if (other->getIdx() <= bond->getIdx() ||
                        other->getBeginAtomIdx() == bond->getBeginAtomIdx() ||
                        other->getBeginAtomIdx() == bond->getEndAtomIdx() ||
                        other->getEndAtomIdx() == bond->getBeginAtomIdx() ||
                        other->getEndAtomIdx() == bond->getEndAtomIdx())
                        continue;
                    ++checks;
                    crowded += segmentsCross(conformer.getAtomPos(bond->getBeginAtomIdx()),
                                             conformer.getAtomPos(bond->getEndAtomIdx()),
                                             conformer.getAtomPos(other->getBeginAtomIdx()),
                                             conformer.getAtomPos(other->getEndAtomIdx()))
                                   ? 1
                                   : 0;
                }
            }
    }
    crowdingPairChecks += checks;
    return crowded;
}

std::uint64_t crowdingChecks()
{
    return crowdingPairChecks.load();
}

} // namespace detail

namespace {

/// RDKit's layout of the molecule, with the bonds around atoms of four neighbours tried in
/// other orders on request.
void rdkitLayout(RDKit::ROMol& mol, bool permuteFourNeighbours)
{
    seedTopologicalDistances(mol);
    RDDepict::compute2DCoords(mol, nullptr, false, true, 0, 0, 0, permuteFourNeighbours);
    mol.clearProp("DistanceMatrix");
}

/// RDKit's layout of the molecule with its atoms taken in a shuffled order, which leads the
/// depictor to other choices of ring orientation and chain direction; crowding as
/// layoutCrowding. The conformer is in the molecule's own atom order.
std::pair<std::size_t, std::unique_ptr<RDKit::Conformer>> shuffledLayout(const RDKit::ROMol& mol,
                                                                         unsigned int seed)
{
    const unsigned int count = mol.getNumAtoms();
    std::vector<unsigned int> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // Fisher-Yates with the engine's own numbers, the same on every platform.
    std::mt19937 random(seed);
    for (unsigned int i = count; i > 1; --i)
        std::swap(order[i - 1], order[random() % i]);
    std::unique_ptr<RDKit::ROMol> shuffled(RDKit::MolOps::renumberAtoms(mol, order));
    if (!shuffled->getRingInfo()->isInitialized())
        RDKit::MolOps::findSSSR(*shuffled);
    rdkitLayout(*shuffled, false);
    if (shuffled->getNumConformers() == 0)
        return {0, nullptr};
    const RDKit::Conformer& laidOut = shuffled->getConformer();
    auto conformer = std::make_unique<RDKit::Conformer>(count);
    conformer->set3D(false);
    for (unsigned int i = 0; i < count; ++i)
        conformer->setAtomPos(order[i], laidOut.getAtomPos(i));
    return {detail::layoutCrowding(*shuffled), std::move(conformer)};
}

/// RDKit's layout of the molecule without its terminal hydrogens on heavy atoms, which take
/// room RDKit's drawing of the bare skeleton gives to the rings and chains; each hydrogen then
/// goes into the widest gap between the bonds of its atom, several splitting it evenly. Crowding
/// as layoutCrowding; no conformer when the molecule has no such hydrogen.
std::pair<std::size_t, std::unique_ptr<RDKit::Conformer>> skeletonLayout(const RDKit::ROMol& mol)
{
    const auto isTerminalHydrogen = [](const RDKit::Atom* atom) {
        if (atom->getAtomicNum() != 1 || atom->getDegree() != 1)
            return false;
        for (const RDKit::Atom* neighbour : atom->getOwningMol().atomNeighbors(atom))
            return neighbour->getAtomicNum() != 1;
        return false;
    };
    RDKit::RWMol skeleton(mol);
    std::vector<unsigned int> kept;
    std::vector<unsigned int> hydrogens;
    for (const RDKit::Atom* atom : mol.atoms())
        (isTerminalHydrogen(atom) ? hydrogens : kept).push_back(atom->getIdx());
    if (hydrogens.empty() || kept.empty())
        return {0, nullptr};
    skeleton.beginBatchEdit();
    for (const unsigned int hydrogen : hydrogens)
        skeleton.removeAtom(hydrogen);
    skeleton.commitBatchEdit();
    skeleton.getRingInfo()->reset();
    RDKit::MolOps::findSSSR(skeleton);
    rdkitLayout(skeleton, false);
    if (skeleton.getNumConformers() == 0)
        return {0, nullptr};
    const RDKit::Conformer& laidOut = skeleton.getConformer();
    auto conformer = std::make_unique<RDKit::Conformer>(mol.getNumAtoms());
    conformer->set3D(false);
    // Atoms keep their order when others are removed.
    for (unsigned int i = 0; i < kept.size(); ++i)
        conformer->setAtomPos(kept[i], laidOut.getAtomPos(i));
    constexpr double hydrogenBond = 1.5;
    for (const RDKit::Atom* atom : mol.atoms()) {
        std::vector<unsigned int> ownHydrogens;
        std::vector<double> directions;
        const RDGeom::Point3D centre = conformer->getAtomPos(atom->getIdx());
        if (isTerminalHydrogen(atom))
            continue;
        for (const RDKit::Atom* neighbour : mol.atomNeighbors(atom)) {
            if (isTerminalHydrogen(neighbour)) {
                ownHydrogens.push_back(neighbour->getIdx());
            } else {
                const RDGeom::Point3D d = conformer->getAtomPos(neighbour->getIdx()) - centre;
                directions.push_back(std::atan2(d.y, d.x));
            }
        }
        if (ownHydrogens.empty())
            continue;
        // The widest gap between neighbouring bonds, the whole circle without any.
        double gapStart = 0.0;
        double gap = 2 * M_PI;
        if (!directions.empty()) {
            std::sort(directions.begin(), directions.end());
            gap = 0.0;
            for (std::size_t i = 0; i < directions.size(); ++i) {
                const double next =
                    i + 1 < directions.size() ? directions[i + 1] : directions.front() + 2 * M_PI;
                if (next - directions[i] > gap) {
                    gap = next - directions[i];
                    gapStart = directions[i];
                }
            }
        }
        const double step = gap / double(ownHydrogens.size() + (directions.empty() ? 0 : 1));
        for (std::size_t i = 0; i < ownHydrogens.size(); ++i) {
            const double angle = gapStart + step * double(i + (directions.empty() ? 0 : 1));
            conformer->setAtomPos(ownHydrogens[i],
                                  centre + RDGeom::Point3D(hydrogenBond * std::cos(angle),
                                                           hydrogenBond * std::sin(angle), 0.0));
        }
    }
    return {detail::layoutCrowding(skeleton), std::move(conformer)};
}

/// Molecules up to this many heavy atoms get RDKit's layout in other atom orders when the
/// first one is crowded: each try costs as much as the first layout.
constexpr std::size_t largestResampledAtoms = 150;
/// Small molecules, whose layouts are quick, try more atom orders.
constexpr std::size_t largestSmallMoleculeAtoms = 120;
constexpr unsigned int smallMoleculeShuffles = 12;
constexpr unsigned int largeMoleculeShuffles = 4;

/// RDKit's depiction; when it leaves atoms on top of each other, close together or bonds
/// crossing, as it does for long flexible chains, crowded rings and four-connected atoms, also
/// RDKit's layout with other choices and the zig-zag layout of large molecules, keeping the least
/// crowded (the first of equals). (RDKit's own random bond flips abort on a fragment without a
/// rotatable bond, so other atom orders stand in for them.)
void depictLeastCrowded(RDKit::RWMol& mol, std::size_t heavyAtoms)
{
    // The depictor orders the bonds around an atom by these ranks, which RDKit's reading of a
    // SMILES leaves on the atoms; without them it takes the atom order and crowds more.
    try {
        detail::assignLegacyCipRanks(mol);
    } catch (...) {
    }
    rdkitLayout(mol, false);
    std::size_t leastCrowding = detail::layoutCrowding(mol);
    if (leastCrowding == 0 || mol.getNumConformers() == 0)
        return;
    auto least = std::make_unique<RDKit::Conformer>(mol.getConformer());
    const auto consider = [&](std::size_t crowding, std::unique_ptr<RDKit::Conformer> conformer) {
        if (conformer && crowding < leastCrowding) {
            leastCrowding = crowding;
            least = std::move(conformer);
        }
    };
    const auto current = [&mol]() -> std::pair<std::size_t, std::unique_ptr<RDKit::Conformer>> {
        if (mol.getNumConformers() == 0)
            return {0, nullptr};
        return {detail::layoutCrowding(mol),
                std::make_unique<RDKit::Conformer>(mol.getConformer())};
    };
    if (heavyAtoms <= largestResampledAtoms) {
        try {
            auto [skeletonCrowding, skeleton] = skeletonLayout(mol);
            consider(skeletonCrowding, std::move(skeleton));
        } catch (...) {
        }
    }
    if (heavyAtoms <= largestResampledAtoms && leastCrowding > 0) {
        try {
            rdkitLayout(mol, true);
            auto [crowding, conformer] = current();
            consider(crowding, std::move(conformer));
            const unsigned int shuffles = heavyAtoms <= largestSmallMoleculeAtoms
                                              ? smallMoleculeShuffles
                                              : largeMoleculeShuffles;
            for (unsigned int seed = 1; seed <= shuffles && leastCrowding > 0; ++seed) {
                auto [shuffledCrowding, shuffled] = shuffledLayout(mol, seed);
                consider(shuffledCrowding, std::move(shuffled));
            }
        } catch (...) {
        }
    }
    if (leastCrowding > 0) {
        try {
            if (detail::layOutLargeMolecule(mol)) {
                auto [crowding, conformer] = current();
                consider(crowding, std::move(conformer));
            }
        } catch (...) {
        }
    }
    mol.clearConformers();
    mol.addConformer(least.release(), true);
}

} // namespace

std::uint64_t depictionCount()
{
    return depictions.load();
}

bool ToolkitMolecule::depict()
{
    return layOutWithWedges() && stereoReadsBack(true, true);
}

bool ToolkitMolecule::layOut()
{
    return layOutWithWedges();
}

bool ToolkitMolecule::layOutWithWedges()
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
            depictLeastCrowded(mol, static_cast<std::size_t>(heavyAtoms));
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
    setDimension(2);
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
    return true;
}

} // namespace toolkit
