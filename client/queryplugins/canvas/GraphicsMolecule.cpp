// Items and selection of the scene molecule: children by kind, adding and removing items,
// look-ups from model objects, collisions, and building the items from a molecule or a query.

#include "canvas/GraphicsMolecule.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/ItemHelpers.h"
#include "canvas/ItemHitGrid.h"
#include "canvas/KeptShownPerception.h"
#include "canvas/LayoutWork.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/RingPerception.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/Conditions.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"

#include <QGraphicsScene>
#include <QSet>

#include <boost/make_shared.hpp>

#include <cmath>
#include <map>
#include <set>

namespace {

// Looks at direct children only. qgraphicsitem_cast compares type numbers, so children of other
// kinds drop out. The result is a list of its own, so callers such as removeAtom can delete items
// while they loop over it.
template <class Item> QList<Item*> childrenOfType(const QGraphicsItem& parent)
{
    QList<Item*> items;
    for (QGraphicsItem* child : parent.childItems())
        if (auto* item = qgraphicsitem_cast<Item*>(child))
            items.append(item);
    return items;
}

/// The first item whose getter returns that very object; null for a null object.
template <class Item, class Object>
Item* firstItemHolding(const QList<Item*>& items, Object (Item::*getter)() const,
                       const Object& object)
{
    // Without this check a null object would match the first item whose getter also returns null.
    if (!object)
        return nullptr;
    for (Item* item : items)
        if ((item->*getter)() == object)
            return item;
    return nullptr;
}
} // namespace

// Looks one level up: an item nested under an atom item gives null. GraphicsMolecule declares no
// item type number of its own, so the test is a dynamic_cast rather than a qgraphicsitem_cast.
GraphicsMolecule* sceneMoleculeOf(const QGraphicsItem* item)
{
    return item ? dynamic_cast<GraphicsMolecule*>(item->parentItem()) : nullptr;
}

bool inQueryMode(const QGraphicsItem* item)
{
    const GraphicsMolecule* molecule = sceneMoleculeOf(item);
    return molecule && molecule->queryMode();
}

double bondLengthScale(const corvane::Molecule& molecule, double bondLength)
{
    double median = molecule.medianBondLength(20);
    if (median < 1e-9)
        median = molecule.averageBondLength(0);
    // Medians strictly between 0.5 and 1.5 count as unit length and take bondLength as it is. With
    // bondLength 30, a median of 1.2 gives 30, while 1.5 falls outside and gives 30 / 1.5 = 20.
    if (std::fabs(median - 1.0) < 0.5)
        return bondLength;
    // The quotient is rounded to single precision before it is widened again. When both the median
    // and the average are zero, the scale is 1.0, which also avoids a division by zero.
    return median > 1e-9 ? double(float(bondLength / median)) : 1.0;
}

corvane::XYCoordinate modelPosition(const QPointF& itemPoint, double scale)
{
    const QPointF model = sceneToModelCoordinate(itemPoint, scale);
    return corvane::XYCoordinate(float(model.x()), float(model.y()));
}

QueryAtomPtr queryAtomAt(const SubstructureSearchQuery& query, QueryAtomId id)
{
    // Ids are vertex indexes, valid from 0 to the count minus one. The test comes before the cast,
    // so a large 64-bit id cannot be narrowed into a valid index.
    if (id >= corvane::vertexCount(query.graph()))
        return {};
    return corvane::graphVertex(query.graph(), std::size_t(id));
}

GraphicsMolecule::GraphicsMolecule(QGraphicsItem* parent)
    : QGraphicsItem(parent), m_notifier(std::make_unique<DiagramNotifier>())
{
}

GraphicsMolecule::~GraphicsMolecule()
{
    // The grid refers to this molecule, so it goes first, while the molecule is still whole. The
    // children are deleted later by the QGraphicsItem destructor, when itemChange of this class
    // can no longer tell the grid to forget them.
    m_hitGrid.reset();
    // Scene changes made from the base destructor no longer reach itemChange, so the null scene is
    // noted here.
    noteMoleculeScene(this, nullptr);
}

