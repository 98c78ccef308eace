/*
 * Turns one record into molfile text: header lines, counts line, a V2000 or V3000 table, data
 * items and an optional "$$$$" line. writeRecord drives the work and passes results through member
 * state: the collecting steps fill the groups, atoms, bonds and parities that the block writers
 * and the chiral flag read afterwards, so their order matters. V2000 is tried unless V3000 is
 * asked for, and a table that does not fit the fixed columns is written again as V3000. A molecule
 * placed in 3D only is first exchanged for a redrawn copy.
 */
#include "molfiles/MolfileWriter.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/EitherStereo.h"
#include "molfiles/MolfileFields.h"
#include "molfiles/OEMoleculeBridge.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <map>
#include <set>
#include <utility>

using corvane::Atom;
using corvane::AtomPtr;
using corvane::Bond;
using corvane::BondPtr;
using corvane::Molecule;
using corvane::StereoGroup;

namespace {

/// Fixed-column fields appended to a line; remembers whether every value fitted its width.
class FieldLine
{
public:
    explicit FieldLine(std::string& text) : m_text(text) {}

    void integer(long long value, std::size_t width)
    {
        const std::string field = formatIntField(value, width);
        // A value that is too wide is still appended in full; only the flag records it, and once
        // false it stays false for this object.
        m_fits = m_fits && fitsField(field, width);
        m_text += field;
    }
    void fixed(double value, std::size_t width)
    {
        const std::string field = formatFixedField(value, 4, width);
        m_fits = m_fits && fitsField(field, width);
        m_text += field;
    }
    void text(const char* literal) { m_text += literal; }
    bool fits() const { return m_fits; }

private:
    std::string& m_text;
    bool m_fits = true;
};

std::string fixedText(double value)
{
    // The longest finite double has 309 digits before the point; with sign, point and four
    // decimals that makes 315 characters, so 512 is enough without truncation.
    char buffer[512];
    const int length = std::snprintf(buffer, sizeof(buffer), "%.4f", value);
    return length < 0 ? std::string("0.0000") : std::string(buffer);
}

/// The symbol written for an atom; "*" for an element without one, so no field is blank.
std::string writtenSymbol(const Atom& atom)
{
    std::string symbol = atom.symbol();
    return symbol.empty() ? std::string("*") : symbol;
}

/// A header line on one line.
std::string singleLine(std::string line)
{
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    return line;
}

/// The bond's vertices as written: the wedge's narrow end first (codes 2 and 3 have it at the
/// edge's target).
std::pair<std::size_t, std::size_t> writtenBondEnds(const Molecule& molecule,
                                                    const Molecule::Edge& edge)
{
    const auto& graph = molecule.graph();
    const std::size_t source = boost::source(edge, graph);
    const std::size_t target = boost::target(edge, graph);
    const int wedge = graph[edge]->wedge();
    // Tested before the wedge codes, so a wavy bond keeps its source first whatever wedge code it
    // holds.
    if (isEitherSingleBond(*graph[edge]))
        return {source, target};
    if (wedge == Bond::HashedNarrowAtTarget || wedge == Bond::SolidNarrowAtTarget)
        return {target, source};
    return {source, target};
}

/// An isotope the element symbol does not already express.
bool hasWrittenIsotope(const Atom& atom)
{
    return !atom.isotope().hasUnsetMass() && atom.elementType() != corvane::Deuterium &&
           atom.elementType() != corvane::Tritium;
}

/// Property lines of (atom number, value) entries, eight to a line; false when a value does not
/// fit its three columns.
bool writePropertyLines(const char* tag, const std::vector<std::pair<std::size_t, int>>& entries,
                        std::string& text)
{
    bool fits = true;
    // Ten entries give a line of eight and a line of two; an empty list writes no line at all.
    for (std::size_t start = 0; start < entries.size(); start += 8) {
        const std::size_t count = std::min<std::size_t>(8, entries.size() - start);
        text += tag;
        // One character is enough for the count because a line holds between 1 and 8 entries.
        text += static_cast<char>('0' + count);
        for (std::size_t entry = start; entry < start + count; ++entry) {
            // Each entry is a blank and three columns twice: a wider value would merge with the
            // atom number before it.
            FieldLine line(text);
            text += ' ';
            line.integer(static_cast<long long>(entries[entry].first), 3);
            text += ' ';
            line.integer(entries[entry].second, 3);
            fits = fits && line.fits();
        }
        text += '\n';
    }
    return fits;
}

std::string signedText(int value)
{
    // to_string already gives the minus sign, so only positive values need one added: 4 becomes
    // "+4", -4 stays "-4", 0 stays "0".
    return value > 0 ? "+" + std::to_string(value) : std::to_string(value);
}

/// A hydrogen that an implicit one can stand for: neutral, natural, bonded to one heavy atom by a
/// bond without a wavy mark.
bool isPlainHydrogen(const Molecule& molecule, std::size_t vertex)
{
    const auto& graph = molecule.graph();
    const AtomPtr& atom = graph[vertex];
    if (!corvane::isHydrogenAtom(atom) || atom->formalCharge() != 0 ||
        !atom->isotope().hasUnsetMass() || corvane::vertexDegree(molecule, vertex) != 1)
        return false;
    // A missing bond object also disqualifies the hydrogen. Solid and hashed wedges do not;
    // callers protect the hydrogens of stereo centres themselves.
    for (const auto& edge : corvane::outEdgeRange(molecule, vertex))
        if (!graph[edge] || isEitherSingleBond(*graph[edge]))
            return false;
    // In a hydrogen molecule each atom has only a hydrogen as neighbour, so both count as not
    // plain and neither is left out.
    for (std::size_t neighbour : corvane::adjacentVertexRange(molecule, vertex))
        if (!graph[neighbour] || corvane::isHydrogenAtom(graph[neighbour]))
            return false;
    return true;
}

/// True when no atom has a 2D position and some atom has a 3D one: the molecule's stereo is in
/// its 3D geometry, and wedges read with it have no drawing to describe.
bool placedIn3DOnly(const Molecule& molecule)
{
    bool has3D = false;
    for (const AtomPtr& atom : molecule.atoms()) {
        if (!atom)
            continue;
        // A single defined 2D position settles it: the molecule then counts as drawn and its
        // wedges are kept as they are.
        if (atom->position().isDefined())
            return false;
        has3D = has3D || !atom->position3D().isUnset();
    }
    return has3D;
}

/// A wedge for every stereo centre that has none, chosen on the 2D drawing.
void wedgeUnmarkedCentres(Molecule& molecule)
{
    // Holds the atoms that already have a wedge starting at them, so that a centre is not marked
    // twice.
    std::set<AtomPtr> marked;
    for (const BondPtr& bond : molecule.bonds())
        if (bond && bond->wedge() != Bond::PlainWedge)
            if (const AtomPtr centre = molecule.wedgeAtom(bond, 1))
                marked.insert(centre);
    for (const corvane::TetrahedralCentre& centre : molecule.stereoCentres()) {
        if (!centre.hasParity() || marked.count(centre.centre()) != 0)
            continue;
        const BondPtr bond = centre.preferredWedgeBond(molecule, 0);
        // The preferred bond may already carry the wedge of another centre. It is left alone then,
        // since overwriting it would change what that centre shows; this centre stays unmarked.
        if (bond && bond->wedge() == Bond::PlainWedge) {
            bond->setWedge(static_cast<Bond::WedgeCode>(centre.wedgeCodeForBond(bond, molecule)));
            marked.insert(centre.centre());
        }
    }
}

/// The molecule of a record placed in 3D only, as written: a copy whose stereo is perceived from
/// the 3D geometry; for a 2D record also laid out in 2D with wedges that show that stereo (the x
/// and y of the 3D positions when no layout can be made).
corvane::MoleculePtr drawingOf3DMolecule(const Molecule& molecule, int options)
{
    // The round trip through text gives an independent molecule, so the removals, new positions
    // and wedges below do not reach the caller's one. An empty result makes writeRecord go on with
    // the original molecule.
    corvane::MoleculePtr copy =
        corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(molecule));
    if (!copy)
        return {};
    const bool write3D = (options & MolfileWriter::Write3D) != 0;
    if (!write3D && !(options & MolfileWriter::KeepHydrogens)) {
        // Hydrogens the record leaves out would be laid out in the drawing without a place. The
        // layout draws the hydrogen of a stereo centre other than carbon ("C[N@@H+](C)CC") and
        // wedges the centre with it in its place, so such a hydrogen stays.
        std::set<AtomPtr> drawnWithHydrogen;
        // Stereo is perceived here while the hydrogens are still present, because the result
        // decides which of them may be removed.
        if (perceiveStereoFrom3D(*copy))
            for (const corvane::TetrahedralCentre& centre : copy->stereoCentres())
                if (centre.hasParity() && centre.centre() && centre.centre()->atomicNumber() != 6)
                    drawnWithHydrogen.insert(centre.centre());
        const auto& graph = copy->graph();
        // Runs from the highest vertex down, so that a removal does not renumber the vertices
        // still to be visited. Removing vertex 7 leaves 0 to 6 as they were.
        for (std::size_t vertex = copy->atomCount(); vertex-- > 0;) {
            if (!isPlainHydrogen(*copy, vertex))
                continue;
            const auto neighbours = corvane::adjacentVertexRange(*copy, vertex);
            // Taking the first neighbour is valid because isPlainHydrogen has just established
            // that there is exactly one.
            if (drawnWithHydrogen.count(graph[*neighbours.begin()]) == 0)
                copy->removeAtomAt(vertex);
        }
    }
    // Perceived on the final set of atoms, as hydrogens may have gone since the first pass. With
    // Write3D or KeepHydrogens this is the only pass.
    perceiveStereoFrom3D(*copy);
    // A 3D record needs no layout: its coordinates are the 3D positions themselves.
    if (write3D)
        return copy;
    if (!generate2DDepiction(*copy) || !copy->hasAnyDefinedPosition()) {
        for (const AtomPtr& atom : copy->atoms()) {
            const corvane::XYZCoordinate& position = atom->position3D();
            if (!position.isUnset())
                atom->setPosition(corvane::XYCoordinate(position.x(), position.y()));
        }
        // Wedges present so far do not belong to the projected positions. They are cleared so that
        // wedgeUnmarkedCentres treats every centre as unmarked and chooses anew.
        for (const BondPtr& bond : copy->bonds())
            bond->setWedge(Bond::PlainWedge);
    }
    // Comes before the wedging step, which chooses its bonds on the 2D drawing and so needs the
    // hydrogens handled first.
    if (options & MolfileWriter::KeepHydrogens)
        placeHydrogenAtoms(*copy);
    wedgeUnmarkedCentres(*copy);
    return copy;
}

} // namespace

