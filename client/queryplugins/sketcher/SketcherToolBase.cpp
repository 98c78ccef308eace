/*
 * Supplies the editing steps that several sketcher tools need, so that the drawn items and the
 * chemistry molecule behind them change together. Tools add atoms through the base class, which
 * stamps them with the view's tool flag, and free functions merge atoms, find collisions and bring
 * hydrogen items in line with the molecule. Most of them return null, an empty list or do nothing
 * when an item or the scene is missing. In merging and in hydrogen syncing the order of the steps
 * matters, because items are re-linked or created before others are removed or refreshed.
 */
#include "sketcher/SketcherToolBase.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/Molecule.h"
#include "molfiles/OEMoleculeBridge.h"

#include <QIcon>
#include <QPixmap>

#include <boost/make_shared.hpp>

#include <algorithm>

namespace {

// Loading through QIcon lets the SVG be rendered at the requested size; the hot spot is the top
// left pixel, so the artwork has to point there.
QCursor svgCursor(const QString& path)
{
    return QCursor(QIcon(path).pixmap(32, 32), 0, 0);
}

// Direction is ignored: A to B and B to A count as the same connection.
bool joinsSameAtoms(const GraphicsBond* a, const GraphicsBond* b)
{
    return (a->beginAtom() == b->beginAtom() && a->endAtom() == b->endAtom()) ||
           (a->beginAtom() == b->endAtom() && a->endAtom() == b->beginAtom());
}

} // namespace

GraphicsBond* bondWithoutAtomAt(const ChemicalDiagramWidget* view, const QPoint& viewPoint)
{
    // The atom test comes first, so near the end of a bond, where both lie under the pointer, the
    // atom wins.
    if (!view || view->atomAt(viewPoint))
        return nullptr;
    return view->bondAt(viewPoint);
}

GraphicsAtom* SketcherToolBase::addAtomAt(int elementType, const QPointF& point)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!scene)
        return nullptr;
    auto atom = boost::make_shared<corvane::Atom>(static_cast<corvane::ElementType>(elementType));
    GraphicsAtom* item = scene->addAtom(atom, point, 1);
    if (!item)
        return nullptr;
    item->setFlag(QGraphicsItem::ItemIsMovable, false);
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    item->setToolFlag(currentToolFlag());
    return item;
}

std::uint8_t SketcherToolBase::currentToolFlag() const
{
    const ChemicalDiagramWidget* diagram = view();
    // The && binds tighter than the conditional, so the result is 1 only with a view whose option
    // bit is set, and 0 without a view.
    return diagram && (diagram->options() & MarkToolAtoms) ? 1 : 0;
}

QCursor bondCursor()
{
    return svgCursor(QStringLiteral(":/resources/cursor_bond32x32.svg"));
}

QCursor eraserCursor()
{
    return svgCursor(QStringLiteral(":/resources/cursor_eraser32x32.svg"));
}

void mergeAtomInto(ChemistrySketcherTool*, GraphicsAtom* source, GraphicsAtom* target,
                   GraphicsMolecule* scene)
{
    if (!source || !target || !scene || source == target)
        return;
    // This bond must go before the others are moved; otherwise both its ends would become the
    // target and it would join the atom to itself.
    if (GraphicsBond* shared = commonBond(source, target))
        scene->removeBond(shared);
    // Both lists are taken after the shared bond is gone, so neither holds it. The target's list
    // is taken before the move, so it holds only the bonds the target had from the start.
    const QList<GraphicsBond*> moved = source->bonds();
    const QList<GraphicsBond*> earlier = target->bonds();
    for (GraphicsBond* bond : moved) {
        bond->setParentItem(target->parentItem());
        if (bond->beginAtom() == source)
            bond->setBeginAtom(target);
        else if (bond->endAtom() == source)
            bond->setEndAtom(target);
    }
    // Linkers are not in the atoms' bond lists, so the whole scene is searched. The other end is
    // passed through unchanged.
    for (GraphicsLinker* linker : scene->linkers()) {
        if (linker->firstAtom() == source) {
            linker->setParentItem(target->parentItem());
            linker->setAtoms(target, linker->secondAtom());
        } else if (linker->secondAtom() == source) {
            linker->setParentItem(target->parentItem());
            linker->setAtoms(linker->firstAtom(), target);
        }
    }
    // By now the source's bonds and linkers hang on the target, so removing the atom comes after
    // they have been handed over.
    scene->removeAtom(source);

    // A moved bond can duplicate only one of the target's earlier bonds. If source and target were
    // both bonded to C, two target-C bonds now exist: the moved one is dropped when only the
    // earlier one is aromatic, otherwise the earlier one goes. A dropped bond also leaves the
    // list, so no later comparison touches a deleted item.
    QList<GraphicsBond*> remaining = earlier;
    for (GraphicsBond* bond : moved) {
        for (GraphicsBond* other : remaining) {
            if (!joinsSameAtoms(bond, other))
                continue;
            GraphicsBond* doomed = (!bond->isAromatic() && other->isAromatic()) ? bond : other;
            remaining.removeOne(doomed);
            scene->removeBond(doomed);
            break;
        }
    }
}

