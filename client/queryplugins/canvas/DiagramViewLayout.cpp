// The diagram view's clean-up, layout after edits, scene rect and transforms: the scene
// molecule's functions, then the tool, the scene rect and the centring of the view.

#include "canvas/ChemicalDiagramWidget.h"

#include "canvas/DiagramLayout.h"
#include "canvas/DiagramZoom.h"
#include "canvas/GraphicsMolecule.h"

#include <QScrollBar>

void ChemicalDiagramWidget::clean()
{
    endToolGesture();
    if (!m_molecule)
        return;
    m_alignmentReference = cleanUpStructure(*m_molecule, m_alignmentReference);
    updateSceneRect();
    m_molecule->setCentre(sceneRect().center());
    showWholeDrawing(*this);
}

void ChemicalDiagramWidget::layoutStructure()
{
    if (!m_molecule)
        return;
    layoutDrawnStructure(*m_molecule, {.queryMode = (m_options & QueryMode) != 0});
    // The tool prepares the items the layout added before the marks recolour the labels.
    activateTool();
    if (m_options & MarkValenceErrors)
        markValenceErrors(m_molecule);
}

void ChemicalDiagramWidget::updateSceneRect()
{
    if (!m_molecule)
        return;
    const QRectF shown = sceneRect();
    const QRectF bounds = m_molecule->sceneBoundingRect();
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    if (visible.contains(bounds) && !horizontalScrollBar()->isVisible() &&
        !verticalScrollBar()->isVisible())
        return;
    // The rect also holds what is shown now, which stays where it is on the screen: an edit
    // that reaches past the view's edge brings scroll bars, not a jump.
    const QRectF grown = bounds.adjusted(-40, -40, 40, 40).united(visible);
    // Setting the view's rect drops its cached background, even for the same rect.
    const auto same = [](const QRectF& a, const QRectF& b) {
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() &&
               a.height() == b.height();
    };
    if (same(m_updatedSceneRect, grown) && same(shown, grown))
        return;
    setSceneRect(grown);
    m_updatedSceneRect = grown;
    centerOn(visible.center());
    m_molecule->update();
}

void ChemicalDiagramWidget::transformMolecule(
    const std::function<void(GraphicsMolecule*)>& transform)
{
    if (!m_molecule)
        return;
    recordStep();
    transform(m_molecule);
    if (const corvane::MoleculePtr built = m_molecule->molecule())
        m_alignmentReference = corvane::MoleculeText::fromMolecule(*built);
}

void ChemicalDiagramWidget::flipMoleculeHorizontal()
{
    transformMolecule([](GraphicsMolecule* molecule) { flipGraphicsMolecule(molecule, false); });
}

void ChemicalDiagramWidget::flipMoleculeVertical()
{
    transformMolecule([](GraphicsMolecule* molecule) { flipGraphicsMolecule(molecule, true); });
}

void ChemicalDiagramWidget::rotateMolecule(float degrees)
{
    transformMolecule(
        [degrees](GraphicsMolecule* molecule) { rotateGraphicsMolecule(molecule, degrees); });
}
