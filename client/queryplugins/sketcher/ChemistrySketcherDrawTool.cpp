/*
 * Draws bonds by dragging and changes existing ones by clicking. A press on an atom or empty space
 * starts a drag, moves place the start and end atoms and show a temporary bond, and the release
 * swaps that for a final bond between the atoms that remain. A press on a bond alone cycles its
 * order or wedge instead. The drag state lives from press to release and is cleared by resetDrag;
 * the edit opened at the press is committed before the final change is made.
 */
#include "sketcher/ChemistrySketcherDrawTool.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Bond.h"
#include "query/QueryBond.h"
#include "sketcher/SketcherSelection.h"
#include "sketcher/ToolGestures.h"

#include <QLineF>
#include <QMouseEvent>

#include <boost/make_shared.hpp>

#include <cmath>
#include <optional>

namespace {

// Steps 0, 5, 3, 2, 4 and then back to 5, so repeated clicks never return to 0; cycleBondType
// resets the wedge to 0 outside wedge mode. Other values come back unchanged.
int nextWedge(int wedge)
{
    switch (wedge) {
    case 0:
        return 5;
    case 5:
        return 3;
    case 3:
        return 2;
    case 2:
        return 4;
    case 4:
        return 5;
    default:
        return wedge;
    }
}

// Single, double and triple follow each other in a circle. Aromatic bonds leave aromaticity by the
// step after their own order: aromatic single becomes double, aromatic double becomes single.
// Other types stay as they are.
int nextOrder(int type)
{
    switch (type) {
    case corvane::Bond::Single:
        return corvane::Bond::Double;
    case corvane::Bond::Double:
        return corvane::Bond::Triple;
    case corvane::Bond::Triple:
        return corvane::Bond::Single;
    case corvane::Bond::AromaticSingle:
        return corvane::Bond::Double;
    case corvane::Bond::AromaticDouble:
        return corvane::Bond::Single;
    default:
        return type;
    }
}

/// Gives the query bond a constraint of its own listing only the type: the old constraint
/// object may be shared with other bonds.
void narrowSingleTypeConstraint(QueryBond& queryBond, corvane::Bond::Type type)
{
    const auto constraints = findBondConstraints<BondTypeConstraint>(queryBond);
    // With no type constraint there is nothing to narrow, and with several no single one stands
    // for the bond's type, so both cases are left alone.
    if (constraints.size() != 1)
        return;
    auto fresh = boost::make_shared<BondTypeConstraint>(*constraints.front());
    fresh->clear();
    fresh->addBondType(type);
    queryBond.removeConstraint(constraints.front());
    queryBond.addConstraintWithOperator(chemistry::HighPrecedenceAnd, fresh);
}

} // namespace

// Sets the type on the drawn bond and on its query bond together, so that picture and query agree,
// and drops two match annotations left from the earlier state.
void setDrawnBondType(GraphicsBond* bond, int type)
{
    if (!bond || !bond->bond())
        return;
    const auto bondType = static_cast<corvane::Bond::Type>(type);
    bond->bond()->setType(bondType);
    if (const QueryBondPtr queryBond = bond->queryBond())
        queryBond->setBondType(bondType);
    bond->annotations().remove(matchUnspecifiedCisTransKey);
    bond->annotations().remove(matchUnspecifiedChiralityKey);
    // A drawn double bond writes no cis/trans constraint, as the same bond pasted does not.
    if (bondType == corvane::Bond::Double)
        bond->annotations().setValue(noDoubleBondStereoConstraintKey, true);
}

// Advances the bond by one click and brings what depends on it up to date: the query constraint,
// the R/S labels and the hydrogens at both ends.
void cycleBondType(GraphicsBond* bond, bool wedgeMode)
{
    if (!bond || !bond->bond())
        return;
    const corvane::BondPtr drawn = bond->bond();
    GraphicsAtom* first = bond->beginAtom();
    GraphicsAtom* second = bond->endAtom();
    if (wedgeMode) {
        // A wedge belongs on a single bond, so a double or triple bond becomes single first.
        setDrawnBondType(bond, corvane::Bond::Single);
        const bool chiralEnd = (first && first->atom() && first->atom()->isChiral()) ||
                               (second && second->atom() && second->atom()->isChiral());
        // With a chiral atom at either end the wedge is flipped; otherwise it takes the next step
        // of nextWedge.
        if (chiralEnd)
            drawn->flipWedge();
        else
            drawn->setWedge(nextWedge(drawn->wedge()));
    } else {
        // Read before the wedge is cleared. A wedged bond first becomes a plain single one, and
        // only the next click makes it double.
        const bool wasWedged = drawn->wedge() != 0;
        drawn->setWedge(0);
        const int type = wasWedged ? int(corvane::Bond::Single) : nextOrder(drawn->type());
        if (type != drawn->type() || wasWedged)
            setDrawnBondType(bond, type);
    }
    if (const QueryBondPtr queryBond = bond->queryBond())
        narrowSingleTypeConstraint(*queryBond, drawn->type());
    // R/S labels depend on wedges and bond orders, so the old ones may no longer hold.
    for (GraphicsAtom* atom : {first, second})
        if (atom && atom->atom())
            atom->atom()->setCipLabel(corvane::RSStereoChemistry(0));
    // A new order changes how many hydrogens the end atoms carry; bonds to a drawn hydrogen are
    // left out.
    if (!isHydrogenAtomItem(first) && !isHydrogenAtomItem(second)) {
        syncHydrogens(first);
        syncHydrogens(second);
    }
    bond->update();
}

