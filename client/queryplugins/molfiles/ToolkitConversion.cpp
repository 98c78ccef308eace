/*
 * Converts molecules between the toolkit's form and corvane's in both directions, and builds the
 * SMILES and molfile readers and the SMILES writer on top. Each conversion empties an
 * OEMoleculeBridge and fills it with the pairs of atoms and bonds it makes; later steps for
 * stereo, coordinates and wedges walk those pairs. Towards corvane the order is atoms, bonds,
 * implicit hydrogens as real atoms, then tetrahedral centres and stereo groups. Towards the
 * toolkit it is atoms, bonds, stereo, Kekulé form, stereo groups, hydrogen counts and aromatic
 * flags. The text readers correct the toolkit molecule first, because conversion turns its
 * hydrogen counts into atoms.
 */
#include "molfiles/ToolkitConversion.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Hydrogens.h"
#include "molfiles/BridgeLookup.h"
#include "molfiles/MolfileColumns.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitWork.h"
#include "smiles/AtomCount.h"
#include "toolkit/ToolkitMolecule.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

using corvane::AtomPtr;
using corvane::BondPtr;
using corvane::Molecule;
using corvane::MoleculePtr;
using toolkit::ToolkitAtom;
using toolkit::ToolkitBond;
using toolkit::ToolkitMolecule;

