#include "sketcher/ChemistrySketcherLinkerTool.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "sketcher/ChemistrySketcherDrawTool.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QSet>

namespace {

/// A short drag ends this many bond lengths from the press, a long one twice as far.
constexpr double linkerUnitInBondLengths = 1.6;
constexpr double linkerSnapAngle = 22.5;

void makeEditableLinker(GraphicsLinker* linker)
{
    linker->setOption(LinkerHoverHighlights, true);
    linker->setFlag(QGraphicsItem::ItemIsMovable, true);
    linker->setFlag(QGraphicsItem::ItemIsSelectable, true);
}

} // namespace

ChemistrySketcherLinkerTool::ChemistrySketcherLinkerTool(ChemicalDiagramWidget* view,
                                                         bool allowNewAtoms)
    : SketcherToolBase(view), m_allowNewAtoms(allowNewAtoms)
{
}

void ChemistrySketcherLinkerTool::activate()
{
    GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr;
    if (!scene)
        return;
    for (GraphicsAtom* atom : scene->atoms()) {
        atom->setItemFlag(HoverHighlights, m_allowNewAtoms);
        atom->setItemFlag(HoverEditsLabel, false);
        atom->setFlag(QGraphicsItem::ItemIsMovable, false);
        atom->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    for (GraphicsBond* bond : scene->bonds()) {
        if (bondTouchesTerminalAnyAtom(bond))
            continue;
        bond->setOption(BondHoverHighlights, true);
        bond->setFlag(QGraphicsItem::ItemIsMovable, false);
        bond->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
    for (GraphicsLinker* linker : scene->linkers())
        makeEditableLinker(linker);
}

QCursor ChemistrySketcherLinkerTool::cursor()
{
    return bondCursor();
}

void ChemistrySketcherLinkerTool::reset()
{
    m_startAtom = nullptr;
    m_endAtom = nullptr;
    m_temporaryLinker = nullptr;
    m_pressedBond = nullptr;
}

QPointF ChemistrySketcherLinkerTool::viewPointOf(const GraphicsAtom* atom) const
{
    return view()->viewportTransform().map(atom->mapToScene(atom->boundingRect().center()));
}

GraphicsAtom* ChemistrySketcherLinkerTool::otherAtomAt(const QPointF& viewPoint) const
{
    return enabledAtomAt(view(), viewPoint, m_startAtom, m_endAtom);
}

GraphicsAtom* ChemistrySketcherLinkerTool::existingAtomUnder(const GraphicsAtom* toolAtom) const
{
    return toolAtom ? otherAtomAt(viewPointOf(toolAtom)) : nullptr;
}

QPointF ChemistrySketcherLinkerTool::snappedLinkerEnd(const QPointF& pressPosition,
                                                      const QPointF& pointer) const
{
    if (!view())
        return pointer;
    if (const GraphicsAtom* other = otherAtomAt(pointer))
        return viewPointOf(other);
    const QTransform toView = view()->viewportTransform();
    const double unit =
        QLineF(toView.map(QPointF(0, 0)),
               toView.map(QPointF(linkerUnitInBondLengths * view()->settings().bondLength(), 0)))
            .length();
    QLineF line(pressPosition, pointer);
    const double angle = int(line.angle() / linkerSnapAngle + 0.5) * linkerSnapAngle;
    const double length = line.length() > 2 * unit ? 2 * unit : unit;
    line.setAngle(angle);
    line.setLength(length);
    return line.p2();
}

QString ChemistrySketcherLinkerTool::nextLabel(const GraphicsLinker* newLinker) const
{
    QSet<QString> names;
    if (GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr)
        for (const GraphicsLinker* linker : scene->linkers())
            if (linker != newLinker)
                names.insert(linker->label());
    return uniqueLabel(names, QStringLiteral("L"), 2);
}

void ChemistrySketcherLinkerTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !view())
        return;
    ChemicalDiagramWidget* diagram = view();
    reset();
    diagram->takeSnapshot(0);
    const QPoint point = event->position().toPoint();
    if (diagram->linkerAt(point))
        return;
    GraphicsAtom* atom = diagram->atomAt(point);
    if (atom) {
        atom->setTextInteractionFlags(Qt::NoTextInteraction);
        if (!m_allowNewAtoms)
            return;
    }
    GraphicsBond* bond = diagram->bondAt(point);
    if (bond && !atom && !bondTouchesTerminalAnyAtom(bond)) {
        m_pressedBond = bond;
    } else if (m_allowNewAtoms) {
        m_startAtom = addDrawingStartAtom(this, atom, point);
        if (!m_startAtom)
            return;
    }
    m_pressPosition = event->position();
    m_dragging = true;
}

void ChemistrySketcherLinkerTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || !m_dragging)
        return;
    m_dragging = false;
    ChemicalDiagramWidget* diagram = view();
    if (GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr) {
        scene->removeLinker(m_temporaryLinker);
        scene->removeAtom(m_endAtom);
        scene->removeAtom(m_startAtom);
        diagram->viewport()->update();
    }
    reset();
}

void ChemistrySketcherLinkerTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || m_pressedBond || !m_allowNewAtoms || !m_startAtom || !view())
        return;
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram->graphicsMolecule();
    if (!scene)
        return;
    const QPoint point = event->position().toPoint();
    if (diagram->atomAt(point) == m_startAtom)
        return;
    const QPointF viewEnd = snappedLinkerEnd(m_pressPosition, event->position());
    const QPointF end = scene->mapFromScene(diagram->viewportTransform().inverted().map(viewEnd));
    if (m_endAtom)
        m_endAtom->setCentre(end);
    else
        m_endAtom = addAtomAt(6, end);
    if (!m_endAtom)
        return;
    m_endAtom->setHighlighted(true, 0);
    if (!m_temporaryLinker)
        m_temporaryLinker = scene->addLinker(m_startAtom, m_endAtom);
    m_endAtom->setLabelOption(otherAtomAt(event->position()) ? 0 : 1);
}

void ChemistrySketcherLinkerTool::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!scene) {
        reset();
        return;
    }
    if (!m_startAtom && !m_pressedBond) {
        reset();
        return;
    }
    GraphicsAtom* firstEnd =
        m_pressedBond ? m_pressedBond->beginAtom() : existingAtomUnder(m_startAtom);
    if (!m_endAtom) {
        if (m_startAtom) {
            if (firstEnd) {
                scene->removeAtom(m_startAtom);
            } else {
                m_startAtom->setItemFlag(KeysEditLabel | HoverEditsLabel, true);
                m_startAtom->setHighlighted(true);
                m_startAtom->setEditing(true);
            }
        }
        if (!m_pressedBond) {
            diagram->structureEdited();
            reset();
            return;
        }
    }
    diagram->takeSnapshot(1);
    GraphicsAtom* secondEnd =
        (m_pressedBond || !m_endAtom) ? m_pressedBond->endAtom() : existingAtomUnder(m_endAtom);
    if (m_temporaryLinker)
        scene->removeLinker(m_temporaryLinker);
    m_temporaryLinker = nullptr;
    GraphicsAtom* first = m_startAtom;
    if (firstEnd) {
        if (m_startAtom)
            scene->removeAtom(m_startAtom);
        first = firstEnd;
    }
    GraphicsAtom* second = m_endAtom;
    if (secondEnd) {
        if (m_endAtom)
            scene->removeAtom(m_endAtom);
        second = secondEnd;
    }
    if (first && second && first != second) {
        addFinishedLinker(first, second);
        if (m_pressedBond)
            scene->removeBond(m_pressedBond);
        diagram->structureEdited();
    }
    reset();
    diagram->viewport()->update();
}

void ChemistrySketcherLinkerTool::addFinishedLinker(GraphicsAtom* first, GraphicsAtom* second)
{
    GraphicsLinker* linker = view()->graphicsMolecule()->addLinker(first, second);
    if (!linker)
        return;
    makeEditableLinker(linker);
    linker->setLabel(nextLabel(linker));
    for (GraphicsAtom* atom : {first, second}) {
        atom->setHighlighted(false);
        atom->setLabelOption(2);
    }
    first->setItemFlag(HoverEditsLabel, true);
}
