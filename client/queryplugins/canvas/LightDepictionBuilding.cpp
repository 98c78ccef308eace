/*
 * Fills a depiction with atom, bond and linker records, either from a molecule with an optional
 * fragment to bring out, or from a substructure query. Both ways clear the old records, add atoms
 * before the bonds that point to them, and finish by setting the query flag, marking ring closures
 * and updating the layout. The query way also turns its records into a model molecule, because
 * wedges and aromatic bonds are worked out on a model and not on the records.
 */
#include "canvas/LightGraphicsMolecule.h"

// The depiction's records built from a molecule fragment or a substructure query.

#include "canvas/AtomLabelText.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Atom.h"
#include "chemistry/Hydrogens.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/Molecule.h"
#include "chemistry/TetrahedralCentre.h"
#include "chemistry/ValenceCheck.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <QDebug>
#include <QHash>

#include <boost/make_shared.hpp>
#include <boost/uuid/nil_generator.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace {

/// An atom without hydrogen atoms in the graph whose bonds fall short of a valence its element
/// allows is taken to carry implicit hydrogens (as read from files without them), not to be wrong.
bool completedByImplicitHydrogens(const corvane::ValenceErrorChecker& checker, std::size_t vertex,
                                  const corvane::Molecule& molecule)
{
    const corvane::AtomPtr& atom = corvane::graphVertex(molecule, vertex);
    // A hydrogen atom in the graph means that hydrogens are written out, so a shortfall is then
    // not put down to missing ones.
    if (!atom || corvane::hydrogenNeighbourCount(vertex, molecule, 0) > 0)
        return false;
    const auto entry = checker.table().find(atom->elementType());
    const int charge = atom->formalCharge();
    if (entry == checker.table().end() || charge < corvane::ValenceErrorChecker::lowestCharge ||
        charge > corvane::ValenceErrorChecker::highestCharge)
        return false;
    // Nitrogen with five or more neighbours is not excused, whatever higher valence the table may
    // allow.
    if (atom->elementType() == 7 && corvane::vertexDegree(molecule, vertex) >= 5)
        return false;
    // The rows start at the lowest charge: that one has index 0, and a neutral atom has index
    // -lowestCharge.
    const std::vector<int>& allowed =
        entry->second[std::size_t(charge - corvane::ValenceErrorChecker::lowestCharge)];
    const int valence = corvane::atomValence(vertex, molecule);
    // Where 4 is the highest valence allowed, 1 falls short and is excused, while 5 has nothing
    // above it and stays an error.
    return std::any_of(allowed.begin(), allowed.end(), [valence](int v) { return v > valence; });
}

} // namespace

// Searches the graph once for each undecided bond, going from one end to the other without
// crossing the bond itself. In a triangle A, B, C the bond A-B closes a ring because A leads to C
// and C to B; a bond of an open chain finds no second way.
void LightGraphicsMolecule::markRingClosures()
{
    // A bond lies in a ring when its ends stay connected without it.
    QHash<const LightAtom*, QList<const LightBond*>> adjacency;
    for (const LightBond* bond : m_bonds) {
        adjacency[bond->from].append(bond);
        adjacency[bond->to].append(bond);
    }
    for (LightBond* bond : m_bonds) {
        bond->closesRing = false;
        // A ring flag already decided on the model bond spares the search; closesRing then stays
        // false, also for a bond whose flag says it is in a ring.
        if (bond->bond && !boost::logic::indeterminate(bond->bond->inRing()))
            continue;
        std::set<const LightAtom*> seen{bond->from};
        QList<const LightAtom*> pending{bond->from};
        while (!pending.isEmpty() && !bond->closesRing) {
            const LightAtom* atom = pending.takeLast();
            for (const LightBond* next : adjacency.value(atom)) {
                if (next == bond)
                    continue;
                const LightAtom* other = next->otherAtom(atom);
                if (other == bond->to) {
                    bond->closesRing = true;
                    break;
                }
                if (seen.insert(other).second)
                    pending.append(other);
            }
        }
    }
}

