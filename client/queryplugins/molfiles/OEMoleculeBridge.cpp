#include "molfiles/OEMoleculeBridge.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Hydrogens.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/TetrahedralCentre.h"
#include "chemistry/WedgeBookkeeping.h"
#include "molfiles/BridgeLookup.h"
#include "molfiles/EitherStereo.h"
#include "molfiles/ToolkitConversion.h"
#include "molfiles/ToolkitWork.h"
#include "toolkit/ToolkitMolecule.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

using corvane::AtomPtr;
using corvane::BondPtr;
using corvane::Molecule;
using toolkit::ToolkitAtom;
using toolkit::ToolkitBond;

namespace {

template <class T> void appendUnique(std::vector<T>& list, const std::vector<T>& more)
{
    for (const T& item : more)
        if (std::find(list.begin(), list.end(), item) == list.end())
            list.push_back(item);
}

/// True when a bond at the vertex carries a wedge: without one the drawing gives no parity.
bool hasWedgedBond(const Molecule& molecule, std::size_t vertex)
{
    for (const auto& edge : corvane::outEdgeRange(molecule, vertex))
        if (const BondPtr& bond = corvane::graphEdge(molecule, edge);
            bond && corvane::isWedgeCode(bond->wedge()))
            return true;
    return false;
}

/// The connected parts of the molecule that hold one of the atoms, as a molecule sharing their
/// atoms and bonds in the molecule's order, ids kept; null where the toolkit would read the
/// parts otherwise than inside the whole molecule: a generic aromatic bond outside them alone
/// (the conversion gives the whole toolkit molecule a Kekulé form then), stereo groups (numbered
/// across the molecule) and stereo centre records.
corvane::MoleculePtr partsHolding(const Molecule& molecule, const std::vector<AtomPtr>& atoms)
{
    if (!molecule.stereoCentres().empty() || molecule.hasStereoGroups())
        return {};
    const auto& graph = molecule.graph();
    const std::size_t vertexCount = molecule.atomCount();
    std::unordered_set<const corvane::Atom*> wanted;
    for (const AtomPtr& atom : atoms)
        wanted.insert(atom.get());
    std::vector<char> inside(vertexCount, 0);
    std::vector<std::size_t> pending;
    for (std::size_t vertex = 0; vertex < vertexCount; ++vertex)
        if (wanted.count(graph[vertex].get())) {
            inside[vertex] = 1;
            pending.push_back(vertex);
        }
    while (!pending.empty()) {
        const std::size_t vertex = pending.back();
        pending.pop_back();
        for (const std::size_t neighbour : corvane::adjacentVertexRange(graph, vertex))
            if (!inside[neighbour]) {
                inside[neighbour] = 1;
                pending.push_back(neighbour);
            }
    }
    bool aromaticInside = false;
    bool aromaticOutside = false;
    for (const auto& edge : corvane::edgeRange(graph))
        if (const BondPtr& bond = graph[edge]; bond && bond->type() == corvane::Bond::Aromatic)
            (inside[boost::source(edge, graph)] ? aromaticInside : aromaticOutside) = true;
    if (aromaticOutside && !aromaticInside)
        return {};
    auto parts = boost::make_shared<Molecule>();
    std::vector<std::size_t> partVertex(vertexCount, 0);
    std::vector<std::pair<AtomPtr, int>> atomIds;
    std::vector<std::pair<BondPtr, int>> bondIds;
    for (std::size_t vertex = 0; vertex < vertexCount; ++vertex)
        if (inside[vertex] && graph[vertex]) {
            atomIds.emplace_back(graph[vertex], graph[vertex]->id());
            partVertex[vertex] = parts->addAtom(graph[vertex]);
        }
    for (const auto& edge : corvane::edgeRange(graph)) {
        const std::size_t source = boost::source(edge, graph);
        const std::size_t target = boost::target(edge, graph);
        const BondPtr& bond = graph[edge];
        if (!bond || !inside[source] || !graph[source] || !graph[target])
            continue;
        bondIds.emplace_back(bond, bond->id());
        parts->addBond(partVertex[source], partVertex[target], bond);
    }
    for (const auto& [atom, id] : atomIds)
        atom->setId(id);
    for (const auto& [bond, id] : bondIds)
        bond->setId(id);
    return parts;
}

/// True when every atom without a position is a hydrogen on one heavy atom: the hydrogen
/// placement then reads drawn positions only, each hydrogen's from its own atom's part.
bool placementReadsDrawnPositions(const Molecule& molecule)
{
    const auto& graph = molecule.graph();
    for (std::size_t vertex = 0; vertex < molecule.atomCount(); ++vertex) {
        const AtomPtr& atom = graph[vertex];
        if (!atom || atom->position().isDefined())
            continue;
        if (!corvane::isHydrogenAtom(atom) || corvane::vertexDegree(graph, vertex) != 1)
            return false;
        const AtomPtr& bearer = graph[*corvane::adjacentVertexRange(graph, vertex).begin()];
        if (!bearer || bearer->atomicNumber() <= 1)
            return false;
    }
    return true;
}

} // namespace

