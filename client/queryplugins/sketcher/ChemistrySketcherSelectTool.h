#pragma once

// The selection tool: a lasso on empty space selects the items whose centres it encloses, a
// drag on an item moves the selection and merges a dropped atom into the atom it lands on, the
// wheel turns the selected atoms and a double click on a bond changes it. A move, a double-click
// change and each wheel notch are one undo step apiece.

#include "canvas/DiagramEdit.h"
#include "sketcher/SketcherToolBase.h"

#include <QHash>
#include <QList>
#include <QPointF>

#include <optional>

class GraphicsAtom;
class QGraphicsItem;
class QGraphicsPathItem;

class ChemistrySketcherSelectTool : public SketcherToolBase
{
public:
    enum GestureState
    {
        Idle = 0,
        PressedOnItem = 1,
        Moving = 2,
        DrawingLasso = 3,
    };

    explicit ChemistrySketcherSelectTool(ChemicalDiagramWidget* view);
    ~ChemistrySketcherSelectTool() override;

    void activate() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    /// Escape cancels a move or a lasso in progress.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    /// Puts the moved items back and the selection as it was at the press; no undo step.
    void cancelGesture() override;

    /// Wheel zoom off while atoms are selected, else as it was at installation.
    void updateWheelZoom();
    /// The scene atoms that move with the selection, in scene order.
    QList<GraphicsAtom*> atomsToMove() const;
    /// Created on first use in the view's scene: red dotted pen, no brush.
    QGraphicsPathItem* lassoItem();
    GestureState state() const { return m_state; }

private:
    void deleteLasso();
    void selectInsideLasso(bool keepSelection);
    /// The moved atoms with the hydrogens that follow them: none of them is a drop target.
    QList<GraphicsAtom*> movingAtoms() const;
    /// Moves each following hydrogen by as much as its atom moved since the press.
    void moveFollowingHydrogens();

    GestureState m_state = Idle;
    QGraphicsPathItem* m_lasso = nullptr;
    QList<GraphicsAtom*> m_movedAtoms;
    /// Hydrogens that the view's drag leaves behind but whose atom moves: they follow it.
    QList<GraphicsAtom*> m_followingHydrogens;
    /// The undo step of a move: stored at the press, pushed when atoms were moved.
    std::optional<DiagramEdit> m_move;
    /// The wheel turned the selection while an item was held: the release pushes the step.
    bool m_turnedWhileHeld = false;
    // What a cancelled gesture puts back.
    QHash<QGraphicsItem*, QPointF> m_positionsAtPress;
    QList<QGraphicsItem*> m_selectionAtPress;
    bool m_cancelled = false;
};

/// Selected atoms with their hydrogens, by degrees about their centroid; a turn of the whole
/// drawing becomes the view's clean-up reference.
void rotateSelection(ChemicalDiagramWidget* view, double degrees);
