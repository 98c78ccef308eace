/*
 * Hangs labelled any-atoms on clicked atoms and lets existing ones be relabelled. activate() sets
 * up the items through prepareItemsForAnyAtomTools(), which the any-atom tool shares. A press on a
 * terminal any-atom gives it the keyboard focus; a press on another atom adds a query atom with
 * the next free label, joined by a query bond, and focuses that. The new items appear after
 * activate() has run, so the press sets their flags itself.
 */
#include "sketcher/ChemistrySketcherRGroupTool.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Bond.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <QMouseEvent>

#include <boost/make_shared.hpp>

namespace {

/// More terminal any-atoms than this on one atom get no further one.
constexpr int maximumRGroupsPerAtom = 4;

// An item without a drawn bond has no stereo code; otherwise a wedge or an E/Z setting is enough.
bool hasStereoCode(const GraphicsBond* bond)
{
    const corvane::BondPtr drawn = bond->bond();
    return drawn && (drawn->wedge() != 0 || drawn->doubleBondStereo() != corvane::NoEZStereo);
}

} // namespace

void prepareItemsForAnyAtomTools(GraphicsMolecule* scene, bool highlightStereoBonds)
{
    for (GraphicsAtom* atom : scene->atoms()) {
        const bool anyAtom = isAnyAtomItem(atom);
        // Passing the test result switches the flags off as well as on, which clears what a
        // previous tool left on ordinary atoms.
        atom->setItemFlag(HoverEditsLabel | KeysEditLabel | TypedTextIsQueryLabel, anyAtom);
        atom->setFlag(QGraphicsItem::ItemIsSelectable, anyAtom);
        atom->setItemFlag(HoverHighlights, true);
        atom->setFlag(QGraphicsItem::ItemIsMovable, false);
    }
    for (GraphicsBond* bond : scene->bonds()) {
        // Written for all bonds, so a highlight left by another tool goes off where it does not
        // apply.
        bond->setOption(BondHoverHighlights, highlightStereoBonds && hasStereoCode(bond));
        bond->setFlag(QGraphicsItem::ItemIsMovable, false);
        bond->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
}

ChemistrySketcherRGroupTool::ChemistrySketcherRGroupTool(ChemicalDiagramWidget* view)
    : SketcherToolBase(view)
{
}

void ChemistrySketcherRGroupTool::activate()
{
    if (GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr)
        prepareItemsForAnyAtomTools(scene, true);
}

QCursor ChemistrySketcherRGroupTool::cursor()
{
    return bondCursor();
}

QString ChemistrySketcherRGroupTool::nextLabel(const GraphicsAtom* clicked) const
{
    // The names are gathered from the scene on each call and not counted up, so the label of an
    // erased group becomes free again. Any-atoms that are not terminal do not reserve a name.
    QSet<QString> names;
    if (const GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr)
        for (const GraphicsAtom* atom : scene->atoms())
            if (atom != clicked && isTerminalAnyAtom(atom))
                names.insert(QString::fromStdString(atom->queryAtom()->label()));
    return uniqueLabel(names, QStringLiteral("R"), 2);
}

void ChemistrySketcherRGroupTool::mousePressEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!scene || event->button() != Qt::LeftButton)
        return;
    GraphicsAtom* atom = diagram->atomAt(event->position().toPoint());
    // This test comes first so that a click on an existing group edits its label and does not hang
    // a further group on it.
    if (atom && isTerminalAnyAtom(atom)) {
        atom->setFocus();
    } else if (atom && terminalAnyAtomNeighbours(atom).size() <= maximumRGroupsPerAtom) {
        // The position is one bond length away from the clicked atom, at a place its present
        // neighbours leave free.
        const QPointF position = freePositionAroundAtom(atom, scene->settings().bondLength());
        auto queryAtom = boost::make_shared<QueryAtom>();
        queryAtom->setLabel(nextLabel(atom).toStdString());
        GraphicsAtom* rGroup = scene->addQueryAtom(queryAtom, position, 1);
        GraphicsBond* bond =
            rGroup ? scene->addQueryBond(atom, rGroup, boost::make_shared<QueryBond>()) : nullptr;
        if (bond) {
            // The new bond changes the bonding of the clicked atom, so its hydrogens are adjusted
            // once the bond exists.
            syncHydrogens(atom);
            atom->setTextInteractionFlags(Qt::NoTextInteraction);
            atom->setFlag(QGraphicsItem::ItemIsSelectable, false);
            bond->setFlag(QGraphicsItem::ItemIsMovable, false);
            bond->setFlag(QGraphicsItem::ItemIsSelectable, false);
            // These flags play the part that prepareItemsForAnyAtomTools() has for items already
            // drawn; a change to the any-atom flags there may be needed here too.
            rGroup->setFlag(QGraphicsItem::ItemIsSelectable, true);
            rGroup->setItemFlag(KeysEditLabel | TypedTextIsQueryLabel, true);
            rGroup->setItemFlag(TakesHydrogens, false);
            // With the focus on the new atom, typing right after the click changes its label.
            rGroup->setFocus();
        }
    }
    for (GraphicsAtom* item : scene->atoms())
        item->updateLabel();
    diagram->structureEdited();
}

void ChemistrySketcherRGroupTool::mouseReleaseEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    if (!diagram)
        return;
    // The atom is looked up at the release point, so after a drag it can be another one than the
    // press hit.
    GraphicsAtom* atom = diagram->atomAt(event->position().toPoint());
    if (isAnyAtomItem(atom))
        atom->setFlag(QGraphicsItem::ItemIsSelectable, true);
}