void setHeaderDimension(int code, std::string& line)
{
    std::string padded = line;
    // Padding to 52 characters keeps both substr calls below within range, even for an empty line.
    if (padded.size() < 52)
        padded.append(52 - padded.size(), ' ');
    const char* dimension = code == 1 ? "2D" : code == 2 ? "3D" : "  ";
    // The result has 52 characters: 20 kept, 2 for the dimension, 30 kept. Whatever stood in
    // columns 21 and 22 is replaced and text beyond column 52 is cut. MolfileRecord::dimension
    // reads the same codes back from column 21.
    line = padded.substr(0, 20) + dimension + padded.substr(22, 30);
}

std::string dataItemHeader(const std::string& name)
{
    return ">  <" + name + ">";
}

int v2000BondTypeCode(int bondType)
{
    if (bondType == Bond::Aromatic)
        return 4;
    // Single, double and triple bonds store their order, aromatic single and double ones included.
    const int order = corvane::bondOrder(bondType);
    // An order outside 1 to 3 becomes 8, the MDL query type for any bond.
    return order >= 1 && order <= 3 ? order : 8;
}

void MolfileWriter::writeRecord(const MolfileRecord& record, std::ostream& output,
                                bool writeTerminator)
{
    corvane::MoleculePtr molecule = record.molecule();
    // A record without a molecule writes nothing, neither data items nor a terminator, and leaves
    // the written version and dropped features of the previous call in place.
    if (!molecule)
        return;
    if (placedIn3DOnly(*molecule))
        if (corvane::MoleculePtr drawing = drawingOf3DMolecule(*molecule, m_options))
            molecule = drawing;
    m_droppedFeatures.clear();

    bool v3000 = (m_options & WriteV3000) != 0;
    collectUnexpressedGroups(*molecule, !v3000);
    // Must precede atomParities, which goes through the atoms chosen here and orders neighbours by
    // their numbers.
    collectAtomsAndBonds(*molecule);
    atomParities(*molecule);

    std::string block;
    if (!v3000 && !writeV2000Block(*molecule, block)) {
        // The partial V2000 text is thrown away together with the features it noted as dropped,
        // and the set of unexpressed groups is emptied because V3000 can name every group. Atom
        // numbers and parities do not depend on the version and are reused.
        v3000 = true;
        block.clear();
        m_droppedFeatures.clear();
        collectUnexpressedGroups(*molecule, false);
    }
    // Computed after the version is settled, since the flag ignores groups that the chosen version
    // cannot express.
    const int chiral = chiralFlag(*molecule);
    if (v3000) {
        output << std::fixed << std::setprecision(4);
        writeV3000Block(*molecule, chiral, block);
    }
    m_writtenVersion = v3000 ? 3000 : 2000;

    std::string text;
    text.reserve(block.size() + 256);
    std::string line2 = singleLine(record.headerLine2());
    // The dimension follows the Write3D option, not the code in the record's old header line.
    setHeaderDimension((m_options & Write3D) ? 2 : 1, line2);
    text += singleLine(record.name());
    text += '\n';
    text += line2;
    text += '\n';
    text += singleLine(record.comment());
    text += '\n';

    // Counts line: a V3000 table gives its counts in the table itself.
    text += formatIntField(v3000 ? 0 : static_cast<long long>(m_atoms.size()), 3);
    text += formatIntField(v3000 ? 0 : static_cast<long long>(m_bonds.size()), 3);
    text += "  0  0  ";
    text += static_cast<char>('0' + chiral);
    text += "  0  0  0  0  0999 ";
    text += v3000 ? "V3000" : "V2000";
    text += '\n';
    text += block;

    for (const SdDataItem& item : record.dataItems()) {
        text += dataItemHeader(item.name);
        text += '\n';
        text += item.value;
        // The first line feed ends the value's last line and the second makes the blank line that
        // closes an SD data item.
        text += "\n\n";
    }
    if (writeTerminator)
        text += "$$$$\n";
    output << text;
}

