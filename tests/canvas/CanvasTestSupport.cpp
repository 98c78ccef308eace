/*
 * Implements the shared tools of the canvas tests: building items, recording what they paint,
 * saving pictures and making font and settings bytes. Items come either from a whole model through
 * addMoleculeItems, which refreshes them itself, or one at a time from the add functions, after
 * which the caller refreshes what it needs. For painting, recordPaint runs an item's paint on a
 * RecordingDevice, whose engine remembers the painter's state and appends each primitive to its
 * lists.
 */
#include "CanvasTestSupport.h"
#include "../QtApplicationEnvironment.h"

#include "canvas/CanvasGeometry.h"
#include "chemistry/MoleculeGraph.h"

#include <QDataStream>
#include <QDir>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextItem>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

// Initialised before main runs, which registers the environment ahead of the tests; the pointer
// itself is not read again.
[[maybe_unused]] const ::testing::Environment* const environment =
    varnextest::addApplicationEnvironment("canvas_tests");

} // namespace

namespace canvastest {

Diagram::Diagram() : view(std::make_unique<ChemicalDiagramWidget>()) {}

BuiltItems addMoleculeItems(GraphicsMolecule* molecule, const corvane::Molecule& model)
{
    // Set before the items are built, so that refreshItems places them at this scale.
    molecule->setBondLength(bondLengthScale(model, molecule->settings().bondLength()));
    BuiltItems built;
    // Finds the item for each end of an edge by its model atom. A lookup of an atom that is not in
    // the model's list would insert and return null.
    std::map<const corvane::Atom*, GraphicsAtom*> items;
    for (const corvane::AtomPtr& atom : model.atoms()) {
        auto* item = new GraphicsAtom(atom, molecule);
        items[atom.get()] = item;
        built.atoms.append(item);
    }
    for (const auto& edge : corvane::edgeRange(model.graph())) {
        const corvane::BondPtr& bond = corvane::graphEdge(model.graph(), edge);
        auto* item =
            new GraphicsBond(items[corvane::edgeSourceAtom(model.graph(), edge).get()],
                             items[corvane::edgeTargetAtom(model.graph(), edge).get()], molecule);
        item->setBond(bond);
        // All aromatic model types become the one query type Aromatic; other types are taken over
        // unchanged.
        item->setQueryBond(boost::make_shared<QueryBond>(
            bond->isAromaticType() ? corvane::Bond::Aromatic : bond->type()));
        built.bonds.append(item);
    }
    refreshItems(molecule);
    return built;
}

// Works in passes over the whole molecule: a label can depend on the atoms around it, so all atoms
// get their position and visibility before the first label is made, and bonds come last, once the
// labels they end at are final.
void refreshItems(GraphicsMolecule* molecule)
{
    for (GraphicsAtom* atom : molecule->atoms()) {
        atom->updatePosition();
        atom->updateVisibility();
    }
    for (GraphicsAtom* atom : molecule->atoms())
        atom->updateLabel();
    for (GraphicsBond* bond : molecule->bonds())
        bond->updateVisibility();
}

GraphicsAtom* addAtomAt(GraphicsMolecule* molecule, int element, QPointF point)
{
    auto atom = boost::make_shared<corvane::Atom>(corvane::ElementType(element));
    const double scale = molecule->bondLength();
    // Model positions are in bond lengths with y upwards, scene points have y downwards: at a
    // scale of 30, the point (60, -30) becomes (2, 1).
    atom->setPosition(corvane::XYCoordinate(float(point.x() / scale), float(-point.y() / scale)));
    auto* item = new GraphicsAtom(atom, molecule);
    item->setCentre(point);
    return item;
}

GraphicsAtom* addQueryAtomAt(GraphicsMolecule* molecule, const QueryAtomPtr& atom, QPointF point)
{
    const double scale = molecule->bondLength();
    // Writes into the caller's atom, so each item needs a query atom of its own.
    atom->setPosition(corvane::XYCoordinate(float(point.x() / scale), float(-point.y() / scale)));
    auto* item = new GraphicsAtom(atom, molecule);
    item->setItemFlag(FollowsVisibilityRule, false);
    item->setCentre(point);
    return item;
}

GraphicsBond* addBondBetween(GraphicsAtom* a, GraphicsAtom* b, corvane::Bond::Type type)
{
    // The bond joins the parent of the first atom, so both atoms should belong to the same
    // molecule. Labels are not refreshed here.
    auto* bond = new GraphicsBond(a, b, a->parentItem());
    bond->setBond(boost::make_shared<corvane::Bond>(type));
    bond->setQueryBond(boost::make_shared<QueryBond>(type));
    return bond;
}

// QPainter reports only the parts of its state that changed, so the last value of each is kept for
// the primitives that follow.
void RecordingEngine::updateState(const QPaintEngineState& state)
{
    if (state.state() & DirtyPen)
        m_pen = state.pen();
    if (state.state() & DirtyBrush)
        m_brush = state.brush();
    if (state.state() & DirtyFont)
        m_font = state.font();
    if (state.state() & DirtyTransform)
        m_transform = state.transform();
}

void RecordingEngine::drawLines(const QLineF* drawn, int count)
{
    // The engine claims all features, so QPainter leaves the transform to it. Mapping here records
    // a line from (0, 0) as starting at (10, 0) under a shift of 10; the pen is stored as set, its
    // width unscaled.
    for (int i = 0; i < count; ++i)
        lines.append({m_transform.map(drawn[i]), m_pen});
}

void RecordingEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode)
{
    QPolygonF polygon;
    for (int i = 0; i < count; ++i)
        polygon.append(m_transform.map(points[i]));
    polygons.append({polygon, m_pen, m_brush});
}