int HydrogenEdit::netCount() const
{
    return static_cast<int>(added.size()) - static_cast<int>(removed.size());
}

void HydrogenEdit::merge(const HydrogenEdit& other)
{
    appendUnique(added, other.added);
    appendUnique(removed, other.removed);
    appendUnique(changed, other.changed);
}

OEMoleculeBridge::OEMoleculeBridge(Molecule* molecule) : m_molecule(molecule) {}

OEMoleculeBridge::~OEMoleculeBridge()
{
    clear();
    m_toolkitMolecule.reset();
}

void OEMoleculeBridge::setToolkitMolecule(std::shared_ptr<toolkit::ToolkitMolecule> toolkitMolecule)
{
    m_toolkitMolecule = std::move(toolkitMolecule);
}

void OEMoleculeBridge::clear()
{
    m_atomPairs.clear();
    m_bondPairs.clear();
    m_convertedParts.reset();
}

void OEMoleculeBridge::addAtomPair(const AtomPtr& atom, ToolkitAtom* toolkitAtom)
{
    m_atomPairs.emplace_back(atom, toolkitAtom);
}

void OEMoleculeBridge::addBondPair(const BondPtr& bond, ToolkitBond* toolkitBond)
{
    m_bondPairs.emplace_back(bond, toolkitBond);
}

AtomPtr OEMoleculeBridge::atomForToolkitAtom(const ToolkitAtom* toolkitAtom) const
{
    if (!toolkitAtom)
        return {};
    for (const auto& [atom, paired] : m_atomPairs)
        if (paired == toolkitAtom)
            return atom;
    return {};
}

ToolkitAtom* OEMoleculeBridge::toolkitAtomFor(const AtomPtr& atom) const
{
    if (!atom)
        return nullptr;
    for (const auto& [paired, toolkitAtom] : m_atomPairs)
        if (paired == atom)
            return toolkitAtom;
    return nullptr;
}

ToolkitBond* OEMoleculeBridge::toolkitBondFor(const BondPtr& bond) const
{
    if (!bond)
        return nullptr;
    for (const auto& [paired, toolkitBond] : m_bondPairs)
        if (paired == bond)
            return toolkitBond;
    return nullptr;
}

void OEMoleculeBridge::limitToPartsOf(std::vector<AtomPtr> atoms)
{
    m_partAtoms = std::move(atoms);
}

std::shared_ptr<toolkit::ToolkitMolecule> OEMoleculeBridge::convertMolecule(ToolkitStereo stereo)
{
    if (!m_partAtoms.empty())
        if (corvane::MoleculePtr parts = partsHolding(*m_molecule, m_partAtoms)) {
            auto toolkitMolecule = toOEMol(*parts, *this, stereo);
            m_convertedParts = std::move(parts);
            return toolkitMolecule;
        }
    return toOEMol(*m_molecule, *this, stereo);
}

void OEMoleculeBridge::ensureToolkitMolecule()
{
    if (!m_molecule)
        return;
    if (m_toolkitMolecule && isInSync(*m_molecule))
        return;
    // The conversion has assigned the hydrogen counts already.
    m_toolkitMolecule = convertMolecule(ToolkitStereo::Included);
}

