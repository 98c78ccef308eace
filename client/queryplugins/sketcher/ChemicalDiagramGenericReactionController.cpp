/*
 * Keeps a reaction on a diagram that holds one merged query: components left of the arrow are
 * reactants, the others products. No reaction is stored; reaction() rebuilds it from the drawing
 * and the arrow whenever it is needed, and setReaction goes the other way by lining up the
 * components, merging them and placing the arrow. The arrow and plus signs are extra scene items,
 * so the arrow has to follow the molecule and be saved beside each history step. Edits record a
 * step before they change anything, and nested replacements count as one. Structure signals end in
 * onStructureChanged, which finishes a pending fit and redraws the plus signs.
 */
#include "sketcher/ChemicalDiagramGenericReactionController.h"

#include "canvas/AtomOverlaps.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/GenericReaction.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/ReactionArrow.h"
#include "sketcher/SketcherClipboard.h"
#include "sketcher/SketcherSelection.h"

#include <QDebug>
#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMetaType>
#include <QPointer>
#include <QRectF>
#include <QVariant>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace {

// Gap between neighbouring components in model units, also used as the arrow's room beside an
// empty side.
constexpr double componentSpacing = 2.0;

bool isEmptyReaction(const GenericReaction& reaction)
{
    return reaction.reactants().empty() && reaction.products().empty();
}

QRectF toRect(const QueryRect& rect)
{
    return QRectF(rect.left, rect.top, rect.width, rect.height);
}

QRectF componentRect(const SubstructureSearchQuery& component)
{
    return toRect(queryBoundingRect(component));
}

/// A model point as a scene point of the molecule item.
QPointF modelPointToScene(const QPointF& modelPoint, const GraphicsMolecule* molecule)
{
    return molecule->mapToScene(modelToScene(modelPoint, molecule->bondLength()));
}

// The mapping may flip an axis and so swap the corners; normalized() restores a non-negative width
// and height, which left() and right() need to be meaningful.
QRectF sceneRectOf(const SubstructureSearchQuery& component, const GraphicsMolecule* molecule)
{
    const QRectF model = componentRect(component);
    return QRectF(modelPointToScene(model.topLeft(), molecule),
                  modelPointToScene(model.bottomRight(), molecule))
        .normalized();
}

/// Centres of the valid gaps between neighbours of the rectangles sorted along one axis.
QList<QPointF> gapCentres(QList<QRectF> rects, bool horizontal, const GraphicsMolecule* molecule)
{
    // The list is a by-value copy, so sorting it leaves the caller's order alone for the pass
    // along the other axis.
    std::sort(rects.begin(), rects.end(), [horizontal](const QRectF& a, const QRectF& b) {
        return horizontal ? a.center().x() < b.center().x() : a.center().y() < b.center().y();
    });
    QList<QPointF> centres;
    for (qsizetype i = 1; i < rects.size(); ++i) {
        const QRectF& previous = rects.at(i - 1);
        const QRectF& current = rects.at(i);
        // The gap runs from one rectangle's end to the next one's start and spans both across.
        // Boxes at x 0 to 4 and 6 to 10 leave 4 to 6, centred on 5. Overlapping or touching boxes
        // give a width of zero or less, which isValid() rejects.
        const QRectF gap =
            horizontal
                ? QRectF(QPointF(previous.right(), std::min(previous.top(), current.top())),
                         QPointF(current.left(), std::max(previous.bottom(), current.bottom())))
                : QRectF(QPointF(std::min(previous.left(), current.left()), previous.bottom()),
                         QPointF(std::max(previous.right(), current.right()), current.top()));
        if (gap.isValid())
            centres.append(modelPointToScene(gap.center(), molecule));
    }
    return centres;
}

} // namespace

// Tries the components as a row, then as a column. A row with a gap between all neighbours wins at
// once: three components need two gaps. Otherwise the direction with more gaps is used, and a tie
// goes to the row. Fewer than two components need no sign.
QList<QPointF> plusSignPositions(const std::vector<SubstructureSearchQuery>& components,
                                 const GraphicsMolecule* molecule)
{
    if (components.size() < 2 || !molecule)
        return {};
    QList<QRectF> rects;
    for (const SubstructureSearchQuery& component : components)
        rects.append(componentRect(component));
    const QList<QPointF> horizontal = gapCentres(rects, true, molecule);
    if (horizontal.size() == rects.size() - 1)
        return horizontal;
    const QList<QPointF> vertical = gapCentres(rects, false, molecule);
    return horizontal.size() >= vertical.size() ? horizontal : vertical;
}

