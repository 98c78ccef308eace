#pragma once

// The drawing tool: a drag draws a bond of standard length from an atom or a new carbon,
// snapped to fixed angles; a click on empty space places a carbon whose label can be typed; a
// click on a bond changes its order or, in wedge mode, its wedge.

#include "sketcher/DrawingDragTool.h"

#include <QPoint>
#include <QPointF>

#include <optional>

class GraphicsAtom;
class GraphicsBond;

class ChemistrySketcherDrawTool : public DrawingDragTool
{
public:
    explicit ChemistrySketcherDrawTool(ChemicalDiagramWidget* view);

    void setWedgeMode(bool on) { m_wedgeMode = on; }
    bool wedgeMode() const { return m_wedgeMode; }

    void activate() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    /// One bond length from the start towards the pointer, on the nearest snapping angle.
    QPointF snappedBondEnd(const QPointF& start, const QPointF& pointer) const;

protected:
    void resetDrag() override;
    void ensureTemporaryItem() override;
    void removeTemporaryItem() override;

private:
    GraphicsBond* addDrawnBond(GraphicsAtom* first, GraphicsAtom* second);
    /// A press just off an atom whose bond towards the pointer would run through that atom
    /// starts at it: the start atom lies on it while that holds, else at the press point.
    void placeStartBeside(const QPointF& pointer);

    bool m_wedgeMode = false;
    GraphicsBond* m_temporaryBond = nullptr;
    /// Where a press off every atom put the start atom (scene molecule coordinates).
    std::optional<QPointF> m_pressPoint;
    /// The atom next to the press that the start atom lies on, or null.
    GraphicsAtom* m_startBeside = nullptr;
};

/// The angles (degrees, as QLineF::angle measures them) a drawn bond snaps to.
inline constexpr double drawnBondAngles[] = {
    0,   22.5,  30,  45,  60,  67.5,  90,  112.5, 120, 135, 142.5, 150,  157.5,
    180, 202.5, 210, 225, 240, 247.5, 270, 292.5, 300, 315, 330,   337.5};

/// Changes a clicked bond: its order in plain mode, its wedge in wedge mode.
void cycleBondType(GraphicsBond* bond, bool wedgeMode);
/// Sets the drawn type, makes the query bond require it and drops the stereo match annotations.
void setDrawnBondType(GraphicsBond* bond, int type);