// Makes records for the atoms, then for the bonds between recorded atoms, then marks valence
// errors. Without a fragment the display option has no effect, and a null molecule leaves the
// depiction as it was.
void LightGraphicsMolecule::setFragment(
    const boost::shared_ptr<corvane::Molecule>& molecule,
    const boost::shared_ptr<corvane::MolecularFragment>& fragment, int displayOption)
{
    if (!molecule)
        return;
    update();
    clearRecords();
    const double typical = molecule->averageBondLength(3);
    // A typical length of about zero cannot be divided by, so the scale then stays. Otherwise a
    // wanted length of 30 over a typical 1.5 gives the factor 20.
    if (typical > 1e-9)
        rescale(m_settings->bondLength() / typical);
    const bool loneHydrogen = fragment && fragment->isLoneHydrogen();
    const std::uint32_t flags = m_settings->flags();

    std::map<const corvane::Atom*, LightAtom*> records;
    const std::vector<corvane::AtomPtr> atoms = molecule->atoms();
    for (std::size_t vertex = 0; vertex < atoms.size(); ++vertex) {
        const corvane::AtomPtr& atom = atoms[vertex];
        // An atom skipped here gets no entry in records, so the bond loop leaves out its bonds as
        // well.
        if (!atom || (!m_includeHydrogens && atom->elementType() == corvane::Hydrogen) ||
            atom->position().isUndefined())
            continue;
        auto* record = new LightAtom(this);
        record->atomId = atom->id();
        record->element = atom->elementType();
        record->position = modelToSceneCoordinate(atom->position(), m_modelScale);
        record->formalCharge = atom->formalCharge();
        record->cipLabel = atom->cipLabel();
        record->stereoGroup = atom->stereoGroup();
        record->label = QString::fromStdString(atom->symbol());
        if ((flags & ShowHeteroHydrogens) && record->element != 1 && record->element != 6) {
            const int n = corvane::unpositionedHydrogenCount(vertex, *molecule);
            if (n == 1)
                record->hydrogenText = QStringLiteral("H");
            else if (n > 1)
                record->hydrogenText = QStringLiteral("H") + QString::number(n);
        }
        m_atoms.append(record);
        records[atom.get()] = record;
        if (!fragment)
            continue;
        const bool inFragment = fragment->hasAtom(atom);
        switch (displayOption) {
        case 0:
        case 4:
            // The attachment test comes first because such an atom keeps its place in the drawing,
            // under a placeholder label, even when it is not in the fragment.
            if (fragment->isAttachmentAtom(atom)) {
                record->setForcedLabel(true);
                record->label = displayOption == 0 ? QStringLiteral("*") : QStringLiteral("R");
            } else if (!inFragment) {
                record->displayed = false;
            }
            break;
        case 1:
            // Atoms outside the fragment are disabled and not hidden; the bond loop does the same
            // for bonds, under this option alone.
            if (!inFragment)
                record->enabled = false;
            break;
        case 2:
            if (!inFragment)
                record->displayed = false;
            break;
        case 3:
            if (inFragment)
                record->highlighted = true;
            else
                record->enabled = false;
            break;
        default:
            qDebug() << "Unhandled fragment display option in sketcher::setFragment()";
            break;
        }
        // A lone hydrogen is the whole fragment, so it is displayed whatever the option did.
        if (loneHydrogen && inFragment)
            record->displayed = true;
    }

    const auto& graph = corvane::graphOf(*molecule);
    for (const auto& edge : corvane::edgeRange(graph)) {
        const auto source = records.find(graph[boost::source(edge, graph)].get());
        const auto target = records.find(graph[boost::target(edge, graph)].get());
        if (source == records.end() || target == records.end())
            continue;
        auto* record = new LightBond(source->second, target->second, this);
        record->bond = graph[edge];
        if (fragment && displayOption == 1 && !fragment->containsBond(record->bond))
            record->enabled = false;
        m_bonds.append(record);
    }

    if (!loneHydrogen) {
        // Its valence table is built once; every depiction reads the same one.
        static const corvane::ValenceErrorChecker checker;
        // Checked on the whole molecule by vertex and carried over by atom id, since skipped atoms
        // make the record indices differ from the vertex numbers.
        std::set<int> invalidIds;
        for (std::size_t vertex = 0; vertex < atoms.size(); ++vertex)
            if (!checker.isAtomValid(vertex, *molecule) &&
                !completedByImplicitHydrogens(checker, vertex, *molecule))
                invalidIds.insert(atoms[vertex]->id());
        for (LightAtom* record : m_atoms)
            record->valenceError = invalidIds.count(record->atomId) != 0;
    }
    m_isQuery = false;
    markRingClosures();
    updateLayout();
}

