#pragma once

// The scene item of a variable-length linker of a query: a zigzag between two atom items with
// its length range or its label beside the middle.

#include "query/Conditions.h"
#include "query/LinkerConstraints.h"

#include <QColor>
#include <QGraphicsItem>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <string>

class GraphicsAtom;
class GraphicsMolecule;
class QGraphicsPathItem;

enum GraphicsLinkerOption : std::uint32_t
{
    LinkerHoverHighlights = 0x1,
    LinkerEditable = 0x2,
    LinkerAlwaysShowsLength = 0x4,
};

class GraphicsLinker : public QGraphicsItem
{
public:
    enum
    {
        Type = UserType + 3
    };
    int type() const override { return Type; }

    explicit GraphicsLinker(QGraphicsItem* parent);
    ~GraphicsLinker() override;

    void setAtoms(GraphicsAtom* first, GraphicsAtom* second);
    GraphicsAtom* firstAtom() const { return m_firstAtom; }
    GraphicsAtom* secondAtom() const { return m_secondAtom; }

    QString label() const { return m_label; }
    void setLabel(const QString& label) { m_label = label; }
    boost::shared_ptr<Conditions::Condition<int>> lengthCondition() const
    {
        return m_lengthCondition;
    }
    void setLengthCondition(const boost::shared_ptr<Conditions::Condition<int>>& condition)
    {
        m_lengthCondition = condition;
    }
    boost::shared_ptr<LinkerConstraint> constraint() const { return m_constraint; }
    void setConstraint(const boost::shared_ptr<LinkerConstraint>& constraint)
    {
        m_constraint = constraint;
    }
    std::uint32_t options() const { return m_options; }
    void setOption(std::uint32_t bits, bool on);
    /// The path's cyclicity mode: 0 ring bonds allowed, 2 none.
    int cyclicity() const { return m_cyclicity; }
    void setCyclicity(int mode) { m_cyclicity = mode; }
    /// "lower-upper" for an inclusive range, otherwise empty.
    std::string lengthText() const;
    QColor colour() const { return m_colour; }

    QGraphicsPathItem* highlightItem();
    void setHighlighted(bool on);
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
    bool showsLengthText() const;
    GraphicsMolecule* parentMolecule() const;

    QString m_label;
    GraphicsAtom* m_firstAtom = nullptr;
    GraphicsAtom* m_secondAtom = nullptr;
    boost::shared_ptr<Conditions::Condition<int>> m_lengthCondition;
    QGraphicsPathItem* m_highlightItem = nullptr;
    QColor m_colour = Qt::black;
    std::uint32_t m_options = 0;
    int m_cyclicity = 0;
    boost::shared_ptr<LinkerConstraint> m_constraint;
};

/// A linker under the parent between two atom items; null, and nothing created, when either
/// atom is missing. Scenes built from stored or outside data create linkers through this.
GraphicsLinker* createLinkerItem(GraphicsAtom* first, GraphicsAtom* second, QGraphicsItem* parent);

inline std::array<GraphicsAtom*, 2> itemAtoms(const GraphicsLinker& linker)
{
    return {linker.firstAtom(), linker.secondAtom()};
}

/// Open zigzag along the line: straight ends and four teeth of height 6 over the middle.
QPainterPath linkerZigzagPath(const QLineF& line);
QPainterPath linkerHighlightPath(const GraphicsLinker* linker);
/// The text 17 units beside the middle of the centre line, in the painter's pen and font.
void drawLinkerLengthLabel(QPainter* painter, const GraphicsLinker* linker, const QString& text);
