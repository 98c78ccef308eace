#include "canvas/AtomOverlaps.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"

#include <QHash>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

/// Space left between two boxes pushed apart, so that rounding leaves them apart.
constexpr double separationGap = 1.0;
constexpr int maximumSweeps = 200;
/// Radians; off the axes, so that grid rows and columns of atoms part too.
constexpr double coincidentPartingAngle = 1.0;

struct AtomBox
{
    GraphicsAtom* item = nullptr;
    QPointF start;
    QPointF centre;
    double halfWidth = 0;
    double halfHeight = 0;
};

/// How far two boxes must move apart along the unit direction so that they no longer
/// overlap (0 when they do not): the nearer of the two axes that can separate them.
double separationAlong(const AtomBox& a, const AtomBox& b, QPointF direction)
{
    const double needX = a.halfWidth + b.halfWidth + separationGap;
    const double needY = a.halfHeight + b.halfHeight + separationGap;
    const double dx = std::abs(b.centre.x() - a.centre.x());
    const double dy = std::abs(b.centre.y() - a.centre.y());
    if (dx >= needX - separationGap || dy >= needY - separationGap)
        return 0;
    constexpr double infinite = std::numeric_limits<double>::infinity();
    const double alongX =
        std::abs(direction.x()) > 1e-9 ? (needX - dx) / std::abs(direction.x()) : infinite;
    const double alongY =
        std::abs(direction.y()) > 1e-9 ? (needY - dy) / std::abs(direction.y()) : infinite;
    return std::min(alongX, alongY);
}

/// The direction from a to b. Boxes on one point part along one fixed direction, the lower
/// index first, so that two atom groups laid on top of each other slide apart unbent.
QPointF partingDirection(const AtomBox& a, const AtomBox& b)
{
    const QPointF d = b.centre - a.centre;
    const double length = std::hypot(d.x(), d.y());
    if (length > 1e-6)
        return d / length;
    return QPointF(std::cos(coincidentPartingAngle), std::sin(coincidentPartingAngle));
}

qint64 cellKey(qint64 column, qint64 row)
{
    return (column << 32) ^ (row & 0xffffffff);
}

/// One pass over the pairs that share or neighbour a grid cell; true when a pair was moved.
bool separationSweep(std::vector<AtomBox>& boxes, QPointF cellSize)
{
    QHash<qint64, std::vector<std::size_t>> cells;
    const auto cellOf = [&cellSize](QPointF p) {
        return std::pair<qint64, qint64>(qint64(std::floor(p.x() / cellSize.x())),
                                         qint64(std::floor(p.y() / cellSize.y())));
    };
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        const auto [column, row] = cellOf(boxes[index].centre);
        cells[cellKey(column, row)].push_back(index);
    }
    bool moved = false;
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        const auto [column, row] = cellOf(boxes[index].centre);
        for (qint64 dc = -1; dc <= 1; ++dc)
            for (qint64 dr = -1; dr <= 1; ++dr) {
                const auto cell = cells.constFind(cellKey(column + dc, row + dr));
                if (cell == cells.constEnd())
                    continue;
                for (const std::size_t other : *cell) {
                    if (other <= index)
                        continue;
                    AtomBox& a = boxes[index];
                    AtomBox& b = boxes[other];
                    const QPointF direction = partingDirection(a, b);
                    const double distance = separationAlong(a, b, direction);
                    if (distance <= 0)
                        continue;
                    a.centre -= direction * (distance / 2);
                    b.centre += direction * (distance / 2);
                    moved = true;
                }
            }
    }
    return moved;
}

} // namespace

void resolveAtomOverlaps(GraphicsMolecule* molecule)
{
    if (!molecule)
        return;
    std::vector<AtomBox> boxes;
    QPointF cellSize(1, 1);
    for (GraphicsAtom* item : molecule->atoms()) {
        if (!item->isVisible())
            continue;
        const QRectF rect = item->boundingRect();
        AtomBox box{item, item->centre(), item->centre(), rect.width() / 2, rect.height() / 2};
        cellSize.setX(std::max(cellSize.x(), 2 * box.halfWidth + separationGap));
        cellSize.setY(std::max(cellSize.y(), 2 * box.halfHeight + separationGap));
        boxes.push_back(box);
    }
    bool moved = false;
    for (int sweep = 0; sweep < maximumSweeps; ++sweep) {
        if (!separationSweep(boxes, cellSize))
            break;
        moved = true;
    }
    if (!moved)
        return;
    const double scale = molecule->bondLength();
    const auto follow = [scale](GraphicsAtom* item, QPointF centre) {
        item->setCentre(centre);
        if (item->atom() && item->atom()->position().isDefined() && scale > 0) {
            const QPointF model = sceneToModelCoordinate(centre, scale);
            item->atom()->setPosition(corvane::XYCoordinate(float(model.x()), float(model.y())));
        }
    };
    for (const AtomBox& box : boxes) {
        const QPointF shift = box.centre - box.start;
        if (shift.isNull())
            continue;
        for (GraphicsAtom* neighbour : box.item->neighbours())
            if (!neighbour->isVisible() && neighbour->atom() &&
                neighbour->atom()->elementType() == corvane::Hydrogen)
                follow(neighbour, neighbour->centre() + shift);
        follow(box.item, box.centre);
    }
    for (GraphicsBond* bond : molecule->bonds())
        bond->updateHighlight();
}