void MolfileWriter::collectAtomsAndBonds(const Molecule& molecule)
{
    const auto& graph = molecule.graph();
    const std::size_t count = molecule.atomCount();
    m_atoms.clear();
    m_bonds.clear();
    // Indexed by graph vertex; 0 means the atom is not written. With vertices C, H, O and the
    // hydrogen left out, the numbers are 1, 0, 2.
    m_atomNumbers.assign(count, 0);

    const std::set<AtomPtr> centreHydrogens = molecule.stereoCentreHydrogens();
    const auto hydrogenWritten = [&](std::size_t vertex) {
        const AtomPtr& atom = graph[vertex];
        // Hydrogens of stereo centres are written even without KeepHydrogens, because the centre's
        // configuration may be shown through them.
        if ((m_options & KeepHydrogens) || centreHydrogens.count(atom) != 0)
            return true;
        return !isPlainHydrogen(molecule, vertex);
    };

    // Atoms without a 3D position are skipped only in 3D output; in 2D output SkipAtomsWithout3D
    // has no effect.
    const bool only3D = (m_options & Write3D) && (m_options & SkipAtomsWithout3D);
    for (std::size_t vertex = 0; vertex < count; ++vertex) {
        const AtomPtr& atom = graph[vertex];
        if (!atom)
            continue;
        if (corvane::isHydrogenAtom(atom) && !hydrogenWritten(vertex))
            continue;
        if (only3D && atom->position3D().isUnset())
            continue;
        m_atoms.push_back(vertex);
        // Taken after the push, so numbering starts at 1 and has no gaps where atoms are left out.
        m_atomNumbers[vertex] = m_atoms.size();
    }
    for (const auto& edge : corvane::edgeRange(molecule)) {
        if (!graph[edge])
            continue;
        // A bond is written only if both of its ends are, otherwise its line would name atom 0.
        if (m_atomNumbers[boost::source(edge, graph)] != 0 &&
            m_atomNumbers[boost::target(edge, graph)] != 0)
            m_bonds.push_back(edge);
    }
}

