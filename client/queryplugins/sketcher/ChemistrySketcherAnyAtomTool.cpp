/*
 * Turns clicked atoms into members of a named any-element group and styles them as such. A left
 * press on an ordinary atom rewrites its query atom, label and look, then dots its bonds to other
 * any-atom items; the release finishes the styling of the group member under the pointer. labelFor
 * reads the names already drawn, so an atom next to a group joins it. The press hands nothing but
 * the m_pressed flag to the release.
 */
#include "sketcher/ChemistrySketcherAnyAtomTool.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "sketcher/ChemistrySketcherRGroupTool.h"

#include <QMouseEvent>

#include <boost/make_shared.hpp>

namespace {

/// An any-atom item that is not an R-group attachment point: a member of an X group.
bool isXGroupAtom(const GraphicsAtom* atom)
{
    return isAnyAtomItem(atom) && !isTerminalAnyAtom(atom);
}

} // namespace

ChemistrySketcherAnyAtomTool::ChemistrySketcherAnyAtomTool(ChemicalDiagramWidget* view)
    : SketcherToolBase(view)
{
}

void ChemistrySketcherAnyAtomTool::activate()
{
    if (GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr)
        prepareItemsForAnyAtomTools(scene, false);
}

QCursor ChemistrySketcherAnyAtomTool::cursor()
{
    return QCursor(Qt::ArrowCursor);
}

QString ChemistrySketcherAnyAtomTool::labelFor(const GraphicsAtom* clicked) const
{
    QSet<QString> names;
    if (const GraphicsMolecule* scene = view() ? view()->graphicsMolecule() : nullptr)
        for (const GraphicsAtom* atom : scene->atoms()) {
            // The clicked atom is skipped, so a label it already carries does not count as taken.
            if (atom == clicked || !isXGroupAtom(atom))
                continue;
            const QString label = QString::fromStdString(atom->queryAtom()->label());
            // A bonded member ends the search at once: with x1 and x2 drawn and the clicked atom
            // bonded to the x2 atom, the result is x2. With several bonded members the first in
            // atoms() order decides.
            if (clicked && clicked->bondTo(atom))
                return label;
            names.insert(label);
        }
    return uniqueLabel(names, QStringLiteral("x"), 2);
}

void ChemistrySketcherAnyAtomTool::mousePressEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    GraphicsMolecule* scene = diagram ? diagram->graphicsMolecule() : nullptr;
    if (!scene || event->button() != Qt::LeftButton)
        return;
    GraphicsAtom* atom = diagram->atomAt(event->position().toPoint());
    // Atoms that are any-atoms already keep their label and constraints when pressed again.
    m_pressed = atom && !isTerminalAnyAtom(atom) && !isAnyAtomItem(atom);
    if (m_pressed) {
        // Either branch leaves a non-null query atom, which setLabel and setValue below rely on.
        if (const QueryAtomPtr queryAtom = atom->queryAtom())
            queryAtom->clearConstraints();
        else
            atom->setQueryAtom(boost::make_shared<QueryAtom>());
        // Read before the font and label change, as these can resize the item; setCentre below
        // puts the atom back on this point.
        const QPointF centre = atom->centre();
        atom->setFlag(QGraphicsItem::ItemIsSelectable, false);

        const QString label = labelFor(atom);
        atom->setFont(scene->settings().smallFont());
        atom->queryAtom()->setLabel(label.toStdString());
        atom->queryAtom()->setValue("QueryType", "XGroup");

        atom->setItemFlag(UsesElementColours, false);
        atom->setItemFlag(KeysEditLabel | TypedTextIsQueryLabel, true);
        atom->setLabelColour(Qt::blue);
        atom->updateLabel();
        atom->setCentre(centre);

        for (GraphicsBond* bond : atom->bonds()) {
            // This test is wider than isXGroupAtom: bonds to R-group attachment points are dotted
            // too, although labelFor takes no name from them.
            if (!isAnyAtomItem(bond->otherAtom(atom)))
                continue;
            if (const QueryBondPtr queryBond = bond->queryBond())
                queryBond->clearConstraints();
            else
                bond->setQueryBond(boost::make_shared<QueryBond>());
            bond->setPenStyle(Qt::DotLine);
        }
    }
    diagram->structureEdited();
}

void ChemistrySketcherAnyAtomTool::mouseReleaseEvent(QMouseEvent* event)
{
    ChemicalDiagramWidget* diagram = view();
    if (!diagram || !m_pressed)
        return;
    // Looked up again at the release point, so after a drag this need not be the atom that was
    // pressed.
    GraphicsAtom* atom = diagram->atomAt(event->position().toPoint());
    if (!isXGroupAtom(atom))
        return;
    atom->setLabelColour(Qt::blue);
    atom->setItemFlag(UsesElementColours, false);
    atom->setItemFlag(HoverEditsLabel | KeysEditLabel | Deletable | TypedTextIsQueryLabel, true);
    atom->setCentre(atom->centre());
}
