// 2D depiction of the toolkit molecule, run on an RDKit image of it.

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
                    crowded += segmentsCross(conformer.getAtomPos(bond->getBeginAtomIdx()),
                                             conformer.getAtomPos(bond->getEndAtomIdx()),
                                             conformer.getAtomPos(other->getBeginAtomIdx()),
                                             conformer.getAtomPos(other->getEndAtomIdx()))
                                   ? 1
                                   : 0;
                }
            }
    }
    return crowded;
}

} // namespace detail

namespace {

/// RDKit's depiction; when it leaves atoms on top of each other or bonds crossing, as it does
/// for long flexible chains, also the zig-zag layout of large molecules, keeping the less
/// crowded. (RDKit's own bond flips abort on a fragment without a rotatable bond.)
void depictLeastCrowded(RDKit::RWMol& mol)
{
    seedTopologicalDistances(mol);
    RDDepict::compute2DCoords(mol);
    mol.clearProp("DistanceMatrix");
    const std::size_t crowding = detail::layoutCrowding(mol);
    if (crowding == 0 || mol.getNumConformers() == 0)
        return;
    const RDKit::Conformer depicted(mol.getConformer());
    bool zigZagged = false;
    try {
        zigZagged = detail::layOutLargeMolecule(mol);
    } catch (...) {
    }
    if (zigZagged && mol.getNumConformers() > 0 && detail::layoutCrowding(mol) < crowding)
        return;
    mol.clearConformers();
    mol.addConformer(new RDKit::Conformer(depicted), true);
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
            depictLeastCrowded(mol);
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
