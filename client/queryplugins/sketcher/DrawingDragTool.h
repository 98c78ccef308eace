#pragma once

// The drag that the draw and linker tools share: a press makes a start atom (on an existing
// atom a copy of it), the drag moves an end atom with a temporary bond or linker between the
// two, a release puts the existing atoms in the places of the tool atoms that lie on them, and
// Escape cancels the drag.

#include "canvas/DiagramEdit.h"
#include "sketcher/SketcherToolBase.h"

#include <QPoint>
#include <QPointF>

#include <optional>

class GraphicsAtom;

class DrawingDragTool : public SketcherToolBase
{
public:
    using SketcherToolBase::SketcherToolBase;

    /// Escape cancels the drag in progress.
    void keyPressEvent(QKeyEvent* event) override;
    /// Removes the atoms and the temporary item of the drag in progress; the drawing stays as
    /// before the press and no step is recorded.
    void cancelGesture() override;
    /// The first enabled atom at the viewport point other than the drag's own atoms.
    GraphicsAtom* otherAtomAt(const QPointF& viewPoint) const;

protected:
    /// The viewport point of the atom's centre.
    QPointF viewPointOf(const GraphicsAtom* atom) const;
    /// The existing atom under the tool atom's centre, or null.
    GraphicsAtom* existingAtomUnder(const GraphicsAtom* toolAtom) const;
    /// Forgets the drag's atoms and items; they stay in the scene.
    virtual void resetDrag();
    /// Adds the temporary bond or linker between the start and end atoms unless it is there.
    virtual void ensureTemporaryItem() = 0;
    virtual void removeTemporaryItem() = 0;

    /// The start atom at the press: on an enabled atom under the pointer a copy of its element
    /// and charge at its centre, else a carbon at the point; no text interaction and no label
    /// editing on hover. Null without a scene molecule.
    GraphicsAtom* addStartAtom(GraphicsAtom* under, const QPoint& viewportPoint);
    /// Moves the end atom to the point (scene molecule coordinates), made there on the first
    /// move, marks it and adds the temporary item; its carbon label shows unless another atom is
    /// at the pointer.
    void moveEndAtom(const QPointF& point, const QPointF& pointer);
    /// A click without a drag: the start atom goes when it lies on an existing atom, else it
    /// stays as a lone atom whose label can be typed at once.
    void settleClickedStartAtom(GraphicsAtom* existing);
    /// The existing atom, which takes the place of the tool atom (deleted); else the tool atom.
    GraphicsAtom* keptAtom(GraphicsAtom* toolAtom, GraphicsAtom* existing);
    /// After a release: the scene learns what lies under the pointer, so that an atom drawn there
    /// is hovered and takes typed letters at once.
    void replayPointer(const QMouseEvent* release);
    /// The two ends of a finished drag: no mark, automatic carbon labels, and the first one's
    /// label editable on hover again.
    static void settleEnds(GraphicsAtom* first, GraphicsAtom* second);

    /// The undo step of the gesture: stored at the press, pushed once it changed the drawing.
    std::optional<DiagramEdit> m_edit;
    bool m_dragging = false;
    GraphicsAtom* m_startAtom = nullptr;
    GraphicsAtom* m_endAtom = nullptr;
};