void RecordingEngine::drawPath(const QPainterPath& path)
{
    paths.append(m_transform.map(path));
}

void RecordingEngine::drawTextItem(const QPointF& position, const QTextItem& item)
{
    texts.append({item.text(), m_transform.map(position), m_pen, item.font()});
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
    case PdmHeight:
        return 1000;
    case PdmWidthMM:
    case PdmHeightMM:
        // Agrees with the size and resolution given here: 1000 / 96 * 25.4 is about 264.6 mm, cut
        // to 264.
        return 264;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt expects this ratio as a fixed-point number, so a ratio of 1 is the scale factor
        // itself.
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

void recordPaint(QGraphicsItem* item, RecordingDevice& device)
{
    // The painter starts without the item's scene position, so results are in the item's own
    // coordinates. A second call on the same device adds to its lists.
    QPainter painter(&device);
    QStyleOptionGraphicsItem option;
    // paint is called directly, so the selected state a view would pass has to be set by hand.
    if (item->isSelected())
        option.state |= QStyle::State_Selected;
    item->paint(&painter, &option, nullptr);
}

QString saveSceneImage(ChemicalDiagramWidget* view, const QString& fileName)
{
    QString folder = qEnvironmentVariable("VARNEX_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR);
    if (!QDir().mkpath(folder))
        return {};
    QGraphicsScene* scene = view->scene();
    // A margin of 20 on each side: items covering 100 x 60 give a source of 140 x 100 and, at zoom
    // 2, an image of 280 x 200. An empty scene still gives 80 x 80.
    const QRectF source = scene->itemsBoundingRect().adjusted(-20, -20, 20, 20);
    const double zoom = 2.0;
    QImage image((source.size() * zoom).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // Scoped so that painting has ended before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        scene->render(&painter, QRectF(QPointF(0, 0), source.size() * zoom), source);
    }
    const QString path = QDir(folder).filePath(fileName);
    return image.save(path, "PNG") ? path : QString();
}

QByteArray fontBytes(const QFont& font)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << font;
    return bytes;
}

QByteArray fontBytesWithoutFamilies(const QFont& font)
{
    // The family list ends the encoding: a count, then each family as a QString.
    qsizetype listSize = 4;
    // Each family takes a 4-byte length and 2 bytes per UTF-16 unit: "Sans" alone makes 4 + 4 + 8
    // = 16 bytes to cut. The four zero bytes added at the end are the count of an empty list.
    for (const QString& family : font.families())
        listSize += 4 + 2 * family.size();
    QByteArray bytes = fontBytes(font);
    bytes.chop(listSize);
    return bytes + QByteArray(4, '\0');
}

QByteArray settingsBlockWithLabelFont(const QByteArray& labelFont)
{
    const ChemicalDiagramSettings settings;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << ChemicalDiagramSettings::streamVersion << qint32(settings.flags())
           << settings.selectionColour();
    // Raw, because streaming a QByteArray would put its length in front. The fields around it must
    // keep the order in which settings are read.
    stream.writeRawData(labelFont.constData(), int(labelFont.size()));
    stream << settings.smallFont() << settings.lineWidth() << settings.margin()
           << settings.bondLength() << settings.opaqueBackground() << settings.glowColours.low
           << settings.glowColours.middle << settings.glowColours.high << settings.haloLabels();
    return bytes;
}

} // namespace canvastest
