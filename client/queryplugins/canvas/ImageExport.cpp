/*
 * Measures how far a query diagram's labels and side texts reach, and passes finished images to
 * the clipboard or a PNG file. The measuring grows the molecule's rect by text widths, then
 * repaints each visible atom onto a device that stores no pixels: its paint engine unites the
 * rects of the drawing calls, and the result is mapped back to the scene. Saving runs from the
 * dialog through the file write to remembering the folder, which happens only once the write has
 * succeeded.
 */
#include "canvas/ImageExport.h"

#include "canvas/AtomLabelText.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "query/QueryAtom.h"
#include "utilsqt/FileDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSaveFile>
#include <QSettings>
#include <QStyleOptionGraphicsItem>
#include <QTextItem>
#include <QTransform>

#include <algorithm>
#include <climits>

namespace {

const QString imagePathKey = QStringLiteral("General/imagepath");

/// Writes the PNG through a temporary file so that a failure leaves any old file as it was;
/// returns the reason of a failure, empty on success.
QString writePng(const QImage& image, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return QCoreApplication::translate("ImageExport", "The image could not be encoded.");
    }
    // The target is replaced only here. Write errors that went unnoticed earlier also surface as a
    // failed commit.
    if (!file.commit())
        return file.errorString();
    return {};
}

/// Collects the bounds of what is painted on it: shapes by their outline, texts by their line
/// box (advance width by ascent plus descent), both in the painter's device coordinates.
class PaintedBoundsEngine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating transforms itself, so coordinates
    // arrive untransformed and add() has to apply the matrix.
    PaintedBoundsEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF& point, const QTextItem& text) override
    {
        // The point is the left end of the baseline, and y grows downwards. With a baseline at y
        // 20, ascent 9 and descent 3, the box runs from 11 to 23.
        add(QRectF(point.x(), point.y() - text.ascent(), text.width(),
                   text.ascent() + text.descent()));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(rects[i]);
    }
    // Lines and ellipses need no override: the base class turns them into paths or polygons, which
    // are counted here and below.
    void drawPath(const QPainterPath& path) override { add(path.boundingRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        add(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawPixmap(const QRectF& rect, const QPixmap&, const QRectF&) override { add(rect); }

    QRectF bounds() const { return m_bounds; }

private:
    // Uniting with a null rect gives the other rect, so the first shape sets the bounds without
    // pulling in the origin. A rotated shape counts with its upright enclosing rect.
    void add(const QRectF& rect) { m_bounds |= m_transform.mapRect(rect); }

    QTransform m_transform;
    QRectF m_bounds;
};

// Owns the engine, so the bounds add up over the device's whole life and outlast the painter.
class PaintedBoundsDevice : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QRectF bounds() const { return m_engine.bounds(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            // A nominal size; the bounds are not clipped to it.
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            // Millimetres at the 96 dpi reported below: 100000 * 254 / 960 gives 26458 in integer
            // arithmetic. The two must change together.
            return 100000 * 254 / 960;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The fixed-point form of the ratio 1 above.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Mutable because paintEngine() is const but must hand out a non-const pointer.
    mutable PaintedBoundsEngine m_engine;
};

/// What the atom item paints (its label and the texts placed around it), in scene coordinates.
/// Its item rect leaves out part of the label's line, so the label can stand out of it.
QRectF paintedLabelRect(GraphicsAtom* atom)
{
    // A new device for each atom starts with null bounds, and its painter with an identity
    // transform, so the device coordinates equal the item's own, as mapRectToScene() needs.
    PaintedBoundsDevice device;
    QPainter painter(&device);
    QStyleOptionGraphicsItem option;
    option.exposedRect = atom->labelRect();
    atom->paint(&painter, &option, nullptr);
    painter.end();
    const QRectF painted = device.bounds();
    // An atom that paints nothing yields a null rect, which the caller's union ignores.
    return painted.isEmpty() ? QRectF() : atom->mapRectToScene(painted);
}

} // namespace

// The extras are one maximum per side for the whole molecule, not per atom. With texts 12 and 20
// wide on the left and 15 on the right, the rect grows by 20 and 15, even if those atoms lie in
// its middle.
QRectF labelBoundingRect(const GraphicsMolecule* molecule)
{
    if (!molecule)
        return {};
    QRectF rect = molecule->sceneBoundingRect();
    double leftExtra = 0.0;
    double rightExtra = 0.0;
    double verticalExtra = 0.0;
    for (const GraphicsAtom* atom : molecule->atoms()) {
        const QueryAtomPtr queryAtom = atom->queryAtom();
        if (!queryAtom)
            continue;
        const QFontMetricsF metrics(atom->font());
        double widest = 0.0;
        for (const std::string& text :
             {hydrogenCountLabel(*queryAtom), bondCountLabel(*queryAtom)}) {
            if (text.empty())
                continue;
            // Set only for a non-empty text, so a molecule without such texts gets no vertical
            // margin.
            verticalExtra = 4.0;
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
        }
        double& extra = prefersRightSide(atom) ? rightExtra : leftExtra;
        extra = std::max(extra, widest);
    }
    rect.adjust(-leftExtra, -verticalExtra, rightExtra, verticalExtra);
    // Comes after the adjustment so that painted labels extend the grown rect without being padded
    // themselves.
    for (GraphicsAtom* atom : molecule->atoms())
        if (atom->isVisible())
            rect |= paintedLabelRect(atom);
    return rect;
}

void copyImageToClipboard(const QImage& image)
{
    // The cast is null both without an application object and with a console-only one; the
    // clipboard may only be requested from a GUI application.
    if (image.isNull() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image, QClipboard::Clipboard);
}

// Returns false alike for a null image, an empty file name and a failed write; only the last shows
// a message.
bool saveImageDialog(const QImage& image, const QString& proposedName, QWidget* parent)
{
    if (image.isNull())
        return false;
    QSettings settings;
    const QString folder = settings.value(imagePathKey, QDir::homePath()).toString();
    // An absolute proposed name overrides the remembered folder.
    const QString startPath = QFileInfo(QDir(folder), proposedName).absoluteFilePath();
    QString fileName = UtilsQt::fileDialogGetSaveFileName(
        parent, QCoreApplication::translate("ImageExport", "Select image file to save"), startPath,
        QCoreApplication::translate("ImageExport", "Portable Network Graphics (*.png)"));
    if (fileName.isEmpty())
        return false;
    // The suffix is appended, not swapped: "mol.v2" becomes "mol.v2.png".
    if (!fileName.endsWith(QLatin1String(".png"), Qt::CaseSensitive))
        fileName += QLatin1String(".png");
    const QString failure = writePng(image, fileName);
    if (!failure.isEmpty()) {
        // Both values go into one arg() call, so a "%2" within the file name is not taken for a
        // placeholder.
        QMessageBox::warning(
            parent, QCoreApplication::translate("ImageExport", "Save Image"),
            QCoreApplication::translate("ImageExport", "The image could not be saved to %1: %2")
                .arg(QDir::toNativeSeparators(fileName), failure));
        return false;
    }
    const QString savedFolder = QFileInfo(fileName).absolutePath();
    // Comparing as QDir rather than as text keeps mere spelling differences, such as a trailing
    // slash, from rewriting the setting.
    if (QDir(savedFolder) != QDir(folder))
        settings.setValue(imagePathKey, savedFolder);
    return true;
}