ItemHitGrid& GraphicsMolecule::hitGrid() const
{
    if (!m_hitGrid)
        m_hitGrid = std::make_unique<ItemHitGrid>(*this);
    return *m_hitGrid;
}

QVariant GraphicsMolecule::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // A child being deleted is announced from its own QGraphicsItem destructor, so the pointer is
    // an address to drop and no longer a whole atom or bond item. Without a grid there is nothing
    // to forget.
    if (change == ItemChildRemovedChange && m_hitGrid)
        m_hitGrid->forget(value.value<QGraphicsItem*>());
    else if (change == ItemSceneHasChanged)
        noteMoleculeScene(this, value.value<QGraphicsScene*>());
    return QGraphicsItem::itemChange(change, value);
}

QList<GraphicsAtom*> GraphicsMolecule::atoms() const
{
    return childrenOfType<GraphicsAtom>(*this);
}

QList<GraphicsBond*> GraphicsMolecule::bonds() const
{
    return childrenOfType<GraphicsBond>(*this);
}

QList<GraphicsLinker*> GraphicsMolecule::linkers() const
{
    return childrenOfType<GraphicsLinker>(*this);
}

QList<GraphicsAtom*> GraphicsMolecule::selectedAtoms(bool explicitOnly) const
{
    QList<GraphicsAtom*> selected;
    for (GraphicsAtom* atom : atoms()) {
        if (!atom->isSelected())
            continue;
        selected.append(atom);
        if (explicitOnly)
            continue;
        // A selected hydrogen is added on its own turn in the outer loop, so it is skipped here.
        // The contains test stops a hydrogen that neighbours two selected atoms from being listed
        // twice.
        for (GraphicsAtom* hydrogen : atom->neighboursOfElement(corvane::Hydrogen))
            if (!hydrogen->isSelected() && !selected.contains(hydrogen))
                selected.append(hydrogen);
    }
    return selected;
}

QList<GraphicsBond*> GraphicsMolecule::selectedBonds(bool explicitOnly) const
{
    QList<GraphicsBond*> selected;
    for (GraphicsBond* bond : bonds()) {
        if (bond->isSelected()) {
            selected.append(bond);
            continue;
        }
        // Visibility is asked relative to this molecule: with isVisible(), hiding the molecule
        // itself would make its shown bonds look hidden too.
        if (explicitOnly || bond->isVisibleTo(this))
            continue;
        const auto ends = itemAtoms(*bond);
        const bool touchesSelected = std::any_of(ends.begin(), ends.end(), [](GraphicsAtom* atom) {
            return atom && atom->isSelected();
        });
        const bool touchesHydrogen = std::any_of(ends.begin(), ends.end(), isPlainHydrogenAtomItem);
        // The two conditions may be met by different ends or by the same one: a hidden bond from a
        // selected carbon to a hydrogen counts, and so does one whose selected end is the
        // hydrogen. Bonds that are visible but unselected were already passed over above.
        if (touchesSelected && touchesHydrogen)
            selected.append(bond);
    }
    return selected;
}

QList<GraphicsLinker*> GraphicsMolecule::selectedLinkers() const
{
    QList<GraphicsLinker*> selected;
    for (GraphicsLinker* linker : linkers())
        if (linker->isSelected())
            selected.append(linker);
    return selected;
}

GraphicsAtom* GraphicsMolecule::createAtomItem(const corvane::AtomPtr& atom)
{
    if (!atom)
        return nullptr;
    atom->setPosition3D(corvane::XYZCoordinate());
    return new GraphicsAtom(atom, this);
}

GraphicsAtom* GraphicsMolecule::createQueryAtomItem(const QueryAtomPtr& queryAtom, bool deferLabel)
{
    if (!queryAtom)
        return nullptr;
    auto* item = deferLabel ? new GraphicsAtom(queryAtom, this, GraphicsAtom::DeferLabel{})
                            : new GraphicsAtom(queryAtom, this);
    // Set here rather than by the callers, so that items from addQueryAtom and setQuery both have
    // the flag off. createAtomItem leaves it as the constructor set it.
    item->setItemFlag(FollowsVisibilityRule, false);
    return item;
}

