/*
 * Draws a molecule or a query by building a temporary LightGraphicsMolecule, painting it once into
 * a pixmap and deleting it. Both picture calls end in render, which owns the depiction from then
 * on. It fits the depiction's bounding rect into the picture with the free helpers at the end, so
 * that rect has to be current by then. When the fitted scale is too small for normal painting,
 * hairline bonds are drawn under the same transform.
 */
#include "canvas/MoleculeImageRenderer.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/LightGraphicsMolecule.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/Molecule.h"
#include "query/SubstructureSearchQuery.h"

#include <QPainter>
#include <QTransform>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

namespace {

/// The level of detail at or below which the depiction paints nothing.
constexpr double depictionHiddenDetail = 0.05;

/// The bonds and linkers as hairlines in their atoms' colours, for a structure so large in its
/// picture that the depiction would paint nothing.
void drawBondOutline(QPainter* painter, const LightGraphicsMolecule& depiction)
{
    // A disabled bond is grey whatever its atoms are; otherwise each half takes its own atom's
    // colour, with black for a forced label.
    const auto sideColour = [](const LightBond* bond, const LightAtom* atom) -> QColor {
        if (!bond->enabled)
            return Qt::lightGray;
        return atom->forcedLabel ? QColor(Qt::black) : atom->colour();
    };
    // A cosmetic pen keeps its width in device pixels. A line two units wide would shrink to 0.1
    // pixel at a scale of 0.05.
    QPen pen(Qt::black, 0.0);
    pen.setCosmetic(true);
    painter->setBrush(Qt::NoBrush);
    for (const LightBond* bond : depiction.bonds()) {
        if (!bond->isDisplayed())
            continue;
        // The unclipped line runs from atom to atom, so no gaps are left for labels that cannot be
        // read at this scale.
        const QLineF line = bond->line(false);
        const QPointF middle = line.center();
        pen.setColor(sideColour(bond, bond->from));
        painter->setPen(pen);
        painter->drawLine(line.p1(), middle);
        pen.setColor(sideColour(bond, bond->to));
        painter->setPen(pen);
        painter->drawLine(middle, line.p2());
    }
    pen.setColor(Qt::black);
    painter->setPen(pen);
    for (const LightLinker* linker : depiction.linkers())
        for (const QPainterPath& segment : linker->segments())
            painter->drawPath(segment);
}

} // namespace

MoleculeImageRenderer::MoleculeImageRenderer()
    : m_settings(boost::make_shared<ChemicalDiagramSettings>())
{
}

MoleculeImageRenderer::~MoleculeImageRenderer() = default;

void MoleculeImageRenderer::setSettings(const boost::shared_ptr<ChemicalDiagramSettings>& settings)
{
    // The constructor made default settings, so ignoring null keeps m_settings non-null for
    // render, which dereferences it.
    if (settings)
        m_settings = settings;
}

QPixmap MoleculeImageRenderer::renderMolecule(const boost::shared_ptr<corvane::Molecule>& molecule,
                                              const QSize& size)
{
    return render(createLightMolecule(molecule, 1.0, true), size);
}

QPixmap MoleculeImageRenderer::renderQuery(const boost::shared_ptr<SubstructureSearchQuery>& query,
                                           const QSize& size)
{
    // Queries keep their own orientation: the turning in createLightMolecule is not applied here.
    auto* depiction = new LightGraphicsMolecule();
    depiction->setSettings(m_settings);
    if (query)
        depiction->setQuery(*query);
    return render(depiction, size);
}

LightGraphicsMolecule*
MoleculeImageRenderer::createLightMolecule(const boost::shared_ptr<corvane::Molecule>& molecule,
                                           double scale, bool includeHydrogens) const
{
    auto* depiction = new LightGraphicsMolecule();
    // The scale only takes effect at a layout, so it is set before the content is loaded.
    depiction->setScale(scale);
    depiction->setSettings(m_settings);
    depiction->setIncludeHydrogens(includeHydrogens);
    depiction->setFragment(molecule, {}, 0);
    if (m_orientation != 0) {
        const double ratio = aspectRatio(depiction->boundingRect());
        // Ratios from 0.9 to 1.1 count as square enough and are left alone. A 200 by 100 drawing
        // has ratio 2 and is turned for portrait (1) but not for landscape (2).
        if ((ratio < 0.9 && m_orientation == 2) || (ratio > 1.1 && m_orientation == 1)) {
            rotateLightAtoms(depiction->atoms(), 90.0);
            // The bounding rect is cached by the layout; without this call render would fit the
            // unturned shape.
            depiction->updateLayout();
        }
    }
    return depiction;
}