namespace {

// Atom value under which a nonzero map index travels as text. moleculeFromOEMol writes it and
// toOEMol reads it back, so both must use the same key.
constexpr char mapIdKey[] = "MapID";
/// Unpaired electrons of an atom, as read ("[CH2]C"): the hydrogens they replace stay away.
constexpr char radicalElectronsKey[] = "RadicalElectrons";

// The inverse of the mapping in applyMdlStereoGroups; a new kind has to be added to both. The 0
// for other kinds lies outside the range 1 to 3 that hasToolkitStereoGroups accepts.
int stereoGroupTypeForKind(int kind)
{
    switch (kind) {
    case corvane::StereoGroup::Absolute:
        return toolkit::StereoGroupType::Absolute;
    case corvane::StereoGroup::AndGroup:
        return toolkit::StereoGroupType::And;
    case corvane::StereoGroup::OrGroup:
        return toolkit::StereoGroupType::Or;
    default:
        return 0;
    }
}

// Null when the atom has no neighbour but the excluded one, as at the end of a terminal double
// bond.
ToolkitAtom* firstNeighbourOtherThan(const ToolkitAtom* atom, const ToolkitAtom* excluded)
{
    for (ToolkitAtom* neighbour : atom->neighbours())
        if (neighbour != excluded)
            return neighbour;
    return nullptr;
}

bool hasToolkitStereoGroups(const ToolkitMolecule& toolkitMolecule)
{
    for (const toolkit::ToolkitStereoGroup& group : toolkitMolecule.stereoGroups())
        if (group.type >= 1 && group.type <= 3)
            return true;
    return false;
}

void deleteToolkitStereoGroups(ToolkitMolecule& toolkitMolecule)
{
    // Index 0 is deleted each time, so no index goes stale; the loop relies on each deletion
    // shortening the list.
    while (!toolkitMolecule.stereoGroups().empty())
        toolkitMolecule.deleteStereoGroup(0);
}

void setToolkitTetrahedralStereo(const OEMoleculeBridge::AtomPair& pair,
                                 const OEMoleculeBridge& bridge, const Molecule& molecule)
{
    // Parity 1 becomes anticlockwise and any other value clockwise, which is why centres without
    // parity must leave first. tetrahedralCentreFromToolkit uses the same pairing in reverse.
    const corvane::TetrahedralCentre centre = molecule.tetrahedralCentreAt(pair.first);
    if (!centre.hasParity())
        return;
    std::vector<ToolkitAtom*> ligands = {bridge.toolkitAtomFor(centre.ligand2()),
                                         bridge.toolkitAtomFor(centre.ligand3()),
                                         bridge.toolkitAtomFor(centre.ligand4())};
    // An arrangement needs all three ligands; if one has no toolkit partner, the atom is left
    // without stereo.
    for (ToolkitAtom* ligand : ligands)
        if (!ligand)
            return;
    pair.second->setStereo(ligands, centre.parity() == 1 ? toolkit::AtomStereo::Anticlockwise
                                                         : toolkit::AtomStereo::Clockwise);
}

/// The toolkit atom's stereo cleared and the CIP value it is to read as.
toolkit::CipTarget toolkitCipTarget(const OEMoleculeBridge::AtomPair& pair)
{
    ToolkitAtom* toolkitAtom = pair.second;
    toolkitAtom->setStereo({}, toolkit::AtomStereo::None);
    // Stays None for labels the switch does not name. Atoms with NoCipLabel do not reach this
    // function, because setToolkitStereo filters them out.
    int value = toolkit::AtomCip::None;
    switch (pair.first->cipLabel()) {
    case corvane::CipR:
        value = toolkit::AtomCip::R;
        break;
    case corvane::CipS:
        value = toolkit::AtomCip::S;
        break;
    case corvane::CipUnspecified:
        value = toolkit::AtomCip::Unspecified;
        break;
    default:
        break;
    }
    return {toolkitAtom, nullptr, value};
}

/// The toolkit bond's stereo cleared and the CIP value it is to read as.
toolkit::CipTarget toolkitDoubleBondCipTarget(const OEMoleculeBridge::BondPair& pair)
{
    ToolkitBond* toolkitBond = pair.second;
    ToolkitAtom* a = firstNeighbourOtherThan(toolkitBond->begin(), toolkitBond->end());
    ToolkitAtom* b = firstNeighbourOtherThan(toolkitBond->end(), toolkitBond->begin());
    toolkitBond->setStereo(a, b, toolkit::BondStereo::None);
    // Bonds that are not plain double bonds keep this value. A wavy single bond, which
    // moleculeFromOEMol marks StereoEither, therefore goes back to the toolkit as Unspecified.
    int value = toolkit::BondCip::Unspecified;
    if (pair.first->type() == corvane::Bond::Double) {
        const int stereo = pair.first->doubleBondStereo();
        // The numbers 1 to 3 pass through unchanged, so corvane's double-bond stereo and the
        // toolkit's BondCip have to agree on them; doubleBondStereoFromToolkit relies on the same
        // match.
        value = stereo >= 1 && stereo <= 3 ? stereo : toolkit::BondCip::None;
    }
    return {nullptr, toolkitBond, value};
}

/// Stereo centres, then CIP labels and double-bond stereo as the toolkit's CIP values, set in
/// the order of the pairs.
void setToolkitStereo(const Molecule& molecule, const OEMoleculeBridge& bridge,
                      ToolkitMolecule& toolkitMolecule)
{
    std::vector<toolkit::CipTarget> targets;
    // CIP targets are gathered and handed over in one call. A stereo centre settles the pending
    // ones first to keep the order: with label R on atom 1, a centre on atom 2 and label S on atom
    // 3, atom 1 is set, then the centre, then atom 3 together with the bonds.
    const auto settleTargets = [&targets, &toolkitMolecule] {
        if (!targets.empty())
            toolkitMolecule.setCipStereo(targets);
        targets.clear();
    };
    for (const auto& pair : bridge.atomPairs()) {
        // A stereo centre takes precedence over a CIP label: such an atom's label is not passed
        // on, even when the centre has no parity.
        if (molecule.hasStereoCentre(pair.first)) {
            settleTargets();
            setToolkitTetrahedralStereo(pair, bridge, molecule);
        } else if (pair.first->cipLabel() != corvane::NoCipLabel) {
            targets.push_back(toolkitCipTarget(pair));
        }
    }
    for (const auto& pair : bridge.bondPairs())
        if (pair.first->doubleBondStereo() != corvane::NoEZStereo)
            targets.push_back(toolkitDoubleBondCipTarget(pair));
    settleTargets();
}

void applyMdlStereoGroups(const ToolkitMolecule& toolkitMolecule,
                          const std::map<const ToolkitAtom*, AtomPtr>& atomMap)
{
    // Groups are numbered anew for each kind in order of appearance, so And, Or, And become And 1,
    // Or 1, And 2. Absolute groups share number 0. The array is indexed by kind, so the kinds must
    // stay below 4.
    int counters[4] = {0, 0, 0, 0};
    for (const toolkit::ToolkitStereoGroup& group : toolkitMolecule.stereoGroups()) {
        int kind = 0;
        if (group.type == toolkit::StereoGroupType::Absolute)
            kind = corvane::StereoGroup::Absolute;
        else if (group.type == toolkit::StereoGroupType::Or)
            kind = corvane::StereoGroup::OrGroup;
        else if (group.type == toolkit::StereoGroupType::And)
            kind = corvane::StereoGroup::AndGroup;
        else
            continue;
        if (kind != corvane::StereoGroup::Absolute)
            ++counters[kind];
        const corvane::StereoGroup stereoGroup(static_cast<std::uint8_t>(kind),
                                               static_cast<std::uint8_t>(counters[kind]));
        for (const ToolkitAtom* toolkitAtom : group.atoms) {
            auto it = atomMap.find(toolkitAtom);
            if (it != atomMap.end())
                it->second->setStereoGroup(stereoGroup);
        }
    }
}

} // namespace

// Aromatic bonds keep their Kekulé order in the type, so AromaticSingle and AromaticDouble can be
// turned back without searching for a Kekulé form. Orders outside 1 to 4 become Single.
int bondTypeFromToolkit(const ToolkitBond& toolkitBond)
{
    switch (toolkitBond.order()) {
    case 1:
        return toolkitBond.isAromatic() ? corvane::Bond::AromaticSingle : corvane::Bond::Single;
    case 2:
        return toolkitBond.isAromatic() ? corvane::Bond::AromaticDouble : corvane::Bond::Double;
    case 3:
        return corvane::Bond::Triple;
    case 4:
        return corvane::Bond::Quadruple;
    default:
        return corvane::Bond::Single;
    }
}

