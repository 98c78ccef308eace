/*
 * Finds the atom, bond and linker items under a viewport point without testing every item of the
 * scene. Changes only mark an item dirty in its molecule's grid; the next look-up files the dirty
 * items again before it reads any cell. hitItemsAt takes the scene's molecules from a process-wide
 * registry, asks their grids for candidates and puts these through the scene's own kind of test,
 * or falls back on QGraphicsView::items where the grids cannot stand for it. Registry and grids
 * hold bare pointers, so the join, leave and forget calls must come as items change hands or die.
 */
#include "canvas/ItemHitGrid.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

/// Filed bounds and looked-up rects are widened by this much, so that rounding at a cell's edge
/// never leaves out an item the exact test would find.
constexpr double filingMargin = 0.5;
/// Cells further out than this from the origin are not numbered: such an item is a candidate of
/// every look-up.
constexpr double farthestCell = 1e9;

bool isHitType(const QGraphicsItem* item)
{
    const int type = item->type();
    return type == GraphicsAtom::Type || type == GraphicsBond::Type || type == GraphicsLinker::Type;
}

/// As the scene widens a rect without width or height before testing it.
void widenFlatRect(QRectF& rect)
{
    // QRectF::intersects is false for a rect of zero width or height, so without this an exactly
    // horizontal or vertical item could never be hit.
    if (!rect.width())
        rect.adjust(-0.00001, 0, 0.00001, 0);
    if (!rect.height())
        rect.adjust(0, -0.00001, 0, 0.00001);
}

/// The scene's test of one item against a scene rect under IntersectsItemShape, for an item that
/// does not ignore transformations, under a parent that clips nothing.
bool sceneRectHits(const QGraphicsItem* item, const QRectF& sceneRect)
{
    // The scene skips items below this opacity as well; skipped items are not counted as tested.
    if (!item->isVisible() || item->effectiveOpacity() < 0.001)
        return false;
    ++hitWork().itemsTested;
    QRectF bounds = item->boundingRect();
    widenFlatRect(bounds);
    const QTransform transform = item->sceneTransform();
    const bool translateOnly = transform.type() <= QTransform::TxTranslate;
    const QRectF sceneBounds = translateOnly ? bounds.translated(transform.dx(), transform.dy())
                                             : transform.mapRect(bounds);
    // The cheap test on bounds comes first, so that the shape is only asked of items whose bounds
    // meet the rect.
    if (!sceneRect.intersects(sceneBounds))
        return false;
    QPainterPath rectPath;
    rectPath.addRect(sceneRect);
    // collidesWithPath takes item coordinates: for an item at (100, 50), a scene rect at (103, 52)
    // becomes one at (3, 2).
    if (translateOnly)
        rectPath.translate(-transform.dx(), -transform.dy());
    else
        rectPath = transform.inverted().map(rectPath);
    return item->collidesWithPath(rectPath, Qt::IntersectsItemShape);
}

struct SceneMolecules
{
    /// The scene's molecules with the order in which they joined it.
    std::vector<std::pair<GraphicsMolecule*, std::uint64_t>> molecules;
    /// An item of the three kinds joined the scene outside a scene molecule.
    bool strays = false;
};

// The two maps change together in noteMoleculeScene. The counter only grows, so a molecule that
// leaves and joins again counts as the latest.
struct HitRegistry
{
    QHash<const QGraphicsScene*, SceneMolecules> scenes;
    QHash<const GraphicsMolecule*, QGraphicsScene*> sceneOf;
    std::uint64_t joined = 0;
};

HitRegistry& registry()
{
    // Never destroyed: molecules deleted by static destructors still leave it.
    static HitRegistry* const kept = new HitRegistry;
    return *kept;
}

} // namespace

HitWork& hitWork()
{
    static HitWork work;
    return work;
}

// The cell size is fixed here for the grid's life. The fallback of 30 keeps the divisions in
// cellsOf from dividing by zero or a negative length.
ItemHitGrid::ItemHitGrid(const GraphicsMolecule& molecule)
    : m_molecule(molecule),
      m_cellSize(molecule.settings().bondLength() > 0 ? molecule.settings().bondLength() : 30.0)
{
}

