/*
 * Holds the molecular graph: atoms and bonds are owned by the molecule, while atoms, stereo
 * references and groups link to them by plain pointers. Deletion sets a flag and leaves the object
 * in its vector, so indices and pointers last until clear(), and list methods filter the flagged
 * ones out. Stereo is stored as a value relative to an ordered set of neighbours and restated for
 * whatever order a caller asks about; edits that remove or add neighbours must keep that reference
 * in step. Atom and bond setters call touch() after a chemical change and redraw() after a change
 * of coordinates or wedges. Hydrogens are either a count on their parent or real atoms, and can be
 * converted both ways and then placed in a 2D drawing.
 */
#include "toolkit/ToolkitMolecule.h"

#include "toolkit/RDKitImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace toolkit {

namespace {

bool contains(const std::vector<ToolkitAtom*>& atoms, const ToolkitAtom* atom)
{
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

int flippedTetrahedral(int value)
{
    // Anything but Clockwise comes back as Clockwise, so the value must already be one of the two
    // senses; ToolkitAtom::stereo() returns before this point when no stereo is set.
    return value == AtomStereo::Clockwise ? AtomStereo::Anticlockwise : AtomStereo::Clockwise;
}

int flippedBond(int value)
{
    if (value == BondStereo::Cis)
        return BondStereo::Trans;
    if (value == BondStereo::Trans)
        return BondStereo::Cis;
    // Either and None have no opposite and pass through unchanged, so an open double bond stays
    // open however often its reference is moved.
    return value;
}

/// The neighbour of `end` other than `across` and `excluded`; null when there is none.
ToolkitAtom* otherNeighbour(const ToolkitAtom* end, const ToolkitAtom* across,
                            const ToolkitAtom* excluded)
{
    for (ToolkitAtom* neighbour : end->neighbours())
        if (neighbour != across && neighbour != excluded)
            return neighbour;
    return nullptr;
}

} // namespace

// Re-expresses a handedness given for the order `from` in the order `to`. Sorting one into the
// other takes a number of swaps, and each swap mirrors the sense, so only their parity counts.
// From A B C D to B A C D is one swap and flips the value; to B C A D is two and keeps it.
int restateTetrahedralValue(const std::vector<const void*>& from,
                            const std::vector<const void*>& to, int value)
{
    // Four places are needed even for a centre with three neighbours; a null entry then stands for
    // the implicit one.
    if (from.size() != 4 || to.size() != 4)
        return AtomStereo::None;
    std::vector<const void*> order = from;
    int swaps = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The search starts at i because earlier places are settled. This also catches repeats:
        // for A B C D restated as A A C D, the second A is not found from place 1 on and the
        // result is None.
        auto it = std::find(order.begin() + static_cast<long>(i), order.end(), to[i]);
        if (it == order.end())
            return AtomStereo::None;
        if (it != order.begin() + static_cast<long>(i)) {
            std::iter_swap(it, order.begin() + static_cast<long>(i));
            ++swaps;
        }
    }
    return swaps % 2 == 0 ? value : flippedTetrahedral(value);
}

// ToolkitAtom

void ToolkitAtom::setAtomicNumber(int atomicNumber)
{
    m_atomicNumber = atomicNumber;
    m_molecule->touch();
}

void ToolkitAtom::setIsotope(int isotope)
{
    m_isotope = isotope;
    m_molecule->touch();
}

void ToolkitAtom::setFormalCharge(int charge)
{
    m_formalCharge = charge;
    m_molecule->touch();
}

void ToolkitAtom::setMapIndex(unsigned int mapIndex)
{
    m_mapIndex = mapIndex;
    m_molecule->touch();
}

void ToolkitAtom::setImplicitHydrogenCount(int count)
{
    // A negative count is stored as zero, which keeps connectionCount() from dropping below the
    // degree.
    m_implicitHydrogens = std::max(0, count);
    m_molecule->touch();
}