// An unspecified centre of the toolkit also reads as NoCipLabel; only R and S give a label.
int cipLabelFromToolkit(const ToolkitAtom& toolkitAtom)
{
    if (toolkitAtom.isAromatic())
        return corvane::NoCipLabel;
    switch (toolkitAtom.molecule().cipStereo(&toolkitAtom)) {
    case toolkit::AtomCip::S:
        return corvane::CipS;
    case toolkit::AtomCip::R:
        return corvane::CipR;
    default:
        return corvane::NoCipLabel;
    }
}

int doubleBondStereoFromToolkit(const ToolkitBond& toolkitBond)
{
    // Aromatic bonds are left out even with order 2, since that order only reflects the chosen
    // Kekulé form.
    if (toolkitBond.isAromatic() || toolkitBond.order() != 2)
        return corvane::NoEZStereo;
    const int value = toolkitBond.molecule().cipStereo(&toolkitBond);
    return value >= 1 && value <= 3 ? value : corvane::NoEZStereo;
}

// Builds a lookup for this one call. Loops over many pairs make one BridgeLookup themselves and
// use the other overload.
void tetrahedralCentreFromToolkit(const OEMoleculeBridge::AtomPair& pair,
                                  const OEMoleculeBridge& bridge, Molecule& molecule)
{
    tetrahedralCentreFromToolkit(pair, BridgeLookup(bridge, &molecule), molecule);
}

void tetrahedralCentreFromToolkit(const OEMoleculeBridge::AtomPair& pair,
                                  const BridgeLookup& lookup, Molecule& molecule)
{
    const ToolkitAtom* toolkitAtom = pair.second;
    if (!toolkitAtom || !toolkitAtom->hasStereoSpecified())
        return;
    const std::vector<ToolkitAtom*> neighbours = toolkitAtom->neighbours();
    // With fewer than three neighbours no arrangement can be named; the atom is still recorded as
    // a centre, with no ligands and parity 0.
    if (neighbours.size() < 3) {
        molecule.addTetrahedralCentre(pair.first, {}, {}, {}, 0);
        return;
    }
    // Clockwise and anticlockwise have a meaning only relative to an order of neighbours, so the
    // list used for the question also supplies the ligands below. Reordering one without the other
    // would invert centres.
    const int value = toolkitAtom->stereo(neighbours);
    const int parity = value == toolkit::AtomStereo::Clockwise       ? 2
                       : value == toolkit::AtomStereo::Anticlockwise ? 1
                                                                     : 0;
    molecule.addTetrahedralCentre(pair.first, lookup.atomFor(neighbours[0]),
                                  lookup.atomFor(neighbours[1]), lookup.atomFor(neighbours[2]),
                                  parity);
}

void wedgeFromToolkit(const OEMoleculeBridge::BondPair& bondPair, const OEMoleculeBridge& bridge,
                      const Molecule& molecule)
{
    wedgeFromToolkit(bondPair, BridgeLookup(bridge, &molecule));
}

void wedgeFromToolkit(const OEMoleculeBridge::BondPair& bondPair, const BridgeLookup& lookup)
{
    const BondPtr& bond = bondPair.first;
    const ToolkitBond* toolkitBond = bondPair.second;
    if (!bond || !toolkitBond)
        return;
    const int mark = toolkitBond->wedgeMark();
    // All other marks, wavy ones included, become a plain bond here; moleculeFromOEMol keeps the
    // wavy mark as StereoEither instead.
    if (mark != toolkit::WedgeMark::Hashed && mark != toolkit::WedgeMark::Solid) {
        bond->setWedge(corvane::Bond::PlainWedge);
        return;
    }
    // The narrow end is the atom the depiction recorded, not a guess from which end has stereo
    // (both ends may be stereo centres).
    const bool narrowAtFirst =
        lookup.toolkitAtomFor(lookup.bondSourceAtom(bond)) == toolkitBond->narrowEnd();
    if (mark == toolkit::WedgeMark::Hashed)
        bond->setWedge(narrowAtFirst ? corvane::Bond::HashedNarrowAtSource
                                     : corvane::Bond::HashedNarrowAtTarget);
    else
        bond->setWedge(narrowAtFirst ? corvane::Bond::SolidNarrowAtSource
                                     : corvane::Bond::SolidNarrowAtTarget);
}