// Nothing needs marking before the first renew, which takes in every child anyway. Many notes of
// one item between two look-ups cost a single filing.
void ItemHitGrid::note(const QGraphicsItem* item)
{
    if (m_built && item)
        m_dirty.insert(item);
}

// Uses the item as a key only and never dereferences it. The flag forces new ranks: a new child
// allocated at the old address could otherwise pass for the one that left and never be filed.
void ItemHitGrid::forget(const QGraphicsItem* item)
{
    if (!m_built)
        return;
    m_dirty.remove(item);
    unfile(item);
    m_childRemoved = true;
}

// Column in the high 32 bits, row in the low ones. The row goes through an unsigned 32-bit value
// so that its sign does not spill into the column: column 1, row −1 gives 0x00000001FFFFFFFF. The
// farthestCell limit lies within the 32-bit range, so no two cells share a key.
std::uint64_t ItemHitGrid::key(std::int64_t column, std::int64_t row)
{
    return (std::uint64_t(std::uint32_t(std::int32_t(column))) << 32) |
           std::uint32_t(std::int32_t(row));
}

ItemHitGrid::Cells ItemHitGrid::cellsOf(const QRectF& rect) const
{
    // Rounds down rather than towards zero, which would merge the cells on both sides of the
    // origin. With cells of 30, a rect from −5 to 35 covers columns −1 to 1.
    const double left = std::floor(rect.left() / m_cellSize);
    const double right = std::floor(rect.right() / m_cellSize);
    const double top = std::floor(rect.top() / m_cellSize);
    const double bottom = std::floor(rect.bottom() / m_cellSize);
    // Must come before the conversion to integers, which is undefined for NaN and for values out
    // of range. The default Cells has right below left, which callers read as no cells.
    for (const double edge : {left, right, top, bottom})
        if (!std::isfinite(edge) || std::abs(edge) > farthestCell)
            return {};
    return {std::int64_t(left), std::int64_t(top), std::int64_t(right), std::int64_t(bottom)};
}

void ItemHitGrid::unfile(const QGraphicsItem* item)
{
    const auto filed = m_filed.constFind(item);
    if (filed == m_filed.cend())
        return;
    // Walks the cells recorded at filing, not the item's present bounds: it may have moved since,
    // or be half destroyed.
    const Cells cells = *filed;
    for (std::int64_t column = cells.left; column <= cells.right; ++column)
        for (std::int64_t row = cells.top; row <= cells.bottom; ++row) {
            const auto cell = m_cells.find(key(column, row));
            if (cell == m_cells.end())
                continue;
            std::erase(*cell, item);
            // Dropping empty cells keeps m_cells.size() the number of occupied cells, which
            // candidates() weighs against the size of a rect.
            if (cell->empty())
                m_cells.erase(cell);
        }
    m_filed.erase(filed);
    m_linkers.remove(const_cast<QGraphicsItem*>(item));
    m_unplaced.remove(const_cast<QGraphicsItem*>(item));
    m_untransformable.remove(item);
}

void ItemHitGrid::file(QGraphicsItem* item)
{
    unfile(item);
    if (!isHitType(item))
        return;
    ++hitWork().itemsFiled;
    if (item->type() == GraphicsLinker::Type)
        m_linkers.insert(item);
    // Noted before the visibility test, so a hidden item of this kind also makes usable() false.
    if (item->flags() & QGraphicsItem::ItemIgnoresTransformations)
        m_untransformable.insert(item);
    // A hidden item is never found: it is filed again once shown.
    if (!item->isVisible()) {
        // The empty record takes up no cell, but tells renew that this child has been dealt with.
        m_filed.insert(item, Cells{});
        return;
    }
    // Parent coordinates are the molecule's, so moving or scaling the molecule itself leaves the
    // filing valid.
    const QRectF bounds = item->mapRectToParent(item->boundingRect())
                              .adjusted(-filingMargin, -filingMargin, filingMargin, filingMargin);
    const Cells cells = cellsOf(bounds);
    m_filed.insert(item, cells);
    // Not finite or too far out: no cell holds it, so candidates() adds it to each answer from
    // m_unplaced.
    if (cells.right < cells.left) {
        m_unplaced.insert(item);
        return;
    }
    for (std::int64_t column = cells.left; column <= cells.right; ++column)
        for (std::int64_t row = cells.top; row <= cells.bottom; ++row)
            m_cells[key(column, row)].push_back(item);
}