ChemicalDiagramGenericReactionController::ChemicalDiagramGenericReactionController(
    ChemicalDiagramWidget* diagram)
{
    setDiagram(diagram);
}

ChemicalDiagramGenericReactionController::~ChemicalDiagramGenericReactionController() = default;

void ChemicalDiagramGenericReactionController::setDiagram(ChemicalDiagramWidget* diagram)
{
    m_diagram = diagram;
    if (!diagram)
        return;
    // These items belong to the scene of the diagram shown before, so they are forgotten here and
    // not deleted.
    m_arrowItem = nullptr;
    m_plusSigns.clear();
    m_anchorMolecule = nullptr;
    m_fitPending = false;
    m_recordShownStep = false;
    connect(diagram, &ChemicalDiagramWidget::structureChanged, this,
            &ChemicalDiagramGenericReactionController::onStructureChanged);
    // The arrow is not in the diagram's snapshots: each step keeps its position beside them.
    // Neither a controller that is gone nor one attached elsewhere since answers.
    const QPointer<ChemicalDiagramGenericReactionController> self(this);
    const auto attached = [self, diagram] {
        return self && self->m_diagram == diagram;
    };
    diagram->setStepSideState(
        [self, attached] {
            return attached() && self->m_arrowItem ? QVariant(self->m_arrowItem->pos())
                                                   : QVariant();
        },
        [self, attached](const QVariant& position) {
            if (attached())
                self->restoreArrow(position);
        });
    // Without tracking, Qt delivers mouse moves only while a button is held down.
    diagram->viewport()->setMouseTracking(true);
}

// The centroid in scene coordinates, comparable with the arrow's scene position. Its x decides the
// component's side, so placing or moving the arrow has to respect this point and not the centre of
// the bounding box.
QPointF ChemicalDiagramGenericReactionController::componentCentre(
    const SubstructureSearchQuery& component) const
{
    const GraphicsMolecule* molecule = m_diagram ? m_diagram->graphicsMolecule() : nullptr;
    if (!molecule)
        return QPointF(0.0, 0.0);
    const corvane::XYCoordinate scene =
        modelToSceneCoordinate(queryCentroid(component), molecule->bondLength());
    return molecule->mapToScene(QPointF(scene.x(), scene.y()));
}