bool OEMoleculeBridge::isInSync(const Molecule& molecule) const
{
    // The paired atoms not yet found among the molecule's: a set of the pairs rather than of the
    // molecule, which for a bridge limited to parts is far smaller.
    std::unordered_set<const corvane::Atom*> missing;
    missing.reserve(m_atomPairs.size());
    for (const auto& [atom, toolkitAtom] : m_atomPairs) {
        if (!atom || !toolkitAtom || toolkitAtom->isDeleted() ||
            toolkitAtom->formalCharge() != atom->formalCharge())
            return false;
        missing.insert(atom.get());
    }
    const auto& graph = molecule.graph();
    for (std::size_t vertex = 0; vertex < molecule.atomCount() && !missing.empty(); ++vertex)
        missing.erase(graph[vertex].get());
    return missing.empty();
}

unsigned int OEMoleculeBridge::perceiveAromaticBonds()
{
    ensureToolkitMolecule();
    if (!m_toolkitMolecule)
        return 0;
    m_toolkitMolecule->assignAromaticFlags(toolkit::AromaticityModel::Daylight);
    unsigned int count = 0;
    for (const auto& [bond, toolkitBond] : m_bondPairs) {
        bond->setType(static_cast<corvane::Bond::Type>(bondTypeFromToolkit(*toolkitBond)));
        if (corvane::isAromaticBondType(bond->type()))
            ++count;
    }
    return count;
}

void OEMoleculeBridge::perceiveAromaticity()
{
    perceiveAromaticBonds();
    if (!m_toolkitMolecule)
        return;
    // All stereo is set before any label is read: a label can depend on other centres, and
    // the toolkit perceives labels once per state. The labels written in between change
    // neither the graph nor the pairs the look-up indexes.
    const BridgeLookup lookup(*this, convertedMolecule());
    for (const auto& [atom, toolkitAtom] : m_atomPairs)
        setToolkitStereoFromGeometry(toolkitAtom, atom, lookup);
    for (const auto& [atom, toolkitAtom] : m_atomPairs)
        atom->setCipLabel(
            static_cast<corvane::RSStereoChemistry>(cipLabelFromToolkit(*toolkitAtom)));
    toolkitWork().cipPairsRead += m_atomPairs.size() + m_bondPairs.size();
    std::vector<bool> set(m_bondPairs.size(), false);
    for (std::size_t i = 0; i < m_bondPairs.size(); ++i)
        set[i] = setToolkitBondStereo(m_bondPairs[i], lookup);
    for (std::size_t i = 0; i < m_bondPairs.size(); ++i) {
        if (!set[i])
            continue;
        const BondPtr& bond = m_bondPairs[i].first;
        const int value = doubleBondStereoFromToolkit(*m_bondPairs[i].second);
        if (bond->doubleBondStereo() == corvane::StereoEither &&
            (value == corvane::StereoE || value == corvane::StereoZ))
            continue;
        bond->setDoubleBondStereo(static_cast<corvane::EZStereoChemistry>(value));
    }
}

KekuleReport OEMoleculeBridge::kekulize()
{
    KekuleReport report;
    if (!m_molecule)
        return report;
    const std::vector<BondPtr> bonds = m_molecule->bonds();
    if (std::none_of(bonds.begin(), bonds.end(), [](const BondPtr& bond) {
            return bond && corvane::isAromaticBondType(bond->type());
        })) {
        report.kekulized = true;
        return report;
    }
    // The Kekulé form reads no stereo: a toolkit molecule made for it alone leaves the stereo out,
    // whose CIP settling costs more than the rest, and is released afterwards.
    const bool madeHere = !m_toolkitMolecule || !isInSync(*m_molecule);
    if (madeHere)
        m_toolkitMolecule = convertMolecule(ToolkitStereo::Omitted);
    report.kekulized = m_toolkitMolecule->kekulize();
    if (report.kekulized)
        for (const auto& [bond, toolkitBond] : m_bondPairs) {
            if (!bond || !toolkitBond || toolkitBond->integerType() != 5)
                continue;
            bond->setType(toolkitBond->order() == 2 ? corvane::Bond::Double
                                                    : corvane::Bond::Single);
            ++report.changedBonds;
        }
    if (madeHere) {
        clear();
        m_toolkitMolecule.reset();
    }
    return report;
}

bool OEMoleculeBridge::setToolkitStereoFromGeometry(ToolkitAtom* toolkitAtom, const AtomPtr& atom)
{
    if (!m_molecule)
        return false;
    return setToolkitStereoFromGeometry(toolkitAtom, atom, BridgeLookup(*this));
}