void ToolkitAtom::setRadicalElectrons(int count)
{
    m_radicalElectrons = std::max(0, count);
    m_molecule->touch();
}

void ToolkitAtom::setAromatic(bool aromatic)
{
    // Setting the same value again returns early, so the molecule is not marked as changed for
    // nothing.
    if (aromatic == m_aromatic)
        return;
    m_aromatic = aromatic;
    m_molecule->touch();
}

void ToolkitAtom::setCoordinates(double x, double y, double z)
{
    // The fourth member is the `found` flag, which tells an atom placed at the origin from one
    // without a position.
    m_coordinates = {x, y, z, true};
    m_molecule->redraw();
}

void ToolkitAtom::clearCoordinates()
{
    m_coordinates = {};
    m_molecule->redraw();
}

// Returns a fresh list, so a caller can add or delete bonds while looping over it. The stored
// vector still holds deleted bonds, which are filtered here.
std::vector<ToolkitBond*> ToolkitAtom::bonds() const
{
    std::vector<ToolkitBond*> live;
    live.reserve(m_bonds.size());
    for (ToolkitBond* bond : m_bonds)
        if (!bond->isDeleted())
            live.push_back(bond);
    return live;
}

std::vector<ToolkitAtom*> ToolkitAtom::neighbours() const
{
    std::vector<ToolkitAtom*> atoms;
    atoms.reserve(m_bonds.size());
    for (ToolkitBond* bond : m_bonds)
        if (!bond->isDeleted())
            atoms.push_back(bond->neighbour(this));
    return atoms;
}

int ToolkitAtom::degree() const
{
    return static_cast<int>(std::count_if(m_bonds.begin(), m_bonds.end(),
                                          [](const ToolkitBond* b) { return !b->isDeleted(); }));
}

int ToolkitAtom::connectionCount() const
{
    // Explicit hydrogens are already in the degree: a carbon with one drawn hydrogen and three
    // implicit ones has 1 + 3 = 4 connections.
    return degree() + m_implicitHydrogens;
}

int ToolkitAtom::totalHydrogenCount() const
{
    int count = m_implicitHydrogens;
    for (const ToolkitAtom* neighbour : neighbours())
        if (neighbour->isHydrogen())
            ++count;
    return count;
}

bool ToolkitAtom::hasStereoSpecified() const
{
    return m_stereoValue != AtomStereo::None;
}

// Gives the stored handedness as seen in the order of `list`, which may name three or four
// neighbours. With three, the fourth place is filled from the stored reference before both orders
// are compared.
int ToolkitAtom::stereo(const std::vector<ToolkitAtom*>& list) const
{
    if (!hasStereoSpecified() || list.size() < 3 || list.size() > 4)
        return AtomStereo::None;
    std::vector<const void*> to(list.begin(), list.end());
    if (to.size() == 3) {
        const ToolkitAtom* missing = nullptr;
        int missingCount = 0;
        // Exactly one reference entry may be absent from the list, and it may be the null of an
        // implicit place. For the reference C, null, N, O and the list N, C, O, the null is the
        // missing one and goes last. Two or more absent entries mean the list names a foreign or
        // repeated atom.
        for (ToolkitAtom* entry : m_stereoReference)
            if (!contains(list, entry)) {
                missing = entry;
                ++missingCount;
            }
        if (missingCount != 1)
            return AtomStereo::None;
        to.push_back(missing);
    }
    const std::vector<const void*> from(m_stereoReference.begin(), m_stereoReference.end());
    return restateTetrahedralValue(from, to, m_stereoValue);
}