void MolfileWriter::atomParities(const Molecule& molecule)
{
    const auto& graph = molecule.graph();
    // Filled with zeros before the option is tested, because both atom line writers index this
    // vector by vertex whether or not parities are wanted.
    m_parities.assign(molecule.atomCount(), 0);
    if (!(m_options & WriteParities))
        return;
    const std::vector<bool> openCentres = eitherCentres(molecule);
    for (std::size_t vertex : m_atoms) {
        const AtomPtr& atom = graph[vertex];
        // A centre marked as undetermined by a wavy bond keeps parity 0.
        if (openCentres[vertex])
            continue;
        corvane::TetrahedralCentre centre = molecule.tetrahedralCentreAt(atom);
        // The stored centre has precedence; one is computed only where the molecule has none with
        // a parity.
        if (!centre.hasParity())
            centre = molecule.computeTetrahedralCentre(atom);
        if (!centre.hasParity())
            continue;
        std::vector<std::size_t> neighbours;
        // Only written, non-hydrogen neighbours count, since the parity has to be understood from
        // the atom numbers in the table. With fewer than three of them the atom keeps parity 0.
        for (std::size_t neighbour : corvane::adjacentVertexRange(molecule, vertex))
            if (m_atomNumbers[neighbour] != 0 && !corvane::isHydrogenAtom(graph[neighbour]))
                neighbours.push_back(neighbour);
        if (neighbours.size() < 3)
            continue;
        std::sort(neighbours.begin(), neighbours.end(), [&](std::size_t a, std::size_t b) {
            return m_atomNumbers[a] < m_atomNumbers[b];
        });
        // The parity is read after the ligand order is set to the three lowest written numbers.
        // The model's values are the reverse of the MDL ones, so 2 is written as 1 and 1 as 2.
        centre.setLigandOrder(graph[neighbours[0]], graph[neighbours[1]], graph[neighbours[2]]);
        m_parities[vertex] = centre.parity() == 2 ? 1 : centre.parity() == 1 ? 2 : 0;
    }
}