// Builds records from the query, then a model from the records, then works out stereo and aromatic
// bonds on the model. The order matters: molecule(true) needs all atom and bond records, and the
// stereo centres are looked up by the ids it writes into them.
void LightGraphicsMolecule::setQuery(const SubstructureSearchQuery& query)
{
    update();
    clearRecords();
    const auto& graph = query.graph();
    QList<LightAtom*> byVertex;
    for (std::size_t vertex = 0; vertex < corvane::vertexCount(graph); ++vertex) {
        const QueryAtomPtr& queryAtom = graph[vertex];
        // A vertex without a query atom still gets a record, so that the index in byVertex equals
        // the vertex number; edges and constraints rely on it.
        auto* record = new LightAtom(this);
        byVertex.append(record);
        m_atoms.append(record);
        if (!queryAtom)
            continue;
        record->element = representativeElement(*queryAtom);
        record->unusualElementCount = hasUnusualElementCount(*queryAtom);
        record->position = modelToSceneCoordinate(queryAtom->position(), m_modelScale);
        record->label = queryAtom->label().empty() ? atomLabelText(queryAtom)
                                                   : QString::fromStdString(queryAtom->label());
        record->hydrogenText = QString::fromStdString(hydrogenCountLabel(*queryAtom));
        record->bondCountText = QString::fromStdString(bondCountLabel(*queryAtom));
    }
    for (const auto& edge : corvane::edgeRange(graph)) {
        auto* record = new LightBond(byVertex[int(boost::source(edge, graph))],
                                     byVertex[int(boost::target(edge, graph))], this);
        record->queryBond = graph[edge];
        const corvane::Bond::Type type =
            record->queryBond
                ? drawnQueryBondType(*record->queryBond, graph[boost::source(edge, graph)].get(),
                                     graph[boost::target(edge, graph)].get())
                : corvane::Bond::Single;
        record->bond = boost::make_shared<corvane::Bond>(type);
        if (record->queryBond)
            record->label = QString::fromStdString(bondCyclicityLabel(*record->queryBond));
        m_bonds.append(record);
    }

    const corvane::MoleculePtr m = molecule(true);
    const std::vector<corvane::AtomPtr> modelAtoms = m->atoms();
    // Constraint ids are taken as vertex numbers; one past the end gives null and its constraint
    // is skipped.
    const auto recordOf = [&byVertex](std::size_t id) -> LightAtom* {
        return id < std::size_t(byVertex.size()) ? byVertex[int(id)] : nullptr;
    };
    const auto modelAtomOf = [&modelAtoms](const LightAtom* record) -> corvane::AtomPtr {
        for (const corvane::AtomPtr& atom : modelAtoms)
            if (atom->id() == record->atomId)
                return atom;
        return {};
    };
    for (const SubstructureConstraintPtr& constraint : query.substructureConstraints()) {
        if (const auto* linker = dynamic_cast<const LinkerConstraint*>(constraint.get())) {
            LightAtom* a = recordOf(linker->atomId1());
            LightAtom* b = recordOf(linker->atomId2());
            if (!a || !b)
                continue;
            auto* record = new LightLinker(a, b, this);
            record->label = QString::fromStdString(linker->label());
            m_linkers.append(record);
        } else if (const auto* ez =
                       dynamic_cast<const DoubleBondStereoConstraint*>(constraint.get())) {
            // Of the atoms the constraint names, the second and third are the ends of the double
            // bond; the record may hold them either way round.
            LightAtom* a = recordOf(ez->atomId2());
            LightAtom* b = recordOf(ez->atomId3());
            if (!a || !b)
                continue;
            for (LightBond* bond : m_bonds) {
                if ((bond->from == a && bond->to == b) || (bond->from == b && bond->to == a)) {
                    if (ez->stereoValue() == corvane::StereoEither)
                        bond->eitherStereo = true;
                    break;
                }
            }
        } else if (const auto* centre =
                       dynamic_cast<const TetrahedralStereoConstraint*>(constraint.get())) {
            // The first atom is the centre, and the other three are handed over in the
            // constraint's order, on which the handedness depends.
            const std::array<LightAtom*, 4> ends{
                recordOf(centre->atomId1()), recordOf(centre->atomId2()),
                recordOf(centre->atomId3()), recordOf(centre->atomId4())};
            if (!ends[0] || !ends[1] || !ends[2] || !ends[3])
                continue;
            const corvane::AtomPtr c = modelAtomOf(ends[0]);
            if (!c || !m->addTetrahedralCentre(c, modelAtomOf(ends[1]), modelAtomOf(ends[2]),
                                               modelAtomOf(ends[3]), centre->stereoValue()))
                continue;
            const corvane::TetrahedralCentre record = m->tetrahedralCentreAt(c);
            if (const corvane::BondPtr wedgeBond = record.preferredWedgeBond(*m, 0))
                wedgeBond->setWedge(record.wedgeCodeForBond(wedgeBond, *m));
        }
    }

    // The starting value fails the test below, so a query without bonds keeps its scale, as does
    // one whose first bond has no length. The first bond alone sets the factor: 15 long and 30
    // wanted gives 2.
    double h = 1e-9;
    if (!m_bonds.isEmpty())
        h = vectorLength(m_bonds.front()->from->toPointF(), m_bonds.front()->to->toPointF());
    if (h > 1e-9)
        rescale(m_settings->bondLength() / h);

    {
        // The records were added in vertex order, so the model's vertices are the query's.
        std::vector<const QueryAtom*> queryAtoms;
        for (std::size_t vertex = 0; vertex < corvane::vertexCount(graph); ++vertex)
            queryAtoms.push_back(graph[vertex].get());
        // Read before the perception, which may change which bonds are aromatic; the redrawing is
        // given the ones that were drawn so.
        const std::vector<corvane::BondPtr> drawnAromatic = aromaticBondsOf(*m);
        OEMoleculeBridge bridge(m.get());
        bridge.perceiveAromaticBonds();
        drawKekuleFormOf(*m, drawnAromatic, lonePairVertices(*m, queryAtoms));
    }
    m_isQuery = true;
    markRingClosures();
    updateLayout();
}

