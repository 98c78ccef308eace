/*
 * Applies constraint edits to lists of drawn items and keeps the drawing in step with them. An
 * edit first records an undo step, then changes the query atoms or bonds, and last refreshes the
 * view: atoms through showDrawnElements, bond constraints through a new layout. How many steps are
 * recorded depends on two variables shared across this code, which the edit step object and
 * recordConstraintEditStep manage together. The rest creates, fills and positions the help text at
 * the bottom of a view.
 */
#include "sketcher/ConstraintEditing.h"

#include "sketcher/ConstraintEditStep.h"

#include "canvas/AtomLabelText.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "sketcher/ConstraintTexts.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QScrollBar>

void showDrawnElements(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view)
{
    bool changed = false;
    for (GraphicsAtom* item : atoms) {
        const corvane::AtomPtr atom = item->atom();
        if (atom && item->queryAtom()) {
            const corvane::ElementType element = drawnElement(*item->queryAtom());
            // Compared before the new element is written, or a change would never show. An atom
            // drawn as carbon whose query atom now yields nitrogen sets the flag, and later atoms
            // cannot reset it.
            changed = changed || atom->elementType() != element;
            atom->setElementType(element);
        }
        // Labels are refreshed also where the element stayed the same or there is no query atom.
        // The list must not hold null items.
        item->updateLabel();
    }
    // Reported once after the loop, so the view handles the whole list as one edit and not atom by
    // atom.
    if (changed && view)
        view->structureEdited();
}

void applyAtomConstraintToAtoms(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                const AtomConstraintPtr& constraint)
{
    // Leaves before the recording, so a null constraint adds no empty undo step.
    if (!constraint)
        return;
    if (view)
        recordConstraintEditStep(view);
    for (GraphicsAtom* item : atoms)
        if (const QueryAtomPtr queryAtom = item->queryAtom())
            queryAtom->setConstraint(constraint);
    showDrawnElements(atoms, view);
}

void removeAtomConstraintFromAtoms(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                   const AtomConstraint& prototype)
{
    if (view)
        recordConstraintEditStep(view);
    // The prototype serves only to say which kind to remove. Items without a query atom are passed
    // over.
    for (GraphicsAtom* item : atoms)
        if (const QueryAtomPtr queryAtom = item->queryAtom())
            removeConstraintsOfSameKind(prototype, *queryAtom);
    showDrawnElements(atoms, view);
}

void applyBondConstraintToBonds(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                                const BondConstraintPtr& constraint)
{
    if (!view || !constraint)
        return;
    recordConstraintEditStep(view);
    for (GraphicsBond* item : bonds) {
        if (const QueryBondPtr queryBond = item->queryBond()) {
            // A type the user chose is kept whatever the drawing becomes.
            item->annotations().remove(aromaticFromDrawingKey);
            // Constraints of the same class go first, so the new one replaces them instead of
            // being joined to them. It is then attached with the operator the bond's combination
            // already uses, which keeps the logic between the remaining constraints.
            removeBondConstraintsOfSameClass(*constraint, *queryBond);
            queryBond->addConstraintWithOperator(queryBond->logicCombination().joiningOperator(),
                                                 constraint);
        }
    }
    view->layoutStructure();
}

void removeBondConstraintFromBonds(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                                   const BondConstraint& prototype)
{
    if (!view)
        return;
    recordConstraintEditStep(view);
    for (GraphicsBond* item : bonds)
        if (const QueryBondPtr queryBond = item->queryBond())
            removeBondConstraintsOfSameClass(prototype, *queryBond);
    view->layoutStructure();
}

void setBondsMatchCisOrTrans(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                             bool matchCisOrTrans)
{
    // An empty list returns before the recording and leaves no undo step.
    if (bonds.isEmpty() || !view)
        return;
    recordConstraintEditStep(view);
    for (GraphicsBond* item : bonds)
        if (item->bond()) {
            item->bond()->setDoubleBondStereo(matchCisOrTrans ? corvane::StereoEither
                                                              : corvane::NoEZStereo);
            // Either way the bond's cis/trans is now a constraint the user asked for.
            item->annotations().remove(noDoubleBondStereoConstraintKey);
        }
    // "Either" is complete once written to the bonds. The way back needs the call below, made for
    // its effect on the bonds after all of them were cleared; its result is not used.
    if (matchCisOrTrans)
        return;
    // The molecule read from the drawing shares the items' bonds, so its stereo perception gives
    // them back the E/Z code that the drawing shows; their types stay as drawn.
    view->molecule();
}