bool OEMoleculeBridge::setToolkitStereoFromGeometry(ToolkitAtom* toolkitAtom, const AtomPtr& atom,
                                                    const BridgeLookup& lookup)
{
    if (!toolkitAtom || !atom || !m_molecule || corvane::isHydrogenAtom(atom) ||
        atom->position().isUndefined())
        return false;
    const Molecule* graph = lookup.molecule();
    const auto [vertex, found] = lookup.vertexOf(atom);
    if (!graph || !found || !hasWedgedBond(*graph, vertex))
        return false;
    const corvane::TetrahedralCentre centre(vertex, *graph);
    if (!centre.hasParity())
        return false;
    const std::vector<ToolkitAtom*> neighbours = toolkitAtom->neighbours();
    std::vector<ToolkitAtom*> list;
    for (const AtomPtr& ligand :
         {centre.ligand1(), centre.ligand2(), centre.ligand3(), centre.ligand4()}) {
        ToolkitAtom* paired = lookup.toolkitAtomFor(ligand);
        if (paired && std::find(neighbours.begin(), neighbours.end(), paired) != neighbours.end())
            list.push_back(paired);
    }
    return toolkitAtom->setStereo(list, centre.parity() == 1 ? toolkit::AtomStereo::Clockwise
                                                             : toolkit::AtomStereo::Anticlockwise);
}

bool OEMoleculeBridge::setToolkitBondStereo(const BondPair& pair)
{
    if (!m_molecule)
        return false;
    return setToolkitBondStereo(pair, BridgeLookup(*this));
}

bool OEMoleculeBridge::setToolkitBondStereo(const BondPair& pair, const BridgeLookup& lookup)
{
    const auto& [bond, toolkitBond] = pair;
    const Molecule* graph = lookup.molecule();
    if (!bond || !toolkitBond || !graph || bond->type() != corvane::Bond::Double)
        return false;
    const auto [edge, found] = graph->edgeOfBond(bond);
    if (!found)
        return false;
    const corvane::DoubleBondArrangement arrangement = graph->perceiveDoubleBondStereo(edge);
    if (arrangement.atoms.size() != 4)
        return false;
    int value = toolkit::BondStereo::None;
    switch (arrangement.relation) {
    case corvane::DoubleBondArrangement::Cis:
        value = toolkit::BondStereo::Cis;
        break;
    case corvane::DoubleBondArrangement::Trans:
        value = toolkit::BondStereo::Trans;
        break;
    case 3:
        value = toolkit::BondStereo::Either;
        break;
    default:
        return false;
    }
    ToolkitAtom* first = lookup.toolkitAtomFor(arrangement.atoms.front());
    ToolkitAtom* last = lookup.toolkitAtomFor(arrangement.atoms.back());
    if (toolkitBond->begin() != lookup.toolkitAtomFor(arrangement.atoms[1]))
        std::swap(first, last);
    return toolkitBond->setStereo(first, last, value);
}

bool isToolkitStereoCandidate(const ToolkitAtom* toolkitAtom)
{
    if (!toolkitAtom || toolkitAtom->connectionCount() != 4 ||
        toolkitAtom->totalHydrogenCount() > 1)
        return false;
    std::set<int> classes;
    for (const ToolkitAtom* neighbour : toolkitAtom->neighbours())
        classes.insert(neighbour->symmetryClass());
    return classes.size() != 1;
}

void OEMoleculeBridge::perceiveStereoCentres()
{
    ensureToolkitMolecule();
    if (!m_toolkitMolecule || !m_molecule)
        return;
    perceiveStereoCentresOfCandidates();
}

void OEMoleculeBridge::perceiveStereoCentresOfCandidates()
{
    const BridgeLookup lookup(*this);
    // Only an atom of four connections and at most one hydrogen, with stereo or a wedge to take
    // it from, can change here; without one the symmetry classes, whose ranking of every atom
    // costs more than the rest of the perception on a large molecule, decide nothing.
    const bool anyCentre =
        std::any_of(m_atomPairs.begin(), m_atomPairs.end(), [&](const AtomPair& pair) {
            const ToolkitAtom* toolkitAtom = pair.second;
            if (!toolkitAtom || toolkitAtom->connectionCount() != 4 ||
                toolkitAtom->totalHydrogenCount() > 1)
                return false;
            if (toolkitAtom->hasStereoSpecified())
                return true;
            const auto [vertex, found] = lookup.vertexOf(pair.first);
            return found && hasWedgedBond(*m_molecule, vertex);
        });
    if (!anyCentre)
        return;
    m_toolkitMolecule->perceiveSymmetryClasses();
    for (const auto& pair : m_atomPairs) {
        if (!isToolkitStereoCandidate(pair.second))
            continue;
        setToolkitStereoFromGeometry(pair.second, pair.first, lookup);
        tetrahedralCentreFromToolkit(pair, lookup, *m_molecule);
    }
}

