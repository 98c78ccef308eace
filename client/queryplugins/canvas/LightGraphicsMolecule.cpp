#include "canvas/LightGraphicsMolecule.h"

#include "canvas/AtomLabelText.h"
#include "canvas/BondDrawing.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/Hydrogens.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/Molecule.h"
#include "chemistry/TetrahedralCentre.h"
#include "chemistry/ValenceCheck.h"
#include "molfiles/OEMoleculeBridge.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <boost/make_shared.hpp>
#include <boost/uuid/nil_generator.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

constexpr double doubleBondSpacing = 6.0;
constexpr double tripleBondSpacing = 8.0;
constexpr double wedgeHalfWidth = 4.0;
constexpr double stereoLabelBox = 14.0;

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
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, font.pixelSize() - 4));
    else
        font.setPointSizeF(std::max(1.0, font.pointSizeF() - 3.0));
    return font;
}

QLineF cutLine(const QLineF& line, double from, double to)
{
    return QLineF(line.pointAt(from), line.pointAt(to));
}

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
    if (atom->element == 7) {
        const QList<LightBond*> bonds = atom->bonds();
        bool allSingle = bonds.size() == 3;
        for (const LightBond* bond : bonds)
            allSingle = allSingle && bond->bond && bond->bond->type() == corvane::Bond::Single;
        if (allSingle)
            return {};
    }
    if (atom->stereoGroup.kind != corvane::StereoGroup::NoGroup)
        return QString::fromStdString(corvane::stereoGroupLabel(atom->stereoGroup));
    return QString::fromStdString(corvane::rsLetter(atom->cipLabel));
}

/// An atom without hydrogen atoms in the graph whose bonds fall short of a valence its element
/// allows is taken to carry implicit hydrogens (as read from files without them), not to be wrong.
bool completedByImplicitHydrogens(const corvane::ValenceErrorChecker& checker, std::size_t vertex,
                                  const corvane::Molecule& molecule)
{
    const corvane::AtomPtr& atom = corvane::graphVertex(molecule, vertex);
    if (!atom || corvane::hydrogenNeighbourCount(vertex, molecule, 0) > 0)
        return false;
    const auto entry = checker.table().find(atom->elementType());
    const int charge = atom->formalCharge();
    if (entry == checker.table().end() || charge < corvane::ValenceErrorChecker::lowestCharge ||
        charge > corvane::ValenceErrorChecker::highestCharge)
        return false;
    if (atom->elementType() == 7 && corvane::vertexDegree(molecule, vertex) >= 5)
        return false;
    const std::vector<int>& allowed =
        entry->second[std::size_t(charge - corvane::ValenceErrorChecker::lowestCharge)];
    const int valence = corvane::atomValence(vertex, molecule);
    return std::any_of(allowed.begin(), allowed.end(), [valence](int v) { return v > valence; });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LightAtom

QString LightAtom::labelText() const
{
    if (forcedLabel || !hydrogenText.isEmpty() || !bondCountText.isEmpty())
        return label;
    if (label == QLatin1String("C") && formalCharge == 0) {
        for (const LightBond* bond : bonds()) {
            const LightAtom* other = bond->otherAtom(this);
            if (other && other->displayed)
                return {};
        }
    }
    if (formalCharge == 0)
        return label;
    return label + QString(std::abs(formalCharge), formalCharge > 0 ? QChar('+') : QChar('-'));
}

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
    path.addText(QPointF(0.0, 0.0), owner->settings()->labelFont(), text);
    const QRectF box = path.boundingRect();
    path.translate(-box.topLeft());
    path.translate(-box.width() / 2.0, -box.height() / 2.0);
    path.translate(toPointF());
    path.setFillRule(Qt::WindingFill);
    return path;
}