int MolfileWriter::chiralFlag(const Molecule& molecule) const
{
    if (!(m_options & WriteChiralFlag) || molecule.wedgedBondCount() == 0)
        return 0;
    // Without any stereo groups the wedges count as absolute unless the molecule's properties say
    // otherwise.
    if (!molecule.hasStereoGroups())
        return molecule.properties().testFlag(corvane::MoleculeProperties::StereoNotAbsolute) ? 0
                                                                                              : 1;
    int counted = 0;
    for (const AtomPtr& atom : molecule.collectEdgeAtoms(1)) {
        const StereoGroup& group = atom->stereoGroup();
        if (m_unexpressedGroups.count(group) != 0)
            continue;
        // One expressed and- or or-group is enough for flag 0, even beside absolute centres. Atoms
        // of unexpressed groups were passed over above; if no others remain, the flag is 0 as
        // well.
        if (group.isAndOrGroup())
            return 0;
        ++counted;
    }
    return counted > 0 ? 1 : 0;
}

void MolfileWriter::collectUnexpressedGroups(const Molecule& molecule, bool v2000)
{
    m_unexpressedGroups.clear();
    // For V3000 the set stays empty, so no wedge is suppressed and every group takes part in the
    // chiral flag.
    if (!v2000 || !molecule.hasStereoGroups())
        return;
    std::set<StereoGroup> andGroups;
    bool absoluteOrNone = false;
    for (const AtomPtr& atom : molecule.collectEdgeAtoms(1)) {
        const StereoGroup& group = atom->stereoGroup();
        // Or-groups have no V2000 form, so they are entered at once; and-groups wait until it is
        // known whether exactly one stands alone.
        if (group.kind == StereoGroup::OrGroup)
            m_unexpressedGroups.insert(group);
        else if (group.kind == StereoGroup::AndGroup)
            andGroups.insert(group);
        else
            absoluteOrNone = true;
    }
    // One and-group alone is a racemate, which V2000 draws with wedges and chiral flag 0.
    const bool racemate = (m_options & WriteChiralFlag) && !absoluteOrNone && andGroups.size() == 1;
    // Centres in and-group 1 only keep their wedges. If and-group 2 or an ungrouped centre is also
    // present, the and-groups become unexpressed, and writeV2000Block draws the bonds from their
    // atoms without wedges.
    if (!racemate)
        m_unexpressedGroups.insert(andGroups.begin(), andGroups.end());
}