// Null only without a diagram; an empty drawing gives an empty reaction. The arrow is taken where
// it stands, so callers that may run after the molecule has moved use currentReaction() instead.
std::shared_ptr<GenericReaction> ChemicalDiagramGenericReactionController::reaction() const
{
    if (!m_diagram)
        return {};
    auto built = std::make_shared<GenericReaction>();
    const boost::shared_ptr<SubstructureSearchQuery> drawn = m_diagram->query(0);
    if (!drawn)
        return built;
    std::vector<SubstructureSearchQuery> components = splitQueryIntoComponents(*drawn);
    if (components.empty())
        return built;

    // The pointers refer into components, which must not be changed while they are in use.
    std::vector<std::pair<double, const SubstructureSearchQuery*>> byCentre;
    byCentre.reserve(components.size());
    for (const SubstructureSearchQuery& component : components)
        byCentre.emplace_back(componentCentre(component).x(), &component);
    // Left to right, so that each side lists its components in drawing order. Only the centres are
    // compared; the pointers play no part.
    std::sort(byCentre.begin(), byCentre.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    // Without a visible arrow everything is a reactant. With the arrow at x 25, a centre at 10 is
    // a reactant and one at 40 a product; a centre exactly at 25 is a product too.
    const bool split = m_arrowItem && m_arrowItem->isVisible();
    const double arrowX = split ? m_arrowItem->scenePos().x() : 0.0;
    for (const auto& [centreX, component] : byCentre) {
        if (!split || centreX < arrowX)
            built->addReactant(*component);
        else
            built->addProduct(*component);
    }
    return built;
}

// Changes the reaction passed in, since showReaction shifts its components into a row. When
// showing fails the diagram is left empty, but the edit is still announced.
void ChemicalDiagramGenericReactionController::setReaction(GenericReaction& reaction)
{
    if (!m_diagram)
        return;
    beginReplacement();
    clear();
    if (!reaction.hasCoordinates())
        qDebug() << "Attempting to set a generic reaction with some components that do not have "
                    "2D coordinates.";
    try {
        showReaction(reaction);
    } catch (const std::exception& error) {
        // The chemistry behind the items refused the structure: nothing half-shown stays.
        qWarning() << "The reaction could not be shown:" << error.what();
        clear();
    }
    // Set before the edit is announced, so that the next structureChanged fits the view and
    // records a step that is still owed.
    m_fitPending = true;
    m_diagram->structureEdited();
    endReplacement();
}

// Shows the reaction as read, settles the visibility of its hydrogens and then cleans it, which
// lays it out and shows it again. The outer replacement makes the two showings a single history
// step.
void ChemicalDiagramGenericReactionController::showReadReaction(GenericReaction& reaction)
{
    if (!m_diagram)
        return;
    // Even the empty sketcher is a step to come back to.
    beginReplacement(true);
    setReaction(reaction);
    setAtomVisibility(false);
    // The hydrogens a read reaction brings are the layout's, shown or not.
    if (GraphicsMolecule* molecule = m_diagram->graphicsMolecule())
        for (GraphicsAtom* atom : molecule->atoms())
            if (isLayoutHydrogen(atom))
                atom->setItemFlag(FollowsVisibilityRule, true);
    clean();
    endReplacement();
}

// Only the outermost call decides about history; inner ones just raise the count. If there is
// something to return to, it is recorded now. If not, m_recordShownStep asks for a step once the
// new drawing is up, so that history does not start with a blank.
void ChemicalDiagramGenericReactionController::beginReplacement(bool emptyIsAStep)
{
    if (m_replacements++ > 0)
        return;
    if (emptyIsAStep || hasDrawing())
        m_diagram->recordStep();
    else
        m_recordShownStep = true;
}

// Must match each beginReplacement on every path: a count left above zero would keep later
// replacements from recording a step.
void ChemicalDiagramGenericReactionController::endReplacement()
{
    --m_replacements;
}

// An arrow alone counts as a drawing. The diagram must be set, which the callers check.
bool ChemicalDiagramGenericReactionController::hasDrawing() const
{
    const GraphicsMolecule* molecule = m_diagram->graphicsMolecule();
    return m_arrowItem || (molecule && !molecule->atoms().isEmpty());
}

// Lines the components up, shows them as one query and puts the arrow between the sides. The
// indexing of the rectangles relies on components() listing the reactants before the products.
void ChemicalDiagramGenericReactionController::showReaction(GenericReaction& reaction)
{

    const std::vector<SubstructureSearchQuery*> components = reaction.components();
    std::vector<QRectF> rects;
    rects.reserve(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) {
            const QRectF& previous = rects.back();
            const QRectF own = componentRect(*components[i]);
            // Puts the component's left edge componentSpacing right of its neighbour's right edge.
            // With the neighbour at 0 to 4 and the component at 10 to 16, dx is 2 + 2 + 2 + 3 - 13
            // = -4, which moves it to 6 to 12. The first component stays where it is.
            const double dx = previous.center().x() + previous.width() / 2.0 + componentSpacing +
                              own.width() / 2.0 - own.center().x();
            const double dy = previous.center().y() - own.center().y();
            translateQuery(*components[i], float(dx), float(dy));
        }
        // Measured after the shift, because the next component is placed against this rectangle.
        rects.push_back(componentRect(*components[i]));
    }

    auto merged = boost::make_shared<SubstructureSearchQuery>();
    for (const SubstructureSearchQuery* component : components)
        mergeQueryInto(*merged, *component);
    m_diagram->setQuery(merged, 0);

    setAtomVisibility(true);
    // The toolkit may lay atoms of a crowded component on top of one another.
    resolveAtomOverlaps(m_diagram->graphicsMolecule());
    m_diagram->fitToView();

    const GraphicsMolecule* molecule = m_diagram->graphicsMolecule();
    const std::size_t reactantCount = reaction.reactants().size();
    const bool hasProducts = !reaction.products().empty();
    // Reactants alone get no arrow, unless clean() asks to keep the one that was shown.
    if (!molecule || rects.empty() || (!hasProducts && !m_keepArrow))
        return;
    // The arrow goes between the sides, also when both are flat; with one side empty, beside
    // the other, so that no component changes its side.
    const QRectF& before = reactantCount > 0 ? rects[reactantCount - 1] : rects.front();
    const QRectF& after = hasProducts ? rects[reactantCount] : rects.back();
    // With reactants ending at 4 and products starting at 6, the arrow is centred on 5. With only
    // a product starting at 0, the range is -2 to 0 and the centre -1, so the product stays on the
    // right.
    const double left = reactantCount > 0 ? before.right() : after.left() - componentSpacing;
    const double right = hasProducts ? after.left() : before.right() + componentSpacing;
    const double middle =
        (std::min(before.top(), after.top()) + std::max(before.bottom(), after.bottom())) / 2.0;
    setArrowPosition(modelPointToScene(QPointF((left + right) / 2.0, middle), molecule), true);
}

