#pragma once

// The linker tool: a drag from an atom (or from empty space, which places a carbon) to another
// atom or to empty space draws a variable-length linker; a click on a bond replaces the bond by a
// linker between its two atoms. Linkers are labelled "L1", "L2", ...

#include "sketcher/DrawingDragTool.h"

#include <QPointF>
#include <QString>

class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;

class ChemistrySketcherLinkerTool : public DrawingDragTool
{
public:
    ChemistrySketcherLinkerTool(ChemicalDiagramWidget* view, bool allowNewAtoms);

    void activate() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    /// The viewport point where a dragged linker ends: the centre of another atom under the
    /// pointer, else 1.6 or 3.2 bond lengths from the press on a multiple of 22.5 degrees.
    QPointF snappedLinkerEnd(const QPointF& pressPosition, const QPointF& pointer) const;
    /// "L" with the lowest number no other linker of the scene carries.
    QString nextLabel(const GraphicsLinker* newLinker) const;

protected:
    void resetDrag() override;
    void ensureTemporaryItem() override;
    void removeTemporaryItem() override;

private:
    void addFinishedLinker(GraphicsAtom* first, GraphicsAtom* second);

    bool m_allowNewAtoms = true;
    GraphicsLinker* m_temporaryLinker = nullptr;
    GraphicsBond* m_pressedBond = nullptr;
    QPointF m_pressPosition;
};
