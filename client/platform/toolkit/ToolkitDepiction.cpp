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
#include <cstddef>
#include <cstdint>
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