GraphicsBond* commonBond(const GraphicsAtom* a, const GraphicsAtom* b)
{
    if (!a || !b)
        return nullptr;
    for (GraphicsBond* bond : a->bonds())
        if (b->bonds().contains(bond))
            return bond;
    return nullptr;
}

QList<GraphicsAtom*> collidingAtomsOf(const QList<GraphicsAtom*>& atoms,
                                      const GraphicsMolecule* scene, int mode)
{
    QList<GraphicsAtom*> found;
    if (!scene)
        return found;
    // The given atoms often overlap each other or the same outsider, so hits inside the list and
    // repeated hits are skipped; the result keeps the order of discovery.
    for (const GraphicsAtom* atom : atoms)
        for (GraphicsAtom* other : scene->collidingAtoms(atom, false, Qt::IntersectsItemShape)) {
            if (atoms.contains(other) || found.contains(other))
                continue;
            if (mode == 1 && !other->isEnabled())
                continue;
            found.append(other);
        }
    return found;
}

QList<GraphicsAtom*> nonHydrogenAtoms(const QList<GraphicsAtom*>& atoms)
{
    QList<GraphicsAtom*> heavy;
    for (GraphicsAtom* atom : atoms)
        if (atom && atom->atom() && !isHydrogenAtomItem(atom))
            heavy.append(atom);
    return heavy;
}

// Asks the toolkit bridge how the hydrogens of this atom change, then mirrors that in the scene. A
// net count of zero creates and removes no items, but the neighbours are still refreshed.
void syncHydrogens(GraphicsAtom* atom, boost::shared_ptr<corvane::Molecule> molecule)
{
    GraphicsMolecule* scene = atom ? atom->molecule() : nullptr;
    if (!scene || !atom->atom())
        return;
    if (!molecule)
        molecule = scene->molecule();
    if (!molecule)
        return;
    OEMoleculeBridge bridge(molecule.get());
    const HydrogenEdit edit = bridge.hydrogenEdit(atom->atom());
    if (edit.netCount() > 0) {
        for (const corvane::AtomPtr& hydrogen : edit.added) {
            if (!hydrogen || hydrogen->atomicNumber() != 1)
                continue;
            // The hydrogen is already an atom of the molecule; its edge to this atom is looked up
            // to build the bond item on it. One match is enough, hence the break.
            for (const auto& edge : molecule->outEdgesOfAtom(hydrogen)) {
                if (molecule->neighbourAcross(edge, hydrogen) != atom->atom())
                    continue;
                // The atom item has to exist before the bond item that ends on it, and both
                // inherit the tool flag of the atom they belong to.
                GraphicsAtom* item = scene->createAtomItem(hydrogen);
                GraphicsBond* bond =
                    scene->addBond(item, atom, corvane::graphEdge(*molecule, edge));
                item->updateVisibility();
                item->setToolFlag(atom->toolFlag());
                if (bond)
                    bond->setToolFlag(atom->toolFlag());
                break;
            }
        }
    } else if (edit.netCount() < 0) {
        // Hydrogen items are matched by their chemistry atom, so drawn hydrogens that the edit
        // does not list stay.
        for (GraphicsAtom* hydrogen : atom->neighboursOfElement(1))
            if (std::find(edit.removed.begin(), edit.removed.end(), hydrogen->atom()) !=
                edit.removed.end())
                scene->removeAtom(hydrogen);
    }
    for (GraphicsAtom* neighbour : atom->neighbours()) {
        neighbour->updatePosition();
        neighbour->updateVisibility();
    }
}

bool isAnyAtomItem(const GraphicsAtom* atom)
{
    return isAnyElementAtomItem(atom);
}

bool bondTouchesTerminalAnyAtom(const GraphicsBond* bond)
{
    return bond && (isTerminalAnyAtom(bond->beginAtom()) || isTerminalAnyAtom(bond->endAtom()));
}

QList<GraphicsAtom*> terminalAnyAtomNeighbours(const GraphicsAtom* atom)
{
    QList<GraphicsAtom*> found;
    if (!atom)
        return found;
    for (GraphicsAtom* neighbour : atom->neighbours())
        if (isTerminalAnyAtom(neighbour))
            found.append(neighbour);
    return found;
}

// With names R and R1 and base R, mode 0 gives R2 and mode 1 gives R<1>. Modes 2 and 3 always add
// a number, even when the base is free.
QString uniqueLabel(const QSet<QString>& names, const QString& base, unsigned mode)
{
    if ((mode == 0 || mode == 1) && !names.contains(base))
        return base;
    const bool bracketed = mode == 1 || mode == 3;
    // n names can block at most n of the n + 1 candidates, so the loop always finds a free one and
    // the return after it is never reached.
    const qsizetype last = names.size() + 1;
    for (qsizetype number = 1; number <= last; ++number) {
        const QString digits = QString::number(number);
        const QString candidate =
            base + (bracketed ? QLatin1Char('<') + digits + QLatin1Char('>') : digits);
        if (!names.contains(candidate))
            return candidate;
    }
    return base;
}
