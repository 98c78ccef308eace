#pragma once

// The scene item of one bond: joins two atom items, holds the model bond and the query bond,
// and draws plain, double, triple and wedged bonds, query styles, labels and its highlight.

#include "canvas/BondDrawing.h"
#include "canvas/QAnnotations.h"
#include "chemistry/Bond.h"
#include "query/QueryBond.h"

#include "canvas/GraphicsAtom.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLineF>
#include <QList>
#include <QSet>

#include <array>
#include <cstdint>

class GraphicsAtom;
class GraphicsMolecule;
class QGraphicsPathItem;

enum GraphicsBondOption : std::uint32_t
{
    BondHoverHighlights = 0x1,
    BondEditable = 0x2,
    BondErasable = 0x4,
};

class GraphicsBond : public QGraphicsItem
{
public:
    enum
    {
        Type = UserType + 2
    };
    int type() const override { return Type; }

    /// The drawing style of ordinary bonds; any other value draws the cut style.
    static constexpr int standardDrawingStyle = 4;

    GraphicsBond(GraphicsAtom* begin, GraphicsAtom* end, QGraphicsItem* parent);
    ~GraphicsBond() override;

    corvane::BondPtr bond() const { return m_bond; }
    void setBond(const corvane::BondPtr& bond) { m_bond = bond; }
    QueryBondPtr queryBond() const { return m_queryBond; }
    void setQueryBond(const QueryBondPtr& queryBond) { m_queryBond = queryBond; }

    GraphicsAtom* beginAtom() const { return m_beginAtom; }
    GraphicsAtom* endAtom() const { return m_endAtom; }
    /// The end atom for the begin atom, otherwise the begin atom.
    GraphicsAtom* otherAtom(const GraphicsAtom* atom) const;
    void setBeginAtom(GraphicsAtom* atom);
    void setEndAtom(GraphicsAtom* atom);

    std::uint32_t options() const { return m_state.options; }
    void setOption(std::uint32_t bits, bool on);
    int drawingStyle() const { return m_state.drawingStyle; }
    void setDrawingStyle(int style) { m_state.drawingStyle = style; }
    std::uint8_t toolFlag() const { return m_state.toolFlag; }
    void setToolFlag(std::uint8_t flag) { m_state.toolFlag = flag; }
    QAnnotations& annotations() { return m_state.annotations; }
    const QAnnotations& annotations() const { return m_state.annotations; }
    int penStyle() const { return m_state.penStyle; }
    void setPenStyle(int style)
    {
        m_state.penStyle = style;
        update();
    }

    /// What a new item starts with and renew resets, apart from the model objects, the atoms and
    /// the Qt item state; the line width of the molecule's settings is applied after it.
    struct ResettableState
    {
        /// The centre line the highlight outline was made for.
        QLineF highlightLine;
        std::uint32_t options = BondEditable | BondErasable;
        double lineWidth = 2.0;
        std::uint8_t toolFlag = 0;
        int drawingStyle = standardDrawingStyle;
        int penStyle = Qt::SolidLine;
        QAnnotations annotations;

        bool operator==(const ResettableState&) const = default;
    };
    const ResettableState& resettableState() const { return m_state; }

    /// True when the bond has a query bond and its view is in query mode.
    bool showsQuery() const;
    bool isAromatic() const;
    /// Centre to centre, in the parent's coordinates.
    QLineF centreLine() const;
    /// The line between the atoms cut at labels, in item coordinates.
    QLineF drawnLine() const;
    /// The lines of an unwedged bond in item coordinates.
    QList<QLineF> bondLines() const;
    GraphicsMolecule* parentMolecule() const;

    QGraphicsPathItem* highlightItem();
    /// Deletes the outline, when there is one.
    void deleteHighlightItem();
    void setHighlighted(bool on);
    void updateHighlight();
    void updateVisibility();
    /// Called by an atom item that moved: the geometry follows.
    void atomMoved();
    /// Makes the item over as a new item of the bond between the two atoms, as addBond makes
    /// one, keeping only its Qt object.
    void renew(const corvane::BondPtr& bond, GraphicsAtom* begin, GraphicsAtom* end);
    /// Lets go of both atoms (and leaves their bond lists alone), as before renew.
    void detachAtoms();
    /// Under the pointer since before a renew, the item takes the hover highlight again.
    void replayHover();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    /// Re-shapes the existing highlight item when the centre line has moved.
    void refreshHighlightPath();
    QList<QLineF> doubleBondLines(double spacing) const;
    /// The line shortened where it enters a label of the bond's atoms.
    QLineF outsideLabels(QLineF line) const;
    void drawWedged(QPainter* painter);
    void drawLines(QPainter* painter, QPen& pen);
    void drawCutMark(QPainter* painter) const;

    corvane::BondPtr m_bond;
    /// Kept by renew, as the atom item's.
    bool m_hovered = false;
    QueryBondPtr m_queryBond;
    GraphicsAtom* m_beginAtom = nullptr;
    GraphicsAtom* m_endAtom = nullptr;
    QGraphicsPathItem* m_highlightItem = nullptr;
    ResettableState m_state;
};

using DoubleBondSideCandidate = BasicDoubleBondSideCandidate<GraphicsBond, GraphicsAtom>;

/// Rows of visible bonds (bond at the first atom, the bond, bond at the second atom).
QList<DoubleBondSideCandidate> doubleBondSideCandidates(const GraphicsBond* bond);
/// The chosen row's four atoms, or four nulls.
std::array<GraphicsAtom*, 4> chooseDoubleBondSide(const GraphicsBond* bond);

inline std::array<GraphicsAtom*, 2> itemAtoms(const GraphicsBond& bond)
{
    return {bond.beginAtom(), bond.endAtom()};
}

/// Moves the atoms of every selected item of the kind in the scene once by the delta.
template <class Item> void moveAtomsOfSelectedItems(QGraphicsScene* scene, const QPointF& delta)
{
    if (!scene)
        return;
    QSet<GraphicsAtom*> atoms;
    for (QGraphicsItem* selected : scene->selectedItems())
        if (const auto* item = qgraphicsitem_cast<const Item*>(selected))
            for (GraphicsAtom* atom : itemAtoms(*item))
                if (atom)
                    atoms.insert(atom);
    for (GraphicsAtom* atom : atoms)
        atom->moveBy(delta.x(), delta.y());
}
