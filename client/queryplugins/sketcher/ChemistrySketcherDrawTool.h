#pragma once

// The drawing tool: a drag draws a bond of standard length from an atom or a new carbon,
// snapped to fixed angles; a click on empty space places a carbon whose label can be typed; a
// click on a bond changes its order or, in wedge mode, its wedge.

#include "sketcher/SketcherToolBase.h"

#include <QPoint>
#include <QPointF>

class GraphicsAtom;
class GraphicsBond;

class ChemistrySketcherDrawTool : public SketcherToolBase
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
    /// Escape cancels the bond being dragged.
    void keyPressEvent(QKeyEvent* event) override;
    /// Removes the atoms and bond of the drag in progress; the drawing stays as before the press.
    void cancelDrag();

    /// The first enabled atom at the viewport point other than the drag's own atoms.
    GraphicsAtom* otherAtomAt(const QPointF& viewPoint) const;
    /// One bond length from the start towards the pointer, on the nearest snapping angle.
    QPointF snappedBondEnd(const QPointF& start, const QPointF& pointer) const;

private:
    GraphicsBond* addDrawnBond(GraphicsAtom* first, GraphicsAtom* second);
    void reset();

    bool m_dragging = false;
    bool m_wedgeMode = false;
    GraphicsAtom* m_startAtom = nullptr;
    GraphicsBond* m_temporaryBond = nullptr;
    GraphicsAtom* m_endAtom = nullptr;
};

/// The angles (degrees, as QLineF::angle measures them) a drawn bond snaps to.
inline constexpr double drawnBondAngles[] = {
    0,   22.5,  30,  45,  60,  67.5,  90,  112.5, 120, 135, 142.5, 150,  157.5,
    180, 202.5, 210, 225, 240, 247.5, 270, 292.5, 300, 315, 330,   337.5};

/// The first enabled atom at the viewport point (rounded to whole pixels) other than the two
/// skipped ones, or null.
GraphicsAtom* enabledAtomAt(const ChemicalDiagramWidget* view, const QPointF& viewPoint,
                            const GraphicsAtom* skipped, const GraphicsAtom* alsoSkipped);
/// The atom a drawing drag starts from: on an enabled atom under the pointer a copy of its
/// element and charge at its centre, else a carbon at the point; no text interaction and no label
/// editing on hover. Null without a scene molecule.
GraphicsAtom* addDrawingStartAtom(SketcherToolBase* tool, GraphicsAtom* under,
                                  const QPoint& viewportPoint);
/// Changes a clicked bond: its order in plain mode, its wedge in wedge mode.
void cycleBondType(GraphicsBond* bond, bool wedgeMode);
/// Sets the drawn type, makes the query bond require it and drops the stereo match annotations.
void setDrawnBondType(GraphicsBond* bond, int type);