void prepareToolkitHydrogens(ToolkitMolecule& toolkitMolecule, DepictedHydrogens depicted)
{
    // Needed before the loop, which counts ring bonds.
    toolkitMolecule.perceiveRings();
    const toolkit::SuppressionOptions suppression{true, false, true};
    for (ToolkitAtom* atom : toolkitMolecule.atoms()) {
        if (!atom->isHeavy() || atom->isDeleted())
            continue;
        if (atom->atomicNumber() != 6) {
            // Heavy atoms other than carbon get their hydrogens drawn only for Drawing; otherwise
            // their hydrogens stay as they are.
            if (depicted == DepictedHydrogens::Drawing)
                toolkitMolecule.makeHydrogensExplicit(atom);
            continue;
        }
        int ringBonds = 0;
        for (const ToolkitBond* bond : atom->bonds())
            ringBonds += bond->isInRing() ? 1 : 0;
        // More than two ring bonds means the carbon is shared between rings. Its hydrogen is kept
        // as an atom when the carbon has stereo: the ring-fusion CH of a decalin has three ring
        // bonds and keeps it, while a CH in a single ring has two and has it suppressed.
        if (atom->totalHydrogenCount() > 0 && atom->hasStereoSpecified() && ringBonds > 2)
            toolkitMolecule.makeHydrogensExplicit(atom);
        else
            toolkitMolecule.suppressHydrogens(atom, suppression);
    }
}

bool prepareToolkitDepiction(ToolkitMolecule& toolkitMolecule)
{
    // Comes before the layout, because it decides which hydrogens are atoms that need a place. A
    // false result tells the caller that there is no drawing to read stereo from.
    prepareToolkitHydrogens(toolkitMolecule);
    return toolkitMolecule.depict();
}

void copyToolkitCoordinates2D(const OEMoleculeBridge& bridge, Molecule& molecule)
{
    // Every atom is reset first, so atoms skipped below, and hydrogens that have no toolkit
    // partner, do not keep a stale position.
    for (const AtomPtr& atom : molecule.atoms())
        atom->setPosition(corvane::XYCoordinate());
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        const toolkit::Coordinates c = toolkitAtom->coordinates();
        if (!c.found || toolkitAtom->isDeleted())
            continue;
        // A hydrogen exactly at the origin is taken as not placed. A heavy atom there is accepted,
        // since a drawing may well have an atom at 0, 0.
        if (corvane::isHydrogenAtom(atom) && c.x == 0.0 && c.y == 0.0)
            continue;
        atom->setPosition(corvane::XYCoordinate(static_cast<float>(c.x), static_cast<float>(c.y)));
    }
    const BridgeLookup lookup(bridge, &molecule);
    for (const auto& pair : bridge.bondPairs())
        wedgeFromToolkit(pair, lookup);
}

namespace {

/// The toolkit's arrangement of an E/Z double bond, kept for when the molecule has no positions.
void keepDoubleBondConfiguration(
    const ToolkitBond& toolkitBond, const BondPtr& bond,
    const std::map<const ToolkitAtom*, std::pair<AtomPtr, std::size_t>>& atomMap,
    Molecule& molecule)
{
    // Only a definite E or Z is worth keeping; open and unmarked bonds leave the molecule
    // unchanged.
    const int ez = bond->doubleBondStereo();
    if (ez != corvane::StereoE && ez != corvane::StereoZ)
        return;
    auto substituent = [](const ToolkitAtom* end, const ToolkitAtom* across) -> ToolkitAtom* {
        for (ToolkitAtom* neighbour : end->neighbours())
            if (neighbour != across)
                return neighbour;
        return nullptr;
    };
    const ToolkitAtom* begin = toolkitBond.begin();
    const ToolkitAtom* end = toolkitBond.end();
    const ToolkitAtom* first = substituent(begin, end);
    const ToolkitAtom* second = substituent(end, begin);
    const auto firstAtom = first ? atomMap.find(first) : atomMap.end();
    const auto secondAtom = second ? atomMap.find(second) : atomMap.end();
    // Both ends need a substituent that is an atom of its own, because the arrangement is stored
    // relative to two atoms.
    if (firstAtom == atomMap.end() || secondAtom == atomMap.end())
        return;
    // Cis or trans is asked for exactly the two atoms stored with it. They are the first
    // neighbours found, not the ones of highest CIP rank, so an E bond can rightly be stored as
    // Cis.
    const int value = toolkitBond.stereo(first, second);
    const int relation = value == toolkit::BondStereo::Cis ? corvane::DoubleBondArrangement::Cis
                         : value == toolkit::BondStereo::Trans
                             ? corvane::DoubleBondArrangement::Trans
                             : corvane::DoubleBondArrangement::Undetermined;
    molecule.setDoubleBondConfiguration(
        {bond, firstAtom->second.first, secondAtom->second.first, relation});
}

} // namespace

