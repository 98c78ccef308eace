// SMILES and molfile reading and SMILES writing of the toolkit molecule.

#include "toolkit/MolfileCounts.h"
#include "toolkit/RDKitImage.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <RDGeneral/RDLog.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace toolkit {

namespace {

/// Longer texts are refused: nothing drawn by hand comes near, and parsing and laying out
/// such inputs would stall the caller.
constexpr std::size_t maximumTextLength = 1 << 20;

/// RDKit reports parse problems on its own error log; the layer reports them by its results.
void silenceRDKitLogs()
{
    static const bool silenced = [] {
        RDLog::InitLogs();
        boost::logging::disable_logs("rdApp.*");
        return true;
    }();
    (void)silenced;
}

ToolkitAtom* otherNeighbour(const ToolkitAtom* atom, const ToolkitAtom* excluded)
{
    for (ToolkitAtom* neighbour : atom->neighbours())
        if (neighbour != excluded)
            return neighbour;
    return nullptr;
}

/// What the molfile left open stays open whatever the coordinates show: the crossed double bonds
/// and the double bonds at a wavy bond's atoms get the either stereo, and the atom at a wavy
/// bond's narrow end loses its stereo.
void openEitherStereo(ToolkitMolecule& molecule, std::vector<ToolkitBond*> open)
{
    for (ToolkitBond* bond : molecule.bonds()) {
        if (bond->wedgeMark() != WedgeMark::Wavy)
            continue;
        bond->narrowEnd()->setStereo({}, AtomStereo::None);
        for (const ToolkitAtom* end : {bond->begin(), bond->end()})
            for (ToolkitBond* touching : end->bonds())
                if (touching->order() == 2)
                    open.push_back(touching);
    }
    for (ToolkitBond* bond : open)
        bond->setStereo(otherNeighbour(bond->begin(), bond->end()),
                        otherNeighbour(bond->end(), bond->begin()), BondStereo::Either);
}

} // namespace

bool ToolkitMolecule::readSmiles(const std::string& text)
{
    clear();
    silenceRDKitLogs();
    if (text.empty() || text.size() > maximumTextLength || text.find('\0') != std::string::npos)
        return false;
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        // Sanitised here rather than by the parser, whose own clean-up takes cubic time on long
        // chains.
        RDKit::SmilesParserParams params;
        params.removeHs = false;
        params.sanitize = false;
        mol.reset(RDKit::SmilesToMol(text, params));
        if (!mol)
            return false;
        RDKit::MolOps::sanitizeMol(*mol);
        // Without stereo marks there is nothing to assign, and the assignment ranks every atom,
        // which takes seconds on large structures.
        if (text.find_first_of("@/\\") != std::string::npos)
            RDKit::MolOps::assignStereochemistry(*mol, true, true);
        detail::fillFromRDKit(*this, *mol);
    } catch (...) {
        clear();
        return false;
    }
    return true;
}