GraphicsAtom* GraphicsMolecule::addAtom(const corvane::AtomPtr& atom, const QPointF& point,
                                        int mode)
{
    if (!atom)
        return nullptr;
    // In another mode an atom without a 2D position stays without one, and just its item is placed
    // at the point. The conversion uses the current scene scale, so that scale has to be set
    // before atoms are added.
    if (mode == 1 || atom->position().isDefined())
        atom->setPosition(modelPosition(point, m_sceneBondLength));
    GraphicsAtom* item = createAtomItem(atom);
    item->setCentre(point);
    return item;
}

GraphicsAtom* GraphicsMolecule::addQueryAtom(const QueryAtomPtr& queryAtom, const QPointF& point,
                                             int mode)
{
    if (!queryAtom)
        return nullptr;
    if (mode == 1 || queryAtom->position().isDefined())
        queryAtom->setPosition(modelPosition(point, m_sceneBondLength));
    GraphicsAtom* item = createQueryAtomItem(queryAtom);
    item->setCentre(point);
    return item;
}

GraphicsBond* GraphicsMolecule::addBond(GraphicsAtom* first, GraphicsAtom* second,
                                        const corvane::BondPtr& bond)
{
    if (!first || !second || !bond)
        return nullptr;
    auto* item = new GraphicsBond(first, second, this);
    item->setBond(bond);
    // The model bond is shared with the caller while the query bond is new. Any type that counts
    // as aromatic becomes Bond::Aromatic in the query bond; other types are carried over.
    item->setQueryBond(boost::make_shared<QueryBond>(
        bond->isAromaticType() ? corvane::Bond::Aromatic : bond->type()));
    return item;
}

GraphicsBond* GraphicsMolecule::addQueryBond(GraphicsAtom* first, GraphicsAtom* second,
                                             const QueryBondPtr& queryBond)
{
    if (!first || !second || !queryBond)
        return nullptr;
    auto* item = new GraphicsBond(first, second, this);
    // The reverse of addBond: the query bond is shared and the model bond is new, with its type
    // worked out from the query bond and the query atoms at both ends.
    item->setBond(boost::make_shared<corvane::Bond>(
        drawnQueryBondType(*queryBond, first->queryAtom().get(), second->queryAtom().get())));
    item->setQueryBond(queryBond);
    return item;
}

GraphicsLinker* GraphicsMolecule::addLinker(GraphicsAtom* first, GraphicsAtom* second)
{
    GraphicsLinker* linker = createLinkerItem(first, second, this);
    // The range includes both ends, so lengths 1, 2 and 3 match. No linker item means no condition
    // to set, and null is returned.
    if (linker)
        linker->setLengthCondition(boost::make_shared<Conditions::InclusiveRange<int>>(1, 3));
    return linker;
}

// Linkers and bonds go before the atom, because they hold pointers to it that would otherwise
// dangle.
void GraphicsMolecule::removeAtom(GraphicsAtom* atom)
{
    if (!atom)
        return;
    for (GraphicsLinker* linker : linkers())
        if (linker->firstAtom() == atom || linker->secondAtom() == atom)
            removeLinker(linker);
    // Loops over a copy, since removeBond takes the bond out of the atom's own list while the loop
    // runs.
    for (GraphicsBond* bond : QList<GraphicsBond*>(atom->bonds()))
        removeBond(bond);
    deleteLoneAtomItem(atom);
}

void GraphicsMolecule::deleteLoneAtomItem(GraphicsAtom* atom)
{
    atom->deleteHighlightItem();
    delete atom;
}