// The bridge keeps plain pointers to toolkit atoms and bonds, so the toolkit molecule must outlive
// every use of it. Hydrogens made from implicit counts get no pair.
MoleculePtr moleculeFromOEMol(const ToolkitMolecule& toolkitMolecule, OEMoleculeBridge& bridge)
{
    bridge.clear();
    auto molecule = boost::make_shared<Molecule>();
    std::map<const ToolkitAtom*, std::pair<AtomPtr, std::size_t>> atomMap;
    for (ToolkitAtom* toolkitAtom : toolkitMolecule.atoms()) {
        AtomPtr atom = corvane::makeSharedAtom(corvane::Atom(toolkitAtom->atomicNumber()));
        if (toolkitAtom->isotope() != 0)
            atom->setIsotope(corvane::Isotope(atom->elementType(), toolkitAtom->isotope()));
        atom->setCipLabel(
            static_cast<corvane::RSStereoChemistry>(cipLabelFromToolkit(*toolkitAtom)));
        atom->setFormalCharge(toolkitAtom->formalCharge());
        atom->setPartialCharge(toolkitAtom->partialCharge());
        if (toolkitAtom->mapIndex() != 0)
            atom->setValue(mapIdKey, corvane::unsignedArchiveText(toolkitAtom->mapIndex()));
        if (toolkitAtom->radicalElectrons() > 0)
            atom->setValue(radicalElectronsKey,
                           corvane::unsignedArchiveText(unsigned(toolkitAtom->radicalElectrons())));
        const std::size_t vertex = molecule->addAtom(atom);
        // The vertex is kept beside the atom because bonds are added by vertex number.
        atomMap[toolkitAtom] = {atom, vertex};
        bridge.addAtomPair(atom, toolkitAtom);
    }
    for (ToolkitBond* toolkitBond : toolkitMolecule.bonds()) {
        auto begin = atomMap.find(toolkitBond->begin());
        auto end = atomMap.find(toolkitBond->end());
        // A bond with an end outside the atom list is dropped, not attached to some other atom.
        if (begin == atomMap.end() || end == atomMap.end())
            continue;
        auto bond = boost::make_shared<corvane::Bond>(
            static_cast<corvane::Bond::Type>(bondTypeFromToolkit(*toolkitBond)));
        bond->setInRing(toolkitBond->isInRing());
        bond->setDoubleBondStereo(
            static_cast<corvane::EZStereoChemistry>(doubleBondStereoFromToolkit(*toolkitBond)));
        // A wavy single bond keeps its mark, with its narrow end as the bond's first atom.
        const bool wavy = toolkitBond->wedgeMark() == toolkit::WedgeMark::Wavy &&
                          bond->type() == corvane::Bond::Single;
        if (wavy) {
            bond->setDoubleBondStereo(corvane::StereoEither);
            // Swapping the ends makes the narrow end the first atom, which is how the corvane bond
            // tells on which side the wavy bond starts.
            if (toolkitBond->narrowEnd() == toolkitBond->end())
                std::swap(begin, end);
        }
        // A bond the molecule refuses gets neither a pair nor a configuration, so the bridge lists
        // only bonds that are really in the molecule.
        if (molecule->addBond(begin->second.second, end->second.second, bond).second) {
            bridge.addBondPair(bond, toolkitBond);
            keepDoubleBondConfiguration(*toolkitBond, bond, atomMap, *molecule);
        }
    }
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        const std::size_t vertex = atomMap[toolkitAtom].second;
        // Each implicit hydrogen becomes an atom with its own single bond: a CH3 carbon with a
        // count of 3 gains three vertices. They are not added to the bridge, so the list being
        // walked does not change.
        for (int i = 0; i < toolkitAtom->implicitHydrogenCount(); ++i) {
            const std::size_t hydrogen = molecule->addAtomFromText("H");
            auto bond = boost::make_shared<corvane::Bond>(corvane::Bond::Single);
            bond->setInRing(false);
            molecule->addBond(vertex, hydrogen, bond);
        }
    }
    // Made only now that all pairs exist. One lookup serves all centres.
    const BridgeLookup lookup(bridge, molecule.get());
    for (const auto& pair : bridge.atomPairs())
        tetrahedralCentreFromToolkit(pair, lookup, *molecule);
    // The flag is set only for molecules that carry MDL parity data with the chiral flag off; a
    // molecule without such data is not marked.
    if (toolkitMolecule.hasMdlParityData() && !toolkitMolecule.chiralFlag())
        molecule->properties().setFlag(corvane::MoleculeProperties::StereoNotAbsolute, true);
    if (!toolkitMolecule.stereoGroups().empty()) {
        std::map<const ToolkitAtom*, AtomPtr> atoms;
        for (const auto& [toolkitAtom, entry] : atomMap)
            atoms[toolkitAtom] = entry.first;
        applyMdlStereoGroups(toolkitMolecule, atoms);
    }
    return molecule;
}

ToolkitMoleculePtr toOEMol(const Molecule& molecule, OEMoleculeBridge& bridge)
{
    return toOEMol(molecule, bridge, ToolkitStereo::Included);
}

