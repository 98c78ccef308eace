/*
 * Finds how far a point is from the nearest of many item centres without measuring them all.
 * Entries live in one vector and refer to each other by index; one hash leads from a cell to the
 * first entry of its list, the other from an item to its entry. Placing an item updates all three
 * together, and a query walks rings of cells outwards from the point. Entries are moved but not
 * dropped, so an index stays valid as the vector grows.
 */
#include "canvas/AtomCentreGrid.h"

#include "canvas/LayoutWork.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>

// A size that is zero, negative or NaN fails the test and becomes 1.0, so cellOf() has a positive
// divisor.
AtomCentreGrid::AtomCentreGrid(double cellSize) : m_cellSize(cellSize > 0 ? cellSize : 1.0) {}

AtomCentreGrid::Cell AtomCentreGrid::cellOf(QPointF point) const
{
    // Rounds down, not towards zero: with cells of 10, x = -5 falls in column -1 and x = 5 in
    // column 0. Truncation would put both in column 0, a cell twice as wide, and break the ring
    // distances in nearestDistance().
    return {std::int64_t(std::floor(point.x() / m_cellSize)),
            std::int64_t(std::floor(point.y() / m_cellSize))};
}

void AtomCentreGrid::reserve(std::size_t items)
{
    m_entries.reserve(items);
    m_firstOfCell.reserve(qsizetype(items));
    m_entryOfItem.reserve(qsizetype(items));
}

void AtomCentreGrid::unlink(std::ptrdiff_t entry)
{
    const auto first = m_firstOfCell.find(m_entries[std::size_t(entry)].cell);
    const std::ptrdiff_t next = m_entries[std::size_t(entry)].next;
    // The hash holds the first entry, so removing that one changes the hash; a cell left empty
    // loses its key, as place() and measureCell() take a found key to mean a list.
    if (*first == entry) {
        if (next < 0)
            m_firstOfCell.erase(first);
        else
            *first = next;
        return;
    }
    std::ptrdiff_t before = *first;
    while (m_entries[std::size_t(before)].next != entry)
        before = m_entries[std::size_t(before)].next;
    m_entries[std::size_t(before)].next = next;
}

void AtomCentreGrid::place(const GraphicsAtom* item, QPointF centre)
{
    const Cell cell = cellOf(centre);
    if (m_entries.empty()) {
        m_lowest = m_highest = cell;
    } else {
        // The extent only grows: an item that moves away leaves it as it was, which costs extra
        // lookups but misses no cell.
        m_lowest = {std::min(m_lowest.column, cell.column), std::min(m_lowest.row, cell.row)};
        m_highest = {std::max(m_highest.column, cell.column), std::max(m_highest.row, cell.row)};
    }
    std::ptrdiff_t entry = 0;
    if (const auto kept = m_entryOfItem.constFind(item); kept != m_entryOfItem.cend()) {
        entry = *kept;
        // Must come before the entry's cell is overwritten below, because unlink() finds the old
        // list through it.
        unlink(entry);
    } else {
        entry = std::ptrdiff_t(m_entries.size());
        m_entries.push_back({item, centre, cell, -1});
        m_entryOfItem.insert(item, entry);
    }
    // Taken only after push_back(), which may move the vector's storage.
    Entry& placed = m_entries[std::size_t(entry)];
    placed.centre = centre;
    placed.cell = cell;
    const auto first = m_firstOfCell.find(cell);
    if (first == m_firstOfCell.end()) {
        placed.next = -1;
        m_firstOfCell.insert(cell, entry);
    } else {
        placed.next = *first;
        *first = entry;
    }
}

void AtomCentreGrid::measureCell(const Cell& cell, QPointF point, const GraphicsAtom* excluded,
                                 double& nearest) const
{
    const auto found = m_firstOfCell.constFind(cell);
    if (found == m_firstOfCell.cend())
        return;
    for (std::ptrdiff_t entry = *found; entry >= 0; entry = m_entries[std::size_t(entry)].next) {
        const Entry& kept = m_entries[std::size_t(entry)];
        if (kept.item == excluded)
            continue;
        ++layoutWork().distanceChecks;
        nearest = std::min(nearest, QLineF(point, kept.centre).length());
    }
}

double AtomCentreGrid::nearestDistance(QPointF point, const GraphicsAtom* excluded) const
{
    double nearest = std::numeric_limits<double>::infinity();
    if (m_entries.empty())
        return nearest;
    const Cell centre = cellOf(point);
    // Rings of cells around the point's cell: a centre in ring k lies farther than (k - 1) cells
    // away, so once the nearest found is within that, no farther ring holds a nearer one.
    const std::int64_t lastRing = std::max(
        {std::abs(centre.column - m_lowest.column), std::abs(centre.column - m_highest.column),
         std::abs(centre.row - m_lowest.row), std::abs(centre.row - m_highest.row)});
    for (std::int64_t ring = 0; ring <= lastRing; ++ring) {
        // With cells of 10 and a nearest of 12, ring 2 is still searched (12 > 10) and ring 3 is
        // not (12 <= 20).
        if (nearest <= double(ring - 1) * m_cellSize)
            break;
        const std::int64_t firstColumn = std::max(centre.column - ring, m_lowest.column);
        const std::int64_t lastColumn = std::min(centre.column + ring, m_highest.column);
        const std::int64_t firstRow = std::max(centre.row - ring, m_lowest.row);
        const std::int64_t lastRow = std::min(centre.row + ring, m_highest.row);
        for (std::int64_t column = firstColumn; column <= lastColumn; ++column) {
            // The two outer columns of a ring are read in full, the columns between only at their
            // top and bottom cells, so no cell is measured twice. In ring 0 the single cell counts
            // as an outer column.
            const bool edgeColumn =
                column == centre.column - ring || column == centre.column + ring;
            if (edgeColumn) {
                for (std::int64_t row = firstRow; row <= lastRow; ++row)
                    measureCell({column, row}, point, excluded, nearest);
                continue;
            }
            for (const std::int64_t row : {centre.row - ring, centre.row + ring})
                if (row >= firstRow && row <= lastRow)
                    measureCell({column, row}, point, excluded, nearest);
        }
    }
    return nearest;
}
