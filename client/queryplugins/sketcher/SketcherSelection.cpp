/*
 * Reads and adjusts the items of a drawn diagram on behalf of the sketchers. The selection
 * functions go from the view to its scene molecule, filter its item lists in their order and can
 * append one context item. The hydrogen functions build on each other: the wedges decide whether
 * an atom is a stereo centre, that decides whether a hydrogen hangs on one, and only such a
 * hydrogen is moved. The aromatic upkeep leaves an annotation on the bond item, so a later call
 * can tell which query bonds have to go back to the drawn type.
 */
#include "sketcher/SketcherSelection.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Annotations.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <QFont>
#include <QLineF>

namespace {

template <class Item> QList<Item*> selectedOf(const QList<Item*>& items)
{
    QList<Item*> selected;
    for (Item* item : items)
        if (item->isSelected())
            selected.append(item);
    return selected;
}

const GraphicsMolecule* sceneOf(const ChemicalDiagramWidget* view)
{
    return view ? view->graphicsMolecule() : nullptr;
}

// Works on its own copy of the selection. With a and b selected and b as context item,
// ContextItemOnce gives a, b and ContextItemAlways gives a, b, b. The context pointer is only
// compared with the present items, not dereferenced, because its item may already be gone.
template <class Item>
QList<Item*> withContextItem(QList<Item*> items, const QList<Item*>& present, Item* context,
                             ContextItemListing listing)
{
    if (context && present.contains(context) &&
        (listing == ContextItemListing::ContextItemAlways || !items.contains(context)))
        items.append(context);
    return items;
}

// A missing item or a missing chemistry bond counts as unwedged, so callers can compare with 0
// without checking pointers first.
int wedgeOf(const GraphicsBond* bond)
{
    return bond && bond->bond() ? bond->bond()->wedge() : 0;
}

} // namespace

QList<GraphicsAtom*> selectedAtomItems(const ChemicalDiagramWidget* view)
{
    const GraphicsMolecule* scene = sceneOf(view);
    return scene ? selectedOf(scene->atoms()) : QList<GraphicsAtom*>();
}

QList<GraphicsBond*> selectedBondItems(const ChemicalDiagramWidget* view)
{
    const GraphicsMolecule* scene = sceneOf(view);
    return scene ? selectedOf(scene->bonds()) : QList<GraphicsBond*>();
}

QList<GraphicsLinker*> selectedLinkerItems(const ChemicalDiagramWidget* view)
{
    const GraphicsMolecule* scene = sceneOf(view);
    return scene ? selectedOf(scene->linkers()) : QList<GraphicsLinker*>();
}

QList<GraphicsAtom*> selectedAtomItemsWith(const ChemicalDiagramWidget* view,
                                           GraphicsAtom* contextAtom, ContextItemListing listing)
{
    const GraphicsMolecule* scene = sceneOf(view);
    return scene ? withContextItem(selectedOf(scene->atoms()), scene->atoms(), contextAtom, listing)
                 : QList<GraphicsAtom*>();
}

QList<GraphicsBond*> selectedBondItemsWith(const ChemicalDiagramWidget* view,
                                           GraphicsBond* contextBond, ContextItemListing listing)
{
    const GraphicsMolecule* scene = sceneOf(view);
    return scene ? withContextItem(selectedOf(scene->bonds()), scene->bonds(), contextBond, listing)
                 : QList<GraphicsBond*>();
}

QList<GraphicsLinker*> selectedLinkerItemsWith(const ChemicalDiagramWidget* view,
                                               GraphicsLinker* contextLinker,
                                               ContextItemListing listing)
{
    const GraphicsMolecule* scene = sceneOf(view);
    return scene ? withContextItem(selectedOf(scene->linkers()), scene->linkers(), contextLinker,
                                   listing)
                 : QList<GraphicsLinker*>();
}

ChemicalDiagramSettings querySketcherSettings()
{
    ChemicalDiagramSettings settings;
    settings.setFlag(ShowStereo, false);
    settings.setFlag(CrossEitherDoubleBonds, true);
    settings.setBondLength(38);
    settings.setLineWidth(1.8);
    QFont font;
    font.setWeight(QFont::Normal);
    // A pixel size does not follow the screen's DPI as a point size would, which keeps the labels
    // in proportion to the bond length of 38.
    font.setPixelSize(15);
    font.setStyleStrategy(QFont::PreferAntialias);
    settings.setLabelFont(font);
    return settings;
}

bool isWedgeStereoCentre(const GraphicsAtom* atom)
{
    if (!atom)
        return false;
    for (const GraphicsBond* bond : atom->bonds()) {
        const int wedge = wedgeOf(bond);
        if (wedge == 0)
            continue;
        // Values 2 and 3 put the narrow end at the end atom, any other non-zero value at the begin
        // atom. A bond from A to B with wedge 1 makes A the centre; with wedge 2 it makes B the
        // centre.
        const bool narrowAtSecond = wedge == 2 || wedge == 3;
        if ((bond->beginAtom() == atom && !narrowAtSecond) ||
            (bond->endAtom() == atom && narrowAtSecond))
            return true;
    }
    return false;
}

bool isHydrogenOnStereoCentre(const GraphicsAtom* atom)
{
    if (!atom || !atom->atom() || atom->atom()->atomicNumber() != 1 || atom->bonds().isEmpty())
        return false;
    // Only the first neighbour is looked at, so a hydrogen with several bonds is judged by
    // whichever atom comes first.
    const QList<GraphicsAtom*> neighbours = atom->neighbours();
    return !neighbours.isEmpty() && isWedgeStereoCentre(neighbours.front());
}