ChemistrySketcherDrawTool::ChemistrySketcherDrawTool(ChemicalDiagramWidget* view)
    : DrawingDragTool(view)
{
}

// Atoms and bonds are made immovable and unselectable, so that dragging from them draws instead of
// moving or selecting.
void ChemistrySketcherDrawTool::activate()
{
    GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr;
    if (!scene)
        return;
    for (GraphicsAtom* atom : scene->atoms()) {
        atom->setItemFlag(HoverEditsLabel | KeysEditLabel | HoverHighlights, true);
        atom->setFlag(QGraphicsItem::ItemIsMovable, false);
        atom->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    for (GraphicsBond* bond : scene->bonds()) {
        bond->setOption(BondHoverHighlights, true);
        bond->setFlag(QGraphicsItem::ItemIsMovable, false);
        bond->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
}

QCursor ChemistrySketcherDrawTool::cursor()
{
    return bondCursor();
}

// Only forgets this class's pointers. The temporary bond item is not removed here, so the release
// calls removeTemporaryItem first.
void ChemistrySketcherDrawTool::resetDrag()
{
    DrawingDragTool::resetDrag();
    m_temporaryBond = nullptr;
    m_pressPoint.reset();
    m_startBeside = nullptr;
}

// Shifts a newly placed start atom onto an existing atom that the bond would cross close to the
// press point, and back to the press point once the pointer swings away.
void ChemistrySketcherDrawTool::placeStartBeside(const QPointF& pointer)
{
    if (!m_pressPoint || !m_startAtom)
        return;
    const GraphicsMolecule* scene = view()->graphicsMolecule();
    GraphicsAtom* crossed = atomOnSegment(
        scene, *m_pressPoint, snappedBondEnd(*m_pressPoint, pointer), {m_startAtom, m_endAtom});
    // Only atoms nearer than half a bond length count: at a bond length of 30, one 14 away takes
    // the start and one 15 away does not. The distance runs from the press point, so moving the
    // start does not affect the next test.
    if (crossed &&
        QLineF(crossed->centre(), *m_pressPoint).length() >= 0.5 * scene->settings().bondLength())
        crossed = nullptr;
    if (crossed == m_startBeside)
        return;
    m_startBeside = crossed;
    m_startAtom->setCentre(crossed ? crossed->centre() : *m_pressPoint);
    m_startAtom->setLabelOption(crossed ? 0 : 1);
    m_startAtom->updateLabel();
}

// Safe to repeat: a bond is added only while none is held.
void ChemistrySketcherDrawTool::ensureTemporaryItem()
{
    if (!m_temporaryBond)
        m_temporaryBond = addDrawnBond(m_startAtom, m_endAtom);
}

void ChemistrySketcherDrawTool::removeTemporaryItem()
{
    view()->graphicsMolecule()->removeBond(m_temporaryBond);
    m_temporaryBond = nullptr;
}

// Keeps the direction from start to pointer only roughly: the end lies one bond length away at the
// nearest listed angle. If the list held 30 and 60, a pointer at 40 degrees would give 30; on a
// tie the earlier entry wins.
QPointF ChemistrySketcherDrawTool::snappedBondEnd(const QPointF& start,
                                                  const QPointF& pointer) const
{
    QLineF line(start, pointer);
    const double angle = line.angle();
    double best = drawnBondAngles[0];
    for (double candidate : drawnBondAngles)
        if (std::abs(candidate - angle) < std::abs(best - angle))
            best = candidate;
    line.setAngle(best);
    // Setting angle and length leaves the start point fixed. A pointer exactly on the start
    // returns the start, as a null line cannot be lengthened.
    line.setLength(view() ? view()->settings().bondLength()
                          : ChemicalDiagramSettings().bondLength());
    return line.p2();
}

GraphicsBond* ChemistrySketcherDrawTool::addDrawnBond(GraphicsAtom* first, GraphicsAtom* second)
{
    auto bond = boost::make_shared<corvane::Bond>(corvane::Bond::Single);
    if (m_wedgeMode)
        bond->setWedge(corvane::Bond::SolidNarrowAtSource);
    GraphicsBond* item = view()->graphicsMolecule()->addBond(first, second, bond);
    if (!item)
        return nullptr;
    // The same flags as in activate, which ran before this bond existed.
    item->setFlag(QGraphicsItem::ItemIsMovable, false);
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    item->setOption(BondHoverHighlights, true);
    item->setToolFlag(currentToolFlag());
    return item;
}

void ChemistrySketcherDrawTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !view())
        return;
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram->graphicsMolecule();
    resetDrag();
    // Opened before addStartAtom can add anything to the drawing.
    m_edit.emplace(diagram);
    const QPoint point = event->position().toPoint();
    GraphicsAtom* atom = diagram->atomAt(point);
    // A press inside an atom's hover ring, just off its label, starts from that atom.
    if (!atom && scene)
        atom = atomNearPoint(scene, scene->mapFromScene(diagram->mapToScene(point)));
    GraphicsBond* bond = diagram->bondAt(point);
    if (atom) {
        atom->setTextInteractionFlags(Qt::NoTextInteraction);
        atom->stopEditing();
    }
    if (!scene)
        return;
    // An atom wins over a bond under the same point, and empty space starts a drag from a new
    // atom.
    if (!bond || atom) {
        m_startAtom = addStartAtom(atom, point);
        if (!m_startAtom)
            return;
        // Set only when the press did not hit an enabled atom with chemistry behind it. Otherwise
        // it stays empty, and placeStartBeside leaves the start where it is.
        if (!atom || !atom->isEnabled() || !atom->atom())
            m_pressPoint = m_startAtom->centre();
        m_dragging = true;
    } else if (bond->options() & BondEditable) {
        m_edit->commit();
        cycleBondType(bond, m_wedgeMode);
        diagram->structureEdited();
    }
}

void ChemistrySketcherDrawTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !view() || !view()->graphicsMolecule() || !m_startAtom)
        return;
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram->graphicsMolecule();
    const QPoint point = event->position().toPoint();
    // Small movements on the start atom must not create a bond.
    if (diagram->atomAt(point) == m_startAtom)
        return;
    const QPointF pointer = scene->mapFromScene(diagram->mapToScene(point));
    placeStartBeside(pointer);
    // Looked up again because placeStartBeside may have moved the start atom under the pointer.
    // The start then covers the atom it was put on, so that one is used instead.
    GraphicsAtom* under = diagram->atomAt(point);
    if (under == m_startAtom)
        under = m_startBeside;
    if (!under)
        under = atomNearPoint(scene, pointer, {m_startAtom, m_endAtom});
    // An atom under the pointer sets the end exactly, whatever the length and angle; only a free
    // end is snapped.
    QPointF end = under ? under->centre() : snappedBondEnd(m_startAtom->centre(), pointer);
    // A bond never runs through an atom without joining it: it ends at that atom.
    if (GraphicsAtom* crossed = atomOnSegment(scene, m_startAtom->centre(), end,
                                              {m_startAtom, m_endAtom, m_startBeside, under}))
        end = crossed->centre();
    moveEndAtom(end, point);
}

void ChemistrySketcherDrawTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!scene || !m_startAtom)
        return;
    // Both look-ups see the same drawing: the scene molecule's bounds are worked out once.
    std::optional<GraphicsMolecule::KeptBounds> keptBounds(std::in_place, *scene);
    GraphicsAtom* underStart = existingAtomUnder(m_startAtom);
    if (!m_endAtom) {
        // The kept bounds must go before the molecule changes, or they would describe the old
        // drawing. No end atom means the pointer never left the start: a click.
        keptBounds.reset();
        settleClickedStartAtom(underStart);
        resetDrag();
        diagram->structureEdited();
        return;
    }
    GraphicsAtom* underEnd = existingAtomUnder(m_endAtom);
    keptBounds.reset();
    if (m_edit)
        m_edit->commit();
    // Must precede the bondTo test: if both drag atoms are kept, the temporary bond would pass for
    // an existing one and no final bond would be added.
    removeTemporaryItem();
    GraphicsAtom* first = keptAtom(m_startAtom, underStart);
    GraphicsAtom* second = keptAtom(m_endAtom, underEnd);
    // No bond is added from an atom to itself, nor a second one between atoms already joined.
    if (first != second && !first->bondTo(second))
        addDrawnBond(first, second);
    settleEnds(first, second);
    diagram->structureEdited();
    resetDrag();
    diagram->viewport()->update();
    replayPointer(event);
}

// Qt sends this in place of the second press, so the bond still advances twice: a single bond
// turns double at the first press and triple here. No drag is open, so the undo step is recorded
// directly, before the change.
void ChemistrySketcherDrawTool::mouseDoubleClickEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsBond* bond = bondWithoutAtomAt(diagram, event->position().toPoint());
    if (!bond)
        return;
    diagram->recordStep();
    cycleBondType(bond, m_wedgeMode);
    diagram->structureEdited();
}