bool ToolkitAtom::setStereo(const std::vector<ToolkitAtom*>& list, int value)
{
    // Clearing ignores the list and succeeds whatever the number of neighbours, so callers can
    // pass an empty one.
    if (value == AtomStereo::None) {
        m_stereoReference.clear();
        m_stereoValue = AtomStereo::None;
        m_molecule->touch();
        return true;
    }
    if (value != AtomStereo::Clockwise && value != AtomStereo::Anticlockwise)
        return false;
    const std::vector<ToolkitAtom*> current = neighbours();
    // Live explicit neighbours are counted here, not implicit hydrogens, so a centre needs at
    // least three real neighbours.
    if (list.size() < 3 || list.size() > 4 || current.size() < 3 || current.size() > 4)
        return false;
    // Entries must be distinct current neighbours. A null is refused as well, so a caller leaves
    // an implicit place out of the list.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!contains(current, list[i]))
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (list[j] == list[i])
                return false;
    }
    std::vector<ToolkitAtom*> reference = list;
    if (reference.size() == 3) {
        // The reference is stored with four places. A fourth neighbour the caller left out is
        // appended; with just three neighbours `missing` stays null and marks the implicit place.
        // The value thus refers to the listed order with the remaining place last.
        ToolkitAtom* missing = nullptr;
        for (ToolkitAtom* neighbour : current)
            if (!contains(list, neighbour))
                missing = neighbour;
        reference.push_back(missing);
    }
    m_stereoReference = reference;
    m_stereoValue = value;
    m_molecule->touch();
    return true;
}

// ToolkitBond

ToolkitAtom* ToolkitBond::neighbour(const ToolkitAtom* atom) const
{
    if (atom == m_begin)
        return m_end;
    if (atom == m_end)
        return m_begin;
    // An atom that is not an end of this bond gives null, which bondBetween() and other callers
    // can compare without a separate test.
    return nullptr;
}

void ToolkitBond::setOrder(int order)
{
    m_order = order;
    molecule().touch();
}

void ToolkitBond::setAromatic(bool aromatic)
{
    if (aromatic == m_aromatic)
        return;
    m_aromatic = aromatic;
    molecule().touch();
}

void ToolkitBond::setIntegerType(int type)
{
    m_integerType = type;
    molecule().touch();
}

bool ToolkitBond::setWedge(int mark, ToolkitAtom* narrowEnd)
{
    // None is not accepted as a mark; clearWedge() removes one together with its narrow end. The
    // narrow end must be one of the two ends, since it tells at which atom the wedge starts.
    if ((mark != WedgeMark::Hashed && mark != WedgeMark::Solid && mark != WedgeMark::Wavy) ||
        (narrowEnd != m_begin && narrowEnd != m_end))
        return false;
    m_wedgeMark = mark;
    m_narrowEnd = narrowEnd;
    molecule().redraw();
    return true;
}

void ToolkitBond::clearWedge()
{
    m_wedgeMark = WedgeMark::None;
    m_narrowEnd = nullptr;
    molecule().redraw();
}

bool ToolkitBond::hasStereoSpecified() const
{
    return m_stereoValue != BondStereo::None;
}

int ToolkitBond::stereo(const ToolkitAtom* a, const ToolkitAtom* b) const
{
    if (!hasStereoSpecified())
        return BondStereo::None;
    // An open configuration is the same for every pair, so it is returned before the substituents
    // are checked.
    if (m_stereoValue == BondStereo::Either)
        return BondStereo::Either;
    // The substituents may come in either order: if `a` is not next to the begin atom, the two are
    // exchanged.
    auto beginNeighbours = m_begin->neighbours();
    if (!contains(beginNeighbours, a))
        std::swap(a, b);
    // The opposite end of the bond is itself a neighbour, so it has to be ruled out by name before
    // the neighbour test.
    if (a == m_end || b == m_begin || !contains(m_begin->neighbours(), a) ||
        !contains(m_end->neighbours(), b))
        return BondStereo::None;
    int value = m_stereoValue;
    if (a != m_stereoFirst)
        value = flippedBond(value);
    if (b != m_stereoSecond)
        value = flippedBond(value);
    return value;
}

