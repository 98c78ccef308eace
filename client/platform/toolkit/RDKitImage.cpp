/*
 * Copies a toolkit molecule into an RDKit molecule, prepares that copy for RDKit's algorithms, and
 * carries stereo or a whole RDKit molecule back onto toolkit atoms and bonds. Both directions hang
 * on the index lists of RDKitImage: entry i of the atom and bond lists must belong to RDKit atom
 * or bond i, so a list grows only when its RDKit object does. Building goes atoms, hydrogen
 * counts, bonds, then stereo, because stereo is expressed relative to neighbours that must already
 * be bonded. An image holds plain pointers to the toolkit's atoms and bonds and is of use only
 * while those live. The one state shared between calls is the atomic count of images made.
 */
#include "toolkit/RDKitImage.h"
#include "toolkit/SmallestRings.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/new_canon.h>

#include <algorithm>
#include <atomic>

namespace toolkit {

namespace {
std::atomic<std::uint64_t> imagesMade{0};
} // namespace

std::uint64_t imageCount()
{
    return imagesMade.load(std::memory_order_relaxed);
}

} // namespace toolkit

namespace toolkit::detail {

namespace {

// The degree is tested before the neighbour is read, so front() has an element. The hydrogens of
// H2 stay atoms, since neither has a heavy neighbour to carry the count, and an isotope, charge or
// map index also keeps a hydrogen, because a bare count could not hold it.
bool isFoldable(const ToolkitAtom* atom)
{
    if (!atom->isHydrogen() || atom->degree() != 1 || atom->isotope() != 0 ||
        atom->formalCharge() != 0 || atom->mapIndex() != 0)
        return false;
    return atom->neighbours().front()->isHeavy();
}

// Order 0 with integer type 5 is how fillFromRDKit stores an aromatic bond it found no Kekulé
// order for; it becomes aromatic again here even when aromatic bonds were not asked for. Orders
// without a case of their own become single.
RDKit::Bond::BondType rdBondType(const ToolkitBond* bond, bool aromaticBonds)
{
    if ((aromaticBonds && bond->isAromatic()) || (bond->order() == 0 && bond->integerType() == 5))
        return RDKit::Bond::AROMATIC;
    switch (bond->order()) {
    case 2:
        return RDKit::Bond::DOUBLE;
    case 3:
        return RDKit::Bond::TRIPLE;
    case 4:
        return RDKit::Bond::QUADRUPLE;
    default:
        return RDKit::Bond::SINGLE;
    }
}

/// Toolkit atoms of the RDKit neighbour order, an implicit hydrogen (null) last.
std::vector<const void*> rdNeighbourOrder(const RDKitImage& image, const RDKit::Atom* atom)
{
    std::vector<const void*> order;
    for (const RDKit::Bond* bond : image.mol->atomBonds(atom))
        order.push_back(image.atomOfRdIndex[bond->getOtherAtomIdx(atom->getIdx())]);
    // Callers take a size of four as the sign of a tetrahedral centre: three neighbours are padded
    // to four, while two neighbours or five give another size and the atom is passed over.
    if (order.size() == 3)
        order.push_back(nullptr);
    return order;
}

/// An end of the double bond carries a further double or triple bond: that end is linear, and
/// the bond has no cis or trans.
bool cumulated(const RDKit::RWMol& mol, const RDKit::Bond& bond)
{
    // In C=C=C each double bond finds the other one at the middle atom, so both count as
    // cumulated. Aromatic and quadruple bonds do not.
    for (const RDKit::Atom* end : {bond.getBeginAtom(), bond.getEndAtom()})
        for (const RDKit::Bond* touching : mol.atomBonds(end))
            if (touching != &bond && (touching->getBondType() == RDKit::Bond::DOUBLE ||
                                      touching->getBondType() == RDKit::Bond::TRIPLE))
                return true;
    return false;
}

} // namespace

RDKitImage makeImage(const ToolkitMolecule& molecule, const ImageOptions& options)
{
    imagesMade.fetch_add(1, std::memory_order_relaxed);
    RDKitImage image;
    image.mol = std::make_unique<RDKit::RWMol>();
    RDKit::RWMol& mol = *image.mol;
    const std::vector<ToolkitAtom*> atoms = molecule.atoms();
    unsigned int storageSize = 0;
    // Sized by the largest index and not by the number of atoms, so that gaps in the indices do no
    // harm: atoms with indices 0, 2 and 5 need six entries.
    for (const ToolkitAtom* atom : atoms)
        storageSize = std::max(storageSize, atom->index() + 1);
    image.rdIndexOfAtom.assign(storageSize, -1);

    std::vector<int> foldedHydrogens(storageSize, 0);
    for (ToolkitAtom* atom : atoms) {
        // The filter comes before the folding, so a hydrogen it rejects is not counted on its
        // neighbour either. Rejected and folded atoms both keep -1 in the index map, which later
        // drops their bonds.
        if (options.includesAtom && !options.includesAtom(atom))
            continue;
        if (options.foldHydrogens && isFoldable(atom)) {
            ++foldedHydrogens[atom->neighbours().front()->index()];
            continue;
        }
        // RDKit knows the elements 1 to 118 and the dummy atom 0; numbers outside that range are
        // brought to its nearer end.
        auto* rdAtom = new RDKit::Atom(std::clamp(atom->atomicNumber(), 0, 118));
        if (options.isotopes && atom->isotope() > 0)
            rdAtom->setIsotope(static_cast<unsigned int>(atom->isotope()));
        rdAtom->setFormalCharge(atom->formalCharge());
        rdAtom->setNumRadicalElectrons(static_cast<unsigned int>(atom->radicalElectrons()));
        if (options.mapIndices && atom->mapIndex() != 0)
            rdAtom->setAtomMapNum(static_cast<int>(atom->mapIndex()), false);
        if (options.aromaticBonds)
            rdAtom->setIsAromatic(atom->isAromatic());
        // The molecule takes ownership of the atom. The index it returns is the position that the
        // push_back below fills.
        const unsigned int rdIndex = mol.addAtom(rdAtom, false, true);
        image.rdIndexOfAtom[atom->index()] = static_cast<int>(rdIndex);
        image.atomOfRdIndex.push_back(atom);
    }
    // A second pass, because a folded hydrogen may come after its heavy atom in the list: the
    // counts are complete only when every atom has been seen.
    for (ToolkitAtom* atom : image.atomOfRdIndex) {
        RDKit::Atom* rdAtom = mol.getAtomWithIdx(static_cast<unsigned int>(image.rdIndex(atom)));
        // Without default valences the toolkit's count is final: two implicit hydrogens and one
        // folded give three explicit ones, and RDKit may add none. With them only the folded ones
        // are stated and RDKit fills up the rest, so a neutral carbon with one single bond and one
        // folded hydrogen gets two more.
        if (!options.defaultValences) {
            rdAtom->setNoImplicit(true);
            rdAtom->setNumExplicitHs(static_cast<unsigned int>(atom->implicitHydrogenCount() +
                                                               foldedHydrogens[atom->index()]));
        } else {
            rdAtom->setNumExplicitHs(static_cast<unsigned int>(foldedHydrogens[atom->index()]));
        }
    }

    for (ToolkitBond* bond : molecule.bonds()) {
        int begin = image.rdIndex(bond->begin());
        int end = image.rdIndex(bond->end());
        // RDKit refuses a second bond between two atoms.
        if (begin < 0 || end < 0 || begin == end ||
            mol.getBondBetweenAtoms(static_cast<unsigned int>(begin),
                                    static_cast<unsigned int>(end)))
            continue;
        // RDKit reads a wedge as starting at the bond's begin atom. A bond whose narrow end is its
        // toolkit end is therefore stored the other way round, and code that matches ends later
        // has to compare the begin atoms first.
        const bool turned = options.wedges && bond->wedgeMark() != WedgeMark::None &&
                            bond->narrowEnd() == bond->end();
        if (turned)
            std::swap(begin, end);
        const RDKit::Bond::BondType type = rdBondType(bond, options.aromaticBonds);
        // Made here and handed over: looking a new bond up by its index takes time linear in
        // the bond count.
        auto* rdBond = new RDKit::Bond(type);
        rdBond->setBeginAtomIdx(static_cast<unsigned int>(begin));
        rdBond->setEndAtomIdx(static_cast<unsigned int>(end));
        // The atoms are marked here as well because their own flags are copied only on request,
        // while a bond of order 0 and integer type 5 is aromatic without it.
        if (type == RDKit::Bond::AROMATIC) {
            rdBond->setIsAromatic(true);
            mol.getAtomWithIdx(static_cast<unsigned int>(begin))->setIsAromatic(true);
            mol.getAtomWithIdx(static_cast<unsigned int>(end))->setIsAromatic(true);
        }
        if (options.wedges && bond->wedgeMark() == WedgeMark::Solid)
            rdBond->setBondDir(RDKit::Bond::BEGINWEDGE);
        else if (options.wedges && bond->wedgeMark() == WedgeMark::Hashed)
            rdBond->setBondDir(RDKit::Bond::BEGINDASH);
        // The molecule takes ownership and numbers bonds in the order they are added. Bonds
        // skipped above reach neither list, which keeps the two in step.
        mol.addBond(rdBond, true);
        image.bondOfRdIndex.push_back(bond);
    }

    if (options.atomStereo) {
        for (ToolkitAtom* atom : image.atomOfRdIndex) {
            if (!atom->hasStereoSpecified())
                continue;
            RDKit::Atom* rdAtom =
                mol.getAtomWithIdx(static_cast<unsigned int>(image.rdIndex(atom)));
            // Needs all bonds in place, since the order is that of the atom's RDKit bonds.
            const std::vector<const void*> order = rdNeighbourOrder(image, rdAtom);
            if (order.size() != 4)
                continue;
            std::vector<ToolkitAtom*> list;
            for (const void* entry : order)
                if (entry)
                    list.push_back(static_cast<ToolkitAtom*>(const_cast<void*>(entry)));
            // An RDKit chiral tag refers to the order of the atom's bonds. Asking the toolkit for
            // its value in that same order lets the answer become the tag directly, with no
            // permutation parity to work out. A value that is neither of the two directions leaves
            // the atom untagged.
            const int value = atom->stereo(list);
            if (value == AtomStereo::Clockwise)
                rdAtom->setChiralTag(RDKit::Atom::CHI_TETRAHEDRAL_CW);
            else if (value == AtomStereo::Anticlockwise)
                rdAtom->setChiralTag(RDKit::Atom::CHI_TETRAHEDRAL_CCW);
        }
    }
    if (options.bondStereo)
        addBondStereo(image, [](const ToolkitBond*) { return true; });
    if (options.coordinates) {
        auto* conformer = new RDKit::Conformer(mol.getNumAtoms());
        conformer->set3D(molecule.dimension() == 3);
        for (ToolkitAtom* atom : image.atomOfRdIndex) {
            const Coordinates c = atom->coordinates();
            // An atom without coordinates stays at the origin, where the conformer starts every
            // atom.
            if (c.found)
                conformer->setAtomPos(
                    static_cast<unsigned int>(image.rdIndex(atom)),
                    RDGeom::Point3D(c.x, c.y, molecule.dimension() == 3 ? c.z : 0.0));
        }
        mol.addConformer(conformer, true);
    }
    return image;
}

// Writes into the RDKit molecule although the image is const, as only the pointer to it is. The
// bond list must already match the molecule's bonds.
void addBondStereo(const RDKitImage& image, const std::function<bool(const ToolkitBond*)>& filter)
{
    for (RDKit::Bond* rdBond : image.mol->bonds()) {
        ToolkitBond* bond = image.bondOfRdIndex[rdBond->getIdx()];
        if (!bond->hasStereoSpecified() || rdBond->getBondType() != RDKit::Bond::DOUBLE ||
            !filter(bond))
            continue;
        const RDKit::Atom* begin = rdBond->getBeginAtom();
        const RDKit::Atom* end = rdBond->getEndAtom();
        int first = -1;
        int second = -1;
        for (const RDKit::Atom* n : image.mol->atomNeighbors(begin))
            if (n != end && first < 0)
                first = static_cast<int>(n->getIdx());
        for (const RDKit::Atom* n : image.mol->atomNeighbors(end))
            if (n != begin && second < 0)
                second = static_cast<int>(n->getIdx());
        // Decided before the neighbours are looked at: an undefined double bond needs no stereo
        // atoms, so it is marked even where an end has no other neighbour or the bond is
        // cumulated.
        if (bond->stereo(nullptr, nullptr) == BondStereo::Either) {
            rdBond->setStereo(RDKit::Bond::STEREOANY);
            continue;
        }
        if (first < 0 || second < 0 || cumulated(*image.mol, *rdBond))
            continue;
        const ToolkitAtom* a = image.atomOfRdIndex[static_cast<std::size_t>(first)];
        const ToolkitAtom* b = image.atomOfRdIndex[static_cast<std::size_t>(second)];
        // The first neighbour belongs to RDKit's begin atom, but the toolkit expects the neighbour
        // of its own begin atom first. For a toolkit bond from 1 to 2 that was turned for its
        // wedge, RDKit begins at 2, so the arguments change places.
        const bool sameOrientation = image.atomOf(begin) == bond->begin();
        const int value = sameOrientation ? bond->stereo(a, b) : bond->stereo(b, a);
        if (value != BondStereo::Cis && value != BondStereo::Trans)
            continue;
        // The stereo atoms go first: RDKit refuses a cis or trans value on a bond that does not
        // have its two stereo atoms yet.
        rdBond->setStereoAtoms(static_cast<unsigned int>(first), static_cast<unsigned int>(second));
        rdBond->setStereo(value == BondStereo::Cis ? RDKit::Bond::STEREOCIS
                                                   : RDKit::Bond::STEREOTRANS);
    }
}

// A failed sanitisation falls through to the lighter preparation, so true does not tell which of
// the two succeeded, and the molecule may carry changes from the steps that ran before the
// failure. The property cache is updated without strict valence checks, so that unusual valences
// do not throw.
bool prepareImage(RDKit::RWMol& mol, bool sanitise)
{
    if (sanitise) {
        try {
            RDKit::MolOps::sanitizeMol(mol);
            return true;
        } catch (...) {
        }
    }
    try {
        mol.updatePropertyCache(false);
        findSmallestRings(mol);
        return true;
    } catch (...) {
        return false;
    }
}

bool constitutionalRanks(RDKit::RWMol& mol, std::vector<unsigned int>& ranks)
{
    try {
        prepareImage(mol, false);
        // Ties are left unbroken, so equivalent atoms share a rank, which is what the search for
        // tied ligands in the CIP code compares. Chirality is left out and isotopes count: a
        // methyl group and its carbon-13 form rank apart.
        RDKit::Canon::rankMolAtoms(mol, ranks, false, false, true);
    } catch (...) {
        return false;
    }
    return ranks.size() == mol.getNumAtoms();
}

// Every atom and bond of the image is cleared before its RDKit value is read, so stereo that RDKit
// does not report disappears. Toolkit atoms outside the image keep theirs.
void readStereo(const RDKitImage& image)
{
    for (const RDKit::Atom* rdAtom : image.mol->atoms()) {
        ToolkitAtom* atom = image.atomOf(rdAtom);
        atom->setStereo({}, AtomStereo::None);
        const auto tag = rdAtom->getChiralTag();
        if (tag != RDKit::Atom::CHI_TETRAHEDRAL_CW && tag != RDKit::Atom::CHI_TETRAHEDRAL_CCW)
            continue;
        // The same order that makeImage uses, so a tag written there reads back as the same
        // toolkit value.
        const std::vector<const void*> order = rdNeighbourOrder(image, rdAtom);
        if (order.size() != 4)
            continue;
        std::vector<ToolkitAtom*> list;
        for (const void* entry : order)
            if (entry)
                list.push_back(static_cast<ToolkitAtom*>(const_cast<void*>(entry)));
        atom->setStereo(list, tag == RDKit::Atom::CHI_TETRAHEDRAL_CW ? AtomStereo::Clockwise
                                                                     : AtomStereo::Anticlockwise);
    }
    for (const RDKit::Bond* rdBond : image.mol->bonds()) {
        ToolkitBond* bond = image.bondOfRdIndex[rdBond->getIdx()];
        bond->setStereo(nullptr, nullptr, BondStereo::None);
        const auto stereo = rdBond->getStereo();
        // Such a bond need not have stereo atoms, so the reference neighbours come from the
        // toolkit bond; either stays null when its end has no other neighbour.
        if (stereo == RDKit::Bond::STEREOANY) {
            ToolkitAtom* a = nullptr;
            ToolkitAtom* b = nullptr;
            for (ToolkitAtom* n : bond->begin()->neighbours())
                if (n != bond->end() && !a)
                    a = n;
            for (ToolkitAtom* n : bond->end()->neighbours())
                if (n != bond->begin() && !b)
                    b = n;
            bond->setStereo(a, b, BondStereo::Either);
            continue;
        }
        // The enumeration puts only "none" and "any" below Z.
        if (stereo < RDKit::Bond::STEREOZ || rdBond->getStereoAtoms().size() != 2)
            continue;
        // Z and E can be read as cis and trans because RDKit's stereo atoms for them are the
        // neighbours of higher CIP rank, the very pair the letters describe.
        const bool cis = stereo == RDKit::Bond::STEREOZ || stereo == RDKit::Bond::STEREOCIS;
        ToolkitAtom* a = image.atomOfRdIndex[static_cast<std::size_t>(rdBond->getStereoAtoms()[0])];
        ToolkitAtom* b = image.atomOfRdIndex[static_cast<std::size_t>(rdBond->getStereoAtoms()[1])];
        if (image.atomOf(rdBond->getBeginAtom()) != bond->begin())
            std::swap(a, b);
        bond->setStereo(a, b, cis ? BondStereo::Cis : BondStereo::Trans);
    }
}

void fillFromRDKit(ToolkitMolecule& molecule, const RDKit::ROMol& mol)
{
    molecule.clear();
    RDKit::RWMol kekule(mol);
    bool kekulized = true;
    try {
        // Done on a copy, since the caller's molecule is const and its aromatic types are still
        // needed below. When no Kekulé structure exists, the original bond types are used and
        // aromatic bonds end with order 0.
        RDKit::MolOps::Kekulize(kekule, false);
    } catch (...) {
        kekulized = false;
    }
    RDKitImage image;
    image.rdIndexOfAtom.assign(mol.getNumAtoms(), -1);
    for (const RDKit::Atom* rdAtom : mol.atoms()) {
        ToolkitAtom* atom = molecule.newAtom(rdAtom->getAtomicNum());
        atom->setIsotope(static_cast<int>(rdAtom->getIsotope()));
        atom->setFormalCharge(rdAtom->getFormalCharge());
        atom->setMapIndex(static_cast<unsigned int>(std::max(0, rdAtom->getAtomMapNum())));
        atom->setAromatic(rdAtom->getIsAromatic());
        int hydrogens = static_cast<int>(rdAtom->getNumExplicitHs());
        try {
            // Counts hydrogens that are not atoms of the molecule; those that are get toolkit
            // atoms of their own. RDKit throws when the implicit count was never computed, and the
            // explicit count then stands.
            hydrogens = static_cast<int>(rdAtom->getTotalNumHs(false));
        } catch (...) {
        }
        atom->setImplicitHydrogenCount(hydrogens);
        // Unpaired electrons of an atom written with its hydrogens ("[CH2]C"); a bracket atom
        // without them ("[O]", as a SMARTS text has it) keeps its default hydrogens.
        if (rdAtom->getNumExplicitHs() > 0)
            atom->setRadicalElectrons(static_cast<int>(rdAtom->getNumRadicalElectrons()));
        int parity = 0;
        if (rdAtom->getPropIfPresent("molParity", parity))
            atom->setMdlParity(parity);
        image.rdIndexOfAtom[atom->index()] = static_cast<int>(rdAtom->getIdx());
        image.atomOfRdIndex.push_back(atom);
    }
    for (const RDKit::Bond* rdBond : mol.bonds()) {
        ToolkitAtom* begin = image.atomOfRdIndex[rdBond->getBeginAtomIdx()];
        ToolkitAtom* end = image.atomOfRdIndex[rdBond->getEndAtomIdx()];
        // By its atoms: a look-up by index takes time linear in the bond count.
        const RDKit::Bond* kekuleBond =
            kekule.getBondBetweenAtoms(rdBond->getBeginAtomIdx(), rdBond->getEndAtomIdx());
        int order = 0;
        switch (kekulized ? kekuleBond->getBondType() : rdBond->getBondType()) {
        case RDKit::Bond::SINGLE:
            order = 1;
            break;
        case RDKit::Bond::DOUBLE:
            order = 2;
            break;
        case RDKit::Bond::TRIPLE:
            order = 3;
            break;
        case RDKit::Bond::QUADRUPLE:
            order = 4;
            break;
        default:
            order = 0;
        }
        ToolkitBond* bond = molecule.newBond(begin, end, order);
        if (!bond)
            continue;
        // An aromatic bond keeps type 5 beside its Kekulé order: the bonds of benzene have orders
        // 1 and 2 in turn, all with type 5 and the aromatic flag.
        bond->setIntegerType(order == 0 || rdBond->getBondType() == RDKit::Bond::AROMATIC ? 5
                                                                                          : order);
        bond->setAromatic(rdBond->getIsAromatic());
        image.bondOfRdIndex.push_back(bond);
    }
    if (mol.getNumConformers() > 0) {
        const RDKit::Conformer& conformer = mol.getConformer();
        for (const RDKit::Atom* rdAtom : mol.atoms()) {
            const RDGeom::Point3D& p = conformer.getAtomPos(rdAtom->getIdx());
            image.atomOfRdIndex[rdAtom->getIdx()]->setCoordinates(p.x, p.y, p.z);
        }
    }
    // A bond the toolkit refused has no entry, which shifts all later ones: with RDKit bond 1
    // refused, entry 1 belongs to bond 2. Stereo would land on the wrong bonds, so none is read in
    // that case, for atoms either.
    if (image.bondOfRdIndex.size() == mol.getNumBonds()) {
        // readStereo takes its tags from the image's own molecule. A copy keeps atom and bond
        // indices, so the lists built above fit it.
        image.mol = std::make_unique<RDKit::RWMol>(mol);
        readStereo(image);
    }
    for (const RDKit::StereoGroup& group : mol.getStereoGroups()) {
        int type = StereoGroupType::Absolute;
        if (group.getGroupType() == RDKit::StereoGroupType::STEREO_OR)
            type = StereoGroupType::Or;
        else if (group.getGroupType() == RDKit::StereoGroupType::STEREO_AND)
            type = StereoGroupType::And;
        std::vector<ToolkitAtom*> atoms;
        for (const RDKit::Atom* rdAtom : group.getAtoms())
            atoms.push_back(image.atomOfRdIndex[rdAtom->getIdx()]);
        molecule.newStereoGroup(type, atoms);
    }
}

} // namespace toolkit::detail
