/*
 * Shows a preview arrow at the pointer and asks the controller to add the real arrow where the
 * left button is pressed. The preview is created hidden with the tool, shown by pointer moves and
 * wheel turns, and hidden when the pointer leaves.
 */
#include "sketcher/ChemistrySketcherReactionArrowTool.h"

#include "sketcher/ChemicalDiagramGenericReactionController.h"
#include "sketcher/ChemistrySketcherAtomMapTool.h"
#include "sketcher/ReactionArrow.h"

#include <QGraphicsItem>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// Items have a z value of 0 unless told otherwise, so the preview is painted above those.
constexpr qreal previewZValue = 10;

} // namespace

ChemistrySketcherReactionArrowTool::ChemistrySketcherReactionArrowTool(
    ChemicalDiagramGenericReactionController* controller)
    : SketcherToolBase(controller ? controller->diagram() : nullptr), m_controller(controller)
{
    // Without a controller there is no view either, and the tool stays without a preview; the
    // handlers check for that.
    if (!view())
        return;
    m_preview = createArrowItem(view());
    if (m_preview) {
        // Hidden until the first move, as no pointer position is known yet.
        m_preview->hide();
        m_preview->setZValue(previewZValue);
    }
}

ChemistrySketcherReactionArrowTool::~ChemistrySketcherReactionArrowTool()
{
    // The scene goes with its view; the item only outlives a living view.
    if (view())
        delete m_preview;
}

void ChemistrySketcherReactionArrowTool::activate()
{
    prepareItemsForReactionTool(view() ? view()->graphicsMolecule() : nullptr, false, true);
}

QCursor ChemistrySketcherReactionArrowTool::cursor()
{
    return QCursor(Qt::BlankCursor);
}

void ChemistrySketcherReactionArrowTool::followPointer(const QPoint& viewportPoint)
{
    if (!view() || !m_preview)
        return;
    m_preview->show();
    centreItemHorizontallyAt(m_preview, view()->mapToScene(viewportPoint));
}

void ChemistrySketcherReactionArrowTool::mouseMoveEvent(QMouseEvent* event)
{
    followPointer(event->position().toPoint());
}

void ChemistrySketcherReactionArrowTool::postWheelEvent(QWheelEvent* event)
{
    // Zooming or scrolling shifts the scene under a resting pointer without a mouse move, so the
    // preview has to be placed anew.
    followPointer(event->position().toPoint());
}

void ChemistrySketcherReactionArrowTool::leaveEvent(QEvent*)
{
    if (m_preview)
        m_preview->hide();
}

void ChemistrySketcherReactionArrowTool::mousePressEvent(QMouseEvent* event)
{
    // The right button opens the context menu; only the left one places the arrow.
    if (event->button() == Qt::LeftButton && view() && m_controller)
        m_controller->addArrowSymbol(view()->mapToScene(event->position().toPoint()));
}