void GraphicsMolecule::removeBond(GraphicsBond* bond)
{
    if (!bond)
        return;
    // Both ends drop the bond before it is deleted; otherwise their bond lists would keep a
    // pointer to a deleted item.
    for (GraphicsAtom* atom : itemAtoms(*bond))
        if (atom)
            atom->removeBond(bond);
    bond->deleteHighlightItem();
    delete bond;
}

void GraphicsMolecule::removeLinker(GraphicsLinker* linker)
{
    if (!linker)
        return;
    // Deleting null does nothing, so a linker without a highlight needs no check.
    delete linker->highlightItem();
    delete linker;
}

// Each look-up builds the atom list and scans it from the start. Loops over whole graphs, as in
// setMolecule and setQuery, use a map instead.
GraphicsAtom* GraphicsMolecule::atomItem(const corvane::AtomPtr& atom) const
{
    return firstItemHolding(atoms(), &GraphicsAtom::atom, atom);
}

GraphicsAtom* GraphicsMolecule::queryAtomItem(const QueryAtomPtr& queryAtom) const
{
    return firstItemHolding(atoms(), &GraphicsAtom::queryAtom, queryAtom);
}

GraphicsBond* GraphicsMolecule::bondItem(const corvane::BondPtr& bond) const
{
    return firstItemHolding(bonds(), &GraphicsBond::bond, bond);
}

QList<GraphicsAtom*> GraphicsMolecule::collidingAtoms(const GraphicsAtom* item, bool includeHidden,
                                                      Qt::ItemSelectionMode mode) const
{
    QList<GraphicsAtom*> colliding;
    // A hidden item collides with nothing, whatever includeHidden says: that flag concerns the
    // other atoms.
    if (!item || !item->isVisible())
        return colliding;
    for (GraphicsAtom* atom : atoms())
        if (atom != item && (includeHidden || atom->isVisible()) &&
            atom->collidesWithItem(item, mode))
            colliding.append(atom);
    return colliding;
}

GraphicsAtom* GraphicsMolecule::atomNear(const GraphicsAtom* item, bool includeHidden,
                                         Qt::ItemSelectionMode mode) const
{
    const QList<GraphicsAtom*> colliding = collidingAtoms(item, includeHidden, mode);
    // With a hydrogen first and a carbon second in the list, the carbon is returned. When the list
    // holds hydrogens alone, the first of them is.
    for (GraphicsAtom* atom : colliding)
        if (!isPlainHydrogenAtomItem(atom))
            return atom;
    return colliding.isEmpty() ? nullptr : colliding.front();
}

void GraphicsMolecule::setMolecule(const corvane::MoleculePtr& molecule, bool includeHydrogens)
{
    // Linkers and bonds go before the atoms they point at.
    qDeleteAll(linkers());
    // Deleted without telling the atoms, unlike in removeBond. This relies on the atoms being
    // deleted in the next step, before anything reads their bond lists.
    qDeleteAll(bonds());
    qDeleteAll(childItems());
    // A null molecule therefore empties the scene and leaves the earlier scale in place.
    if (!molecule)
        return;
    m_sceneBondLength = bondLengthScale(*molecule, m_settings.bondLength());
    const auto& graph = corvane::graphOf(*molecule);
    std::map<const corvane::Atom*, GraphicsAtom*> items;
    for (const corvane::AtomPtr& atom : molecule->atoms()) {
        if (!atom || (atom->elementType() == corvane::Hydrogen && !includeHydrogens))
            continue;
        // Labels are laid out once, after the bonds: a carbon alone is labelled, bonded not.
        atom->setPosition3D(corvane::XYZCoordinate());
        items[atom.get()] = new GraphicsAtom(atom, this, GraphicsAtom::DeferLabel{});
    }
    for (const auto& edge : corvane::edgeRange(graph)) {
        const auto source = items.find(corvane::edgeSourceAtom(graph, edge).get());
        const auto target = items.find(corvane::edgeTargetAtom(graph, edge).get());
        // Atoms skipped above are not in the map, so their bonds are dropped as well: without
        // includeHydrogens, a C-H edge finds one end only and gets no item.
        if (source != items.end() && target != items.end())
            addBond(source->second, target->second, corvane::graphEdge(graph, edge));
    }
    const QList<GraphicsAtom*> atomItems = atoms();
    for (GraphicsAtom* atom : atomItems) {
        atom->updatePosition();
        atom->updateVisibility();
    }
    for (GraphicsAtom* atom : atomItems)
        atom->updateLabel();
    for (GraphicsBond* bond : bonds())
        bond->updateVisibility();
}