// Brings ranks and cells up to date in two steps: first the child list is compared with the kept
// copy, which may add dirty items, then the dirty items are filed with those whose bounds depend
// on them.
void ItemHitGrid::renew()
{
    const QList<QGraphicsItem*> children = m_molecule.childItems();
    const bool childrenChanged = !m_built || children.constData() != m_children.constData() ||
                                 children.size() != m_children.size();
    // Children only added since (a tool's atom, a new bond): the ranks kept stand.
    if (childrenChanged && m_built && !m_childRemoved && children.size() > m_children.size() &&
        std::equal(m_children.cbegin(), m_children.cend(), children.cbegin())) {
        for (qsizetype index = m_children.size(); index < children.size(); ++index) {
            m_rank.insert(children[index], index);
            m_dirty.insert(children[index]);
        }
        // Sharing the list's buffer again lets the next renew see by one pointer comparison that
        // nothing changed.
        m_children = children;
    } else if (childrenChanged) {
        m_childRemoved = false;
        m_children = children;
        m_rank.clear();
        m_rank.reserve(children.size());
        for (qsizetype index = 0; index < children.size(); ++index)
            m_rank.insert(children[index], index);
        // Collected first, because unfile erases from m_filed, which must not happen while
        // iterating over it.
        std::vector<const QGraphicsItem*> gone;
        for (auto filed = m_filed.cbegin(); filed != m_filed.cend(); ++filed)
            if (!m_rank.contains(filed.key()))
                gone.push_back(filed.key());
        for (const QGraphicsItem* item : gone)
            unfile(item);
        // Children already filed keep their cells, since a new order changes only their ranks.
        for (QGraphicsItem* child : children)
            if (!m_filed.contains(child))
                m_dirty.insert(child);
        m_built = true;
    }
    if (m_dirty.isEmpty())
        return;
    // A bond's and a linker's bounds follow their atoms' centres, which follow the atoms'
    // labels.
    bool atomChanged = false;
    std::vector<QGraphicsItem*> changed;
    changed.reserve(m_dirty.size());
    for (const QGraphicsItem* item : std::as_const(m_dirty)) {
        // The rank test comes before any dereference: an item without a rank is no longer a child
        // and may be gone, so it is only unfiled by its address.
        if (!m_rank.contains(item)) {
            unfile(item);
            continue;
        }
        auto* child = const_cast<QGraphicsItem*>(item);
        changed.push_back(child);
        if (auto* atom = qgraphicsitem_cast<GraphicsAtom*>(child)) {
            atomChanged = true;
            for (GraphicsBond* bond : atom->bonds())
                if (m_rank.contains(bond))
                    changed.push_back(bond);
        }
    }
    m_dirty.clear();
    // Any changed atom refiles all linkers, as nothing here tells which linkers hang on which
    // atom.
    if (atomChanged)
        changed.insert(changed.end(), m_linkers.cbegin(), m_linkers.cend());
    // A bond can be listed for itself and for both its atoms; sorting by address lets unique leave
    // it once.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (QGraphicsItem* item : changed)
        file(item);
}

bool ItemHitGrid::usable()
{
    // Flags may have changed since the last look-up, so the set is only right after renewing.
    renew();
    return m_untransformable.isEmpty();
}