QPixmap MoleculeImageRenderer::render(LightGraphicsMolecule* depiction, const QSize& size)
{
    QPixmap pixmap(size);
    // An empty size gives a null pixmap, which cannot be painted on. The depiction is still
    // deleted, since render owns it on every path.
    if (pixmap.isNull()) {
        delete depiction;
        return pixmap;
    }
    const bool opaque = m_settings->opaqueBackground();
    // A new pixmap has undefined contents, so it is filled even when the background is
    // transparent.
    pixmap.fill(opaque ? m_backgroundColour : QColor(Qt::transparent));
    {
        QPainter painter(&pixmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QRectF target = painter.viewport();
        if (opaque)
            painter.fillRect(target, QBrush(m_backgroundColour, Qt::SolidPattern));
        if (depiction) {
            painter.save();
            fitPainterTransform(
                &painter, depiction->boundingRect(),
                limitedFitTarget(depiction->boundingRect(), target, m_maximumScale));
            depiction->paint(&painter, &m_styleOption, nullptr);
            // The level is taken from the painter after fitting, so it includes the scale just
            // applied.
            if (QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter.worldTransform()) <=
                depictionHiddenDetail) {
                // The fitted clip of a long thin drawing can be thinner than the hairlines.
                painter.setClipping(false);
                drawBondOutline(&painter, *depiction);
            }
            painter.restore();
        }
    }
    delete depiction;
    return pixmap;
}

void fitPainterTransform(QPainter* painter, const QRectF& source, const QRectF& target)
{
    // An empty source has no usable scale; the painter then keeps its transform and clip.
    if (!painter || source.width() <= 0.0 || source.height() <= 0.0)
        return;
    QRectF fitted = target;
    fitRectToAspect(fitted, aspectRatio(source));
    // The clip is in target coordinates, so it must be set before the transform changes.
    painter->setClipRect(fitted, Qt::IntersectClip);
    const double s = std::min(target.height() / source.height(), target.width() / source.width());
    // The steps apply to a point in reverse order: source corner to origin, scale, then move to
    // the fitted corner. A 100 by 50 source at (10, 10) in a 200 by 200 target at the origin gets
    // scale 2, and (10, 10) lands on (0, 50).
    QTransform transform;
    transform.translate(fitted.left(), fitted.top());
    transform.scale(s, s);
    transform.translate(-source.left(), -source.top());
    painter->setWorldTransform(transform, true);
}

QRectF limitedFitTarget(const QRectF& source, const QRectF& target, double maximumScale)
{
    if (maximumScale <= 0.0 || source.width() <= 0.0 || source.height() <= 0.0)
        return target;
    const double s = std::min(target.height() / source.height(), target.width() / source.width());
    if (s <= maximumScale)
        return target;
    // With a 50 by 20 source, a 200 by 200 target and a maximum of 2, the fit would be 4, so the
    // result is 100 by 40 at (50, 80).
    QRectF limited(0.0, 0.0, source.width() * maximumScale, source.height() * maximumScale);
    limited.moveCenter(target.center());
    return limited;
}

double aspectRatio(const QRectF& rect)
{
    return rect.height() == 0.0 ? 0.0 : rect.width() / rect.height();
}

void fitRectToAspect(QRectF& rect, double ratio)
{
    // A larger ratio means the rect is too tall, so height is cut, otherwise width. A 200 by 200
    // rect with ratio 2 loses 50 at top and bottom.
    if (ratio > aspectRatio(rect)) {
        const double shrink = (rect.height() - rect.width() / ratio) / 2.0;
        rect.adjust(0.0, shrink, 0.0, -shrink);
    } else {
        const double shrink = (rect.width() - rect.height() * ratio) / 2.0;
        rect.adjust(shrink, 0.0, -shrink, 0.0);
    }
}

void rotateLightAtoms(const QList<LightAtom*>& atoms, double degrees)
{
    if (atoms.isEmpty())
        return;
    // The centroid is fixed before any atom moves, so the order of the atoms does not matter.
    QPointF centre;
    for (const LightAtom* atom : atoms)
        centre += atom->toPointF();
    centre /= atoms.size();
    const double theta = degrees * M_PI / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    for (LightAtom* atom : atoms) {
        const QPointF d = atom->toPointF() - centre;
        atom->setPosition(
            QPointF(centre.x() + c * d.x() + s * d.y(), centre.y() + c * d.y() - s * d.x()));
    }
}