bool MolfileWriter::writeV2000AtomLine(const Atom& atom, std::size_t vertex, std::string& text)
{
    FieldLine line(text);
    if (m_options & Write3D) {
        const corvane::XYZCoordinate& position = atom.position3D();
        const bool unset = position.isUnset();
        // An atom without a position is written at the origin, as the columns may not stay blank.
        line.fixed(unset ? 0.0 : position.x(), 10);
        line.fixed(unset ? 0.0 : position.y(), 10);
        line.fixed(unset ? 0.0 : position.z(), 10);
    } else {
        const corvane::XYCoordinate& position = atom.position();
        const bool unset = position.isUndefined();
        line.fixed(unset ? 0.0 : position.x(), 10);
        line.fixed(unset ? 0.0 : position.y(), 10);
        line.fixed(0.0, 10);
    }
    text += ' ';
    text += padField(writtenSymbol(atom), 3, 0);
    text += " 0";
    const int charge = atom.formalCharge();
    const bool chargeFitsCode = charge >= -3 && charge <= 3 && charge != 0;
    // The atom-block code is 4 minus the charge: +1 gives 3, +3 gives 1, -1 gives 5, -3 gives 7.
    // Charge 0 is kept out of the formula because it would yield 4, which MDL uses for a doublet
    // radical; it is written as 0, like charges beyond 3 either way.
    line.integer(chargeFitsCode ? 4 - charge : 0, 3);
    line.integer(m_parities[vertex], 3);
    text += "  0  0  0  0  0  0  0  0  0\n";

    const std::string number = std::to_string(atomNumber(vertex));
    // A charge of +4 without charge lines is lost from the output. It is noted here but does not
    // make the line unfit, so it causes no change to V3000.
    if (charge != 0 && !chargeFitsCode && !(m_options & WriteChargeLines))
        m_droppedFeatures.push_back("charge " + signedText(charge) + " of atom " + number);
    return line.fits();
}