bool perceiveStereoCentres(Molecule& molecule)
{
    if (!molecule.hasAnyDefinedPosition())
        return false;
    molecule.clearStereoCentres();
    for (const AtomPtr& atom : molecule.atoms())
        atom->setCipLabel(corvane::NoCipLabel);
    OEMoleculeBridge bridge(&molecule);
    bridge.perceiveAromaticity();
    if (!bridge.toolkitMolecule() || !bridge.isInSync(molecule))
        bridge.setToolkitMolecule(toOEMol(molecule, bridge));
    bridge.perceiveStereoCentresOfCandidates();
    return true;
}

bool perceiveStereoFrom3D(Molecule& molecule)
{
    const std::vector<AtomPtr> atoms = molecule.atoms();
    if (std::none_of(atoms.begin(), atoms.end(),
                     [](const AtomPtr& atom) { return atom && !atom->position3D().isUnset(); }))
        return false;
    OEMoleculeBridge bridge(&molecule);
    bridge.setToolkitMolecule(toOEMol(molecule, bridge));
    toolkit::ToolkitMolecule& toolkitMolecule = *bridge.toolkitMolecule();
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        const corvane::XYZCoordinate& position = atom->position3D();
        if (!position.isUnset())
            toolkitAtom->setCoordinates(position.x(), position.y(), position.z());
    }
    toolkitMolecule.setDimension(3);
    if (!toolkitMolecule.perceiveStereoFrom3D())
        return false;
    molecule.clearStereoCentres();
    const BridgeLookup lookup(bridge, &molecule);
    for (const auto& pair : bridge.atomPairs()) {
        pair.first->setCipLabel(
            static_cast<corvane::RSStereoChemistry>(cipLabelFromToolkit(*pair.second)));
        tetrahedralCentreFromToolkit(pair, lookup, molecule);
    }
    for (const auto& [bond, toolkitBond] : bridge.bondPairs()) {
        const auto value =
            static_cast<corvane::EZStereoChemistry>(doubleBondStereoFromToolkit(*toolkitBond));
        // A bond drawn as either stays either, and so does a wavy single bond.
        if (bond->doubleBondStereo() != corvane::StereoEither ||
            (value == corvane::NoEZStereo && !isEitherSingleBond(*bond)))
            bond->setDoubleBondStereo(value);
    }
    // The geometry does not decide what a wavy bond leaves open.
    openEitherStereo(molecule);
    return true;
}

HydrogenEdit OEMoleculeBridge::makeHydrogenEdit(const AtomPtr& atom, int n)
{
    HydrogenEdit edit;
    if (!atom || !m_molecule || n == 0)
        return edit;
    for (int i = 0; i < -n; ++i) {
        const auto [vertex, found] = m_molecule->indexOfAtom(atom);
        if (!found)
            break;
        AtomPtr hydrogen = m_molecule->removeHydrogenAt(vertex);
        if (!hydrogen)
            break;
        edit.removed.push_back(hydrogen);
    }
    // A hydrogen is added after every vertex: the atom stays where it is found now.
    const auto [vertex, found] = m_molecule->indexOfAtom(atom);
    for (int i = 0; found && i < n; ++i)
        if (AtomPtr hydrogen = m_molecule->addHydrogenTo(vertex))
            edit.added.push_back(hydrogen);
    if (found)
        edit.changed.push_back(atom);
    return edit;
}