bool ToolkitBond::setStereo(ToolkitAtom* a, ToolkitAtom* b, int value)
{
    if (value == BondStereo::None) {
        m_stereoFirst = m_stereoSecond = nullptr;
        m_stereoValue = BondStereo::None;
        molecule().touch();
        return true;
    }
    if (value != BondStereo::Cis && value != BondStereo::Trans && value != BondStereo::Either)
        return false;
    // Unlike the query, this does not exchange the arguments: `a` must hang on the begin atom and
    // `b` on the end atom. Either needs both references too, so a double bond with a bare end
    // refuses it.
    if (!a || !b || a == m_end || b == m_begin || !contains(m_begin->neighbours(), a) ||
        !contains(m_end->neighbours(), b))
        return false;
    m_stereoFirst = a;
    m_stereoSecond = b;
    m_stereoValue = value;
    molecule().touch();
    return true;
}

// ToolkitMolecule

ToolkitMolecule::ToolkitMolecule() = default;
ToolkitMolecule::~ToolkitMolecule() = default;

void ToolkitMolecule::clear()
{
    // Atom and bond pointers handed out earlier dangle after this, and the stereo groups, which
    // hold such pointers, are emptied as well.
    m_bonds.clear();
    m_atoms.clear();
    m_stereoGroups.clear();
    m_dimension = 0;
    // An empty molecule starts with the chiral flag set; readMolfile() replaces it with what the
    // molfile says.
    m_chiralFlag = true;
    touch();
    redraw();
}

ToolkitAtom* ToolkitMolecule::newAtom(int atomicNumber)
{
    // The index is the vector position with deleted atoms counted in, so it is not reused before
    // clear().
    m_atoms.emplace_back(
        new ToolkitAtom(this, static_cast<unsigned int>(m_atoms.size()), atomicNumber));
    touch();
    return m_atoms.back().get();
}

ToolkitBond* ToolkitMolecule::newBond(ToolkitAtom* begin, ToolkitAtom* end, int order)
{
    // Loops, bonds to deleted or foreign atoms and a second bond between the same pair are refused
    // with null. bondBetween() looks at live bonds, so a pair whose bond was deleted can be joined
    // again.
    if (!begin || !end || begin == end || begin->isDeleted() || end->isDeleted() ||
        begin->m_molecule != this || end->m_molecule != this || bondBetween(begin, end))
        return nullptr;
    m_bonds.emplace_back(
        new ToolkitBond(static_cast<unsigned int>(m_bonds.size()), begin, end, order));
    ToolkitBond* bond = m_bonds.back().get();
    begin->m_bonds.push_back(bond);
    end->m_bonds.push_back(bond);
    touch();
    return bond;
}

// Repairs stereo around an atom about to go. It walks the atom's live bonds and neighbours, so it
// has to run before any of them is flagged as deleted.
void ToolkitMolecule::forgetAtomInStereo(ToolkitAtom* atom)
{
    // A neighbour's tetrahedral stereo keeps the atom's place as its missing (implicit) one.
    for (ToolkitAtom* neighbour : atom->neighbours()) {
        auto& reference = neighbour->m_stereoReference;
        auto it = std::find(reference.begin(), reference.end(), atom);
        if (it == reference.end())
            continue;
        // With one place already implicit, a second null could not be told from the first, so the
        // stereo is dropped. Otherwise the null takes the atom's own place and the value stays
        // valid without a flip.
        if (contains(reference, nullptr))
            neighbour->setStereo({}, AtomStereo::None);
        else
            *it = nullptr;
    }
    // Double-bond stereo referring to the atom moves to the other substituent at that end.
    for (ToolkitBond* bond : atom->bonds()) {
        ToolkitAtom* end = bond->neighbour(atom);
        for (ToolkitBond* adjacent : end->bonds()) {
            if (adjacent == bond || !adjacent->hasStereoSpecified())
                continue;
            // The slot is taken by address so that whichever reference names the atom can be
            // overwritten below.
            ToolkitAtom** slot = adjacent->m_stereoFirst == atom    ? &adjacent->m_stereoFirst
                                 : adjacent->m_stereoSecond == atom ? &adjacent->m_stereoSecond
                                                                    : nullptr;
            if (!slot)
                continue;
            // `end` belongs to both the vanishing bond and the stereo bond. Its other substituent
            // must be neither the atom across the double bond nor the one leaving; without one the
            // configuration has no reference left.
            ToolkitAtom* other = otherNeighbour(end, adjacent->neighbour(end), atom);
            if (!other) {
                adjacent->setStereo(nullptr, nullptr, BondStereo::None);
                continue;
            }
            *slot = other;
            // Two substituents at one end lie on opposite sides: if the leaving hydrogen was Cis,
            // the chlorine beside it is Trans.
            adjacent->m_stereoValue = flippedBond(adjacent->m_stereoValue);
        }
    }
    // A group stays in the list even when it becomes empty, so the group indices callers hold are
    // not shifted.
    for (ToolkitStereoGroup& group : m_stereoGroups)
        group.atoms.erase(std::remove(group.atoms.begin(), group.atoms.end(), atom),
                          group.atoms.end());
}