std::vector<QGraphicsItem*> ItemHitGrid::candidates(const QRectF& rect)
{
    renew();
    std::vector<QGraphicsItem*> found(m_unplaced.cbegin(), m_unplaced.cend());
    const Cells cells =
        cellsOf(rect.adjusted(-filingMargin, -filingMargin, filingMargin, filingMargin));
    const double cellCount = (double(cells.right) - double(cells.left) + 1) *
                             (double(cells.bottom) - double(cells.top) + 1);
    // Bounds the work by the drawing rather than the rect: a rect over 10 × 10 cells in a drawing
    // with 40 occupied ones walks the filed items instead of 100 keys.
    if (cells.right < cells.left || cellCount > double(m_cells.size())) {
        // A rect wider than the drawing, or not finite: every filed item.
        for (auto filed = m_filed.cbegin(); filed != m_filed.cend(); ++filed) {
            const Cells& at = filed.value();
            if (cells.right < cells.left ||
                (at.right >= at.left && at.left <= cells.right && cells.left <= at.right &&
                 at.top <= cells.bottom && cells.top <= at.bottom))
                found.push_back(const_cast<QGraphicsItem*>(filed.key()));
        }
    } else {
        for (std::int64_t column = cells.left; column <= cells.right; ++column)
            for (std::int64_t row = cells.top; row <= cells.bottom; ++row) {
                const auto cell = m_cells.constFind(key(column, row));
                if (cell != m_cells.cend())
                    found.insert(found.end(), cell->cbegin(), cell->cend());
            }
    }
    // An item lies in each cell it touches, so it may be found several times. Sorting by address
    // removes the repeats; the second sort restores child order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::sort(found.begin(), found.end(), [this](QGraphicsItem* first, QGraphicsItem* second) {
        return m_rank.value(first) < m_rank.value(second);
    });
    hitWork().candidates += found.size();
    return found;
}

// Nothing is tested beyond the cells: an atom that merely shares a cell with the rect is included,
// so callers needing exact hits must test further.
QList<GraphicsAtom*> atomsFiledNear(const GraphicsMolecule& molecule, const QRectF& rect)
{
    QList<GraphicsAtom*> atoms;
    for (QGraphicsItem* item : molecule.hitGrid().candidates(rect))
        if (auto* atom = qgraphicsitem_cast<GraphicsAtom*>(item))
            atoms.append(atom);
    return atoms;
}

QList<QGraphicsItem*> scannedItemsAt(const QGraphicsView& view, const QPoint& viewportPoint)
{
    const auto* molecule = qobject_cast<const ChemicalDiagramWidget*>(&view)
                               ? static_cast<const ChemicalDiagramWidget&>(view).graphicsMolecule()
                               : nullptr;
    if (!molecule)
        return view.items(viewportPoint);
    // The scene asks the scene molecule for its bounds several times per look-up.
    const GraphicsMolecule::KeptBounds keptBounds(*molecule);
    return view.items(viewportPoint);
}

QList<QGraphicsItem*> hitItemsAt(const QGraphicsView& view, const QPoint& viewportPoint)
{
    const QGraphicsScene* scene = view.scene();
    if (!scene)
        return {};
    const auto kept = registry().scenes.constFind(scene);
    // The scene tests a polygon, not a rect, under a rotated or sheared view.
    if (kept == registry().scenes.cend() || kept->strays ||
        view.transform().type() > QTransform::TxScale)
        return scannedItemsAt(view, viewportPoint);
    // The pixel as a 1 × 1 rect in scene coordinates; at a view scale of 2 it covers 0.5 × 0.5
    // scene units.
    const QRectF sceneRect = view.viewportTransform().inverted().mapRect(
        QRectF(viewportPoint.x(), viewportPoint.y(), 1, 1));
    // Topmost first: higher z, then joined later.
    std::vector<std::pair<GraphicsMolecule*, std::uint64_t>> molecules = kept->molecules;
    std::sort(molecules.begin(), molecules.end(), [](const auto& first, const auto& second) {
        if (first.first->zValue() != second.first->zValue())
            return first.first->zValue() > second.first->zValue();
        return first.second > second.second;
    });
    // With any of these flags on the molecule, clipping or placement of its children no longer
    // matches what sceneRectHits assumes.
    const QGraphicsItem::GraphicsItemFlags unkept = QGraphicsItem::ItemClipsChildrenToShape |
                                                    QGraphicsItem::ItemContainsChildrenInShape |
                                                    QGraphicsItem::ItemIgnoresTransformations;
    QList<QGraphicsItem*> found;
    for (const auto& [molecule, joined] : molecules) {
        if (!molecule->isVisible())
            continue;
        bool invertible = false;
        const QTransform toMolecule = molecule->sceneTransform().inverted(&invertible);
        ItemHitGrid& grid = molecule->hitGrid();
        // Returns the scan's whole answer and drops what was found so far, so the two sources
        // never mix in one list. A parent would also make the molecule's z value incomparable with
        // the others'.
        if (molecule->parentItem() || (molecule->flags() & unkept) || !invertible || !grid.usable())
            return scannedItemsAt(view, viewportPoint);
        const std::vector<QGraphicsItem*> near = grid.candidates(toMolecule.mapRect(sceneRect));
        // Child order runs from bottom to top, so it is read backwards to give the topmost item
        // first.
        for (auto item = near.crbegin(); item != near.crend(); ++item)
            if (sceneRectHits(*item, sceneRect))
                found.append(*item);
    }
    return found;
}

