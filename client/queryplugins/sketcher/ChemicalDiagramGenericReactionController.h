#pragma once

// Turns the one query structure drawn on a diagram into a reaction and back: the reaction arrow
// and "+" items in the diagram's scene, the split of the drawn components into reactants (left
// of the arrow) and products, the layout of a reaction that arrives from outside, the arrow's
// position kept with each step of the diagram's undo history, and the atom-map operations on the
// drawn atoms. It owns no reaction: every operation builds a fresh one from the scene.

#include <QList>
#include <QObject>
#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

class ChemicalDiagramWidget;
class GenericReaction;
class GraphicsAtom;
class GraphicsMolecule;
class QGraphicsItem;
class QVariant;
class SubstructureSearchQuery;

class ChemicalDiagramGenericReactionController : public QObject
{
    Q_OBJECT

public:
    explicit ChemicalDiagramGenericReactionController(ChemicalDiagramWidget* diagram = nullptr);
    ~ChemicalDiagramGenericReactionController() override;

    /// Attaches to the diagram (null detaches nothing and only stores it); forgets the arrow and
    /// the "+" signs without deleting items. From then on every undo step of the diagram keeps
    /// the arrow's position, and undo and redo put the arrow back with the drawing.
    void setDiagram(ChemicalDiagramWidget* diagram);
    ChemicalDiagramWidget* diagram() const { return m_diagram; }

    /// A new reaction of the drawn components sorted left to right: those whose centre lies
    /// left of a visible arrow are reactants, the others products; with no arrow all are
    /// reactants. Null without a diagram.
    std::shared_ptr<GenericReaction> reaction() const;
    /// Clears the diagram and shows the reaction's components left to right with the arrow
    /// between reactants and products. Moves the reaction's own components.
    void setReaction(GenericReaction& reaction);
    /// A reaction read from a file or the clipboard: shown, its atoms visible by their
    /// positions, then cleaned, all as one undo step.
    void showReadReaction(GenericReaction& reaction);
    /// Gives both atoms one new map number when the reaction allows it.
    void mapAtoms(GraphicsAtom* first, GraphicsAtom* second);
    /// Atom items visible by their model position (fromCoordinates) or by their display rule;
    /// hydrogens on wedged stereo centres are always shown.
    void setAtomVisibility(bool fromCoordinates);

    /// Replaces the arrow by one at the point: its tail there, or centred horizontally on it.
    void setArrowPosition(const QPointF& point, bool centred);
    void updatePlusSigns();
    void addPlusSign(const QPointF& scenePoint);
    /// Centroid of the component's atoms as a scene point; (0, 0) without a scene molecule.
    QPointF componentCentre(const SubstructureSearchQuery& component) const;
    void updateScene();

    QGraphicsItem* arrowItem() const { return m_arrowItem; }
    const QList<QGraphicsItem*>& plusSigns() const { return m_plusSigns; }
    /// The arrow's position kept with each entry of the diagram's undo history, in list order;
    /// none for an entry made while there was no arrow.
    QList<std::optional<QPointF>> arrowHistory() const;
    /// The diagram's history index; -1 without a diagram or before the first step.
    int historyIndex() const;

signals:
    void reactionChanged();

public slots:
    /// Puts the arrow centred on the point as one undo step. While both sides have components,
    /// the arrow keeps them: a point over a reactant or product moves it sideways between them.
    void addArrowSymbol(QPointF pos);
    void autoMap();
    void clearAtomMappings();
    /// New 2D coordinates for every component, laid out again around the arrow; sides and maps
    /// stay as they are.
    void clean();
    /// An empty diagram with an arrow centred on (0, 0).
    void reset();
    /// Removes the drawing, the arrow and the "+" signs; the undo history stays.
    void clear();

private slots:
    void onStructureChanged();

private:
    /// The components laid out left to right, merged into the diagram, the arrow between the
    /// sides; may throw when the chemistry behind the items refuses the structure.
    void showReaction(GenericReaction& reaction);
    /// The common end of the arrow operations: "+" signs, maps when the sides may have changed,
    /// repaint, signal.
    void finishArrowChange(bool sidesKept = false);
    /// The reaction after the arrow has caught up with the drawing.
    std::shared_ptr<GenericReaction> currentReaction();
    /// The arrow stands on the drawing: when a layout step has moved the scene molecule (a fit,
    /// a centring), the arrow moves with it.
    void followMolecule();
    void anchorArrow();
    /// The arrow's tail x nearest to `tailX` that leaves every component of `reaction` on its
    /// side: the given x when it does, else the middle of the gap between the sides.
    double sideKeepingArrowX(const GenericReaction& reaction, double tailX) const;
    /// Puts back the arrow an undo step kept: at its position, or none.
    void restoreArrow(const QVariant& position);
    void normalizeMaps();
    /// Reset, clean and a new reaction replace the drawing: what is drawn becomes the undo step
    /// before them, or, with nothing drawn, the fitted result becomes the first one (unless the
    /// empty diagram is a step of its own, as before a read reaction). Nested replacements
    /// belong to the outermost.
    void beginReplacement(bool emptyIsAStep = false);
    void endReplacement();
    /// Whether the diagram shows atoms or an arrow.
    bool hasDrawing() const;
    void deleteArrowItem();
    void deletePlusSigns();

    ChemicalDiagramWidget* m_diagram = nullptr;
    QGraphicsItem* m_arrowItem = nullptr;
    QList<QGraphicsItem*> m_plusSigns;
    // The scene molecule and its position when the arrow was last put on the drawing; only
    // compared, never used to reach the item.
    const GraphicsMolecule* m_anchorMolecule = nullptr;
    QPointF m_anchorMoleculePosition;
    bool m_fitPending = false;
    // Set while Clean shows the reaction again: an arrow goes beside reactants alone too.
    bool m_keepArrow = false;
    bool m_recordShownStep = false;
    int m_replacements = 0;
};

/// Scene points between neighbouring components of one side where a "+" goes: the gaps of the
/// left-to-right order, or of the top-to-bottom order when that finds more; a gap needs a
/// rectangle of positive width and height. None for fewer than two components.
QList<QPointF> plusSignPositions(const std::vector<SubstructureSearchQuery>& components,
                                 const GraphicsMolecule* molecule);
