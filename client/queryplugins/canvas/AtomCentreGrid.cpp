#include "canvas/AtomCentreGrid.h"

#include "canvas/LayoutWork.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>

AtomCentreGrid::AtomCentreGrid(double cellSize) : m_cellSize(cellSize > 0 ? cellSize : 1.0) {}

AtomCentreGrid::Cell AtomCentreGrid::cellOf(QPointF point) const
{
    return {std::int64_t(std::floor(point.x() / m_cellSize)),
            std::int64_t(std::floor(point.y() / m_cellSize))};
}

void AtomCentreGrid::place(const GraphicsAtom* item, QPointF centre)
{
    const Cell cell = cellOf(centre);
    if (const auto kept = m_cellOfItem.constFind(item); kept != m_cellOfItem.constEnd()) {
        std::vector<Entry>& entries = m_cells[*kept];
        entries.erase(std::find_if(entries.begin(), entries.end(),
                                   [item](const Entry& entry) { return entry.item == item; }));
        if (entries.empty())
            m_cells.remove(*kept);
    }
    if (m_cellOfItem.isEmpty()) {
        m_lowest = m_highest = cell;
    } else {
        m_lowest = {std::min(m_lowest.column, cell.column), std::min(m_lowest.row, cell.row)};
        m_highest = {std::max(m_highest.column, cell.column), std::max(m_highest.row, cell.row)};
    }
    m_cellOfItem.insert(item, cell);
    m_cells[cell].push_back({item, centre});
}

void AtomCentreGrid::measureCell(const Cell& cell, QPointF point, const GraphicsAtom* excluded,
                                 double& nearest) const
{
    const auto found = m_cells.constFind(cell);
    if (found == m_cells.constEnd())
        return;
    for (const Entry& entry : *found) {
        if (entry.item == excluded)
            continue;
        ++layoutWork().distanceChecks;
        nearest = std::min(nearest, QLineF(point, entry.centre).length());
    }
}

double AtomCentreGrid::nearestDistance(QPointF point, const GraphicsAtom* excluded) const
{
    double nearest = std::numeric_limits<double>::infinity();
    if (m_cellOfItem.isEmpty())
        return nearest;
    const Cell centre = cellOf(point);
    // Rings of cells around the point's cell: a centre in ring k lies farther than (k - 1) cells
    // away, so once the nearest found is within that, no farther ring holds a nearer one.
    const std::int64_t lastRing = std::max(
        {std::abs(centre.column - m_lowest.column), std::abs(centre.column - m_highest.column),
         std::abs(centre.row - m_lowest.row), std::abs(centre.row - m_highest.row)});
    for (std::int64_t ring = 0; ring <= lastRing; ++ring) {
        if (nearest <= double(ring - 1) * m_cellSize)
            break;
        const std::int64_t firstColumn = std::max(centre.column - ring, m_lowest.column);
        const std::int64_t lastColumn = std::min(centre.column + ring, m_highest.column);
        const std::int64_t firstRow = std::max(centre.row - ring, m_lowest.row);
        const std::int64_t lastRow = std::min(centre.row + ring, m_highest.row);
        for (std::int64_t column = firstColumn; column <= lastColumn; ++column) {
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
