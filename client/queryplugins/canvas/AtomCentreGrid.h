#pragma once

// Atom item centres bucketed in square cells, so that the nearest centre to a point is found
// among the items near it instead of among all of them.

#include <QHash>
#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <vector>

class GraphicsAtom;

class AtomCentreGrid
{
public:
    /// Cells of the given side (a bond length suits atoms).
    explicit AtomCentreGrid(double cellSize);

    /// Room for that many items.
    void reserve(std::size_t items);
    /// Keeps the item's centre; an item already kept moves there.
    void place(const GraphicsAtom* item, QPointF centre);
    /// The distance from the point to the nearest kept centre of an item other than the excluded
    /// one, measured as QLineF::length does; infinity when there is none.
    double nearestDistance(QPointF point, const GraphicsAtom* excluded) const;

private:
    struct Cell
    {
        std::int64_t column = 0;
        std::int64_t row = 0;
        bool operator==(const Cell&) const = default;
    };
    /// The entries of a cell are a list through next, from the cell's first entry.
    struct Entry
    {
        const GraphicsAtom* item = nullptr;
        QPointF centre;
        Cell cell;
        std::ptrdiff_t next = -1;
    };
    friend std::size_t qHash(const Cell& cell, std::size_t seed) noexcept
    {
        return qHashMulti(seed, cell.column, cell.row);
    }

    Cell cellOf(QPointF point) const;
    /// Takes the entry out of its cell's list.
    void unlink(std::ptrdiff_t entry);
    /// Distances to the entries of one cell into the nearest so far.
    void measureCell(const Cell& cell, QPointF point, const GraphicsAtom* excluded,
                     double& nearest) const;

    double m_cellSize;
    std::vector<Entry> m_entries;
    QHash<Cell, std::ptrdiff_t> m_firstOfCell;
    QHash<const GraphicsAtom*, std::ptrdiff_t> m_entryOfItem;
    /// The occupied cells' extent, which bounds the search.
    Cell m_lowest;
    Cell m_highest;
};