QPainterPath LightAtom::atomLabelPath(const QString& text, int kind) const
{
    const QFont labelFont = owner->settings()->labelFont();
    const double w = QFontMetricsF(labelFont).horizontalAdvance(labelText());
    const QFont font = partFont(labelFont, kind);
    const QFontMetricsF metrics(font);
    const double h = metrics.height();
    const double c = metrics.horizontalAdvance(text);
    const QPointF p = toPointF();
    const double x = labelPartOnRight() ? p.x() + w / 2.0 + c / 2.0 : p.x() - w / 2.0 - c / 2.0;
    double y = p.y() + h / 4.0;
    if (kind == QueryHydrogenPart)
        y = p.y() - h / 2.0 + 2.0;
    else if (kind == BondCountPart)
        y = p.y() + h / 2.0 + 2.0;
    QRectF box(0.0, 0.0, c, h);
    box.moveCenter(QPointF(x, y));
    QPainterPath path;
    path.addText(QPointF(box.left(), box.center().y()), font, text);
    return path;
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

void LightAtom::updateLabelLayout()
{
    clearLabelLayout();
    m_labelPath = labelPath();
    m_subLabelPath = subLabelPath();
    m_labelRect = labelRect();
    m_colour = colour();
}

void LightAtom::updateHydrogenVisibility()
{
    const QList<LightBond*> ownBonds = bonds();
    if (element != 1 || ownBonds.size() != 1 || forcedLabel)
        return;
    const QList<LightAtom*> others = neighbours();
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
    for (LightBond* bond : bonds())
        bond->updateGeometry();
}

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

boost::shared_ptr<corvane::Atom> LightAtom::toAtom() const
{
    auto atom = boost::make_shared<corvane::Atom>(corvane::ElementType(element));
    atom->setCipLabel(corvane::RSStereoChemistry(cipLabel));
    atom->setStereoGroup(stereoGroup);
    atom->setPosition(position);
    atom->setFormalCharge(formalCharge);
    return atom;
}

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
    if (!first && !second)
        return QLineF(from->toPointF(), to->toPointF());
    if (!first)
        return clipLineToRect(from->toPointF(), to->labelRect());
    if (!second) {
        const QLineF reversed = clipLineToRect(to->toPointF(), from->labelRect());
        return QLineF(reversed.p2(), reversed.p1());
    }
    return clipLineToRects(from->labelRect(), to->labelRect());
}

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
    if (queryBond) {
        kind = queryBondDisplayOrder(*queryBond, *bond);
        penStyle = queryBondPenStyle(*queryBond, *bond);
    }
    switch (kind) {
    case corvane::Bond::Double:
    case corvane::Bond::AromaticDouble:
        return doubleBondLines(doubleBondSpacing, clip);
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
    if (incomplete || eitherStereo) {
        const QLineF l1 = cutLine(l.translated(n * (spacing / 2.0)), 0.05, 0.95);
        const QLineF l2 = cutLine(l.translated(-n * (spacing / 2.0)), 0.05, 0.95);
        if (eitherStereo)
            return {QLineF(l2.p1(), l1.p2()), QLineF(l1.p1(), l2.p2())};
        return {l1, l2};
    }
    const QPointF probe = from->toPointF() + n * spacing;
    const bool sameSide =
        onSameSideOfLineF(probe, side[0]->toPointF(), QLineF(from->toPointF(), to->toPointF()));
    const QLineF shifted = l.translated(sameSide ? n * spacing : -n * spacing);
    const double t0 = clip && !from->labelText().isEmpty() ? 0.0 : 0.16;
    const double t1 = clip && !to->labelText().isEmpty() ? 1.0 : 0.84;
    return {l, cutLine(shifted, t0, t1)};
}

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
        const double g = std::hypot(side1.x(), side1.y());
        double spacing = 6.0;
        int count = int(g / spacing);
        for (int reductions = 0; count < 3 && reductions < 20; ++reductions) {
            spacing -= 0.2;
            count = int(g / spacing);
        }
        if (count < 1)
            return result;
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

std::array<LightAtom*, 4> chooseLightDoubleBondSide(const LightBond* bond)
{
    LightAtom* first = bond->from;
    LightAtom* second = bond->to;
    if (!first || !second || !bond->owner)
        return {nullptr, nullptr, nullptr, nullptr};
    const auto usable = [bond](const LightBond* other) {
        return other != bond && other->isDisplayed();
    };
    const auto aromatic = [](const LightBond* b) {
        return b->bond && b->bond->isAromaticType();
    };
    const QList<LightBond*> atFirst = first->bonds();
    const QList<LightBond*> atSecond = second->bonds();
    std::vector<DoubleBondSideWeighing> weighings;
    std::vector<std::array<LightAtom*, 4>> rows;
    for (const LightBond* x : atFirst) {
        if (!usable(x))
            continue;
        for (const LightBond* y : atSecond) {
            if (!usable(y))
                continue;
            const std::array<LightAtom*, 4> atoms{x->otherAtom(first), first, second,
                                                  y->otherAtom(second)};
            DoubleBondSideWeighing weighing;
            for (int k = 0; k < 4; ++k)
                weighing.points[k] = atoms[k]->toPointF();
            weighing.aromatic = aromatic(x) && aromatic(bond) && aromatic(y);
            weighing.ring = x->inRing() && bond->inRing() && y->inRing();
            double smallest = std::numeric_limits<double>::max();
            for (const LightAtom* p : atoms[0]->neighbours()) {
                if (p == first || !p->displayed)
                    continue;
                for (const LightAtom* q : atoms[3]->neighbours())
                    if (q != second && q->displayed)
                        smallest = std::min(smallest, vectorLength(p->toPointF(), q->toPointF()));
            }
            weighing.distance = smallest;
            weighings.push_back(weighing);
            rows.push_back(atoms);
        }
    }
    const int chosen = chooseDoubleBondCandidate(weighings);
    if (chosen < 0)
        return {nullptr, nullptr, nullptr, nullptr};
    return rows[chosen];
}