// Leaving comes before joining, so a molecule is never listed in two scenes; a null scene only
// takes it out.
void noteMoleculeScene(GraphicsMolecule* molecule, QGraphicsScene* scene)
{
    HitRegistry& kept = registry();
    if (QGraphicsScene* old = kept.sceneOf.take(molecule)) {
        const auto entry = kept.scenes.find(old);
        if (entry != kept.scenes.end()) {
            std::erase_if(entry->molecules,
                          [molecule](const auto& joined) { return joined.first == molecule; });
            // An entry with strays outlives its last molecule: otherwise one joining later would
            // start a fresh entry with the flag false.
            if (entry->molecules.empty() && !entry->strays)
                kept.scenes.erase(entry);
        }
    }
    if (!scene)
        return;
    kept.sceneOf.insert(molecule, scene);
    kept.scenes[scene].molecules.emplace_back(molecule, ++kept.joined);
}

bool sceneHoldsMolecule(const QGraphicsScene* scene, const GraphicsMolecule* molecule)
{
    // Compares addresses only, so the molecule may be dead. An unknown one yields null, which the
    // test of scene keeps from matching.
    return scene && molecule && registry().sceneOf.value(molecule) == scene;
}

void noteStrayHitItem(const QGraphicsItem* item)
{
    // Only a direct child of a scene molecule is no stray, because the grids file direct children
    // alone. An item without a parent counts as a stray.
    if (item && item->scene() && !dynamic_cast<GraphicsMolecule*>(item->parentItem()))
        registry().scenes[item->scene()].strays = true;
}

void noteHitGeometry(const QGraphicsItem* item)
{
    if (const GraphicsMolecule* molecule = sceneMoleculeOf(item))
        if (ItemHitGrid* grid = molecule->keptHitGrid())
            grid->note(item);
}

void noteHitItemChange(const QGraphicsItem* item, int change)
{
    // Qt sends the position and transform changes only to items with ItemSendsGeometryChanges set.
    // A change of z value is not listed, as it alters only the child order, which renew takes from
    // the child list.
    switch (change) {
    case QGraphicsItem::ItemPositionHasChanged:
    case QGraphicsItem::ItemTransformHasChanged:
    case QGraphicsItem::ItemRotationHasChanged:
    case QGraphicsItem::ItemScaleHasChanged:
    case QGraphicsItem::ItemTransformOriginPointHasChanged:
    case QGraphicsItem::ItemFlagsHaveChanged:
    case QGraphicsItem::ItemVisibleHasChanged:
        noteHitGeometry(item);
        break;
    // A new parent or scene can make the item a stray, or a child that its new molecule has yet to
    // file, so both are told.
    case QGraphicsItem::ItemParentHasChanged:
    case QGraphicsItem::ItemSceneHasChanged:
        noteStrayHitItem(item);
        noteHitGeometry(item);
        break;
    default:
        break;
    }
}
