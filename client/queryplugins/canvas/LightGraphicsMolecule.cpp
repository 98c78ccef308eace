/*
 * Turns atom, bond and linker records into the geometry that painting and measuring use.
 * updateLayout drives it: it scales the positions to the wanted bond length, settles which
 * hydrogens show, lays out labels, spreads crowded drawings, and only then builds bond lines,
 * which are clipped against the label boxes. Atoms, linkers and the molecule cache their results
 * in absolute coordinates, so a change of position, text or settings must be followed by a refresh
 * in that same order. The molecule owns the records, and atoms find their bonds through their
 * owner.
 */
#include "canvas/LightGraphicsMolecule.h"

#include "canvas/AtomLabelText.h"
#include "canvas/BondDrawing.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/TextOutlines.h"
#include "chemistry/Atom.h"
#include "chemistry/Molecule.h"
#include "chemistry/TetrahedralCentre.h"

#include <QFontMetricsF>
#include <QPainter>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double doubleBondSpacing = 6.0;
constexpr double tripleBondSpacing = 8.0;
// Share of the standard bond length that spreadCrowdedLabels tries to keep visible between two
// labels.
constexpr double minimumShownBondFraction = 0.3;
constexpr double maximumLabelSpread = 2.0;
constexpr double wedgeHalfWidth = 4.0;

// Selects the font size and the vertical place of a small text next to the atom label, in partFont
// and atomLabelPath.
enum LabelPartKind : int
{
    HydrogenPart = 1,
    QueryHydrogenPart = 2,
    BondCountPart = 5,
};

QFont partFont(const QFont& labelFont, int kind)
{
    QFont font = labelFont;
    if (kind == HydrogenPart)
        return font;
    // pixelSize is -1 for a font that was sized in points, hence the two branches. Both stop at 1
    // because Qt rejects sizes of zero or less: 14 pixels become 10, and 3 pixels become 1.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() - 4));
    else
        font.setPointSizeF(std::max(1.0, font.pointSizeF() - 3.0));
    return font;
}

/// How the double-bond side choice reads the depiction's records.
struct RecordRowReading
{
    static bool shownBond(const LightBond* bond) { return bond->isDisplayed(); }
    static bool shownAtom(const LightAtom* atom) { return atom->displayed; }
    static QPointF point(const LightAtom* atom) { return atom->toPointF(); }
    static bool aromatic(const LightBond* bond)
    {
        return bond->bond && bond->bond->isAromaticType();
    }
    static bool inRing(const LightBond* bond) { return bond->inRing(); }
};

