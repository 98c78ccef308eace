/*
 * Measures and draws a laid-out depiction from the paths that its atoms, bonds and linkers supply.
 * boundingRect gathers those paths and paint fills or strokes them; both go through the same two
 * stereo helpers, so a mark is measured exactly where it is drawn. paint chooses the detail by
 * zoom and hands each displayed bond to drawLightWedge or drawLightBond. Neither function
 * refreshes the layout, so label paths and bond lines must be up to date before they run.
 */
#include "canvas/LightGraphicsMolecule.h"

// The depiction's bounding rect and painting: labels, stereo marks, bonds, wedges and linkers.

#include "canvas/AtomLabelText.h"
#include "canvas/BondDrawing.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramSettings.h"
#include "chemistry/TetrahedralCentre.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

namespace {

constexpr double stereoLabelBox = 14.0;

// Asks freeDirectionPoint for a spot a third of a bond length from the atom, passing only the
// displayed neighbours, and centres the box on it. With a bond length of 30 the distance is 10.
QRectF stereoLabelRect(const LightAtom* atom, double bondLength)
{
    QList<QPointF> neighbours;
    for (const LightAtom* neighbour : atom->neighbours())
        if (neighbour->isDisplayed())
            neighbours.append(neighbour->toPointF());
    const QPointF centre = freeDirectionPoint(atom->toPointF(), bondLength / 3.0, neighbours);
    QRectF box(0.0, 0.0, stereoLabelBox, stereoLabelBox);
    box.moveCenter(centre);
    return box;
}

/// The text of the atom's stereo mark, empty when none is drawn.
QString stereoLabelText(const LightAtom* atom)
{
    if (atom->forcedLabel)
        return {};
    if (!corvane::isChiralLabel(atom->cipLabel) &&
        atom->stereoGroup.kind == corvane::StereoGroup::NoGroup)
        return {};
    // Nitrogen with exactly three bonds, all single, gets no mark even if it carries a chiral
    // label or a group. A fourth bond, hidden or not, or a record without a chemistry bond makes
    // allSingle false and keeps the mark.
    if (atom->element == 7) {
        const QList<LightBond*> bonds = atom->bonds();
        bool allSingle = bonds.size() == 3;
        for (const LightBond* bond : bonds)
            allSingle = allSingle && bond->bond && bond->bond->type() == corvane::Bond::Single;
        if (allSingle)
            return {};
    }
    // An atom with both a group and a chiral label shows the group label, not the R/S letter.
    if (atom->stereoGroup.kind != corvane::StereoGroup::NoGroup)
        return QString::fromStdString(corvane::stereoGroupLabel(atom->stereoGroup));
    return QString::fromStdString(corvane::rsLetter(atom->cipLabel));
}

} // namespace

QRectF LightGraphicsMolecule::boundingRect() const
{
    // updateLayout empties this rect and fills it again. While it is empty, a call measures
    // everything anew and does not store the result.
    if (!m_cachedBoundingRect.isEmpty())
        return m_cachedBoundingRect;
    QList<QPainterPath> paths;
    const bool stereo = (m_settings->flags() & ShowStereo) != 0;
    for (const LightAtom* atom : m_atoms) {
        if (!atom->displayed || !atom->labelsShown)
            continue;
        paths.append(atom->labelPath());
        paths.append(atom->subLabelPath());
        // Stereo marks stand beside the atom; keep them inside the picture.
        if (stereo && !stereoLabelText(atom).isEmpty()) {
            QPainterPath box;
            box.addRect(stereoLabelRect(atom, m_settings->bondLength()));
            paths.append(box);
        }
    }
    for (const LightBond* bond : m_bonds)
        if (bond->isDisplayed())
            paths.append(bond->paths(0.0, 1.0, true));
    for (const LightLinker* linker : m_linkers) {
        paths.append(linker->segments());
        paths.append(linker->labelPath());
    }
    // The paths have no pen width of their own, so the 2 units beyond the margin give strokes some
    // room too.
    const double grow = m_settings->margin() + 2.0;
    return pathsBoundingRect(paths).adjusted(-grow, -grow, grow, grow);
}

