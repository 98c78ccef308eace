#pragma once

// The reaction sketcher's tool that maps atoms by hand: press on a reactant atom, drag the
// dotted line to a product atom and release; when the reaction allows the pair, both atoms get
// one new map number.

#include "sketcher/SketcherToolBase.h"

#include <QPen>

#include <memory>

class ChemicalDiagramGenericReactionController;
class GenericReaction;
class GraphicsAtom;
class GraphicsMolecule;
class QGraphicsLineItem;

class ChemistrySketcherAtomMapTool : public SketcherToolBase
{
public:
    explicit ChemistrySketcherAtomMapTool(ChemicalDiagramGenericReactionController* controller);
    ~ChemistrySketcherAtomMapTool() override;

    void activate() override;
    /// ":resources/mappingcursor.svg" at 21 x 21, hot spot (0, 0).
    QCursor cursor() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    /// Escape ends the drag without mapping.
    void keyPressEvent(QKeyEvent* event) override;

    /// Ends a drag: highlights off, atoms forgotten, line removed.
    void cancelMapping();
    void cancelGesture() override { cancelMapping(); }

    bool isDragging() const { return m_dragging; }
    GraphicsAtom* startAtom() const { return m_startAtom; }
    GraphicsAtom* targetAtom() const { return m_targetAtom; }
    QGraphicsLineItem* line() const { return m_line; }

private:
    ChemicalDiagramGenericReactionController* m_controller = nullptr;
    /// The reaction as it was when the drag started.
    std::shared_ptr<GenericReaction> m_reaction;
    QPen m_linePen;
    bool m_dragging = false;
    GraphicsAtom* m_startAtom = nullptr;
    GraphicsAtom* m_targetAtom = nullptr;
    QGraphicsLineItem* m_line = nullptr;
};

/// Prepares the scene's items for a reaction tool: no label editing, nothing selectable, no
/// hover highlight on bonds and linkers; atoms keep a hover ring only with atomHoverRing and
/// stay movable only with atomsMovable.
void prepareItemsForReactionTool(GraphicsMolecule* molecule, bool atomHoverRing, bool atomsMovable);