// Removes nothing first, unlike setMolecule. Items already in the scene stay and also take part in
// the later steps that run over atoms().
void GraphicsMolecule::setQuery(const SubstructureSearchQueryPtr& query, int wedgeOption)
{
    if (!query)
        return;
    const auto& graph = query->graph();
    double lengthSum = 0.0;
    int lengthCount = 0;
    for (const auto& edge : corvane::edgeRange(graph)) {
        const corvane::XYCoordinate& a = corvane::edgeSourceAtom(graph, edge)->position();
        const corvane::XYCoordinate& b = corvane::edgeTargetAtom(graph, edge)->position();
        if (a.isUndefined() || b.isUndefined())
            continue;
        lengthSum += std::hypot(double(a.x()) - b.x(), double(a.y()) - b.y());
        ++lengthCount;
    }
    const double meanLength = lengthCount > 0 ? lengthSum / lengthCount : 0.0;
    // Uses the mean over edges with both ends placed, without the near-unit window of
    // bondLengthScale. With a setting of 30, lengths 1 and 2 average 1.5 and give a scale of 20.
    // If no edge is placed, or the mean is zero, the old scale stays.
    if (meanLength > 1e-9)
        m_sceneBondLength = m_settings.bondLength() / meanLength;

    std::map<const QueryAtom*, GraphicsAtom*> items;
    for (const std::size_t vertex : corvane::vertexRange(graph)) {
        const QueryAtomPtr& queryAtom = corvane::graphVertex(graph, vertex);
        // Labels are laid out once, after the bonds: a carbon alone is labelled, bonded not.
        if (GraphicsAtom* item = createQueryAtomItem(queryAtom, true))
            items[queryAtom.get()] = item;
    }
    // Gives null for an atom that has no item, including a null atom, since null atoms never enter
    // the map. addQueryBond then adds nothing for that edge.
    const auto itemOf = [&items](const QueryAtomPtr& atom) -> GraphicsAtom* {
        const auto found = items.find(atom.get());
        return found == items.end() ? nullptr : found->second;
    };
    for (const auto& edge : corvane::edgeRange(graph))
        addQueryBond(itemOf(corvane::edgeSourceAtom(graph, edge)),
                     itemOf(corvane::edgeTargetAtom(graph, edge)), corvane::graphEdge(graph, edge));
    for (const auto& linker : findSubstructureConstraints<LinkerConstraint>(*query)) {
        // An id outside the graph gives an empty query atom and so a null end. A linker made here
        // takes the constraint's own length condition, not the 1 to 3 of addLinker.
        GraphicsLinker* item =
            createLinkerItem(itemOf(queryAtomAt(*query, linker->atomId1())),
                             itemOf(queryAtomAt(*query, linker->atomId2())), this);
        if (!item)
            continue;
        item->setLengthCondition(linker->condition());
        item->setCyclicity(linker->cyclicity());
        item->setLabel(QString::fromStdString(linker->label()));
    }
    // Done before updateHydrogenItems below, as added hydrogens are bonded to atoms that take
    // hydrogens.
    for (GraphicsAtom* atom : atoms())
        if (isTerminalAnyAtom(atom))
            atom->setItemFlag(TakesHydrogens, false);

    if (const corvane::MoleculePtr drawn = molecule()) {
        // The drawn molecule holds the atoms of the items in their order.
        std::vector<const QueryAtom*> queryAtoms;
        // Index i here must mean vertex i of the drawn molecule, so items without an atom are left
        // out. An item without a query atom still adds a null pointer, which keeps the later
        // indexes in step.
        for (const GraphicsAtom* item : atoms())
            if (item->atom())
                queryAtoms.push_back(item->queryAtom().get());
        const std::set<std::size_t> lonePairs = lonePairVertices(*drawn, queryAtoms);
        corvane::markRingBonds(*drawn);
        // Copied before the perception below, so that drawKekuleFormOf still knows which bonds
        // were drawn aromatic.
        const std::vector<corvane::BondPtr> drawnAromatic = aromaticBondsOf(*drawn);
        updateHydrogenItems(*this);
        // The callback captures locals of this block by reference, so it must not outlive this
        // call. Within it the Kekule form is drawn last, after aromaticity and stereo centres have
        // been perceived.
        perceiveShownDrawing(*drawn, drawnAromatic, lonePairs, [&] {
            OEMoleculeBridge bridge(drawn.get());
            bridge.perceiveAromaticBonds();
            bridge.perceiveAromaticity();
            bridge.perceiveStereoCentres();
            drawKekuleFormOf(*drawn, drawnAromatic, lonePairs);
        });
    }
    applyChiralityConstraints(*this, *query, wedgeOption);
    applyDoubleBondStereoConstraints(*this, *query);

    // Listed anew, because updateHydrogenItems may have added or removed atom items.
    const QList<GraphicsAtom*> atomItems = atoms();
    for (GraphicsAtom* atom : atomItems)
        atom->updateVisibility();
    for (GraphicsAtom* atom : atomItems) {
        atom->updateLabel();
        atom->updatePosition();
    }
}