// Replaces the arrow, so there is at most one. When centred, the point is the arrow's horizontal
// middle; otherwise it becomes the item's own position, as history steps store it.
void ChemicalDiagramGenericReactionController::setArrowPosition(const QPointF& point, bool centred)
{
    if (!m_diagram)
        return;
    deleteArrowItem();
    m_arrowItem = createArrowItem(m_diagram);
    if (!m_arrowItem)
        return;
    if (centred)
        centreItemHorizontallyAt(m_arrowItem, point);
    else
        m_arrowItem->setPos(point);
    anchorArrow();
}

// Notes where the molecule item stands now; followMolecule() measures the next shift from here.
void ChemicalDiagramGenericReactionController::anchorArrow()
{
    m_anchorMolecule = m_diagram ? m_diagram->graphicsMolecule() : nullptr;
    if (m_anchorMolecule)
        m_anchorMoleculePosition = m_anchorMolecule->pos();
}

// Moves the arrow by as much as the molecule item has moved since the last anchoring: from x 10 to
// 25 shifts it by 15. Anchoring again at the end keeps a shift from being applied twice. After a
// change of molecule item the distance means nothing, so the arrow stays and is only anchored
// anew.
void ChemicalDiagramGenericReactionController::followMolecule()
{
    const GraphicsMolecule* molecule = m_diagram ? m_diagram->graphicsMolecule() : nullptr;
    // The remembered pointer is only compared, never followed, as its molecule may be gone.
    if (m_arrowItem && molecule && molecule == m_anchorMolecule)
        m_arrowItem->moveBy(molecule->pos().x() - m_anchorMoleculePosition.x(),
                            molecule->pos().y() - m_anchorMoleculePosition.y());
    anchorArrow();
}

// Brings the arrow up to date first; otherwise a moved molecule could have its components read on
// the wrong side.
std::shared_ptr<GenericReaction> ChemicalDiagramGenericReactionController::currentReaction()
{
    followMolecule();
    return reaction();
}

// Returns an x for the arrow's tail that leaves every component on its side: the wanted one if it
// does, else one that centres the arrow in the gap, else the middle between the nearest centres.
// Both sides need a component, because an empty side leaves an infinite bound and the result may
// then be infinite.
double ChemicalDiagramGenericReactionController::sideKeepingArrowX(const GenericReaction& reaction,
                                                                   double tailX) const
{
    const GraphicsMolecule* molecule = m_diagram ? m_diagram->graphicsMolecule() : nullptr;
    if (!molecule)
        return tailX;
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    double lastReactantCentre = -unbounded;
    double reactantsRight = -unbounded;
    for (const SubstructureSearchQuery& reactant : reaction.reactants()) {
        lastReactantCentre = std::max(lastReactantCentre, componentCentre(reactant).x());
        reactantsRight = std::max(reactantsRight, sceneRectOf(reactant, molecule).right());
    }
    double firstProductCentre = unbounded;
    double productsLeft = unbounded;
    for (const SubstructureSearchQuery& product : reaction.products()) {
        firstProductCentre = std::min(firstProductCentre, componentCentre(product).x());
        productsLeft = std::min(productsLeft, sceneRectOf(product, molecule).left());
    }
    // A reactant's centre lies left of the tail, a product's on it or right of it.
    const auto keepsSides = [&](double x) {
        return x > lastReactantCentre && x <= firstProductCentre;
    };
    if (keepsSides(tailX))
        return tailX;
    const double width = m_arrowItem ? m_arrowItem->boundingRect().width() : 0.0;
    // Half the width is taken off because x is the arrow's left end. With reactants ending at 20,
    // products starting at 40 and a width of 10, x is 25 and the arrow covers 25 to 35.
    const double inGap = (reactantsRight + productsLeft - width) / 2.0;
    if (keepsSides(inGap))
        return inGap;
    return (lastReactantCentre + firstProductCentre) / 2.0;
}