void ToolkitMolecule::deleteAtom(ToolkitAtom* atom)
{
    if (!atom || atom->m_molecule != this || atom->isDeleted())
        return;
    // Must come first: bonds() and neighbours() skip deleted bonds, so after the flags are set
    // there would be nothing left to repair.
    forgetAtomInStereo(atom);
    for (ToolkitBond* bond : atom->bonds())
        bond->m_deleted = true;
    atom->m_deleted = true;
    touch();
}

void ToolkitMolecule::deleteBond(ToolkitBond* bond)
{
    if (!bond || bond->isDeleted() || &bond->molecule() != this)
        return;
    // Both atoms survive, but their references may name each other as neighbours, which no longer
    // holds. The stereo is removed rather than given an implicit place as deleteAtom() does.
    bond->m_begin->setStereo({}, AtomStereo::None);
    bond->m_end->setStereo({}, AtomStereo::None);
    bond->m_deleted = true;
    touch();
}

std::vector<ToolkitAtom*> ToolkitMolecule::atoms() const
{
    std::vector<ToolkitAtom*> live;
    live.reserve(m_atoms.size());
    for (const auto& atom : m_atoms)
        if (!atom->isDeleted())
            live.push_back(atom.get());
    return live;
}

std::vector<ToolkitBond*> ToolkitMolecule::bonds() const
{
    std::vector<ToolkitBond*> live;
    live.reserve(m_bonds.size());
    for (const auto& bond : m_bonds)
        if (!bond->isDeleted())
            live.push_back(bond.get());
    return live;
}

std::size_t ToolkitMolecule::atomCount() const
{
    return static_cast<std::size_t>(std::count_if(m_atoms.begin(), m_atoms.end(),
                                                  [](const auto& a) { return !a->isDeleted(); }));
}

std::size_t ToolkitMolecule::bondCount() const
{
    return static_cast<std::size_t>(std::count_if(m_bonds.begin(), m_bonds.end(),
                                                  [](const auto& b) { return !b->isDeleted(); }));
}

ToolkitAtom* ToolkitMolecule::atomAt(unsigned int index) const
{
    // The index is a storage position and can therefore yield a deleted atom; past the end it
    // gives null.
    return index < m_atoms.size() ? m_atoms[index].get() : nullptr;
}

ToolkitBond* ToolkitMolecule::bondBetween(const ToolkitAtom* a, const ToolkitAtom* b) const
{
    if (!a || !b)
        return nullptr;
    for (ToolkitBond* bond : a->bonds())
        if (bond->neighbour(a) == b)
            return bond;
    return nullptr;
}

bool ToolkitMolecule::hasMdlParityData() const
{
    return std::any_of(m_atoms.begin(), m_atoms.end(),
                       [](const auto& atom) { return atom->mdlParity() != 0; });
}

int ToolkitMolecule::newStereoGroup(int type, const std::vector<ToolkitAtom*>& atoms)
{
    // The result is the new group's index, or -1 for an unknown type.
    if (type != StereoGroupType::Absolute && type != StereoGroupType::Or &&
        type != StereoGroupType::And)
        return -1;
    m_stereoGroups.push_back({type, atoms});
    return static_cast<int>(m_stereoGroups.size()) - 1;
}