bool isLayoutHydrogen(const GraphicsAtom* atom)
{
    if (!isPlainHydrogenAtomItem(atom) || isHydrogenOnStereoCentre(atom))
        return false;
    // A single constraint is still accepted, as that is the element itself; a second one or a map
    // number carries information that would be lost if the hydrogen stayed out of the query. An
    // item without a query atom skips this test.
    if (const QueryAtomPtr queryAtom = atom->queryAtom())
        if (queryAtom->constraintCount() > 1 || corvane::hasReactionMapId(*queryAtom))
            return false;
    // In a lone H-H pair each hydrogen is the other's only neighbour, so neither counts as layout
    // and the molecule does not vanish from the query.
    const QList<GraphicsAtom*> neighbours = atom->neighbours();
    return !(neighbours.size() == 1 && isPlainHydrogenAtomItem(neighbours.first()));
}

bool placeStereoHydrogen(GraphicsAtom* atom, int mode)
{
    if (!isHydrogenOnStereoCentre(atom) || atom->neighbours().size() != 1)
        return false;
    if (mode == 1 && atom->isVisible())
        return false;
    // The hydrogen has exactly one neighbour here, so its first bond leads to the centre. The
    // centre needs four bonds, the hydrogen's own included.
    GraphicsAtom* centre = atom->bonds().front()->otherAtom(atom);
    if (!centre || centre->bonds().size() != 4)
        return false;
    // The partner is the far atom of the first wedged bond in the centre's list; later wedges are
    // not considered.
    GraphicsAtom* partner = nullptr;
    for (const GraphicsBond* bond : centre->bonds())
        if (wedgeOf(bond) != 0) {
            partner = bond->otherAtom(centre);
            break;
        }
    if (!partner)
        return false;
    // The hydrogen is among the centre's neighbours at distance 0, so the start value of -1
    // guarantees a result. If the first wedge is the hydrogen's own bond, the partner is the
    // hydrogen itself and loses to any neighbour lying elsewhere, which leaves it in place. On a
    // tie the earlier neighbour wins.
    GraphicsAtom* farthest = nullptr;
    double farthestDistance = -1;
    for (GraphicsAtom* neighbour : centre->neighbours()) {
        const double distance = QLineF(neighbour->centre(), atom->centre()).length();
        if (distance > farthestDistance) {
            farthestDistance = distance;
            farthest = neighbour;
        }
    }
    if (farthest != partner)
        return false;
    // Turning the partner's position about the centre keeps its distance r, so the hydrogen ends
    // as far out as the partner and 2r·sin(0.35), about 0.69r, away from it. Another neighbour is
    // then normally the farthest, and a repeated call leaves the hydrogen where it is.
    QPointF position = itemSceneCentre(partner);
    rotatePoint(position, 0.7, itemSceneCentre(centre));
    // The label centre, not the item origin, goes to the point.
    atom->setCentre(atom->parentItem() ? atom->parentItem()->mapFromScene(position) : position);
    return true;
}

bool placeStereoHydrogens(GraphicsMolecule* scene, int mode)
{
    bool moved = false;
    // The call stands left of the ||, so every atom is tried; the other way round, the loop would
    // stop placing hydrogens after the first move.
    if (scene)
        for (GraphicsAtom* atom : scene->atoms())
            moved = placeStereoHydrogen(atom, mode) || moved;
    return moved;
}

// Works in both directions: an aromatic drawn bond makes its query bond aromatic, and a bond that
// has lost its aromaticity gets the drawn type back if the annotation is there.
void updateAromaticQueryBonds(GraphicsMolecule* scene)
{
    if (!scene)
        return;
    for (GraphicsBond* item : scene->bonds()) {
        const QueryBondPtr queryBond = item->queryBond();
        if (!queryBond || !item->bond())
            continue;
        const auto constraints = findBondConstraints<BondTypeConstraint>(*queryBond);
        // Bonds with several types, several type constraints or a non-zero match mode hold a query
        // of their own, which the drawing must not overwrite.
        if (constraints.size() != 1 || constraints.front()->bondTypes().size() != 1 ||
            constraints.front()->matchMode() != 0)
            continue;
        const bool aromaticQuery = isAromaticOnlyQueryBond(*queryBond);
        if (item->bond()->isAromaticType()) {
            if (!aromaticQuery)
                queryBond->setAromaticBondType();
            // The mark is set even if the query bond was aromatic already, so it too follows the
            // drawn bond once the ring changes.
            item->annotations().setValue(aromaticFromDrawingKey, true);
        } else {
            // The ring is no longer aromatic: the query bond is again the drawn bond's.
            if (aromaticQuery && item->annotations().boolValue(aromaticFromDrawingKey)) {
                queryBond->setBondType(item->bond()->type());
                // A Kekulé double bond has no cis/trans of its own, as when drawn by hand.
                if (item->bond()->type() == corvane::Bond::Double)
                    item->annotations().setValue(noDoubleBondStereoConstraintKey, true);
            }
            // Removed whether or not the type was restored; an aromatic query set later on this
            // non-aromatic bond is then left alone by the next call.
            item->annotations().remove(aromaticFromDrawingKey);
        }
    }
}