bool ToolkitMolecule::readMolfile(const std::string& text)
{
    clear();
    silenceRDKitLogs();
    if (text.empty() || text.size() > maximumTextLength || text.find('\0') != std::string::npos)
        return false;
    // RDKit allocates whatever the counts ask for before reading a line.
    if (!molfileCountsFit(text))
        return false;
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        mol.reset(RDKit::MolBlockToMol(text, false, false, false));
        if (!mol)
            return false;
        // Implicit hydrogens by default valence, aromatic bonds still to be Kekulized.
        for (RDKit::Atom* atom : mol->atoms()) {
            try {
                atom->updatePropertyCache(false);
            } catch (...) {
                // Its hydrogen count stays as written.
            }
        }
        detail::fillFromRDKit(*this, *mol);
        for (ToolkitBond* bond : bonds())
            if (bond->integerType() == 5) {
                bond->setOrder(0);
                bond->setAromatic(false);
            }
        for (ToolkitAtom* atom : atoms())
            atom->setAromatic(false);
        // RDKit keeps the chiral flag only when it is set.
        int chiralFlag = 0;
        mol->getPropIfPresent(RDKit::common_properties::_MolFileChiralFlag, chiralFlag);
        setChiralFlag(chiralFlag != 0);

        bool threeD = false;
        if (mol->getNumConformers() > 0) {
            const RDKit::Conformer& conformer = mol->getConformer();
            bool planarNonZero = false;
            for (const RDKit::Atom* atom : mol->atoms()) {
                const RDGeom::Point3D& p = conformer.getAtomPos(atom->getIdx());
                planarNonZero = planarNonZero || p.x != 0.0 || p.y != 0.0;
            }
            threeD = conformer.is3D();
            setDimension(threeD ? 3 : (planarNonZero ? 2 : 0));
        }

        // The molfile's wedges have their narrow end at the bond's first atom. Crossed double
        // bonds (stereo 3, CFG=2) and wavy single bonds (stereo 4, CFG=2) mean "either".
        std::vector<ToolkitBond*> crossed;
        for (const RDKit::Bond* rdBond : mol->bonds()) {
            ToolkitBond* bond = m_bonds[rdBond->getIdx()].get();
            int stereo = 0;
            int configuration = 0;
            rdBond->getPropIfPresent(RDKit::common_properties::_MolFileBondStereo, stereo);
            rdBond->getPropIfPresent(RDKit::common_properties::_MolFileBondCfg, configuration);
            if (rdBond->getBondType() == RDKit::Bond::DOUBLE && (stereo == 3 || configuration == 2))
                crossed.push_back(bond);
            if (rdBond->getBondType() != RDKit::Bond::SINGLE)
                continue;
            if (stereo == 4 || configuration == 2)
                bond->setWedge(WedgeMark::Wavy, bond->begin());
            else if (stereo == 1 || configuration == 1 ||
                     rdBond->getBondDir() == RDKit::Bond::BEGINWEDGE)
                bond->setWedge(WedgeMark::Solid, bond->begin());
            else if (stereo == 6 || configuration == 3 ||
                     rdBond->getBondDir() == RDKit::Bond::BEGINDASH)
                bond->setWedge(WedgeMark::Hashed, bond->begin());
        }
        if (threeD) {
            RDKit::RWMol work(*mol);
            detail::prepareImage(work, true);
            RDKit::MolOps::assignStereochemistryFrom3D(work);
            detail::RDKitImage image;
            image.mol = std::make_unique<RDKit::RWMol>(work);
            image.rdIndexOfAtom.resize(m_atoms.size());
            for (const auto& atom : m_atoms) {
                image.rdIndexOfAtom[atom->index()] = static_cast<int>(atom->index());
                image.atomOfRdIndex.push_back(atom.get());
            }
            for (const auto& bond : m_bonds)
                image.bondOfRdIndex.push_back(bond.get());
            detail::readStereo(image);
        } else if (dimension() == 2) {
            perceiveStereoFromWedges();
        }
        openEitherStereo(*this, std::move(crossed));
    } catch (...) {
        clear();
        return false;
    }
    return true;
}

std::string ToolkitMolecule::writeSmiles(unsigned int flags) const
{
    if (atomCount() == 0)
        return {};
    silenceRDKitLogs();
    detail::ImageOptions options;
    options.aromaticBonds = (flags & SmilesFlag::Aromatic) != 0;
    options.atomStereo = (flags & SmilesFlag::AtomStereo) != 0;
    options.isotopes = (flags & SmilesFlag::Isotopes) != 0;
    options.mapIndices = (flags & SmilesFlag::AtomMaps) != 0;
    options.foldHydrogens = (flags & SmilesFlag::FoldHydrogens) != 0;
    try {
        detail::RDKitImage image = detail::makeImage(*this, options);
        RDKit::RWMol& mol = *image.mol;
        detail::prepareImage(mol, false);
        if (!options.aromaticBonds) {
            // Bonds still without a Kekulé order are written in one.
            bool pending = false;
            for (const RDKit::Bond* bond : mol.bonds())
                pending = pending || bond->getBondType() == RDKit::Bond::AROMATIC;
            if (pending)
                RDKit::MolOps::Kekulize(mol, true);
        }
        // Atom stereo that is no stereo centre is dropped; bond stereo is kept where it has a
        // CIP label. The writer then takes the tags as they are.
        RDKit::MolOps::assignStereochemistry(mol, true, true);
        if ((flags & SmilesFlag::BondStereo) != 0) {
            // A double bond in a ring of fewer than 8 atoms can only be cis: it gets no mark.
            std::set<const ToolkitBond*> smallRingBonds;
            const RDKit::RingInfo* rings = mol.getRingInfo();
            if (rings && rings->isInitialized())
                for (const RDKit::Bond* rdBond : mol.bonds()) {
                    const unsigned int size = rings->minBondRingSize(rdBond->getIdx());
                    if (size > 0 && size < 8)
                        smallRingBonds.insert(image.bondOfRdIndex[rdBond->getIdx()]);
                }
            detail::addBondStereo(image, [this, &smallRingBonds](const ToolkitBond* bond) {
                const int cip = cipStereo(bond);
                return (cip == BondCip::E || cip == BondCip::Z) && smallRingBonds.count(bond) == 0;
            });
        }
        mol.setProp(RDKit::common_properties::_StereochemDone, 1, true);
        const bool isomeric =
            options.atomStereo || (flags & SmilesFlag::BondStereo) != 0 || options.isotopes;
        return RDKit::MolToSmiles(mol, isomeric, !options.aromaticBonds, -1,
                                  (flags & SmilesFlag::Canonical) != 0);
    } catch (...) {
        return {};
    }
}

} // namespace toolkit