bool MolfileWriter::writeV2000Block(const Molecule& molecule, std::string& text)
{
    // The counts line and the atom numbers in bond lines have three columns each.
    if (m_atoms.size() > 999 || m_bonds.size() > 999)
        return false;
    const auto& graph = molecule.graph();
    bool fits = true;
    text.reserve(70 * m_atoms.size() + 22 * m_bonds.size() + 16);
    for (std::size_t vertex : m_atoms)
        fits = writeV2000AtomLine(*graph[vertex], vertex, text) && fits;

    for (const auto& edge : m_bonds) {
        const Bond& bond = *graph[edge];
        // The stereo codes 1 and 6 refer to the first atom written, so the ends must be put in
        // this order before the code is chosen.
        const auto [first, second] = writtenBondEnds(molecule, edge);
        int stereo = 0;
        if (bond.type() == Bond::Double && bond.doubleBondStereo() == corvane::StereoEither) {
            stereo = 3;
        } else if (isEitherSingleBond(bond)) {
            stereo = 4;
        } else if (bond.type() == Bond::Double && (bond.doubleBondStereo() == corvane::StereoE ||
                                                   bond.doubleBondStereo() == corvane::StereoZ)) {
            // E and Z have no code of their own: 0 tells a reader to take the geometry from the
            // coordinates.
            stereo = 0;
        } else if (bond.wedge() != Bond::PlainWedge &&
                   m_unexpressedGroups.count(graph[first]->stereoGroup()) == 0) {
            if (bond.wedge() == Bond::SolidNarrowAtSource ||
                bond.wedge() == Bond::SolidNarrowAtTarget)
                stereo = 1;
            else if (bond.wedge() == Bond::HashedNarrowAtSource ||
                     bond.wedge() == Bond::HashedNarrowAtTarget)
                stereo = 6;
        }
        FieldLine line(text);
        line.integer(static_cast<long long>(atomNumber(first)), 3);
        line.integer(static_cast<long long>(atomNumber(second)), 3);
        line.integer(v2000BondTypeCode(bond.type()), 3);
        line.integer(stereo, 3);
        text += "  0  0  0\n";
        fits = fits && line.fits();
    }

    std::vector<std::pair<std::size_t, int>> charges;
    std::vector<std::pair<std::size_t, int>> masses;
    for (std::size_t vertex : m_atoms) {
        const Atom& atom = *graph[vertex];
        // Every non-zero charge is listed, including those the atom block already encodes, because
        // a reader discards the atom-block charges at the first "M  CHG" line.
        if ((m_options & WriteChargeLines) && atom.formalCharge() != 0)
            charges.emplace_back(atomNumber(vertex), atom.formalCharge());
        if (hasWrittenIsotope(atom))
            masses.emplace_back(atomNumber(vertex), atom.massNumber());
    }
    fits = writePropertyLines("M  CHG  ", charges, text) && fits;
    fits = writePropertyLines("M  ISO  ", masses, text) && fits;
    text += "M  END\n";
    return fits;
}

void MolfileWriter::writeV3000AtomLine(const Atom& atom, std::size_t vertex, std::string& text)
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (m_options & Write3D) {
        const corvane::XYZCoordinate& position = atom.position3D();
        if (!position.isUnset()) {
            x = position.x();
            y = position.y();
            z = position.z();
        }
    } else if (atom.position().isDefined()) {
        x = atom.position().x();
        y = atom.position().y();
    }
    text += "M  V30 ";
    text += std::to_string(atomNumber(vertex));
    text += ' ';
    text += writtenSymbol(atom);
    text += ' ';
    text += fixedText(x);
    text += ' ';
    text += fixedText(y);
    text += ' ';
    text += fixedText(z);
    // This is the atom mapping number, a required field before the optional "KEY=value"
    // properties; 0 means none.
    text += " 0";
    if (atom.formalCharge() != 0)
        text += " CHG=" + std::to_string(atom.formalCharge());
    if (m_parities[vertex] != 0)
        text += " CFG=" + std::to_string(m_parities[vertex]);
    // Any set mass is written here, without the exception for deuterium and tritium that
    // hasWrittenIsotope makes in V2000.
    if (!atom.isotope().hasUnsetMass())
        text += " MASS=" + std::to_string(atom.massNumber()) + " ";
    text += '\n';
}