// The stereo argument decides how far the conversion goes. GraphOnly stops after atoms and bonds,
// keeping aromatic bonds as they are. CountsAssignedLater adds the Kekulé form and the stereo
// groups, but no centres, CIP values, hydrogen counts or perceived aromaticity. Included does
// every step.
ToolkitMoleculePtr toOEMol(const Molecule& molecule, OEMoleculeBridge& bridge, ToolkitStereo stereo)
{
    bridge.clear();
    auto toolkitMolecule = std::make_shared<ToolkitMolecule>();
    const std::vector<AtomPtr> atoms = molecule.atoms();
    // Indexed by vertex, so the bond loop can go straight from an edge to its toolkit atoms.
    // Vertices without an atom stay null and their bonds are skipped.
    std::vector<ToolkitAtom*> toolkitAtoms(atoms.size(), nullptr);
    for (std::size_t vertex = 0; vertex < atoms.size(); ++vertex) {
        const AtomPtr& atom = atoms[vertex];
        if (!atom)
            continue;
        ToolkitAtom* toolkitAtom = toolkitMolecule->newAtom(atom->atomicNumber());
        if (atom->massNumber() != corvane::unsetMassNumber)
            toolkitAtom->setIsotope(atom->massNumber());
        toolkitAtom->setFormalCharge(atom->formalCharge());
        toolkitAtom->setPartialCharge(atom->partialCharge());
        toolkitAtom->setAromatic(corvane::hasAromaticBond(vertex, molecule));
        const std::string mapText = atom->value(mapIdKey);
        unsigned int mapIndex = 0;
        if (!mapText.empty() && corvane::decodeArchivedUnsigned(mapText, mapIndex))
            toolkitAtom->setMapIndex(mapIndex);
        unsigned int radicals = 0;
        // The stored text is capped at 4 electrons, so a value of 7 sets 4; text that does not
        // decode sets none.
        if (const std::string radicalText = atom->value(radicalElectronsKey);
            !radicalText.empty() && corvane::decodeArchivedUnsigned(radicalText, radicals))
            toolkitAtom->setRadicalElectrons(int(std::min(radicals, 4u)));
        toolkitAtoms[vertex] = toolkitAtom;
        bridge.addAtomPair(atom, toolkitAtom);
    }
    ++toolkitWork().conversions;
    toolkitWork().atomsConverted += toolkitMolecule->atomCount();
    const auto& graph = molecule.graph();
    for (const auto& edge : boost::make_iterator_range(boost::edges(graph))) {
        ToolkitAtom* source = toolkitAtoms[boost::source(edge, graph)];
        ToolkitAtom* target = toolkitAtoms[boost::target(edge, graph)];
        const BondPtr& bond = graph[edge];
        if (!source || !target || !bond)
            continue;
        const int type = bond->type();
        const int order = corvane::bondOrder(type);
        ToolkitBond* toolkitBond = toolkitMolecule->newBond(source, target, order);
        if (!toolkitBond)
            continue;
        toolkitBond->setAromatic(corvane::isAromaticBondType(type));
        // Types 2 to 4 keep their number, the remaining aromatic types become 5 and everything
        // else 1. The 5 is the value that aromatizeMolfileBonds looks for.
        toolkitBond->setIntegerType(
            (type >= 2 && type <= 4) ? type : (corvane::isAromaticBondType(type) ? 5 : 1));
        bridge.addBondPair(bond, toolkitBond);
    }
    if (stereo == ToolkitStereo::Included)
        setToolkitStereo(molecule, bridge, *toolkitMolecule);
    if (stereo == ToolkitStereo::GraphOnly)
        return toolkitMolecule;
    for (const auto& pair : bridge.bondPairs())
        if (pair.first->type() == corvane::Bond::Aromatic) {
            toolkitMolecule->kekulize();
            break;
        }
    std::map<std::pair<int, int>, int> groups;
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        const corvane::StereoGroup& group = atom->stereoGroup();
        if (group.kind == corvane::StereoGroup::NoGroup)
            continue;
        // Kind and number together identify a group: two atoms in And 1 share one toolkit group,
        // while an atom in Or 1 opens another. The first atom met creates the group and later ones
        // join it.
        const std::pair<int, int> key(group.kind, group.number);
        auto it = groups.find(key);
        if (it == groups.end())
            groups[key] =
                toolkitMolecule->newStereoGroup(stereoGroupTypeForKind(group.kind), {toolkitAtom});
        else
            toolkitMolecule->addToStereoGroup(it->second, toolkitAtom);
    }
    // The Kekulé form above reads no count yet. A caller that suppresses hydrogens assigns the
    // counts afterwards; neither they nor what it reads depends on the aromatic flags.
    if (stereo == ToolkitStereo::CountsAssignedLater)
        return toolkitMolecule;
    // Atoms without hydrogen counts would read as radicals to the perception (and lose the H of
    // an aromatic [nH]); they get their default-valence hydrogens first.
    toolkitMolecule->assignImplicitHydrogens();
    toolkitMolecule->assignAromaticFlags(toolkit::AromaticityModel::Strict);
    return toolkitMolecule;
}

