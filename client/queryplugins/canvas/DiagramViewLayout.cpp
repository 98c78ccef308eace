// The diagram view's clean-up, layout after edits, scene rect and transforms: the scene
// molecule's functions, then the tool, the scene rect and the centring of the view.

#include "canvas/ChemicalDiagramWidget.h"

#include "canvas/DiagramLayout.h"
#include "canvas/DiagramZoom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/KeptLayout.h"

#include <QScrollBar>

void ChemicalDiagramWidget::clean()
{
    endToolGesture();
    if (!m_molecule)
        return;
    m_alignmentReference = cleanUpStructure(*m_molecule, m_alignmentReference);
    const GraphicsMolecule::KeptBounds keptBounds(*m_molecule);
    updateSceneRect();
    m_molecule->setCentre(sceneRect().center());
    showWholeDrawing(*this);
}

void ChemicalDiagramWidget::layoutStructure()
{
    if (!m_molecule)
        return;
    if (m_layoutKept && !m_keptLayout)
        m_keptLayout = std::make_shared<KeptLayout>();
    LaidOutItems laidOut;
    layoutDrawnStructure(*m_molecule, {.queryMode = (m_options & QueryMode) != 0,
                                       .kept = m_layoutKept ? m_keptLayout.get() : nullptr,
                                       .laidOut = &laidOut});
    // The tool prepares the items the layout added before the marks recolour the labels.
    activateTool();
    if (!(m_options & MarkValenceErrors))
        return;
    // A query atom's constraints, which the layout does not compare, may allow other elements.
    if (!m_marksKept || (m_options & QueryMode))
        laidOut.whole = true;
    markValenceErrors(m_molecule, laidOut, m_markedItems);
}

void ChemicalDiagramWidget::setLayoutKept(bool on)
{
    m_layoutKept = on;
    if (!on)
        m_keptLayout.reset();
}

void ChemicalDiagramWidget::updateSceneRect()
{
    if (!m_molecule)
        return;
    // Nothing below changes an item: the bounds are worked out once, also for the update of the
    // molecule item and the framing that scroll bars coming or going may bring about.
    const GraphicsMolecule::KeptBounds keptBounds(*m_molecule);
    const QRectF shown = sceneRect();
    const QRectF bounds = m_molecule->sceneBoundingRect();
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    if (visible.contains(bounds) && !horizontalScrollBar()->isVisible() &&
        !verticalScrollBar()->isVisible())
        return;
    // What is shown stays where it is on the screen: an edit that reaches past the view's edge
    // brings scroll bars, not a jump. The rect holds all the view shows from its top-left corner
    // without scroll bars, so bars that come or go never leave a rect smaller than the view for
    // Qt to centre.
    const QPointF corner = mapToScene(QPoint(0, 0));
    const QTransform zoom = transform();
    const QSizeF room(maximumViewportSize().width() / zoom.m11(),
                      maximumViewportSize().height() / zoom.m22());
    QRectF grown = bounds.adjusted(-40, -40, 40, 40).united(QRectF(corner, room));
    // Setting the view's rect drops its cached background, even for the same rect.
    const auto same = [](const QRectF& a, const QRectF& b) {
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() &&
               a.height() == b.height();
    };
    if (same(m_updatedSceneRect, grown) && same(shown, grown))
        return;
    setSceneRect(grown);
    // The scroll ranges are already those of the viewport the bars leave, which Qt resizes only
    // later: the corner is put back through them, or, on an axis the rect fills without a bar,
    // through the rect itself (Qt centres it there by whole pixels).
    const QPointF drift = viewportTransform().map(corner);
    const auto putBack = [](QScrollBar* bar, double pixels, double scale) {
        if (bar->maximum() == bar->minimum())
            return pixels / scale;
        bar->setValue(bar->value() + qRound(pixels));
        return 0.0;
    };
    const QPointF slide(putBack(horizontalScrollBar(), drift.x(), zoom.m11()),
                        putBack(verticalScrollBar(), drift.y(), zoom.m22()));
    if (!slide.isNull()) {
        grown.translate(slide);
        setSceneRect(grown);
    }
    m_updatedSceneRect = grown;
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
    // A turn moves the drawing and keeps what it means (a mirror does not): a layout step.
    asLayoutStep([this, degrees] {
        transformMolecule(
            [degrees](GraphicsMolecule* molecule) { rotateGraphicsMolecule(molecule, degrees); });
    });
}