// ---------------------------------------------------------------------------------------------
// LightLinker

QList<QPainterPath> LightLinker::segments() const
{
    if (!m_segments.isEmpty() || !first || !second || !owner)
        return m_segments;
    const QLineF l(first->toPointF(), second->toPointF());
    const QPointF n = unitNormal(l);
    const double a = owner->modelScale() / 5.0;
    const auto tooth = [&](double t) {
        return l.pointAt(t) + a * n;
    };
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
    const QPointF centre = l.pointAt(0.5) + (owner->modelScale() / 2.0) * unitNormal(l);
    path.addText(QPointF(0.0, 0.0), owner->settings()->smallFont(), label);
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

void LightGraphicsMolecule::clearRecords()
{
    qDeleteAll(m_linkers);
    qDeleteAll(m_bonds);
    qDeleteAll(m_atoms);
    m_linkers.clear();
    m_bonds.clear();
    m_atoms.clear();
}

void LightGraphicsMolecule::setSettings(const boost::shared_ptr<ChemicalDiagramSettings>& settings)
{
    if (!settings)
        return;
    m_settings = settings;
    m_lineWidth = settings->lineWidth();
    updateLayout();
}

void LightGraphicsMolecule::rescale(double factor)
{
    for (LightAtom* atom : m_atoms)
        if (atom->position.isDefined())
            atom->position = atom->position.scaled(float(factor));
    m_modelScale *= factor;
}

void LightGraphicsMolecule::markRingClosures()
{
    // A bond lies in a ring when its ends stay connected without it.
    QHash<const LightAtom*, QList<const LightBond*>> adjacency;
    for (const LightBond* bond : m_bonds) {
        adjacency[bond->from].append(bond);
        adjacency[bond->to].append(bond);
    }
    for (LightBond* bond : m_bonds) {
        bond->closesRing = false;
        if (bond->bond && !boost::logic::indeterminate(bond->bond->inRing()))
            continue;
        std::set<const LightAtom*> seen{bond->from};
        QList<const LightAtom*> pending{bond->from};
        while (!pending.isEmpty() && !bond->closesRing) {
            const LightAtom* atom = pending.takeLast();
            for (const LightBond* next : adjacency.value(atom)) {
                if (next == bond)
                    continue;
                const LightAtom* other = next->otherAtom(atom);
                if (other == bond->to) {
                    bond->closesRing = true;
                    break;
                }
                if (seen.insert(other).second)
                    pending.append(other);
            }
        }
    }
}

void LightGraphicsMolecule::setFragment(
    const boost::shared_ptr<corvane::Molecule>& molecule,
    const boost::shared_ptr<corvane::MolecularFragment>& fragment, int displayOption)
{
    if (!molecule)
        return;
    update();
    clearRecords();
    const double typical = molecule->averageBondLength(3);
    if (typical > 1e-9)
        rescale(m_settings->bondLength() / typical);
    const bool loneHydrogen = fragment && fragment->isLoneHydrogen();
    const std::uint32_t flags = m_settings->flags();

    std::map<const corvane::Atom*, LightAtom*> records;
    const std::vector<corvane::AtomPtr> atoms = molecule->atoms();
    for (std::size_t vertex = 0; vertex < atoms.size(); ++vertex) {
        const corvane::AtomPtr& atom = atoms[vertex];
        if (!atom || (!m_includeHydrogens && atom->elementType() == corvane::Hydrogen) ||
            atom->position().isUndefined())
            continue;
        auto* record = new LightAtom(this);
        record->atomId = atom->id();
        record->element = atom->elementType();
        record->position = modelToSceneCoordinate(atom->position(), m_modelScale);
        record->formalCharge = atom->formalCharge();
        record->cipLabel = atom->cipLabel();
        record->stereoGroup = atom->stereoGroup();
        record->label = QString::fromStdString(atom->symbol());
        if ((flags & ShowHeteroHydrogens) && record->element != 1 && record->element != 6) {
            const int n = corvane::unpositionedHydrogenCount(vertex, *molecule);
            if (n == 1)
                record->hydrogenText = QStringLiteral("H");
            else if (n > 1)
                record->hydrogenText = QStringLiteral("H") + QString::number(n);
        }
        m_atoms.append(record);
        records[atom.get()] = record;
        if (!fragment)
            continue;
        const bool inFragment = fragment->hasAtom(atom);
        switch (displayOption) {
        case 0:
        case 4:
            if (fragment->isAttachmentAtom(atom)) {
                record->setForcedLabel(true);
                record->label = displayOption == 0 ? QStringLiteral("*") : QStringLiteral("R");
            } else if (!inFragment) {
                record->displayed = false;
            }
            break;
        case 1:
            if (!inFragment)
                record->enabled = false;
            break;
        case 2:
            if (!inFragment)
                record->displayed = false;
            break;
        case 3:
            if (inFragment)
                record->highlighted = true;
            else
                record->enabled = false;
            break;
        default:
            qDebug() << "Unhandled fragment display option in sketcher::setFragment()";
            break;
        }
        if (loneHydrogen && inFragment)
            record->displayed = true;
    }

    const auto& graph = molecule->graph();
    for (const auto& edge : corvane::edgeRange(graph)) {
        const auto source = records.find(graph[boost::source(edge, graph)].get());
        const auto target = records.find(graph[boost::target(edge, graph)].get());
        if (source == records.end() || target == records.end())
            continue;
        auto* record = new LightBond(source->second, target->second, this);
        record->bond = graph[edge];
        if (fragment && displayOption == 1 && !fragment->containsBond(record->bond))
            record->enabled = false;
        m_bonds.append(record);
    }

    if (!loneHydrogen) {
        const corvane::ValenceErrorChecker checker;
        std::set<int> invalidIds;
        for (std::size_t vertex = 0; vertex < atoms.size(); ++vertex)
            if (!checker.isAtomValid(vertex, *molecule) &&
                !completedByImplicitHydrogens(checker, vertex, *molecule))
                invalidIds.insert(atoms[vertex]->id());
        for (LightAtom* record : m_atoms)
            record->valenceError = invalidIds.count(record->atomId) != 0;
    }
    m_isQuery = false;
    markRingClosures();
    updateLayout();
}

void LightGraphicsMolecule::setQuery(const SubstructureSearchQuery& query)
{
    update();
    clearRecords();
    const auto& graph = query.graph();
    QList<LightAtom*> byVertex;
    for (std::size_t vertex = 0; vertex < corvane::vertexCount(graph); ++vertex) {
        const QueryAtomPtr& queryAtom = graph[vertex];
        auto* record = new LightAtom(this);
        byVertex.append(record);
        m_atoms.append(record);
        if (!queryAtom)
            continue;
        record->element = representativeElement(*queryAtom);
        record->unusualElementCount = hasUnusualElementCount(*queryAtom);
        record->position = modelToSceneCoordinate(queryAtom->position(), m_modelScale);
        record->label = queryAtom->label().empty() ? atomLabelText(queryAtom)
                                                   : QString::fromStdString(queryAtom->label());
        record->hydrogenText = QString::fromStdString(hydrogenCountLabel(*queryAtom));
        record->bondCountText = QString::fromStdString(bondCountLabel(*queryAtom));
    }
    for (const auto& edge : corvane::edgeRange(graph)) {
        auto* record = new LightBond(byVertex[int(boost::source(edge, graph))],
                                     byVertex[int(boost::target(edge, graph))], this);
        record->queryBond = graph[edge];
        const corvane::Bond::Type type =
            record->queryBond ? representativeBondType(*record->queryBond) : corvane::Bond::Single;
        record->bond = boost::make_shared<corvane::Bond>(type);
        if (record->queryBond)
            record->label = QString::fromStdString(bondCyclicityLabel(*record->queryBond));
        m_bonds.append(record);
    }

    const corvane::MoleculePtr m = molecule(true);
    const std::vector<corvane::AtomPtr> modelAtoms = m->atoms();
    const auto recordOf = [&byVertex](std::size_t id) -> LightAtom* {
        return id < std::size_t(byVertex.size()) ? byVertex[int(id)] : nullptr;
    };
    const auto modelAtomOf = [&modelAtoms](const LightAtom* record) -> corvane::AtomPtr {
        for (const corvane::AtomPtr& atom : modelAtoms)
            if (atom->id() == record->atomId)
                return atom;
        return {};
    };
    for (const SubstructureConstraintPtr& constraint : query.substructureConstraints()) {
        if (const auto* linker = dynamic_cast<const LinkerConstraint*>(constraint.get())) {
            LightAtom* a = recordOf(linker->atomId1());
            LightAtom* b = recordOf(linker->atomId2());
            if (!a || !b)
                continue;
            auto* record = new LightLinker(a, b, this);
            record->label = QString::fromStdString(linker->label());
            m_linkers.append(record);
        } else if (const auto* ez =
                       dynamic_cast<const DoubleBondStereoConstraint*>(constraint.get())) {
            LightAtom* a = recordOf(ez->atomId2());
            LightAtom* b = recordOf(ez->atomId3());
            if (!a || !b)
                continue;
            for (LightBond* bond : m_bonds) {
                if ((bond->from == a && bond->to == b) || (bond->from == b && bond->to == a)) {
                    if (ez->stereoValue() == corvane::StereoEither)
                        bond->eitherStereo = true;
                    break;
                }
            }
        } else if (const auto* centre =
                       dynamic_cast<const TetrahedralStereoConstraint*>(constraint.get())) {
            const std::array<LightAtom*, 4> ends{
                recordOf(centre->atomId1()), recordOf(centre->atomId2()),
                recordOf(centre->atomId3()), recordOf(centre->atomId4())};
            if (!ends[0] || !ends[1] || !ends[2] || !ends[3])
                continue;
            const corvane::AtomPtr c = modelAtomOf(ends[0]);
            if (!c || !m->addTetrahedralCentre(c, modelAtomOf(ends[1]), modelAtomOf(ends[2]),
                                               modelAtomOf(ends[3]), centre->stereoValue()))
                continue;
            const corvane::TetrahedralCentre record = m->tetrahedralCentreAt(c);
            if (const corvane::BondPtr wedgeBond = record.preferredWedgeBond(*m, 0))
                wedgeBond->setWedge(record.wedgeCodeForBond(wedgeBond, *m));
        }
    }

    double h = 1e-9;
    if (!m_bonds.isEmpty())
        h = vectorLength(m_bonds.front()->from->toPointF(), m_bonds.front()->to->toPointF());
    if (h > 1e-9)
        rescale(m_settings->bondLength() / h);

    {
        OEMoleculeBridge bridge(m.get());
        bridge.perceiveAromaticBonds();
    }
    m_isQuery = true;
    markRingClosures();
    updateLayout();
}

boost::shared_ptr<corvane::Molecule> LightGraphicsMolecule::molecule(bool recordIds) const
{
    auto result = recordIds ? boost::make_shared<corvane::Molecule>()
                            : boost::make_shared<corvane::Molecule>(boost::uuids::nil_uuid());
    QHash<const LightAtom*, corvane::AtomPtr> modelAtoms;
    for (LightAtom* record : m_atoms) {
        corvane::AtomPtr atom = record->toAtom();
        result->addAtom(atom);
        modelAtoms.insert(record, atom);
        if (recordIds) {
            record->atomId = atom->id();
            if (record->position.isDefined())
                atom->setPosition(
                    corvane::XYCoordinate(record->position.x(), -record->position.y()));
        }
    }
    for (const LightBond* record : m_bonds) {
        const corvane::AtomPtr a = modelAtoms.value(record->from);
        const corvane::AtomPtr b = modelAtoms.value(record->to);
        if (!a) {
            qDebug() << "From atom not found in atom map in LightGraphicsMolecule::molecule()";
            continue;
        }
        if (!b) {
            qDebug() << "To atom not found in atom map in LightGraphicsMolecule::molecule()";
            continue;
        }
        result->addBondBetween(a, b, record->bond);
    }
    return result;
}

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
    for (LightBond* bond : m_bonds)
        bond->updateGeometry();
    for (LightLinker* linker : m_linkers)
        linker->clearSegments();
    m_cachedBoundingRect = QRectF();
    m_cachedBoundingRect = boundingRect();
}

QRectF LightGraphicsMolecule::boundingRect() const
{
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
        painter->setPen(Qt::NoPen);
        painter->drawPath(linker->labelPath());
    }
}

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
    if (bond->penStyle == Qt::SolidLine) {
        drawPart(0.0, 0.251, Qt::RoundCap);
        drawPart(0.25, 0.501, Qt::FlatCap);
        pen.setColor(sideColour(bond->to));
        drawPart(0.5, 0.751, Qt::FlatCap);
        drawPart(0.75, 1.0, Qt::RoundCap);
    } else {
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
