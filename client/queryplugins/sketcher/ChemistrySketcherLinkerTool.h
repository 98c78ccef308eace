#pragma once

// The linker tool: a drag from an atom (or from empty space, which places a carbon) to another
// atom or to empty space draws a variable-length linker; a click on a bond replaces the bond by a
// linker between its two atoms. Linkers are labelled "L1", "L2", ...

#include "sketcher/SketcherToolBase.h"

#include <QPointF>
#include <QString>

class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;

class ChemistrySketcherLinkerTool : public SketcherToolBase
{
public:
    ChemistrySketcherLinkerTool(ChemicalDiagramWidget* view, bool allowNewAtoms);

    void activate() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// Escape cancels the linker being dragged.
    void keyPressEvent(QKeyEvent* event) override;

    /// The first enabled atom at the viewport point other than the drag's own atoms.
    GraphicsAtom* otherAtomAt(const QPointF& viewPoint) const;
    /// The viewport point where a dragged linker ends: the centre of another atom under the
    /// pointer, else 1.6 or 3.2 bond lengths from the press on a multiple of 22.5 degrees.
    QPointF snappedLinkerEnd(const QPointF& pressPosition, const QPointF& pointer) const;
    /// "L" with the lowest number no other linker of the scene carries.
    QString nextLabel(const GraphicsLinker* newLinker) const;

private:
    void reset();
    QPointF viewPointOf(const GraphicsAtom* atom) const;
    /// The existing atom under the tool atom's centre, or null.
    GraphicsAtom* existingAtomUnder(const GraphicsAtom* toolAtom) const;
    void addFinishedLinker(GraphicsAtom* first, GraphicsAtom* second);

    bool m_allowNewAtoms = true;
    bool m_dragging = false;
    GraphicsAtom* m_startAtom = nullptr;
    GraphicsAtom* m_endAtom = nullptr;
    GraphicsLinker* m_temporaryLinker = nullptr;
    GraphicsBond* m_pressedBond = nullptr;
    QPointF m_pressPosition;
};