void setBondsMatchUnspecifiedUpDown(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                                    bool matchUnspecifiedUpDown)
{
    if (bonds.isEmpty() || !view)
        return;
    recordConstraintEditStep(view);
    // False is stored as a value and not by removing the key, so the annotation exists after
    // either choice.
    for (GraphicsBond* item : bonds)
        item->annotations().setValue(matchUnspecifiedChiralityKey, matchUnspecifiedUpDown);
}

QGraphicsTextItem* createConstraintHelpText(QGraphicsView* view)
{
    if (!view || !view->scene())
        return nullptr;
    QGraphicsTextItem* item = view->scene()->addText(QString(), QFont());
    // Keeps the text at its own size whatever the zoom of the view.
    item->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    placeConstraintHelpText(item, view);
    return item;
}

QGraphicsTextItem* ConstraintHelpText::item()
{
    // As long as creation fails, for example because the view has no scene yet, the pointer stays
    // null and the next call tries again.
    if (!m_item)
        m_item = createConstraintHelpText(m_view);
    return m_item;
}

void ConstraintHelpText::show(const QString& text, bool shown)
{
    QGraphicsTextItem* shownItem = item();
    if (!shownItem)
        return;
    shownItem->setVisible(shown);
    if (shown)
        shownItem->setPlainText(text);
    // Placed after the text is set, because the position depends on the height of the wrapped
    // text.
    placeConstraintHelpText(shownItem, m_view);
}

// Without a query atom this returns before touching the help text. When the highlight ends, no
// text is built and the item is only hidden.
void ConstraintHelpText::showFor(const GraphicsAtom* atom, bool highlighted)
{
    if (!atom || !atom->queryAtom())
        return;
    show(highlighted ? atomConstraintHelpText(*atom->queryAtom()) : QString(), highlighted);
}

void ConstraintHelpText::showFor(const GraphicsBond* bond, bool highlighted)
{
    if (!bond || !bond->queryBond())
        return;
    show(highlighted ? bondConstraintHelpText(*bond->queryBond()) : QString(), highlighted);
}

void ConstraintHelpText::place()
{
    // Uses the member and not item(), so that placing does not create an item; a null one is
    // ignored.
    placeConstraintHelpText(m_item, m_view);
}

void placeConstraintHelpText(QGraphicsTextItem* item, QGraphicsView* view)
{
    if (!item || !view)
        return;
    // The width comes first, since it decides the line breaks and with them the height read below.
    item->setTextWidth(view->width());
    const QRectF viewRect(view->rect());
    // Worked out in view pixels and mapped to the scene at the end. In a view 400 high with text
    // 30 high and a visible scroll bar of 15, the top of the text lies at 400 - 30 - 15 = 355.
    double bottom = viewRect.bottom() - item->sceneBoundingRect().height();
    if (view->horizontalScrollBar() && view->horizontalScrollBar()->isVisible())
        bottom -= view->horizontalScrollBar()->height();
    item->setPos(view->mapToScene(QPoint(qRound(viewRect.left()), qRound(bottom))));
}

bool isAtomItemOfView(const ChemicalDiagramWidget* view, const GraphicsAtom* atom)
{
    // The item pointer is only compared with those in the list and not dereferenced, so a
    // remembered item can be asked about after a layout deleted it.
    return view && atom && view->graphicsMolecule() &&
           view->graphicsMolecule()->atoms().contains(atom);
}

bool isBondItemOfView(const ChemicalDiagramWidget* view, const GraphicsBond* bond)
{
    return view && bond && view->graphicsMolecule() &&
           view->graphicsMolecule()->bonds().contains(bond);
}

namespace {

/// The open ConstraintEditSteps, and whether the outermost one recorded its step.
int openEditSteps = 0;
bool editStepRecorded = false;

} // namespace

ConstraintEditStep::ConstraintEditStep()
{
    // Only the outermost object resets the flag. A nested one raises the count from 1 to 2 and
    // leaves it alone, so its edits still belong to the step already recorded.
    if (openEditSteps++ == 0)
        editStepRecorded = false;
}

ConstraintEditStep::~ConstraintEditStep()
{
    --openEditSteps;
}

void recordConstraintEditStep(ChemicalDiagramWidget* view)
{
    // Inside an open step the first edit records and sets the flag, and a second edit returns
    // here. With no step open the count is 0, so each call records and the flag stays false.
    if (!view || (openEditSteps > 0 && editStepRecorded))
        return;
    view->recordStep();
    editStepRecorded = openEditSteps > 0;
}
