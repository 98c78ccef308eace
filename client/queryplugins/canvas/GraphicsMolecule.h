#pragma once

// The scene item under which every atom, bond and linker item of a diagram lives. It holds the
// diagram's display settings and the scale from model coordinates to the scene.

#include "canvas/ChemicalDiagramSettings.h"

#include <QByteArray>
#include <QGraphicsItem>
#include <QList>

class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;

class GraphicsMolecule : public QGraphicsItem
{
public:
    explicit GraphicsMolecule(QGraphicsItem* parent = nullptr);
    ~GraphicsMolecule() override;

    /// Children of each kind, in child order.
    QList<GraphicsAtom*> atoms() const;
    QList<GraphicsBond*> bonds() const;
    QList<GraphicsLinker*> linkers() const;

    const ChemicalDiagramSettings& settings() const { return m_settings; }
    void setSettings(const ChemicalDiagramSettings& settings) { m_settings = settings; }
    /// Scene units per model coordinate unit.
    double bondLength() const { return m_sceneBondLength; }
    void setBondLength(double length) { m_sceneBondLength = length; }

    /// Moves the item so that the centre of its scene bounding rect is the point.
    void setCentre(const QPointF& scenePoint);

    /// The visible children's extent widened by the settings margin.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// The bytes of the diagram's state for the undo history.
    QByteArray snapshot(bool selectedOnly) const;

private:
    ChemicalDiagramSettings m_settings;
    double m_sceneBondLength = m_settings.bondLength();
};