void MolfileWriter::writeV3000Block(const Molecule& molecule, int chiral, std::string& text)
{
    const auto& graph = molecule.graph();
    text += "M  V30 BEGIN CTAB\n";
    text += "M  V30 COUNTS " + std::to_string(m_atoms.size()) + " " +
            std::to_string(m_bonds.size()) + " 0 0 " + std::to_string(chiral) + "\n";
    text += "M  V30 BEGIN ATOM\n";
    std::map<StereoGroup, std::vector<std::size_t>> groups;
    for (std::size_t vertex : m_atoms) {
        const Atom& atom = *graph[vertex];
        writeV3000AtomLine(atom, vertex, text);
        if (atom.hasStereoGroup()) {
            StereoGroup group = atom.stereoGroup();
            // Absolute groups are folded into number 1 whatever number they hold, so their atoms
            // end up in a single STEABS collection.
            if (group.kind == StereoGroup::Absolute)
                group = StereoGroup(StereoGroup::Absolute, 1);
            groups[group].push_back(atomNumber(vertex));
        }
    }
    text += "M  V30 END ATOM\n";
    text += "M  V30 BEGIN BOND\n";
    std::size_t bondNumber = 0;
    for (const auto& edge : m_bonds) {
        const Bond& bond = *graph[edge];
        const auto [first, second] = writtenBondEnds(molecule, edge);
        text += "M  V30 " + std::to_string(++bondNumber) + " " +
                std::to_string(v2000BondTypeCode(bond.type())) + " " +
                std::to_string(atomNumber(first)) + " " + std::to_string(atomNumber(second));
        // V3000 uses CFG=2 for both the wavy single bond and the undetermined double bond, where
        // V2000 has the separate codes 4 and 3. The bond type tells them apart.
        if (isEitherSingleBond(bond) ||
            (bond.type() == Bond::Double && bond.doubleBondStereo() == corvane::StereoEither))
            text += " CFG=2";
        else if (bond.wedge() == Bond::SolidNarrowAtSource ||
                 bond.wedge() == Bond::SolidNarrowAtTarget)
            text += " CFG=1";
        else if (bond.wedge() == Bond::HashedNarrowAtSource ||
                 bond.wedge() == Bond::HashedNarrowAtTarget)
            text += " CFG=3";
        text += '\n';
    }
    text += "M  V30 END BOND\n";
    // The block is left out when no written atom has a group. Its presence matters on reading:
    // MolfileReader's ChiralFlagGroups applies to V3000 only without one.
    if (!groups.empty()) {
        text += "M  V30 BEGIN COLLECTION\n";
        for (const auto& [group, numbers] : groups) {
            text += "M  V30 MDLV30/STE";
            if (group.kind == StereoGroup::Absolute)
                text += "ABS";
            else if (group.kind == StereoGroup::AndGroup)
                text += "RAC" + std::to_string(group.number);
            else
                text += "REL" + std::to_string(group.number);
            // The list begins with its length: atoms 1, 4 and 7 of and-group 2 give
            // "MDLV30/STERAC2 ATOMS=(3 1 4 7)".
            text += " ATOMS=(" + std::to_string(numbers.size());
            for (std::size_t number : numbers)
                text += " " + std::to_string(number);
            text += ")\n";
        }
        text += "M  V30 END COLLECTION\n";
    }
    text += "M  V30 END CTAB\n";
    text += "M  END\n";
}
