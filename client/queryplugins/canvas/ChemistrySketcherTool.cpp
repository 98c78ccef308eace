/*
 * Supplies event handlers that do nothing, so a concrete tool overrides just those it needs, and
 * writes the view's saved option word back on destruction.
 */
#include "canvas/ChemistrySketcherTool.h"

#include "canvas/ChemicalDiagramWidget.h"

ChemistrySketcherTool::ChemistrySketcherTool(ChemicalDiagramWidget* view)
    : m_view(view), m_savedOptions(view ? view->options() : 0)
{
}

ChemistrySketcherTool::~ChemistrySketcherTool()
{
    if (!m_view)
        return;
    // Read before the writes below, which would lose the current MarkToolAtoms bit. With 0x5 saved
    // and 0x82 current, the word goes to 0x0, then 0x5, then 0x85.
    const std::uint32_t current = m_view->options();
    m_view->setOption(~m_savedOptions, false);
    m_view->setOption(m_savedOptions, true);
    m_view->setOption(MarkToolAtoms, (current & MarkToolAtoms) != 0);
    if (m_wheelZoomAtInstallation)
        m_view->setOption(WheelZoom, true);
}

ChemicalDiagramWidget* ChemistrySketcherTool::view() const
{
    return m_view;
}

void ChemistrySketcherTool::mouseMoveEvent(QMouseEvent*) {}
void ChemistrySketcherTool::mouseDoubleClickEvent(QMouseEvent*) {}
void ChemistrySketcherTool::mousePressEvent(QMouseEvent*) {}
void ChemistrySketcherTool::mouseReleaseEvent(QMouseEvent*) {}
void ChemistrySketcherTool::wheelEvent(QWheelEvent*) {}
void ChemistrySketcherTool::postWheelEvent(QWheelEvent*) {}
void ChemistrySketcherTool::leaveEvent(QEvent*) {}
void ChemistrySketcherTool::keyPressEvent(QKeyEvent*) {}
void ChemistrySketcherTool::keyReleaseEvent(QKeyEvent*) {}
void ChemistrySketcherTool::cancelGesture() {}