// Rebuilds the signs from scratch, each side on its own, so that none lands between the last
// reactant and the first product.
void ChemicalDiagramGenericReactionController::updatePlusSigns()
{
    deletePlusSigns();
    if (!m_diagram || !m_diagram->graphicsMolecule())
        return;
    const std::shared_ptr<GenericReaction> current = reaction();
    if (!current || isEmptyReaction(*current))
        return;
    const GraphicsMolecule* molecule = m_diagram->graphicsMolecule();
    for (const auto* side : {&current->reactants(), &current->products()})
        for (const QPointF& position : plusSignPositions(*side, molecule))
            addPlusSign(position);
}

void ChemicalDiagramGenericReactionController::addPlusSign(const QPointF& scenePoint)
{
    if (!m_diagram || !m_diagram->scene())
        return;
    auto* plus = new QGraphicsTextItem(QStringLiteral("+"));
    QFont font(QStringLiteral("Times"), 15);
    font.setBold(true);
    plus->setFont(font);
    m_diagram->scene()->addItem(plus);
    // Centred after the font is set, since the item's size depends on it.
    setItemCentre(plus, scenePoint);
    m_plusSigns.append(plus);
}

// With fromCoordinates, an atom shows when it has a defined position or no model atom behind it;
// otherwise it keeps its present state. Hydrogens on stereo centres are shown in both cases.
void ChemicalDiagramGenericReactionController::setAtomVisibility(bool fromCoordinates)
{
    GraphicsMolecule* molecule = m_diagram ? m_diagram->graphicsMolecule() : nullptr;
    if (!molecule)
        return;
    for (GraphicsAtom* atom : molecule->atoms()) {
        bool visible = atom->isDisplayed();
        if (fromCoordinates)
            visible = !atom->atom() || atom->atom()->position().isDefined();
        if (isHydrogenOnStereoCentre(atom))
            visible = true;
        atom->setVisible(visible);
    }
    // Bonds come after the atoms, once every atom has its final visibility.
    for (GraphicsBond* bond : molecule->bonds())
        bond->updateVisibility();
}

void ChemicalDiagramGenericReactionController::updateScene()
{
    if (m_diagram && m_diagram->scene())
        m_diagram->scene()->update(QRectF());
}

void ChemicalDiagramGenericReactionController::normalizeMaps()
{
    // The rebuilt reaction is dropped afterwards, so the renumbering reaches the drawing only
    // through atoms that the two share.
    if (const std::shared_ptr<GenericReaction> current = reaction())
        current->normalizeAtomMaps();
}

// Common end of arrow changes. The maps are renumbered only when components may have changed
// sides; with the sides kept, the user's numbers stay.
void ChemicalDiagramGenericReactionController::finishArrowChange(bool sidesKept)
{
    updatePlusSigns();
    if (!sidesKept)
        normalizeMaps();
    updateScene();
    emit reactionChanged();
}

void ChemicalDiagramGenericReactionController::addArrowSymbol(QPointF pos)
{
    if (!m_diagram)
        return;
    // Read before the arrow moves, because afterwards the old sides could no longer be told. Sides
    // are kept only if both have components; otherwise the new position is free to divide them.
    const std::shared_ptr<GenericReaction> before = currentReaction();
    const bool keepSides = before && !before->reactants().empty() && !before->products().empty();
    // The step keeps the arrow where it was before the move.
    m_diagram->recordStep();
    setArrowPosition(pos, true);
    if (keepSides && m_arrowItem) {
        // pos was the arrow's middle, but sides depend on its tail, so the x after centring is
        // what gets checked.
        m_arrowItem->setX(sideKeepingArrowX(*before, m_arrowItem->x()));
        anchorArrow();
    }
    finishArrowChange(keepSides);
}

// Leaves an empty drawing with an arrow at the origin.
void ChemicalDiagramGenericReactionController::reset()
{
    if (!m_diagram)
        return;
    beginReplacement();
    clear();
    setArrowPosition(QPointF(0.0, 0.0), true);
    // If nothing was drawn before, the step is recorded here, with the arrow already in place, and
    // the request is cleared so that it is not recorded twice.
    if (std::exchange(m_recordShownStep, false))
        m_diagram->recordStep();
    finishArrowChange();
    endReplacement();
}

void ChemicalDiagramGenericReactionController::clear()
{
    deleteArrowItem();
    deletePlusSigns();
    if (!m_diagram)
        return;
    m_diagram->clear(0);
    // The old scene area and zoom go too, so that the next drawing does not inherit them.
    m_diagram->setSceneRect(QRectF());
    m_diagram->setTransform(QTransform());
}

