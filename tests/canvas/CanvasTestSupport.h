#pragma once

// Shared pieces of the canvas tests: a diagram view with its scene molecule, items built from
// a molecule or by hand, a paint device that records what items draw, and screenshots.

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Molecule.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QString>

#include <functional>
#include <memory>

namespace canvastest {

/// A diagram view (not shown) and its scene molecule.
struct Diagram
{
    Diagram();
    GraphicsMolecule* molecule() const { return view->graphicsMolecule(); }
    std::unique_ptr<ChemicalDiagramWidget> view;
};

/// Atom items for every atom and bond items for every bond of the molecule, laid out at the
/// scale that shows the molecule's bonds at the settings' bond length, as a scene molecule
/// shows a molecule.
struct BuiltItems
{
    QList<GraphicsAtom*> atoms;
    QList<GraphicsBond*> bonds;
};
BuiltItems addMoleculeItems(GraphicsMolecule* molecule, const corvane::Molecule& model);

/// A named change to an item, a row of a table of cases.
template <class Item> struct ItemChange
{
    const char* name;
    std::function<void(Item*)> change;
};

/// An atom item of the element centred at the scene point.
GraphicsAtom* addAtomAt(GraphicsMolecule* molecule, int element, QPointF point);
/// A query atom item centred at the scene point.
GraphicsAtom* addQueryAtomAt(GraphicsMolecule* molecule, const QueryAtomPtr& atom, QPointF point);
/// A bond item with a model bond of the type and a query bond listing it.
GraphicsBond* addBondBetween(GraphicsAtom* a, GraphicsAtom* b, corvane::Bond::Type type);
/// Refreshes visibility and labels of every item, as after building a scene.
void refreshItems(GraphicsMolecule* molecule);

/// One primitive drawn on a RecordingDevice, in the painter's coordinates.
struct DrawnLine
{
    QLineF line;
    QPen pen;
};
struct DrawnPolygon
{
    QPolygonF polygon;
    QPen pen;
    QBrush brush;
};
struct DrawnText
{
    QString text;
    QPointF position;
    QPen pen;
    QFont font;
};

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override;
    void drawLines(const QLineF* lines, int count) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPath(const QPainterPath& path) override;
    void drawTextItem(const QPointF& position, const QTextItem& item) override;
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    Type type() const override { return User; }

    QList<DrawnLine> lines;
    QList<DrawnPolygon> polygons;
    QList<QPainterPath> paths;
    QList<DrawnText> texts;

private:
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QTransform m_transform;
};

/// A paint device that records lines, polygons, paths and texts with their pens.
class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override;
};

/// What the item paints, recorded.
void recordPaint(QGraphicsItem* item, RecordingDevice& device);

/// Renders the scene of the view around its items into an image and saves it as PNG in the
/// test output folder; returns the file path, empty on failure.
QString saveSceneImage(ChemicalDiagramWidget* view, const QString& fileName);

/// The QDataStream encoding of a font, and the same with its family list emptied (a font Qt
/// cannot write; no QFont holds such a list, so the bytes are edited).
QByteArray fontBytes(const QFont& font);
QByteArray fontBytesWithoutFamilies(const QFont& font);
/// A version-4 settings block of the default settings with the given label-font encoding.
QByteArray settingsBlockWithLabelFont(const QByteArray& labelFont);

} // namespace canvastest