HydrogenEdit OEMoleculeBridge::hydrogenEdit(const AtomPtr& atom)
{
    HydrogenEdit edit;
    if (!atom || !m_molecule)
        return edit;
    // One atom's count is read from the part holding it: a bridge without a toolkit molecule
    // converts that part alone and releases it afterwards, so that no later step reads it. The
    // count reads neither stereo nor the other atoms' counts, and the atom's is assigned below.
    const bool partOnly = !m_toolkitMolecule && m_partAtoms.empty();
    const auto ensurePart = [this, &atom, partOnly] {
        if (!partOnly) {
            ensureToolkitMolecule();
            return;
        }
        m_partAtoms = {atom};
        m_toolkitMolecule = convertMolecule(ToolkitStereo::CountsAssignedLater);
        m_partAtoms.clear();
    };
    const auto releasePart = [this, partOnly] {
        if (partOnly) {
            clear();
            m_toolkitMolecule.reset();
        }
    };
    if (corvane::isHydrogenAtom(atom)) {
        if (m_molecule->degreeOf(atom) != 1) {
            for (const auto& edge : m_molecule->outEdgesOfAtom(atom)) {
                AtomPtr neighbour = m_molecule->neighbourAcross(edge, atom);
                if (corvane::isNotHydrogenAtom(neighbour) && neighbour && edit.removed.size() < 99)
                    edit.removed.push_back(neighbour);
            }
        }
        // A part converted here would be released at once: only a bridge that keeps its
        // toolkit molecule converts.
        if (!partOnly)
            ensureToolkitMolecule();
        return edit;
    }
    ensurePart();
    ToolkitAtom* toolkitAtom = toolkitAtomFor(atom);
    if (!toolkitAtom || !m_toolkitMolecule) {
        releasePart();
        return edit;
    }
    m_toolkitMolecule->suppressHydrogens(toolkitAtom, {false, false, true});
    m_toolkitMolecule->assignImplicitHydrogens(toolkitAtom);
    const int wanted = toolkitAtom->totalHydrogenCount();
    releasePart();
    const int present = m_molecule->hydrogenNeighbourCountOf(atom, 1);
    return makeHydrogenEdit(atom, wanted - present);
}

HydrogenEdit OEMoleculeBridge::completeHydrogens()
{
    return completeHydrogensTo(toolkitHydrogenCounts());
}

std::vector<std::pair<AtomPtr, int>> OEMoleculeBridge::toolkitHydrogenCounts()
{
    std::vector<std::pair<AtomPtr, int>> counts;
    if (!m_molecule)
        return counts;
    // Only hydrogen counts are read from this toolkit molecule, and it is released below.
    if (!m_toolkitMolecule || !isInSync(*m_molecule))
        m_toolkitMolecule = convertMolecule(ToolkitStereo::CountsAssignedLater);
    m_toolkitMolecule->suppressHydrogens({false, false, true});
    m_toolkitMolecule->assignImplicitHydrogens();
    for (const BondPtr& bond : m_molecule->bonds())
        if (bond->type() == corvane::Bond::Aromatic) {
            m_toolkitMolecule->assignAromaticFlags(toolkit::AromaticityModel::Strict);
            aromatizeMolfileBonds(*m_toolkitMolecule, {});
            break;
        }
    counts.reserve(m_atomPairs.size());
    for (const auto& [atom, toolkitAtom] : m_atomPairs)
        counts.emplace_back(atom, toolkitAtom->totalHydrogenCount());
    clear();
    m_toolkitMolecule.reset();
    return counts;
}

HydrogenEdit
OEMoleculeBridge::completeHydrogensTo(const std::vector<std::pair<AtomPtr, int>>& counts)
{
    HydrogenEdit edit;
    if (!m_molecule)
        return edit;
    // Vertices of the atoms counted looked up once, and again only after an edit has moved them.
    std::unordered_set<const corvane::Atom*> counted;
    counted.reserve(counts.size());
    for (const auto& entry : counts)
        counted.insert(entry.first.get());
    std::unordered_map<const corvane::Atom*, std::size_t> vertexOf;
    const auto findVertices = [&] {
        vertexOf.clear();
        vertexOf.reserve(counted.size());
        const auto& graph = std::as_const(*m_molecule).graph();
        for (std::size_t vertex = 0; vertex < m_molecule->atomCount(); ++vertex)
            if (counted.count(graph[vertex].get()))
                vertexOf.emplace(graph[vertex].get(), vertex);
    };
    findVertices();
    for (const auto& [atom, wanted] : counts) {
        const auto found = atom ? vertexOf.find(atom.get()) : vertexOf.end();
        if (found == vertexOf.end())
            continue;
        const int present = corvane::hydrogenNeighbourCount(found->second, *m_molecule, 0);
        if (present != wanted) {
            const HydrogenEdit made = makeHydrogenEdit(atom, wanted - present);
            edit.merge(made);
            // Added hydrogens come after every vertex; only a removal moves vertices.
            if (!made.removed.empty())
                findVertices();
        }
    }
    m_molecule->placeStereoHydrogens(1);
    return edit;
}