void ChemicalDiagramGenericReactionController::autoMap()
{
    // The reaction is null only without a diagram, so this check also covers the use of m_diagram
    // below.
    const std::shared_ptr<GenericReaction> current = currentReaction();
    if (!current)
        return;
    m_diagram->recordStep();
    current->autoMap();
    updateScene();
    emit reactionChanged();
}

void ChemicalDiagramGenericReactionController::clearAtomMappings()
{
    const std::shared_ptr<GenericReaction> current = currentReaction();
    if (!current)
        return;
    // Recorded before the maps are cleared, so that undo brings them back.
    m_diagram->recordStep();
    current->clearAtomMaps();
    updateScene();
    emit reactionChanged();
}

void ChemicalDiagramGenericReactionController::mapAtoms(GraphicsAtom* first, GraphicsAtom* second)
{
    const std::shared_ptr<GenericReaction> current = currentReaction();
    if (!current || !first || !second || !first->queryAtom() || !second->queryAtom())
        return;
    m_diagram->recordStep();
    // A refused pair ends here, with no redraw and no signal.
    if (!current->mapAtoms(first->queryAtom().get(), second->queryAtom().get()))
        return;
    updateScene();
    emit reactionChanged();
}

// Rebuilds the reaction from the drawing, lays out its components and shows it again as one
// replacement. With nothing drawn it falls back to reset().
void ChemicalDiagramGenericReactionController::clean()
{
    const std::shared_ptr<GenericReaction> current = currentReaction();
    if (!current || isEmptyReaction(*current)) {
        reset();
        return;
    }
    beginReplacement();
    try {
        layOutReactionComponents(*current);
    } catch (const std::exception& error) {
        // The components keep the layout they had.
        qWarning() << "The reaction could not be laid out:" << error.what();
    }
    // A shown arrow stays, also right of reactants that have no products yet.
    m_keepArrow = m_arrowItem && m_arrowItem->isVisible();
    setReaction(*current);
    m_keepArrow = false;
    endReplacement();
}

void ChemicalDiagramGenericReactionController::onStructureChanged()
{
    // The arrow catches up first, as the change may have moved the molecule.
    followMolecule();
    if (m_fitPending) {
        // Cleared before fitting, so that a structure change signalled meanwhile does not start
        // another fit.
        m_fitPending = false;
        if (m_diagram) {
            m_diagram->fitToView();
            // Fitting can move the molecule as well, so the arrow follows again before the step
            // below stores its position.
            followMolecule();
            m_diagram->setSceneRect(m_diagram->scene()->sceneRect());
            if (std::exchange(m_recordShownStep, false))
                m_diagram->recordStep();
        }
    }
    updatePlusSigns();
    updateScene();
    emit reactionChanged();
}

// Called when the history returns to a step. A QPointF puts the arrow back at that exact position;
// anything else means that the step had none. The position already suits the restored molecule, so
// the arrow is anchored and not shifted by followMolecule().
void ChemicalDiagramGenericReactionController::restoreArrow(const QVariant& position)
{
    deleteArrowItem();
    if (position.typeId() == QMetaType::QPointF) {
        m_arrowItem = createArrowItem(m_diagram);
        if (m_arrowItem)
            m_arrowItem->setPos(position.toPointF());
    }
    // The step's maps come back as they were kept, without a renumbering.
    anchorArrow();
    updatePlusSigns();
    updateScene();
    emit reactionChanged();
}

// One entry per history step, with nullopt for a step without an arrow, so that the indices agree
// with historyIndex(). Without a diagram the list is empty.
QList<std::optional<QPointF>> ChemicalDiagramGenericReactionController::arrowHistory() const
{
    QList<std::optional<QPointF>> positions;
    for (int index = 0; m_diagram && index < m_diagram->historySize(); ++index) {
        const QVariant position = m_diagram->historySideState(index);
        positions.append(position.typeId() == QMetaType::QPointF
                             ? std::optional<QPointF>(position.toPointF())
                             : std::nullopt);
    }
    return positions;
}

int ChemicalDiagramGenericReactionController::historyIndex() const
{
    return m_diagram ? m_diagram->historyIndex() : -1;
}

void ChemicalDiagramGenericReactionController::deleteArrowItem()
{
    delete m_arrowItem;
    // Other methods test this pointer to learn whether there is an arrow, so it must not outlive
    // the item.
    m_arrowItem = nullptr;
}

void ChemicalDiagramGenericReactionController::deletePlusSigns()
{
    // Deleting a graphics item also takes it out of its scene.
    qDeleteAll(m_plusSigns);
    m_plusSigns.clear();
}