QLineF cutLine(const QLineF& line, double from, double to)
{
    return QLineF(line.pointAt(from), line.pointAt(to));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LightAtom

QString LightAtom::labelText() const
{
    // With a forced label, hydrogens or a bond count the label is returned as it stands, without
    // charge signs and even for a carbon.
    if (forcedLabel || !hydrogenText.isEmpty() || !bondCountText.isEmpty())
        return label;
    // A neutral carbon is left blank once a neighbour is displayed, as the bond lines already show
    // it. With no displayed neighbour it keeps its "C", or nothing would be seen.
    if (label == QLatin1String("C") && formalCharge == 0) {
        for (const LightBond* bond : bonds()) {
            const LightAtom* other = bond->otherAtom(this);
            if (other && other->displayed)
                return {};
        }
    }
    if (formalCharge == 0)
        return label;
    // One sign is added per unit of charge: "N" with +1 gives "N+", and "O" with -2 gives "O--".
    return label + QString(std::abs(formalCharge), formalCharge > 0 ? QChar('+') : QChar('-'));
}

// Later tests override earlier ones: disabled gray beats everything, then a valence error, then
// highlighting, then the element colour. An atom with an unusual element count stays black. The
// cached colour answers first, so a changed state shows only after the label layout is refreshed.
QColor LightAtom::colour() const
{
    if (m_colour.isValid())
        return m_colour;
    QColor colour = Qt::black;
    if (valenceError)
        colour = Qt::magenta;
    else if (highlighted)
        colour = QColor(0, 120, 215);
    else if (!unusualElementCount && owner)
        colour = owner->settings()->elementColours.colourOf(element);
    if (!enabled)
        colour = Qt::gray;
    return colour;
}

QPainterPath LightAtom::labelPath() const
{
    if (!m_labelPath.isEmpty())
        return m_labelPath;
    QPainterPath path;
    const QString text = labelText();
    if (text.isEmpty() || !owner)
        return path;
    path = textOutline(QPointF(0.0, 0.0), owner->settings()->labelFont(), text);
    const QRectF box = path.boundingRect();
    // Moves the outline's own box to the origin, then back by half its size, then to the atom, so
    // that the visible glyphs and not the font's line box are centred on the position.
    path.translate(-box.topLeft());
    path.translate(-box.width() / 2.0, -box.height() / 2.0);
    path.translate(toPointF());
    // With the default odd-even rule, overlapping glyph outlines would leave holes.
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Needs an owner, which subLabelPath checks beforehand.
QPainterPath LightAtom::atomLabelPath(const QString& text, int kind) const
{
    const QFont labelFont = owner->settings()->labelFont();
    const double w = QFontMetricsF(labelFont).horizontalAdvance(labelText());
    const QFont font = partFont(labelFont, kind);
    const QFontMetricsF metrics(font);
    const double h = metrics.height();
    const double c = metrics.horizontalAdvance(text);
    const QPointF p = toPointF();
    // Half of each width puts the text flush against the label. With a label 10 wide and a text 8
    // wide on the right, the centre lies 9 from the atom, so the text begins at 5, where the label
    // ends.
    const double x = labelPartOnRight() ? p.x() + w / 2.0 + c / 2.0 : p.x() - w / 2.0 - c / 2.0;
    // The scene's y axis points down: query hydrogens move up above the label, bond counts move
    // below it, and plain hydrogens sit slightly under the centre line.
    double y = p.y() + h / 4.0;
    if (kind == QueryHydrogenPart)
        y = p.y() - h / 2.0 + 2.0;
    else if (kind == BondCountPart)
        y = p.y() + h / 2.0 + 2.0;
    QRectF box(0.0, 0.0, c, h);
    box.moveCenter(QPointF(x, y));
    return textOutline(QPointF(box.left(), box.center().y()), font, text);
}

QPainterPath LightAtom::subLabelPath() const
{
    if (!m_subLabelPath.isEmpty())
        return m_subLabelPath;
    QPainterPath path;
    if (!owner)
        return path;
    if (!hydrogenText.isEmpty())
        path = atomLabelPath(hydrogenText, owner->isQuery() ? QueryHydrogenPart : HydrogenPart);
    if (!bondCountText.isEmpty())
        path = path.united(atomLabelPath(bondCountText, BondCountPart));
    return path;
}

// The box that bond lines are clipped to; the 2 units around the text become the gap between
// letters and line. An unlabelled atom still gets a 4 by 4 box around its position.
QRectF LightAtom::labelRect() const
{
    if (m_labelRect.isValid())
        return m_labelRect;
    if (labelText().isEmpty()) {
        const QPointF p = toPointF();
        return QRectF(p.x() - 2.0, p.y() - 2.0, 4.0, 4.0);
    }
    return labelPath().boundingRect().adjusted(-2.0, -2.0, 2.0, 2.0);
}

void LightAtom::clearLabelLayout()
{
    m_labelPath = QPainterPath();
    m_subLabelPath = QPainterPath();
    m_labelRect = QRectF();
    m_colour = QColor();
}

// The old values must go first, because each getter returns its cached value when there is one.
// The rect comes after the path so that it can use the path just stored.
void LightAtom::updateLabelLayout()
{
    clearLabelLayout();
    m_labelPath = labelPath();
    m_subLabelPath = subLabelPath();
    m_labelRect = labelRect();
    m_colour = colour();
}

// Decides only for a hydrogen with exactly one bond and no forced label; other atoms keep their
// state. The single bond also guarantees an owner, since bonds() is empty without one.
void LightAtom::updateHydrogenVisibility()
{
    const QList<LightBond*> ownBonds = bonds();
    if (element != 1 || ownBonds.size() != 1 || forcedLabel)
        return;
    const QList<LightAtom*> others = neighbours();
    // A hydrogen already hidden beside an atom with a forced label stays hidden, whatever the
    // flags say.
    if (!displayed && others.size() == 1 && others.front()->forcedLabel)
        return;
    displayed = false;
    if (position.isUndefined() || others.size() != 1)
        return;
    const LightAtom* x = others.front();
    if (!x->displayed)
        return;
    const std::uint32_t flags = owner->settings()->flags();
    displayed = (flags & (x->element == 6 ? ShowCarbonHydrogens : ShowHeteroHydrogens)) != 0;
    // A wedge shows the hydrogen even when the flags hide it, because the stereo information would
    // vanish with its bond. A hydrogen on a chiral centre needs ShowChiralHydrogens for the same
    // exception.
    const LightBond* bond = ownBonds.front();
    if (bond->bond && bond->bond->wedge() != 0)
        displayed = true;
    else if (corvane::isChiralLabel(x->cipLabel) && (flags & ShowChiralHydrogens))
        displayed = true;
}

void LightAtom::setForcedLabel(bool forced)
{
    if (forced == forcedLabel)
        return;
    forcedLabel = forced;
    updateLabelLayout();
    // The lines end at the label box, so a new label text moves the ends of the atom's bonds.
    for (LightBond* bond : bonds())
        bond->updateGeometry();
}

// Two records joining the same pair of atoms yield that neighbour once.
QList<LightAtom*> LightAtom::neighbours() const
{
    QList<LightAtom*> result;
    for (const LightBond* bond : bonds()) {
        LightAtom* other = bond->otherAtom(this);
        if (other && !result.contains(other))
            result.append(other);
    }
    return result;
}

QList<LightBond*> LightAtom::bonds() const
{
    return owner ? owner->bondsOf(this, false) : QList<LightBond*>();
}

// An undefined position reads as the origin, so callers to whom the difference matters must test
// position themselves.
QPointF LightAtom::toPointF() const
{
    if (position.isUndefined())
        return {0.0, 0.0};
    return {position.x(), position.y()};
}

void LightAtom::setPosition(const QPointF& point)
{
    position = corvane::XYCoordinate(float(point.x()), float(point.y()));
}

// Builds a fresh atom from element, stereo data, position and charge. Label texts and display
// state are not carried over.
boost::shared_ptr<corvane::Atom> LightAtom::toAtom() const
{
    auto atom = boost::make_shared<corvane::Atom>(corvane::ElementType(element));
    atom->setCipLabel(corvane::RSStereoChemistry(cipLabel));
    atom->setStereoGroup(stereoGroup);
    atom->setPosition(position);
    atom->setFormalCharge(formalCharge);
    return atom;
}

// Probes a point on either side of the atom and picks the side whose nearest displayed neighbour
// is farther away. With one neighbour 30 to the right, the probes lie 12 out, at distances 42 on
// the left and 18 on the right, so the text goes left. A tie, such as a neighbour straight above,
// goes right.
bool LightAtom::labelPartOnRight() const
{
    QList<QPointF> shown;
    for (const LightAtom* neighbour : neighbours())
        if (neighbour->displayed)
            shown.append(neighbour->toPointF());
    if (shown.isEmpty())
        return true;
    const QPointF p = toPointF();
    const double d = vectorLength(p, shown.front()) / 2.5;
    const auto nearest = [&shown](const QPointF& probe) {
        double best = std::numeric_limits<double>::max();
        for (const QPointF& q : shown)
            best = std::min(best, vectorLength(probe, q));
        return best;
    };
    const double dL = nearest(p - QPointF(d, 0.0));
    const double dR = nearest(p + QPointF(d, 0.0));
    return !(dL > dR);
}

// ---------------------------------------------------------------------------------------------
// LightBond

bool LightBond::isDisplayed() const
{
    return from && to && from->displayed && to->displayed;
}

// The chemistry bond's ring state has three values; closesRing decides only when that state is
// unknown or there is no bond.
bool LightBond::inRing() const
{
    if (bond && !boost::logic::indeterminate(bond->inRing()))
        return bool(bond->inRing());
    return closesRing;
}

QLineF LightBond::line(bool clip) const
{
    if (!from || !to)
        return {};
    const auto labelled = [clip](const LightAtom* atom) {
        return clip && atom->displayed && atom->labelsShown && !atom->labelText().isEmpty();
    };
    const bool first = labelled(from);
    const bool second = labelled(to);
    const QLineF full(from->toPointF(), to->toPointF());
    if (!first && !second)
        return full;
    QLineF clipped;
    if (!first) {
        clipped = clipLineToRect(from->toPointF(), to->labelRect());
    } else if (!second) {
        // Clipping works towards the labelled end, so the line is computed backwards and then
        // turned round. It must run from `from` to `to`, because drawLightBond colours it by
        // fractions along that direction.
        const QLineF reversed = clipLineToRect(to->toPointF(), from->labelRect());
        clipped = QLineF(reversed.p2(), reversed.p1());
    } else {
        // Labels that overlap each other leave no room for a bond at all.
        clipped = clipLineToRects(from->labelRect(), to->labelRect());
    }
    return clipped;
}

// Sums the stretches of the bond hidden under the labels at its two ends. The sum can exceed the
// bond's length when the labels overlap; hidden bonds and bonds of zero length give 0.
double LightBond::labelledLength() const
{
    if (!from || !to || !isDisplayed())
        return 0.0;
    const QLineF full(from->toPointF(), to->toPointF());
    if (full.length() <= 0.0)
        return 0.0;
    const QPointF unit = (full.p2() - full.p1()) / full.length();
    // How far the line from an atom towards the other end runs inside its label.
    const auto reach = [](const LightAtom* atom, const QPointF& direction) {
        if (!atom->labelsShown || atom->labelText().isEmpty())
            return 0.0;
        const QRectF box = atom->labelRect();
        const QPointF offset = box.center() - atom->toPointF();
        const double dx = std::abs(direction.x());
        const double dy = std::abs(direction.y());
        // A line leaves the box through whichever edge it meets first. In a box 20 by 12, the
        // direction (0.6, 0.8) reaches the side after 16.7 and the bottom after 7.5, so 7.5
        // counts. The dot product corrects for a box not centred on the atom.
        const double across =
            dx > 0.0 ? box.width() / 2.0 / dx : std::numeric_limits<double>::max();
        const double down = dy > 0.0 ? box.height() / 2.0 / dy : std::numeric_limits<double>::max();
        return std::min(across, down) + QPointF::dotProduct(offset, direction);
    };
    return reach(from, unit) + reach(to, -unit);
}

// Run this after the label layout of both end atoms, since the clipped lines depend on their label
// boxes.
void LightBond::updateGeometry()
{
    clippedLines = makeLines(true);
    plainLines = makeLines(false);
}

QList<QLineF> LightBond::makeLines(bool clip)
{
    if (!bond)
        return {};
    int kind = bond->type();
    // A query bond replaces both the line pattern and the pen style, which is why this method is
    // not const.
    if (queryBond) {
        kind = queryBondDisplayOrder(*queryBond, *bond);
        penStyle = queryBondPenStyle(*queryBond, *bond);
    }
    switch (kind) {
    case corvane::Bond::Double:
    case corvane::Bond::AromaticDouble:
        return doubleBondLines(doubleBondSpacing, clip);
    // The outer lines lie 4 units to either side of the middle one. They are clipped even when
    // plain lines are asked for.
    case corvane::Bond::Triple: {
        const QLineF l = line(true);
        const QPointF n = unitNormal(l) * (tripleBondSpacing / 2.0);
        return {l, l.translated(n), l.translated(-n)};
    }
    case corvane::Bond::Single:
    case corvane::Bond::AromaticSingle:
        return {line(clip)};
    default:
        return {line(true)};
    }
}

QList<QLineF> LightBond::doubleBondLines(double spacing, bool clip) const
{
    const QLineF l = line(clip);
    const QPointF n = unitNormal(l);
    const std::array<LightAtom*, 4> side = chooseLightDoubleBondSide(this);
    const bool incomplete = !side[0] || !side[1] || !side[2] || !side[3];
    // Without a full row of side atoms there is no preferred side, so the two lines straddle the
    // axis, 3 units off each way. For eitherStereo their far ends are swapped, which gives the
    // crossed double bond.
    if (incomplete || eitherStereo) {
        const QLineF l1 = cutLine(l.translated(n * (spacing / 2.0)), 0.05, 0.95);
        const QLineF l2 = cutLine(l.translated(-n * (spacing / 2.0)), 0.05, 0.95);
        if (eitherStereo)
            return {QLineF(l2.p1(), l1.p2()), QLineF(l1.p1(), l2.p2())};
        return {l1, l2};
    }
    const QPointF probe = from->toPointF() + n * spacing;
    // Tests whether the normal points to the same side as the first chosen atom and flips the
    // offset if not, so the second line lies on that atom's side. Both ends are non-null here, as
    // a missing one makes the row incomplete.
    const bool sameSide =
        onSameSideOfLineF(probe, side[0]->toPointF(), QLineF(from->toPointF(), to->toPointF()));
    const QLineF shifted = l.translated(sameSide ? n * spacing : -n * spacing);
    // At a bare end the inner line is shortened by 16 percent, so on a bond 30 long it runs from
    // 4.8 to 25.2. At a labelled end the clipping has already shortened it.
    const double t0 = clip && !from->labelText().isEmpty() ? 0.0 : 0.16;
    const double t1 = clip && !to->labelText().isEmpty() ? 1.0 : 0.84;
    return {l, cutLine(shifted, t0, t1)};
}

// The fractions and clip apply to plain bonds only. A wedge comes back whole and clipped to the
// labels whatever the caller passes.
QList<QPainterPath> LightBond::paths(double fromFraction, double toFraction, bool clip) const
{
    QList<QPainterPath> result;
    if (!bond)
        return result;
    const int wedge = bond->wedge();
    if (wedge == 0) {
        for (const QLineF& l : lines(clip)) {
            // A line between overlapping labels is null: nothing to draw.
            if (l.isNull())
                continue;
            QPainterPath path(l.pointAt(fromFraction));
            path.lineTo(l.pointAt(toFraction));
            result.append(path);
        }
        return result;
    }
    const QLineF l = line(true);
    const bool narrowAtFirst =
        wedge == corvane::Bond::HashedNarrowAtSource || wedge == corvane::Bond::SolidNarrowAtSource;
    const QPointF narrow = narrowAtFirst ? l.p1() : l.p2();
    const QPointF wide = narrowAtFirst ? l.p2() : l.p1();
    const WedgeTriangle triangle(narrow, wide, wedgeHalfWidth);
    if (wedge == corvane::Bond::HashedNarrowAtSource ||
        wedge == corvane::Bond::HashedNarrowAtTarget) {
        const QPointF side1 = triangle.corner1 - narrow;
        const QPointF side2 = triangle.corner2 - narrow;
        const int count = wedgeHashCount(std::hypot(side1.x(), side1.y()));
        if (count < 1)
            return result;
        // Each step is one hash interval along an edge of the wedge, so hashes widen evenly from
        // the narrow end. With a count of 4 they sit at 0.75, 1.75, 2.75 and 3.75 steps, the last
        // just short of the wide end. Each is a thin closed strip 0.02 of a step deep.
        const QPointF step1 = side1 / count;
        const QPointF step2 = side2 / count;
        if (step1.isNull() || step2.isNull())
            return result;
        for (int j = 1; j <= count; ++j) {
            const double t = j - 0.25;
            const QPointF a1 = narrow + t * step1;
            const QPointF a2 = narrow + t * step2;
            QPainterPath hash(a1);
            hash.lineTo(a1 + 0.02 * step1);
            hash.lineTo(a2 + 0.02 * step2);
            hash.lineTo(a2);
            hash.lineTo(a1);
            result.append(hash);
        }
        return result;
    }
    QPainterPath solid(narrow);
    solid.lineTo(triangle.corner1);
    solid.lineTo(triangle.corner2);
    solid.lineTo(narrow);
    result.append(solid);
    return result;
}

// Four null atoms mean that no side can be chosen, and doubleBondLines then draws the symmetrical
// form.
std::array<LightAtom*, 4> chooseLightDoubleBondSide(const LightBond* bond)
{
    LightAtom* first = bond->from;
    LightAtom* second = bond->to;
    if (!first || !second || !bond->owner)
        return {nullptr, nullptr, nullptr, nullptr};
    return chooseDoubleBondRow<RecordRowReading>(
        doubleBondSideRows<RecordRowReading>(bond, first, second));
}

// ---------------------------------------------------------------------------------------------
// LightLinker

QList<QPainterPath> LightLinker::segments() const
{
    // Segments are built once and kept until clearSegments, so moving an atom calls for a clear.
    // With an end or the owner missing, the stored list is returned as it is.
    if (!m_segments.isEmpty() || !first || !second || !owner)
        return m_segments;
    const QLineF l(first->toPointF(), second->toPointF());
    const QPointF n = unitNormal(l);
    const double a = owner->modelScale() / 5.0;
    const auto tooth = [&](double t) {
        return l.pointAt(t) + a * n;
    };
    // Straight for the first and last 30 percent, with four teeth in between, all on the same
    // side. The 11 points make 10 separate segments.
    const QList<QPointF> points{l.p1(),      l.pointAt(0.3), tooth(0.35), l.pointAt(0.4),
                                tooth(0.45), l.pointAt(0.5), tooth(0.55), l.pointAt(0.6),
                                tooth(0.65), l.pointAt(0.7), l.p2()};
    for (int i = 0; i + 1 < points.size(); ++i) {
        QPainterPath segment(points[i]);
        segment.lineTo(points[i + 1]);
        m_segments.append(segment);
    }
    return m_segments;
}

QPainterPath LightLinker::labelPath() const
{
    QPainterPath path;
    if (!first || !second || !owner || label.isEmpty())
        return path;
    const QLineF l(first->toPointF(), second->toPointF());
    // Half the model scale on the side of the teeth, which rise only a fifth of it, so the text
    // clears them.
    const QPointF centre = l.pointAt(0.5) + (owner->modelScale() / 2.0) * unitNormal(l);
    path = textOutline(QPointF(0.0, 0.0), owner->settings()->smallFont(), label);
    const QRectF box = path.boundingRect();
    path.translate(centre - box.center());
    return path;
}

// ---------------------------------------------------------------------------------------------
// LightGraphicsMolecule

LightGraphicsMolecule::LightGraphicsMolecule(QGraphicsItem* parent)
    : QGraphicsObject(parent), m_settings(boost::make_shared<ChemicalDiagramSettings>())
{
}

LightGraphicsMolecule::~LightGraphicsMolecule()
{
    clearRecords();
}

// The molecule owns its records through raw pointers. qDeleteAll leaves the pointers in the lists,
// so each list must be cleared too or it would hold dangling ones.
void LightGraphicsMolecule::clearRecords()
{
    qDeleteAll(m_linkers);
    qDeleteAll(m_bonds);
    qDeleteAll(m_atoms);
    m_linkers.clear();
    m_bonds.clear();
    m_atoms.clear();
}

// Null is ignored and the current settings stay, since painting and layout use m_settings without
// a check.
void LightGraphicsMolecule::setSettings(const boost::shared_ptr<ChemicalDiagramSettings>& settings)
{
    if (!settings)
        return;
    m_settings = settings;
    m_lineWidth = settings->lineWidth();
    updateLayout();
}

// Moves the defined positions and accumulates the factor in m_modelScale. Labels, lines and
// segments are not touched, so callers have to refresh them.
void LightGraphicsMolecule::rescale(double factor)
{
    for (LightAtom* atom : m_atoms)
        if (atom->position.isDefined())
            atom->position = atom->position.scaled(float(factor));
    m_modelScale *= factor;
}

void LightGraphicsMolecule::spreadCrowdedLabels()
{
    // Labels wider than the bond between them (the charged atoms of a nitro group or an azide)
    // would hide the bond: the whole drawing is spread until every bond keeps a visible stretch
    // of line outside its labels. The labels keep their size. Atoms drawn almost on top of each
    // other are left as drawn, and the spread stays within a doubling, so that the labels of a
    // fitted picture stay readable.
    const double shown = minimumShownBondFraction * m_settings->bondLength();
    double factor = 1.0;
    for (const LightBond* bond : m_bonds) {
        const double inside = bond->labelledLength();
        const double length = QLineF(bond->from->toPointF(), bond->to->toPointF()).length();
        if (inside <= 0.0 || length < 0.5 * m_settings->bondLength())
            continue;
        // With a bond length of 30, 9 units should stay visible; a bond 30 long with 27 under its
        // labels asks for (9 + 27) / 30 = 1.2. The largest demand applies to the whole drawing, so
        // its proportions hold.
        factor = std::max(factor, (shown + inside) / length);
    }
    if (factor <= 1.0)
        return;
    rescale(std::min(factor, maximumLabelSpread));
    // Cached outlines hold absolute coordinates and would otherwise stay at the old positions.
    for (LightAtom* atom : m_atoms)
        if (atom->displayed && atom->labelsShown)
            atom->updateLabelLayout();
}

// A null atom returns all the bonds. displayedOnly tests the atom at the other end, not the given
// one. Each call scans the whole bond list.
QList<LightBond*> LightGraphicsMolecule::bondsOf(const LightAtom* atom, bool displayedOnly) const
{
    if (!atom)
        return m_bonds;
    QList<LightBond*> result;
    for (LightBond* bond : m_bonds) {
        if (bond->from != atom && bond->to != atom)
            continue;
        const LightAtom* other = bond->otherAtom(atom);
        if (displayedOnly && !(other && other->displayed))
            continue;
        result.append(bond);
    }
    return result;
}

void LightGraphicsMolecule::updateLayout()
{
    const double typical = molecule(false)->averageBondLength(3);
    // Without a usable average, for instance when there are no bonds, the scale is left alone
    // instead of dividing by zero. An average of 1.5 and a wanted length of 30 scale by 20.
    if (typical > 1e-9)
        rescale(m_settings->bondLength() / typical);
    for (LightAtom* atom : m_atoms) {
        atom->labelsShown = m_scale > 0.3;
        atom->updateHydrogenVisibility();
        if (atom->displayed && atom->labelsShown)
            atom->updateLabelLayout();
        else
            atom->clearLabelLayout();
    }
    // Must come between the labels, whose sizes it measures, and the bond lines, which need the
    // final positions.
    spreadCrowdedLabels();
    for (LightBond* bond : m_bonds)
        bond->updateGeometry();
    for (LightLinker* linker : m_linkers)
        linker->clearSegments();
    // Emptied first because boundingRect would otherwise hand back the old rect.
    m_cachedBoundingRect = QRectF();
    m_cachedBoundingRect = boundingRect();
}