void OEMoleculeBridge::resyncHydrogens(const Molecule& molecule)
{
    std::vector<AtomPair> atomPairs;
    for (const auto& pair : m_atomPairs)
        if (!corvane::isHydrogenAtom(pair.first))
            atomPairs.push_back(pair);
    // The bonds at a hydrogen, from one walk over the edges rather than a search for each bond.
    const auto& graph = molecule.graph();
    std::set<const corvane::Bond*> hydrogenBonds;
    for (const auto& edge : corvane::edgeRange(graph))
        if (corvane::isHydrogenAtom(graph[boost::source(edge, graph)]) ||
            corvane::isHydrogenAtom(graph[boost::target(edge, graph)]))
            hydrogenBonds.insert(graph[edge].get());
    std::vector<BondPair> bondPairs;
    for (const auto& pair : m_bondPairs)
        if (!hydrogenBonds.count(pair.first.get()))
            bondPairs.push_back(pair);
    m_atomPairs = atomPairs;
    m_bondPairs = bondPairs;
    for (const auto& [atom, toolkitAtom] : atomPairs) {
        std::vector<std::pair<ToolkitBond*, ToolkitAtom*>> toolkitHydrogens;
        for (ToolkitBond* toolkitBond : toolkitAtom->bonds()) {
            ToolkitAtom* other = toolkitBond->neighbour(toolkitAtom);
            if (other->isHydrogen())
                toolkitHydrogens.emplace_back(toolkitBond, other);
        }
        std::size_t next = 0;
        for (const auto& edge : molecule.outEdgesOfAtom(atom)) {
            if (next >= toolkitHydrogens.size())
                break;
            const AtomPtr neighbour = graph[boost::target(edge, graph)];
            if (!corvane::isHydrogenAtom(neighbour))
                continue;
            addBondPair(graph[edge], toolkitHydrogens[next].first);
            addAtomPair(neighbour, toolkitHydrogens[next].second);
            ++next;
        }
    }
}

bool generate2DDepiction(Molecule& molecule, DepictedHydrogens depicted)
{
    OEMoleculeBridge bridge(&molecule);
    bridge.setToolkitMolecule(toOEMol(molecule, bridge));
    toolkit::ToolkitMolecule& toolkitMolecule = *bridge.toolkitMolecule();
    prepareToolkitHydrogens(toolkitMolecule, depicted);
    // Only the coordinates and wedge marks are read back: whether they show the stereo held
    // decides nothing here, and neither does the stereo a perception would read from them. Only
    // a molecule left without a 2D layout is left unchanged.
    if (!toolkitMolecule.layOut() && toolkitMolecule.dimension() != 2)
        return false;
    bridge.resyncHydrogens(molecule);
    for (const AtomPtr& atom : molecule.atoms())
        atom->setPosition(corvane::XYCoordinate());
    for (const BondPtr& bond : molecule.bonds())
        bond->setWedge(corvane::Bond::PlainWedge);
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        const toolkit::Coordinates c = toolkitAtom->coordinates();
        if (!c.found || toolkitAtom->isDeleted())
            continue;
        if (corvane::isHydrogenAtom(atom) && c.x == 0.0 && c.y == 0.0)
            continue;
        atom->setPosition(corvane::XYCoordinate(static_cast<float>(c.x), static_cast<float>(c.y)));
    }
    const BridgeLookup lookup(bridge, &molecule);
    for (const auto& pair : bridge.bondPairs())
        wedgeFromToolkit(pair, lookup);
    molecule.placeStereoHydrogens(1);
    molecule.setOriginKind(2);
    return true;
}

bool generate2DCoordinates(Molecule& molecule)
{
    OEMoleculeBridge bridge(&molecule);
    bridge.setToolkitMolecule(toOEMol(molecule, bridge));
    toolkit::ToolkitMolecule& toolkitMolecule = *bridge.toolkitMolecule();
    // depict() also reports false for a layout it kept whose wedges do not read back as the
    // stereo; only a molecule left without a 2D layout has none.
    if (!toolkitMolecule.depict() && toolkitMolecule.dimension() != 2)
        return false;
    for (const BondPtr& bond : molecule.bonds())
        bond->setWedge(corvane::Bond::PlainWedge);
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        const toolkit::Coordinates c = toolkitAtom->coordinates();
        atom->setPosition(
            c.found ? corvane::XYCoordinate(static_cast<float>(c.x), static_cast<float>(c.y))
                    : corvane::XYCoordinate());
    }
    const BridgeLookup lookup(bridge, &molecule);
    for (const auto& pair : bridge.bondPairs())
        wedgeFromToolkit(pair, lookup);
    return true;
}