// With recordIds the new atoms' ids are written into the records, even though the method is const,
// and defined positions are set on the atoms; without it neither happens here and the molecule has
// a nil id.
boost::shared_ptr<corvane::Molecule> LightGraphicsMolecule::molecule(bool recordIds) const
{
    auto result = recordIds ? boost::make_shared<corvane::Molecule>()
                            : boost::make_shared<corvane::Molecule>(boost::uuids::nil_uuid());
    QHash<const LightAtom*, corvane::AtomPtr> modelAtoms;
    for (LightAtom* record : m_atoms) {
        corvane::AtomPtr atom = record->toAtom();
        result->addAtom(atom);
        modelAtoms.insert(record, atom);
        if (recordIds) {
            record->atomId = atom->id();
            // The y axis is turned over between scene and model, so (3, 4) becomes (3, -4); the
            // scale is not taken out, so lengths stay those of the records.
            if (record->position.isDefined())
                atom->setPosition(
                    corvane::XYCoordinate(record->position.x(), -record->position.y()));
        }
    }
    for (const LightBond* record : m_bonds) {
        const corvane::AtomPtr a = modelAtoms.value(record->from);
        const corvane::AtomPtr b = modelAtoms.value(record->to);
        if (!a) {
            qDebug() << "From atom not found in atom map in LightGraphicsMolecule::molecule()";
            continue;
        }
        if (!b) {
            qDebug() << "To atom not found in atom map in LightGraphicsMolecule::molecule()";
            continue;
        }
        result->addBondBetween(a, b, record->bond);
    }
    return result;
}