void LightGraphicsMolecule::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!painter)
        return;
    const double lod =
        QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    if (lod <= 0.05)
        return;
    const auto drawBonds = [this, painter](bool clip) {
        for (const LightBond* bond : m_bonds) {
            if (!bond->isDisplayed())
                continue;
            if (bond->bond && bond->bond->wedge() != 0)
                drawLightWedge(this, painter, bond);
            else
                drawLightBond(this, painter, bond, clip);
        }
    };
    // At 0.3 and below the labels are left out, so single and double bonds are drawn unclipped,
    // right up to the atom positions. Clipped lines would stop short around labels that are not
    // there.
    if (lod > 0.3) {
        painter->setFont(m_settings->labelFont());
        QFont stereoFont;
        stereoFont.setPixelSize(9);
        stereoFont.setStyleStrategy(QFont::PreferAntialias);
        const QColor hydrogenColour = m_settings->elementColours.colourOf(1);
        const bool stereo = (m_settings->flags() & ShowStereo) != 0;
        for (const LightAtom* atom : m_atoms) {
            if (!atom->displayed || !atom->labelsShown)
                continue;
            painter->setPen(Qt::NoPen);
            painter->setBrush(atom->forcedLabel ? QColor(Qt::black) : atom->colour());
            painter->drawPath(atom->labelPath());
            painter->setBrush(m_isQuery ? QColor(Qt::black) : hydrogenColour);
            painter->drawPath(atom->subLabelPath());
            if (m_settings->haloLabels()) {
                painter->setBrush(blendColours(0.4, atom->colour(), Qt::white));
                painter->drawPath(QPainterPathStroker().createStroke(atom->labelPath()));
            }
            if (!stereo)
                continue;
            const QString text = stereoLabelText(atom);
            if (text.isEmpty())
                continue;
            // drawText takes its colour from the pen, while the label paths are filled with no pen
            // at all. The next atom therefore has to set Qt::NoPen again before its label.
            painter->setPen(Qt::black);
            painter->setBrush(Qt::NoBrush);
            painter->setFont(stereoFont);
            painter->setRenderHint(QPainter::TextAntialiasing, true);
            painter->drawText(stereoLabelRect(atom, m_settings->bondLength()), Qt::AlignCenter,
                              text);
            painter->setFont(m_settings->labelFont());
        }
        drawBonds(true);
    } else {
        drawBonds(false);
    }
    QPen linkerPen(QBrush(Qt::black), m_lineWidth);
    linkerPen.setJoinStyle(Qt::RoundJoin);
    for (const LightLinker* linker : m_linkers) {
        painter->setPen(linkerPen);
        painter->setBrush(Qt::black);
        for (const QPainterPath& segment : linker->segments())
            painter->drawPath(segment);
        // The pen is dropped because the label is filled outlines; stroking them too would thicken
        // the letters.
        painter->setPen(Qt::NoPen);
        painter->drawPath(linker->labelPath());
    }
}

// Colours the bond by halves, the first after the from atom and the second after the to atom. Both
// ends must be set, since sideColour reads them unchecked; paint ensures this by testing
// isDisplayed first.
void drawLightBond(const LightGraphicsMolecule* depiction, QPainter* painter, const LightBond* bond,
                   bool clip)
{
    if (!depiction || !painter || !bond)
        return;
    const auto sideColour = [bond](const LightAtom* atom) -> QColor {
        if (!bond->enabled)
            return Qt::lightGray;
        if (atom->forcedLabel)
            return Qt::black;
        return atom->colour();
    };
    QPen pen(QBrush(sideColour(bond->from)), depiction->lineWidth(), Qt::PenStyle(bond->penStyle),
             Qt::RoundCap, Qt::RoundJoin);
    painter->setBrush(Qt::NoBrush);
    const auto drawPart = [&](double from, double to, Qt::PenCapStyle cap) {
        pen.setCapStyle(cap);
        painter->setPen(pen);
        for (const QPainterPath& path : bond->paths(from, to, clip))
            painter->drawPath(path);
    };
    // The pieces overlap by 0.001 of the length so that no seam shows between them. Only the outer
    // quarters have round caps; at the middle, flat caps keep one colour from bulging into the
    // other.
    if (bond->penStyle == Qt::SolidLine) {
        drawPart(0.0, 0.251, Qt::RoundCap);
        drawPart(0.25, 0.501, Qt::FlatCap);
        pen.setColor(sideColour(bond->to));
        drawPart(0.5, 0.751, Qt::FlatCap);
        drawPart(0.75, 1.0, Qt::RoundCap);
    } else {
        // A dash pattern starts afresh with each path, so a patterned bond is drawn in one piece,
        // wholly in the from atom's colour.
        drawPart(0.0, 1.0, Qt::RoundCap);
    }
    if (!bond->label.isEmpty())
        drawBondLabelText(painter, depiction, bond->line(true), bond->label, true, false);
}

void drawLightWedge(const LightGraphicsMolecule* depiction, QPainter* painter,
                    const LightBond* bond)
{
    if (!depiction || !painter || !bond || !bond->bond)
        return;
    // Carbon's colour is used whenever either end is carbon, otherwise that of the from atom: N to
    // C and C to N both give carbon, N to O gives nitrogen. It comes from the element table, so
    // highlighting and valence errors do not tint a wedge.
    const LightAtom* colourAtom = bond->to->element == 6 ? bond->to : bond->from;
    QColor colour = depiction->settings()->elementColours.colourOf(colourAtom->element);
    const int wedge = bond->bond->wedge();
    const bool hashed = wedge == corvane::Bond::HashedNarrowAtSource ||
                        wedge == corvane::Bond::HashedNarrowAtTarget;
    if (!bond->enabled)
        colour = Qt::lightGray;
    QPen pen(colour, hashed ? depiction->lineWidth() : 1.0);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->setBrush(QBrush(colour, Qt::SolidPattern));
    for (const QPainterPath& path : bond->paths(0.0, 1.0, true))
        painter->drawPath(path);
}