void ToolkitMolecule::addToStereoGroup(int group, ToolkitAtom* atom)
{
    if (group < 0 || group >= static_cast<int>(m_stereoGroups.size()) || !atom)
        return;
    auto& atoms = m_stereoGroups[static_cast<std::size_t>(group)].atoms;
    if (!contains(atoms, atom))
        atoms.push_back(atom);
}

void ToolkitMolecule::deleteStereoGroup(int group)
{
    // Later groups move down by one: after deleting group 0, the former group 1 answers to 0.
    if (group >= 0 && group < static_cast<int>(m_stereoGroups.size()))
        m_stereoGroups.erase(m_stereoGroups.begin() + group);
}

// Hydrogens

namespace {

bool isSuppressibleHydrogen(const ToolkitAtom* hydrogen, const ToolkitAtom* parent,
                            const SuppressionOptions& options)
{
    // A hydrogen folded into a count loses its own charge, map index, isotope and second bond, so
    // one carrying these stays an atom. Isotopes can be given up by option.
    if (!hydrogen->isHydrogen() || hydrogen->degree() != 1 || hydrogen->formalCharge() != 0 ||
        hydrogen->mapIndex() != 0 || (hydrogen->isotope() != 0 && options.retainIsotopes))
        return false;
    // Keeps molecular hydrogen whole, since neither atom there is a heavy parent.
    if (!parent->isHeavy())
        return false;
    if (options.retainPolar && parent->atomicNumber() != 6)
        return false;
    // A hydrogen can be the reference of a stereo centre or of a double bond next to it, so with
    // this option both kinds of parent keep theirs.
    if (options.retainStereo) {
        if (parent->hasStereoSpecified())
            return false;
        for (const ToolkitBond* bond : parent->bonds())
            if (bond->order() == 2 && bond->hasStereoSpecified())
                return false;
    }
    return true;
}

} // namespace

void ToolkitMolecule::suppressHydrogens(ToolkitAtom* atom, const SuppressionOptions& options)
{
    if (!atom || atom->isDeleted() || atom->m_molecule != this)
        return;
    // neighbours() returns a copy, so deleting inside the loop does not disturb it. Each deleted
    // atom is matched by one more implicit hydrogen, which leaves totalHydrogenCount() unchanged.
    for (ToolkitAtom* neighbour : atom->neighbours()) {
        if (!isSuppressibleHydrogen(neighbour, atom, options))
            continue;
        deleteAtom(neighbour);
        ++atom->m_implicitHydrogens;
    }
    touch();
}

void ToolkitMolecule::suppressHydrogens(const SuppressionOptions& options)
{
    // The list is taken before the loop and still names atoms deleted during it, hence the test.
    for (ToolkitAtom* atom : atoms())
        if (!atom->isDeleted() && atom->isHeavy())
            suppressHydrogens(atom, options);
}

void ToolkitMolecule::makeHydrogensExplicit(ToolkitAtom* atom)
{
    if (!atom || atom->isDeleted() || atom->m_molecule != this)
        return;
    // The count is saved before it is zeroed, because each implicit hydrogen becomes a real atom
    // and would otherwise be counted twice.
    const int count = atom->m_implicitHydrogens;
    atom->m_implicitHydrogens = 0;
    for (int i = 0; i < count; ++i) {
        ToolkitAtom* hydrogen = newAtom(1);
        if (atom->coordinates().found) {
            // The hydrogen starts on top of its parent, so that it has a position at all;
            // placeHydrogens() spreads such atoms out in a 2D drawing.
            const Coordinates c = atom->coordinates();
            hydrogen->setCoordinates(c.x, c.y, c.z);
        }
        newBond(atom, hydrogen, 1);
        auto& reference = atom->m_stereoReference;
        // The first new hydrogen takes the implicit place of the reference, so C, null, N, O
        // becomes C, H, N, O and the value needs no flip. Further hydrogens find no null and leave
        // it alone.
        auto it = std::find(reference.begin(), reference.end(), nullptr);
        if (it != reference.end() && atom->hasStereoSpecified())
            *it = hydrogen;
    }
    touch();
}