ToolkitMoleculePtr toOEMol(const Molecule& molecule)
{
    OEMoleculeBridge bridge(nullptr);
    return toOEMol(molecule, bridge);
}

MoleculePtr convertWithoutCoordinates(const ToolkitMolecule& toolkitMolecule)
{
    OEMoleculeBridge bridge(nullptr);
    return moleculeFromOEMol(toolkitMolecule, bridge);
}

MoleculePtr convertWith2DCoordinates(const ToolkitMolecule& toolkitMolecule)
{
    OEMoleculeBridge bridge(nullptr);
    MoleculePtr molecule = moleculeFromOEMol(toolkitMolecule, bridge);
    copyToolkitCoordinates2D(bridge, *molecule);
    // Has to follow the copy, which resets all positions, including those of the hydrogens added
    // from implicit counts.
    molecule->placeStereoHydrogens(1);
    molecule->setOriginKind(2);
    return molecule;
}

MoleculePtr convertWith3DCoordinates(const ToolkitMolecule& toolkitMolecule)
{
    OEMoleculeBridge bridge(nullptr);
    MoleculePtr molecule = moleculeFromOEMol(toolkitMolecule, bridge);
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        const toolkit::Coordinates c = toolkitAtom->coordinates();
        // Atoms without toolkit coordinates, and the hydrogens added from implicit counts, are
        // given no 3D position here.
        if (c.found)
            atom->setPosition3D(corvane::XYZCoordinate(
                static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)));
    }
    return molecule;
}

// Maps zero-based atom indices to the hydrogen counts written in a V3000 text. The map is empty
// for other versions, and aromatizeMolfileBonds then takes every count as 0.
std::map<unsigned int, int> readV3000HydrogenCounts(const std::string& molfileText)
{
    std::map<unsigned int, int> counts;
    if (molfileText.size() < 5 || molfileText.find("V3000") == std::string::npos)
        return counts;
    // A count on a continuation line belongs to the atom line it continues.
    const std::string text = joinV3000ContinuationLines(molfileText);
    static const std::string key = "HCOUNT=";
    for (std::size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + 1)) {
        const std::size_t valueAt = p + key.size();
        // A count that is not one decimal digit (such as -1) names no count; it is skipped.
        if (valueAt >= text.size() || text[valueAt] < '0' || text[valueAt] > '9')
            continue;
        const int value = text[valueAt] - '0';
        if (text.size() <= 2)
            continue;
        const std::size_t v30 = text.rfind("V30", p);
        if (v30 == std::string::npos)
            continue;
        // The atom number follows the nearest "V30" before the key. For "M  V30 3 N 0 0 0 0
        // HCOUNT=1" the ten characters are " 3 N 0 0 0", of which atoi reads 3, so key 2 gets the
        // value 1. The keys are later compared with toolkit atom indices, so the file has to
        // number its atoms 1, 2, 3 in order.
        const std::string number = text.substr(v30 + 3, 10);
        const unsigned int atomKey = static_cast<unsigned int>(std::atoi(number.c_str()) - 1);
        // emplace keeps the first count found for an atom; a repeated one is ignored.
        counts.emplace(atomKey, value);
    }
    return counts;
}

int aromatizeMolfileBonds(ToolkitMolecule& toolkitMolecule,
                          const std::map<unsigned int, int>& counts)
{
    int changed = 0;
    auto countOf = [&counts](const ToolkitAtom* atom) {
        auto it = counts.find(atom->index());
        return it == counts.end() ? 0 : it->second;
    };
    for (ToolkitBond* bond : toolkitMolecule.bonds()) {
        // Bonds that are already aromatic are left alone, with their atoms' hydrogen counts, and
        // are not part of the returned number.
        if (bond->integerType() != 5 || bond->isAromatic())
            continue;
        bond->setAromatic(true);
        for (ToolkitAtom* atom : {bond->begin(), bond->end()}) {
            atom->setAromatic(true);
            // The counts must be in place before the Kekulé form is sought: an aromatic nitrogen
            // with HCOUNT=1, as in pyrrole, supplies electrons differently from one without
            // hydrogen, as in pyridine.
            atom->setImplicitHydrogenCount(countOf(atom));
        }
        ++changed;
    }
    // Runs once after the loop, since a Kekulé form needs all aromatic bonds of a ring marked.
    // Hydrogens follow, because they depend on the bond orders it sets. An unchanged molecule
    // skips both.
    if (changed > 0) {
        toolkitMolecule.kekulize();
        toolkitMolecule.assignImplicitHydrogens();
    }
    return changed;
}

