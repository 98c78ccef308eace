#pragma once

// The shown atom, bond and linker items of a scene molecule filed in square cells by their
// bounds in the molecule's coordinates, so that what lies under the pointer, or near a point, is
// tested among the few items filed there instead of among all of them. The items tell their
// molecule when their place or bounds change; the grid files them again when next asked.

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <vector>

class GraphicsAtom;
class GraphicsMolecule;
class QGraphicsItem;
class QGraphicsScene;
class QGraphicsView;

/// Work of the look-ups by place, counted so that tests can tell it from a walk over every item.
struct HitWork
{
    /// Items tested with the scene's own hit test.
    std::size_t itemsTested = 0;
    /// Items a look-up took from the cells it covers.
    std::size_t candidates = 0;
    /// Items filed in their cells.
    std::size_t itemsFiled = 0;
};

/// The process's counts; a test sets them to zero before the work it measures.
HitWork& hitWork();

class ItemHitGrid
{
public:
    explicit ItemHitGrid(const GraphicsMolecule& molecule);

    /// The item's place or bounds may have changed.
    void note(const QGraphicsItem* item);
    /// The item is no longer a child of the molecule (it may be on its way out of memory).
    void forget(const QGraphicsItem* item);

    /// False while a filed item ignores transformations: its bounds in the molecule do not tell
    /// where it is shown.
    bool usable();
    /// The atom, bond and linker children whose bounds may meet the rect (molecule
    /// coordinates), in child order.
    std::vector<QGraphicsItem*> candidates(const QRectF& rect);

private:
    struct Cells
    {
        std::int64_t left = 0;
        std::int64_t top = 0;
        std::int64_t right = -1;
        std::int64_t bottom = -1;
    };

    /// Files every dirty item again and takes the child order anew when it changed.
    void renew();
    void file(QGraphicsItem* item);
    void unfile(const QGraphicsItem* item);
    /// The cells a rect covers; none for a rect that is not finite.
    Cells cellsOf(const QRectF& rect) const;
    static std::uint64_t key(std::int64_t column, std::int64_t row);

    const GraphicsMolecule& m_molecule;
    double m_cellSize;
    bool m_built = false;
    QHash<std::uint64_t, std::vector<QGraphicsItem*>> m_cells;
    QHash<const QGraphicsItem*, Cells> m_filed;
    /// Items whose bounds are not finite: candidates of every look-up.
    QSet<QGraphicsItem*> m_unplaced;
    /// The linker items filed, whose bounds follow their atoms'.
    QSet<QGraphicsItem*> m_linkers;
    QSet<const QGraphicsItem*> m_dirty;
    QSet<const QGraphicsItem*> m_untransformable;
    /// The child list as last ranked: Qt detaches its own list from this copy whenever it adds,
    /// removes or sorts children, so a different buffer means the order may have changed.
    QList<QGraphicsItem*> m_children;
    QHash<const QGraphicsItem*, qsizetype> m_rank;
    /// A child left since the ranks were taken: they are taken anew.
    bool m_childRemoved = false;
};

/// The molecule's atom items whose bounds may meet the rect (molecule coordinates), in child
/// order: every atom whose centre lies in the rect is among them.
QList<GraphicsAtom*> atomsFiledNear(const GraphicsMolecule& molecule, const QRectF& rect);

/// The atom, bond and linker items that QGraphicsView::items gives at the viewport point, in
/// its order (topmost first), found among the items filed near the point; when the kept
/// look-up cannot stand for the scan (a rotated view, a scene item it does not know of), the
/// scan's own answer, of which the callers take the items of their kind.
QList<QGraphicsItem*> hitItemsAt(const QGraphicsView& view, const QPoint& viewportPoint);

/// The scene's own answer, for comparisons.
QList<QGraphicsItem*> scannedItemsAt(const QGraphicsView& view, const QPoint& viewportPoint);

/// Scene molecules tell the look-up when they join or leave a scene; items of the three kinds
/// that join a scene outside a scene molecule make it fall back on the scan for that scene.
void noteMoleculeScene(GraphicsMolecule* molecule, QGraphicsScene* scene);
void noteStrayHitItem(const QGraphicsItem* item);
/// True when that molecule (which may have been deleted since) is in the scene, found without
/// walking the scene's items.
bool sceneHoldsMolecule(const QGraphicsScene* scene, const GraphicsMolecule* molecule);
/// An atom, bond or linker item's place or bounds may have changed.
void noteHitGeometry(const QGraphicsItem* item);
/// What an atom, bond or linker item's itemChange tells the look-up of.
void noteHitItemChange(const QGraphicsItem* item, int change);