bool ToolkitMolecule::placeHydrogens()
{
    if (m_dimension != 2)
        return false;
    double lengthSum = 0.0;
    int lengthCount = 0;
    for (const ToolkitBond* bond : bonds()) {
        const Coordinates a = bond->begin()->coordinates();
        const Coordinates b = bond->end()->coordinates();
        // The scale comes from bonds between heavy atoms, as hydrogens may still lie on their
        // parents and would pull the mean down.
        if (bond->begin()->isHeavy() && bond->end()->isHeavy() && a.found && b.found) {
            lengthSum += std::hypot(a.x - b.x, a.y - b.y);
            ++lengthCount;
        }
    }
    // Bonds of 1.2 and 1.6 give a length of 1.4. With no usable bond, or with every one of zero
    // length, 1.5 is used.
    return placeHydrogens(lengthCount > 0 && lengthSum > 0.0 ? lengthSum / lengthCount : 1.5);
}

// Puts the terminal hydrogens of each placed non-hydrogen atom into the widest free angle between
// its other neighbours, overwriting positions they already had. Returns whether any hydrogen was
// placed.
bool ToolkitMolecule::placeHydrogens(double length)
{
    if (m_dimension != 2)
        return false;
    bool placed = false;
    for (ToolkitAtom* atom : atoms()) {
        const Coordinates centre = atom->coordinates();
        if (atom->isHydrogen() || !centre.found)
            continue;
        std::vector<ToolkitAtom*> hydrogens;
        std::vector<double> angles;
        for (ToolkitAtom* neighbour : atom->neighbours()) {
            const Coordinates c = neighbour->coordinates();
            // A hydrogen with a second bond is treated as a fixed neighbour. One lying exactly on
            // the centre has no direction and is left out of the angles.
            if (neighbour->isHydrogen() && neighbour->degree() == 1)
                hydrogens.push_back(neighbour);
            else if (c.found && (c.x != centre.x || c.y != centre.y))
                angles.push_back(std::atan2(c.y - centre.y, c.x - centre.x));
        }
        if (hydrogens.empty())
            continue;
        std::sort(angles.begin(), angles.end());
        double gapStart = 0.0;
        double gap = 2.0 * std::numbers::pi;
        if (!angles.empty()) {
            gapStart = angles.back();
            // The gap across the wrap-around, from the last angle to the first plus a full turn,
            // is the starting candidate, as the loop compares only adjacent sorted angles. A
            // single neighbour gives a gap of the full turn.
            gap = angles.front() + 2.0 * std::numbers::pi - angles.back();
            for (std::size_t i = 1; i < angles.size(); ++i)
                if (angles[i] - angles[i - 1] > gap) {
                    gap = angles[i] - angles[i - 1];
                    gapStart = angles[i - 1];
                }
        }
        // Between neighbours, n hydrogens split the gap into n + 1 parts so that none lands on a
        // neighbour. With neighbours at 0 and 90 degrees the gap is 270 from 90, and one hydrogen
        // goes to 90 + 270 / 2 = 225. Without neighbours, start and end coincide, so four
        // hydrogens take 0, 90, 180 and 270.
        const std::size_t slots = angles.empty() ? hydrogens.size() : hydrogens.size() + 1;
        for (std::size_t k = 0; k < hydrogens.size(); ++k) {
            const double angle = gapStart + gap * static_cast<double>(angles.empty() ? k : k + 1) /
                                                static_cast<double>(slots);
            hydrogens[k]->setCoordinates(centre.x + length * std::cos(angle),
                                         centre.y + length * std::sin(angle), 0.0);
            placed = true;
        }
    }
    return placed;
}

} // namespace toolkit