namespace {

/// True when an atom of the toolkit molecule has no position and is not a hydrogen that the
/// placement puts around its heavy neighbour: only then do the positions of the toolkit's
/// layout reach the placement.
bool placementNeedsLayout(const OEMoleculeBridge& bridge)
{
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        if (toolkitAtom->isDeleted() || atom->position().isDefined())
            continue;
        if (!toolkitAtom->isHydrogen() || toolkitAtom->degree() != 1 ||
            !toolkitAtom->neighbours().front()->isHeavy())
            return true;
    }
    return false;
}

/// The length the toolkit places hydrogens at, of the whole molecule's drawing: the mean of its
/// bonds between heavy atoms that have positions, in the molecule's order (1.5 without one).
double hydrogenBondLength(const Molecule& molecule)
{
    const auto& graph = molecule.graph();
    double lengthSum = 0.0;
    int lengthCount = 0;
    for (const auto& edge : corvane::edgeRange(graph)) {
        const AtomPtr& a = graph[boost::source(edge, graph)];
        const AtomPtr& b = graph[boost::target(edge, graph)];
        if (!graph[edge] || !a || !b || a->atomicNumber() <= 1 || b->atomicNumber() <= 1 ||
            a->position().isUndefined() || b->position().isUndefined())
            continue;
        lengthSum += std::hypot(double(a->position().x()) - double(b->position().x()),
                                double(a->position().y()) - double(b->position().y()));
        ++lengthCount;
    }
    return lengthCount > 0 && lengthSum > 0.0 ? lengthSum / lengthCount : 1.5;
}

} // namespace

bool placeHydrogenAtoms(Molecule& molecule, const std::vector<AtomPtr>& partsOf)
{
    constexpr toolkit::SuppressionOptions suppression{true, false, true};
    OEMoleculeBridge bridge(&molecule);
    // Each hydrogen is placed around its own atom; a layout of the toolkit molecule, which
    // reads every part, is needed only for atoms without a drawn position.
    if (!partsOf.empty() && placementReadsDrawnPositions(molecule))
        bridge.limitToPartsOf(partsOf);
    // The placement reads the graph and the drawing alone; the layout, which most calls skip,
    // converts again.
    bridge.setToolkitMolecule(bridge.convertMolecule(ToolkitStereo::GraphOnly));
    bridge.toolkitMolecule()->suppressHydrogens(suppression);
    if (placementNeedsLayout(bridge)) {
        bridge.limitToPartsOf({});
        bridge.setToolkitMolecule(toOEMol(molecule, bridge));
        bridge.toolkitMolecule()->suppressHydrogens(suppression);
        bridge.toolkitMolecule()->depict();
    } else {
        // Every position the placement reads comes from the drawing.
        bridge.toolkitMolecule()->setDimension(2);
    }
    toolkit::ToolkitMolecule& toolkitMolecule = *bridge.toolkitMolecule();
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs())
        if (atom->position().isDefined())
            toolkitAtom->setCoordinates(atom->position().x(), atom->position().y(), 0.0);
    // A part is placed at the length of the whole drawing.
    if (bridge.isLimited())
        toolkitMolecule.placeHydrogens(hydrogenBondLength(molecule));
    else
        toolkitMolecule.placeHydrogens();
    bool placed = false;
    for (const auto& [atom, toolkitAtom] : bridge.atomPairs()) {
        if (!corvane::isHydrogenAtom(atom) || atom->position().isDefined() ||
            toolkitAtom->isDeleted())
            continue;
        const toolkit::Coordinates c = toolkitAtom->coordinates();
        if (!c.found || (c.x == 0.0 && c.y == 0.0))
            continue;
        atom->setPosition(corvane::XYCoordinate(static_cast<float>(c.x), static_cast<float>(c.y)));
        placed = true;
    }
    return placed;
}