void chargeFiveValentNitrogens(ToolkitMolecule& toolkitMolecule)
{
    for (ToolkitAtom* atom : toolkitMolecule.atoms())
        if (atom->atomicNumber() == 7 && atom->formalCharge() == 0 &&
            atom->implicitHydrogenCount() >= 1 && atom->connectionCount() == 5) {
            // One hydrogen is exchanged for one positive charge: count 1 and charge 0 become count
            // 0 and charge 1. This must run after hydrogens are assigned and before conversion
            // turns them into atoms.
            atom->setImplicitHydrogenCount(atom->implicitHydrogenCount() - 1);
            atom->setFormalCharge(1);
        }
}

std::size_t maximumStructureAtoms()
{
    return toolkit::maximumDepictionAtoms;
}

MoleculePtr moleculeFromSmiles(const std::string& smiles)
{
    // Counted before the toolkit reads the text: its reading and clean-up of a large text take
    // longer than the refusal is worth.
    if (smiles::smilesAtomCount(smiles) > maximumStructureAtoms())
        return {};
    ToolkitMolecule toolkitMolecule;
    // The limit is checked again on the toolkit's own count, which need not equal the estimate
    // made from the text. A molecule with exactly the maximum is accepted.
    if (!toolkitMolecule.readSmiles(smiles) ||
        toolkitMolecule.atomCount() > maximumStructureAtoms())
        return {};
    const bool depicted = prepareToolkitDepiction(toolkitMolecule);
    toolkitMolecule.assignAromaticFlags(toolkit::AromaticityModel::Strict);
    // The stereo read back from the drawing must be the SMILES's own: a layout that does not show
    // it is not read, and a double bond the SMILES left open stays open however it was drawn.
    if (depicted) {
        std::vector<toolkit::ToolkitBond*> open;
        // Collected before the wedges are read, because afterwards an open bond could no longer be
        // told from a specified one. In "CC=CC" the double bond is listed and reset after the
        // reading; in "C/C=C/C" it is not listed and keeps its stereo.
        for (toolkit::ToolkitBond* bond : toolkitMolecule.bonds())
            if (!bond->hasStereoSpecified())
                open.push_back(bond);
        toolkitMolecule.perceiveStereoFromWedges();
        for (toolkit::ToolkitBond* bond : open)
            bond->setStereo(nullptr, nullptr, toolkit::BondStereo::None);
    }
    return convertWith2DCoordinates(toolkitMolecule);
}

MoleculePtr moleculeFromMolfile(const std::string& text)
{
    if (text.empty())
        return {};
    auto toolkitMolecule = std::make_shared<ToolkitMolecule>();
    // A text that is not a molfile, or one without atoms, gives no molecule: an empty one would
    // replace the user's drawing on paste.
    if (!toolkitMolecule->readMolfile(text) || toolkitMolecule->atomCount() == 0 ||
        toolkitMolecule->atomCount() > maximumStructureAtoms())
        return {};
    // Comes before chargeFiveValentNitrogens, which reads the hydrogen counts this step may
    // assign.
    aromatizeMolfileBonds(*toolkitMolecule, readV3000HydrogenCounts(text));
    // Toolkit groups are kept only if the text itself has an enhanced stereo collection; otherwise
    // the atoms would receive groups that the file does not state.
    if (hasToolkitStereoGroups(*toolkitMolecule) && !hasEnhancedStereoCollection(text))
        deleteToolkitStereoGroups(*toolkitMolecule);
    chargeFiveValentNitrogens(*toolkitMolecule);

    int dimension = toolkitMolecule->dimension();
    // Without a stated dimension, the axes with any nonzero coordinate are counted. Atoms at 0, 0,
    // 0 and 1.5, 0.8, 0 use x and y, which gives 2; one nonzero z makes it 3. With all atoms at
    // the origin it stays 0 and no coordinates are copied.
    if (dimension == 0) {
        bool axes[3] = {false, false, false};
        for (const ToolkitAtom* atom : toolkitMolecule->atoms()) {
            const toolkit::Coordinates c = atom->coordinates();
            axes[0] = axes[0] || c.x != 0.0;
            axes[1] = axes[1] || c.y != 0.0;
            axes[2] = axes[2] || c.z != 0.0;
        }
        dimension = int(axes[0]) + int(axes[1]) + int(axes[2]);
    }
    if (dimension == 2)
        return convertWith2DCoordinates(*toolkitMolecule);
    if (dimension == 3)
        return convertWith3DCoordinates(*toolkitMolecule);
    return convertWithoutCoordinates(*toolkitMolecule);
}

std::string moleculeToSmiles(const MoleculePtr& molecule, unsigned int flags)
{
    if (!molecule)
        return {};
    // Uses the full conversion, so stereo, hydrogen counts and aromatic flags are set before the
    // text is written.
    const ToolkitMoleculePtr toolkitMolecule = toOEMol(*molecule);
    return toolkitMolecule->writeSmiles(flags);
}
