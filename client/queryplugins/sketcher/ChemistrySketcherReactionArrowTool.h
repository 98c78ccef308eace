#pragma once

// The reaction sketcher's tool that places the reaction arrow: a preview arrow follows the
// pointer and a press puts the reaction's arrow there.

#include "sketcher/SketcherToolBase.h"

class ChemicalDiagramGenericReactionController;
class QGraphicsItem;

class ChemistrySketcherReactionArrowTool : public SketcherToolBase
{
public:
    explicit ChemistrySketcherReactionArrowTool(
        ChemicalDiagramGenericReactionController* controller);
    ~ChemistrySketcherReactionArrowTool() override;

    void activate() override;
    /// Blank: only the preview shows where the pointer is.
    QCursor cursor() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void postWheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QGraphicsItem* previewArrow() const { return m_preview; }

private:
    /// Shows the preview centred horizontally on the viewport point.
    void followPointer(const QPoint& viewportPoint);

    ChemicalDiagramGenericReactionController* m_controller = nullptr;
    QGraphicsItem* m_preview = nullptr;
};