void GraphicsMolecule::setCentre(const QPointF& scenePoint)
{
    // The bounds go over every item: worked out once.
    const QPointF centre = sceneBoundingRect().center();
    // Moves by a difference because the item's origin need not be its centre: with the centre at
    // (10, 20) and a target of (50, 50), the item moves by (40, 30).
    moveBy(scenePoint.x() - centre.x(), scenePoint.y() - centre.y());
}

void GraphicsMolecule::updateGlow()
{
    for (GraphicsAtom* atom : atoms())
        atom->setItemFlag(OutlinedLabel, false);
}

GraphicsMolecule::KeptBounds::KeptBounds(const GraphicsMolecule& molecule) : m_molecule(molecule)
{
    ++m_molecule.m_boundsKeepers;
}

GraphicsMolecule::KeptBounds::~KeptBounds()
{
    // Keepers are counted, so they may nest: the rect is dropped when the last one goes. A keeper
    // holds a reference, so the molecule must outlive it.
    if (--m_molecule.m_boundsKeepers == 0)
        m_molecule.m_keptBounds.reset();
}

QRectF GraphicsMolecule::boundingRect() const
{
    // Returned without looking at the children, so a child moved while a keeper is held does not
    // show in the result.
    if (m_keptBounds)
        return *m_keptBounds;
    ++layoutWork().boundsUnions;
    QList<QPointF> corners;
    for (const QGraphicsItem* child : childItems()) {
        if (!child->isVisible())
            continue;
        const QRectF rect = child->boundingRect();
        // All four corners are mapped, since a child may be rotated. For a square turned by 45
        // degrees, the top left and bottom right corners alone would span a line with no width.
        for (const QPointF& corner :
             {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
            corners.append(child->mapToParent(corner));
    }
    const double margin = m_settings.margin();
    // With a margin of 5, corners spanning 0 to 100 give bounds from -5 to 105.
    const QRectF bounds = pointsBoundingRect(corners).adjusted(-margin, -margin, margin, margin);
    // The rect is stored by the first call made while a keeper is held, not when the keeper is
    // created.
    if (m_boundsKeepers > 0)
        m_keptBounds = bounds;
    return bounds;
}

// The molecule draws nothing itself, as its child items paint themselves. QGraphicsItem declares
// paint pure virtual, so an empty body is still needed.
void GraphicsMolecule::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
