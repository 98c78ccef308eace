/*
 * Shows one molecule in a graphics scene, passes input events to a replaceable tool, and ties undo
 * history, zoom, clipboard and image export to the drawing. Loading a structure runs through clear
 * and replaceMolecule, then frames the result and fits it to the view. An edit raises
 * PendingChange, and the scene's next changed signal turns it into one structureChanged.
 * m_molecule is null for a moment while it is swapped, so many methods test it. Open gestures and
 * typed labels are closed before a layout step is recorded, so that they form steps of their own.
 */
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramZoom.h"

#include "canvas/ChemistrySketcherTool.h"
#include "canvas/DiagramLayout.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ImageExport.h"
#include "canvas/ItemHitGrid.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <functional>
#include <utility>

namespace {

// Centred on the origin, so a molecule centred at (0, 0) lies in the middle of the empty scene.
constexpr QRectF initialSceneRect(-100, -100, 200, 200);

template <class Item> QList<Item*> itemsOfType(const QList<QGraphicsItem*>& items)
{
    QList<Item*> found;
    for (QGraphicsItem* item : items)
        if (auto* typed = qgraphicsitem_cast<Item*>(item))
            found.append(typed);
    return found;
}

// The first match wins, so where items overlap, the order of the list decides which one a lookup
// such as atomAt returns. The result is null when no item has the type.
template <class Item> Item* firstItemOfType(const QList<QGraphicsItem*>& items)
{
    for (QGraphicsItem* item : items)
        if (auto* typed = qgraphicsitem_cast<Item*>(item))
            return typed;
    return nullptr;
}

const QString framingObjectName = QStringLiteral("framingUntilShown");

/// Frames the drawing again each time the hidden view is shown or laid out, until the user
/// works in it: framed while hidden, the drawing would keep the scale of the view's default
/// size, a few pixels high.
class FramingUntilShown : public QObject
{
public:
    // The view is the parent and so deletes the filter with itself. Both view and viewport are
    // watched, because the size that counts is the viewport's while showing concerns the view.
    FramingUntilShown(QGraphicsView* view, std::function<void()> frame)
        : QObject(view), m_view(view), m_frame(std::move(frame))
    {
        // showWholeMolecule searches for this name to avoid installing a second filter.
        setObjectName(framingObjectName);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            // The viewport takes its size after the view's own resize event.
            if (m_view->isVisible() && !m_view->viewport()->size().isEmpty() &&
                (watched == m_view->viewport() || event->type() == QEvent::Show))
                m_frame();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // The object is still inside its own eventFilter, so deletion has to wait for the
            // event loop.
            deleteLater();
            break;
        default:
            break;
        }
        // Nothing is swallowed: the press, wheel or key that ends the framing still reaches the
        // view.
        return false;
    }

private:
    QGraphicsView* m_view;
    std::function<void()> m_frame;
};

} // namespace

ChemicalDiagramWidget::ChemicalDiagramWidget(QWidget* parent)
    : QGraphicsView(parent), m_molecule(new GraphicsMolecule)
{
    // Steps recorded under asLayoutStep keep the current data revision; other steps get a new one
    // before snapshotTaken tells listeners.
    m_history.setStepTaken([this] {
        if (!m_layoutStep)
            newDataRevision();
        emit snapshotTaken();
    });
    // Each entry keeps the data revision of the drawing it holds beside the owner's state, and
    // the scene bond length the drawing had (stepBondLength).
    m_history.setSideState([this] {
        return QVariant(QVariantList{QVariant::fromValue(m_dataRevision),
                                     m_takeSideState ? m_takeSideState() : QVariant(),
                                     m_molecule ? m_molecule->bondLength() : 0.0});
    });
    qRegisterMetaType<GraphicsAtom*>();
    qRegisterMetaType<GraphicsBond*>();
    qRegisterMetaType<GraphicsLinker*>();
    auto* scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(Qt::white);
    setScene(scene);
    connect(scene, &QGraphicsScene::changed, this, &ChemicalDiagramWidget::onSceneChanged);
    connect(scene, &QGraphicsScene::selectionChanged, this,
            &ChemicalDiagramWidget::selectionChanged);
    setCacheMode(CacheBackground);
    setViewportUpdateMode(FullViewportUpdate);
    setRenderHint(QPainter::Antialiasing, true);
    setTransformationAnchor(AnchorViewCenter);
    // Until setTool installs a tool, the view passes no mouse or key events on to the scene's
    // items.
    setInteractive(false);
    attachMolecule(m_molecule);
    scene->addItem(m_molecule);
    scene->setSceneRect(initialSceneRect);
    m_molecule->setCentre(QPointF(0, 0));
    // Without an index the scene finds items by a linear search, and moving items costs no index
    // upkeep.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
}

ChemicalDiagramWidget::~ChemicalDiagramWidget()
{
    // The scene is a child object and outlives this destructor's body, so its signals are cut
    // before the widget's members go.
    if (scene())
        scene()->disconnect(this);
    // Whatever the tool's destructor still changes reaches no listener: the widget that holds
    // this view may be half destroyed already.
    disconnect();
    // The tool's destructor writes into the view, so it runs while the view is whole.
    boost::shared_ptr<ChemistrySketcherTool> tool;
    // The swap leaves m_tool null before the tool can be destroyed at the end of this body, so a
    // call back into the view finds no tool to forward to.
    tool.swap(m_tool);
}

void ChemicalDiagramWidget::setTool(const boost::shared_ptr<ChemistrySketcherTool>& tool)
{
    // A null pointer leaves the present tool in place; this method cannot remove a tool.
    if (!tool)
        return;
    setInteractive(true);
    // The old tool's gesture ends while that tool is still installed. Its reference is dropped
    // only after m_tool holds the new one, so if its destructor calls back into the view, it meets
    // the new tool there.
    endToolGesture();
    boost::shared_ptr<ChemistrySketcherTool> previous = m_tool;
    m_tool = tool;
    previous.reset();
    m_tool->setSavedOptions(m_options);
    m_tool->setWheelZoomAtInstallation((m_options & WheelZoom) != 0);
    m_tool->activate();
    const QCursor cursor = m_tool->cursor();
    setCursor(cursor);
    // The cursor is set on the viewport too, since that is the child widget the pointer is
    // actually over.
    viewport()->setCursor(cursor);
}

void ChemicalDiagramWidget::activateTool()
{
    if (m_tool)
        m_tool->activate();
}

void ChemicalDiagramWidget::endToolGesture()
{
    // A depth above 0 means one of the tool's own handlers is running, and cancelling then would
    // end the gesture underneath it.
    if (m_tool && m_toolEventDepth == 0)
        m_tool->cancelGesture();
}

template <class Handler> void ChemicalDiagramWidget::forwardToTool(Handler handler)
{
    // Held here: the handler may install another tool.
    const boost::shared_ptr<ChemistrySketcherTool> tool = m_tool;
    if (!tool)
        return;
    // A count instead of a flag, because a handler may cause another forwarded event: the depth
    // goes 1, 2, 1, and endToolGesture stays held back until the outer handler returns.
    ++m_toolEventDepth;
    handler(*tool);
    --m_toolEventDepth;
}

void ChemicalDiagramWidget::commitTypedLabels()
{
    if (!m_molecule)
        return;
    // The atoms are collected first because a commit can change the list being walked.
    QList<GraphicsAtom*> waiting;
    for (GraphicsAtom* atom : m_molecule->atoms())
        if (atom->labelCommitWaiting())
            waiting.append(atom);
    // A commit lays the structure out, which may remove hydrogen items.
    for (GraphicsAtom* atom : waiting)
        if (m_molecule->atoms().contains(atom))
            atom->commitTypedLabel();
}

void ChemicalDiagramWidget::setOption(std::uint32_t bits, bool on)
{
    if (m_tool) {
        // The tool's saved options can differ from m_options, so the change is applied to each
        // separately instead of copying one over the other.
        const std::uint32_t saved = m_tool->savedOptions();
        m_tool->setSavedOptions(on ? (saved | bits) : (saved & ~bits));
    }
    const std::uint32_t before = m_options;
    m_options = on ? (m_options | bits) : (m_options & ~bits);
    // The exclusive or leaves just the bits that changed, so setting QueryMode when it is already
    // on keeps m_marksKept as it is.
    if ((before ^ m_options) & (MarkValenceErrors | QueryMode))
        m_marksKept = false;
    if (m_molecule)
        m_molecule->setQueryMode((m_options & QueryMode) != 0);
}

// Has to run for each molecule shown, because the connections belong to that molecule's notifier
// and are lost with it.
void ChemicalDiagramWidget::attachMolecule(GraphicsMolecule* molecule)
{
    if (!molecule)
        return;
    molecule->setQueryMode((m_options & QueryMode) != 0);
    const DiagramNotifier* notifier = molecule->notifier();
    connect(notifier, &DiagramNotifier::atomHighlighted, this,
            &ChemicalDiagramWidget::atomHighlighted);
    connect(notifier, &DiagramNotifier::bondHighlighted, this,
            &ChemicalDiagramWidget::bondHighlighted);
    connect(notifier, &DiagramNotifier::linkerHighlighted, this,
            &ChemicalDiagramWidget::linkerHighlighted);
    // The state before typing must be taken here: by the time of the commit the label has already
    // changed. It stays in m_labelSnapshot until onLabelCommitted pushes it to the history.
    connect(notifier, &DiagramNotifier::labelEditStarted, this, [this] {
        if (m_molecule)
            m_labelSnapshot = m_molecule->snapshotRecords(0);
    });
    connect(notifier, &DiagramNotifier::labelCommitted, this,
            &ChemicalDiagramWidget::onLabelCommitted);
}

void ChemicalDiagramWidget::onLabelCommitted()
{
    layoutStructure();
    setOption(PendingChange, true);
    // Its own step, apart from a gesture whose state before is stored at the same time.
    if (m_labelSnapshot)
        m_history.push(*std::exchange(m_labelSnapshot, std::nullopt));
}

// Puts back what was kept beside the current history entry. With no kept state the revision stays
// as it is, and the owner's callback receives an invalid QVariant.
void ChemicalDiagramWidget::restoreSideState()
{
    const QVariantList kept = m_history.sideState(m_history.index()).toList();
    if (!kept.isEmpty())
        m_dataRevision = kept.first().toULongLong();
    if (m_restoreSideState)
        m_restoreSideState(kept.value(1));
}

void ChemicalDiagramWidget::asLayoutStep(const std::function<void()>& step)
{
    // A gesture or a typed label still open is an edit: its step goes first, as it would.
    endToolGesture();
    commitTypedLabels();
    // Raised only after the open gesture and labels are closed, so their steps still count as
    // edits and take a new data revision.
    m_layoutStep = true;
    step();
    m_layoutStep = false;
}

void ChemicalDiagramWidget::recordLayoutStep()
{
    asLayoutStep([this] { recordStep(); });
}

// Takes ownership of the molecule and deletes the previous one, so pointers to its atoms and bonds
// are dead afterwards. Null is allowed and leaves the view without a molecule. Each call starts a
// new data revision.
void ChemicalDiagramWidget::replaceMolecule(GraphicsMolecule* molecule)
{
    // The gesture ends while the items it may refer to still exist.
    endToolGesture();
    newDataRevision();
    if (m_molecule) {
        scene()->removeItem(m_molecule);
        delete m_molecule;
    }
    m_molecule = molecule;
    if (m_molecule) {
        attachMolecule(m_molecule);
        scene()->addItem(m_molecule);
    }
}

void ChemicalDiagramWidget::clear(int mode)
{
    // The molecule goes first, so that scene()->clear() cannot delete it while m_molecule still
    // points to it.
    replaceMolecule(nullptr);
    m_alignmentReference = corvane::MoleculeText(std::string(), 1);
    // Mode 1 also deletes whatever else lies in the scene; other modes keep those items.
    if (mode == 1)
        scene()->clear();
    auto* molecule = new GraphicsMolecule;
    molecule->setSettings(m_settings);
    replaceMolecule(molecule);
    scene()->setSceneRect(initialSceneRect);
    m_molecule->setCentre(QPointF(0, 0));
    resetZoom(*this);
}

// Needs a molecule: m_molecule is used untested, so callers install one first. The scene rectangle
// gets a margin of 10 on each side, so bounds of 100 by 50 give a scene of 120 by 70.
void ChemicalDiagramWidget::frameMolecule()
{
    const GraphicsMolecule::KeptBounds keptBounds(*m_molecule);
    scene()->setSceneRect(m_molecule->boundingRect().adjusted(-10, -10, 10, 10));
    m_molecule->setCentre(sceneRect().center());
}

void ChemicalDiagramWidget::showMolecule(const corvane::MoleculePtr& molecule)
{
    // Besides removing the old drawing, this resets the alignment reference, the scene rectangle
    // and the zoom.
    clear(0);
    auto* shown = new GraphicsMolecule;
    // The settings go in before the structure, so that it is built with them.
    shown->setSettings(m_settings);
    shown->setMolecule(molecule, true);
    replaceMolecule(shown);
    frameMolecule();
    if (m_options & MarkValenceErrors)
        markValenceErrors(m_molecule, &m_markedItems);
    activateTool();
}

void ChemicalDiagramWidget::setMolecule(const corvane::MoleculePtr& molecule)
{
    showMolecule(molecule);
    showWholeMolecule();
}

void ChemicalDiagramWidget::setQuery(const boost::shared_ptr<SubstructureSearchQuery>& query,
                                     int mode)
{
    clear(0);
    // A query is shown without marks.
    m_marksKept = false;
    auto* shown = new GraphicsMolecule;
    shown->setSettings(m_settings);
    replaceMolecule(shown);
    // A null query leaves an empty molecule in place instead of the previous drawing.
    if (query) {
        shown->setQuery(query, mode);
        // A query in which no position is defined has nothing to draw from, so coordinates are
        // made for it first.
        if (!hasAnyDefinedPosition(*query))
            clean();
    }
    frameMolecule();
    activateTool();
    showWholeMolecule();
}

void ChemicalDiagramWidget::showWholeMolecule()
{
    // A hidden view has not got its final size yet, so the framing done below is repeated when it
    // is shown. The search among direct children keeps repeated calls down to one filter.
    if (m_molecule && !isVisible() &&
        !findChild<QObject*>(framingObjectName, Qt::FindDirectChildrenOnly))
        new FramingUntilShown(this, [this] {
            // Starting from scale 1 lets each new framing grow as well as shrink; otherwise the
            // scale found for a tiny early size could persist.
            resetTransform();
            showWholeMolecule();
            emit scaleChanged(transform().m11());
        });
    showWholeDrawing(*this);
}

void resetZoom(ChemicalDiagramWidget& view)
{
    if (view.transform().isIdentity())
        return;
    view.resetTransform();
    emit view.scaleChanged(view.transform().m11());
}

// Changes the view as little as it can: a drawing that fits at scale 1 gets that scale, one
// already in sight is left alone, a larger one is shrunk, and one merely out of sight is centred.
void showWholeDrawing(ChemicalDiagramWidget& view)
{
    GraphicsMolecule* molecule = view.graphicsMolecule();
    if (!molecule)
        return;
    const GraphicsMolecule::KeptBounds keptBounds(*molecule);
    view.updateSceneRect();
    if (molecule->atoms().isEmpty())
        return;
    const QRectF bounds = molecule->sceneBoundingRect().adjusted(-10, -10, 10, 10);
    const QSizeF room = view.viewport()->rect().size();
    // Scene units are compared with pixels here, which holds at scale 1 only, hence the reset. In
    // a 400 by 300 viewport, bounds of 300 by 200 pass; bounds of 600 by 200 fail and may be
    // fitted below at about 0.67.
    if (bounds.width() <= room.width() && bounds.height() <= room.height())
        resetZoom(view);
    // Measured after the possible reset, because the new scale changes what is visible.
    const QRectF visible = view.mapToScene(view.viewport()->rect()).boundingRect();
    if (visible.contains(bounds))
        return;
    if (bounds.width() > visible.width() || bounds.height() > visible.height()) {
        view.fitInView(bounds, Qt::KeepAspectRatio);
        emit view.scaleChanged(view.transform().m11());
    } else {
        view.centerOn(bounds.center());
    }
}

// Unlike showWholeDrawing, this also enlarges a small drawing to fill the view.
void ChemicalDiagramWidget::fitToView()
{
    if (!m_molecule)
        return;
    const GraphicsMolecule::KeptBounds keptBounds(*m_molecule);
    QRectF bounds = m_molecule->boundingRect();
    if (bounds.width() < 1e-4 || bounds.height() < 1e-4)
        bounds = QRectF(-10, -10, 20, 20);
    bounds.adjust(-10, -10, 10, 10);
    // The scene rectangle is centred on the origin to match the molecule's new centre: a width of
    // 200 runs from -100 to 100.
    scene()->setSceneRect(-bounds.width() / 2, -bounds.height() / 2, bounds.width(),
                          bounds.height());
    m_molecule->setCentre(QPointF(0, 0));
    fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
}

corvane::MoleculePtr ChemicalDiagramWidget::molecule()
{
    return m_molecule ? perceivedMolecule(*m_molecule) : corvane::MoleculePtr();
}

boost::shared_ptr<SubstructureSearchQuery> ChemicalDiagramWidget::query(int mode) const
{
    return m_molecule ? m_molecule->query(mode) : boost::shared_ptr<SubstructureSearchQuery>();
}

bool ChemicalDiagramWidget::isEmpty() const
{
    return !m_molecule || (m_molecule->atoms().isEmpty() && m_molecule->bonds().isEmpty());
}

GraphicsAtom* ChemicalDiagramWidget::atomAt(const QPoint& viewportPoint) const
{
    return firstItemOfType<GraphicsAtom>(hitItemsAt(*this, viewportPoint));
}

QList<GraphicsAtom*> ChemicalDiagramWidget::atomsAt(const QPoint& viewportPoint) const
{
    return itemsOfType<GraphicsAtom>(hitItemsAt(*this, viewportPoint));
}

GraphicsBond* ChemicalDiagramWidget::bondAt(const QPoint& viewportPoint) const
{
    return firstItemOfType<GraphicsBond>(hitItemsAt(*this, viewportPoint));
}

GraphicsLinker* ChemicalDiagramWidget::linkerAt(const QPoint& viewportPoint) const
{
    return firstItemOfType<GraphicsLinker>(hitItemsAt(*this, viewportPoint));
}

bool ChemicalDiagramWidget::glowEnabled() const
{
    return m_molecule && m_glowShown;
}

ChemicalDiagramSettings ChemicalDiagramWidget::settings() const
{
    return m_molecule ? m_molecule->settings() : ChemicalDiagramSettings();
}

void ChemicalDiagramWidget::setSettings(const ChemicalDiagramSettings& settings)
{
    const bool stereoBefore = (m_settings.flags() & ShowStereo) != 0;
    // Kept apart from the molecule's own settings, so that clear, showMolecule and setQuery can
    // give them to the next one.
    m_settings = settings;
    if (m_molecule)
        m_molecule->setSettings(settings);
    const bool stereoAfter = (settings.flags() & ShowStereo) != 0;
    // Only a change of the stereo bit is announced: going from flags 0x9 to 0x1 emits false, while
    // 0x9 to 0xB emits nothing.
    if (stereoBefore != stereoAfter)
        emit stereoSettingsChanged(stereoAfter);
}

void ChemicalDiagramWidget::structureEdited()
{
    layoutStructure();
    updateSceneRect();
    // The scene reports changes later, from the event loop, so raising the flag after the layout
    // still catches this edit.
    setOption(PendingChange, true);
}

void ChemicalDiagramWidget::onSceneChanged()
{
    // The scene also changes for hovering, selection and the like; without the flag those would be
    // reported as edits.
    if (!(m_options & PendingChange))
        return;
    // Lowered before the signal, so that a listener which edits the drawing again raises it anew
    // and gets its own report.
    setOption(PendingChange, false);
    emit structureChanged();
}

void ChemicalDiagramWidget::zoom(double factor)
{
    setTransformationAnchor(AnchorViewCenter);
    scale(factor, factor);
    emit scaleChanged(transform().m11());
}

void ChemicalDiagramWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_options & IgnoreMousePresses)
        return;
    // Remembered for keyPressEvent, which uses it to tell that a drag is under way.
    m_heldButtons = event->buttons();
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.mousePressEvent(event); });
    // The base view may clear the selection on a press. What was selected after the tool's turn is
    // put back, unless ReplaceSelectionOnPress is set.
    QList<QGraphicsItem*> kept;
    if (!(m_options & ReplaceSelectionOnPress))
        kept = scene()->selectedItems();
    QGraphicsView::mousePressEvent(event);
    // The press may have deleted items, so only those still in the scene are selected again.
    const QList<QGraphicsItem*> present = scene()->items();
    for (QGraphicsItem* item : kept)
        if (present.contains(item))
            item->setSelected(true);
}

void ChemicalDiagramWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_options & IgnoreMousePresses)
        return;
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.mouseDoubleClickEvent(event); });
    QGraphicsView::mouseDoubleClickEvent(event);
}

void ChemicalDiagramWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = event->position().toPoint();
    // Under X11 a pointer that comes to the canvas through the criteria view's proxy item brings
    // it no enter event: a hover move takes the keys as the enter does.
    if (event->buttons() == Qt::NoButton && !hasFocus())
        takeKeyboardFocus();
    // The items handle the move before the tool does, the reverse of a press, where the tool goes
    // first.
    QGraphicsView::mouseMoveEvent(event);
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.mouseMoveEvent(event); });
}

void ChemicalDiagramWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // On a release, buttons() no longer holds the released button, so this becomes NoButton once
    // the last one is up.
    m_heldButtons = event->buttons();
    QGraphicsView::mouseReleaseEvent(event);
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.mouseReleaseEvent(event); });
}

void ChemicalDiagramWidget::wheelEvent(QWheelEvent* event)
{
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.wheelEvent(event); });
    if ((m_options & WheelZoom) && !event->angleDelta().isNull())
        zoom(1.0 + event->angleDelta().y() / 800.0);
    // The second call lets the tool act on the scale after the zoom, where the first saw the one
    // before.
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.postWheelEvent(event); });
    // Accepted even when nothing zoomed, so a parent does not scroll from the same turn of the
    // wheel.
    event->accept();
}

void ChemicalDiagramWidget::keyPressEvent(QKeyEvent* event)
{
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.keyPressEvent(event); });
    // Escape belongs to the canvas (the tool cancels its gesture); it never closes the window
    // that holds the sketcher.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_C:
        if (control)
            copySelection();
        break;
    case Qt::Key_V:
        if (control && m_parentPastesText && QGuiApplication::clipboard() &&
            !QGuiApplication::clipboard()->text(QClipboard::Clipboard).isEmpty()) {
            // The key is left for the parent, whose paste may change the drawing, so the open
            // gesture ends first. With no text on the clipboard, the canvas pastes for itself
            // below.
            endToolGesture();
            event->ignore();
            return;
        }
        if (control)
            paste();
        break;
    case Qt::Key_X:
        if (control)
            cutSelection();
        break;
    case Qt::Key_Delete:
        // Takes the same path as Ctrl+X, with no modifier needed.
        cutSelection();
        break;
    case Qt::Key_Y:
        if (control && (m_options & UndoRedoKeys))
            redo();
        break;
    case Qt::Key_Z:
        if (control && (m_options & UndoRedoKeys))
            undo();
        break;
    case Qt::Key_Minus:
        if (control && (m_options & KeyZoom))
            zoom(zoomOutFactor);
        break;
    case Qt::Key_Equal:
        if (control && (m_options & KeyZoom))
            zoom(zoomInFactor);
        break;
    default:
        break;
    }
    // A key pressed during a drag never edits the label under the pointer unless that label is
    // being typed already.
    if (m_heldButtons != Qt::NoButton && scene()) {
        const auto* atom = qgraphicsitem_cast<const GraphicsAtom*>(scene()->focusItem());
        if (atom && !atom->labelCommitWaiting()) {
            event->accept();
            return;
        }
    }
    // The shortcuts above do not return, so their keys arrive here as well. Afterwards the event's
    // accepted state tells whether something took the key, which showUntypedLabelKey relies on, so
    // it has to come second.
    QGraphicsView::keyPressEvent(event);
    showUntypedLabelKey(event);
}

void ChemicalDiagramWidget::showUntypedLabelKey(const QKeyEvent* event)
{
    // A label key that no atom took, typed with the pointer on an atom, is said there.
    const QString typed = event->text();
    // Lets through a single letter, digit, plus or minus, such as "N" or "4". Shift is not
    // excluded, so capitals pass, while shortcuts with Ctrl, Alt or Meta do not. m_pointer is
    // empty once the pointer has left.
    if (event->isAccepted() || !m_pointer || typed.size() != 1 ||
        !(typed.front().isLetterOrNumber() || typed == QLatin1String("+") ||
          typed == QLatin1String("-")) ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return;
    if (!atomAt(*m_pointer))
        return;
    QToolTip::showText(globalPointOf(*m_pointer),
                       tr("\"%1\" was not typed on the atom: labels are typed with the Select "
                          "or Draw tool")
                           .arg(typed),
                       viewport());
}

void ChemicalDiagramWidget::keyReleaseEvent(QKeyEvent* event)
{
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.keyReleaseEvent(event); });
    QGraphicsView::keyReleaseEvent(event);
}

void ChemicalDiagramWidget::enterEvent(QEnterEvent* event)
{
    QGraphicsView::enterEvent(event);
    takeKeyboardFocus();
}

namespace {

/// The proxy item that shows the widget's window in a scene, and the view that shows that scene
/// under the pointer (or its first view); nulls when the widget is on the screen itself.
std::pair<QGraphicsProxyWidget*, QGraphicsView*> showingProxy(const QWidget& widget)
{
    // The proxy belongs to the embedded top-level widget, not to its children, hence the detour
    // through window().
    QGraphicsProxyWidget* proxy = widget.window()->graphicsProxyWidget();
    if (!proxy || !proxy->scene())
        return {nullptr, nullptr};
    const QList<QGraphicsView*> views = proxy->scene()->views();
    for (QGraphicsView* view : views)
        if (view->isVisible() && view->underMouse())
            return {proxy, view};
    // value(0) is null when the scene has no views, so callers test both halves of the pair.
    return {proxy, views.value(0)};
}

} // namespace

// Gives focus from the outside in: the outer view, the proxy item, then this widget. An embedded
// widget gets keys only while the view and the proxy around it have focus too. The call repeats
// outwards for a canvas shown inside another canvas.
void ChemicalDiagramWidget::takeKeyboardFocus()
{
    const auto [proxy, outerView] = showingProxy(*this);
    if (proxy && outerView) {
        if (auto* outer = qobject_cast<ChemicalDiagramWidget*>(outerView))
            outer->takeKeyboardFocus();
        else
            outerView->setFocus(Qt::MouseFocusReason);
        proxy->setFocus(Qt::MouseFocusReason);
    }
    setFocus(Qt::MouseFocusReason);
}

// Maps through each enclosing view, so that its scale and scrolling count. With the proxy at (100,
// 50) in a scene whose origin is at the outer viewport's corner and a scale of 2, point (10, 10)
// goes to (110, 60), then to (220, 120) before the step to the screen.
QPoint ChemicalDiagramWidget::globalPointOf(QPoint viewportPoint) const
{
    const auto [proxy, outerView] = showingProxy(*this);
    if (!proxy || !outerView)
        return viewport()->mapToGlobal(viewportPoint);
    const QWidget* shown = proxy->widget();
    const QPointF inProxy = viewport()->mapTo(shown, viewportPoint);
    const QPoint inOuter = outerView->mapFromScene(proxy->mapToScene(inProxy));
    if (const auto* outer = qobject_cast<const ChemicalDiagramWidget*>(outerView))
        return outer->globalPointOf(inOuter);
    return outerView->viewport()->mapToGlobal(inOuter);
}

void ChemicalDiagramWidget::leaveEvent(QEvent* event)
{
    // With no pointer position, a key typed later shows no hint over an atom the pointer has left.
    m_pointer.reset();
    QGraphicsView::leaveEvent(event);
    forwardToTool([event](ChemistrySketcherTool& tool) { tool.leaveEvent(event); });
}

void ChemicalDiagramWidget::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // A hidden view is not fitted, since its size may not be final.
    if (isVisible() && (m_options & FitOnResize) && m_molecule)
        fitToView();
}

void ChemicalDiagramWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // The menus' actions edit the drawing.
    endToolGesture();
    const QList<QGraphicsItem*> found = items(event->pos());
    // Atoms come before bonds and bonds before linkers. A kind whose option is off is passed over,
    // so a bond beneath an atom still gets its menu when only BondContextMenu is set.
    if (GraphicsAtom* atom = firstItemOfType<GraphicsAtom>(found);
        atom && (m_options & AtomContextMenu)) {
        emit atomContextMenuRequested(atom);
        // Ignoring the event passes it on to the parent as well; only the canvas's own menu leaves
        // it accepted.
        event->ignore();
        return;
    }
    if (GraphicsBond* bond = firstItemOfType<GraphicsBond>(found);
        bond && (m_options & BondContextMenu)) {
        emit bondContextMenuRequested(bond);
        event->ignore();
        return;
    }
    if (GraphicsLinker* linker = firstItemOfType<GraphicsLinker>(found);
        linker && (m_options & LinkerContextMenu)) {
        emit linkerContextMenuRequested(linker);
        event->ignore();
        return;
    }
    if (m_options & ExternalContextMenu) {
        emit contextMenuRequested();
        event->ignore();
        return;
    }
    if (m_options & OwnContextMenu) {
        showContextMenu(event->globalPos());
        return;
    }
    event->ignore();
}

void ChemicalDiagramWidget::showContextMenu(const QPoint& globalPosition)
{
    endToolGesture();
    QMenu menu(this);
    QAction* copyImage = menu.addAction(tr("Copy Image"));
    QAction* saveImage = menu.addAction(tr("Save Image"));
    menu.addSeparator();
    QAction* copySmiles = menu.addAction(tr("Copy SMILES"));
    QAction* pasteMolecule = menu.addAction(tr("Paste Molecule"));
    copyImage->setObjectName(QStringLiteral("copyImageAction"));
    saveImage->setObjectName(QStringLiteral("saveImageAction"));
    copySmiles->setObjectName(QStringLiteral("copySmilesAction"));
    pasteMolecule->setObjectName(QStringLiteral("pasteMoleculeAction"));
    const bool moleculePaste = (m_options & MoleculePaste) != 0;
    copySmiles->setVisible(moleculePaste);
    pasteMolecule->setVisible(moleculePaste);
    copySmiles->setEnabled(!isEmpty());
    // exec runs its own event loop and returns null when the menu is dismissed. The drawing can
    // change meanwhile, so the branches below test m_molecule again.
    const QAction* chosen = menu.exec(globalPosition);
    if (!chosen)
        return;
    if (chosen == pasteMolecule) {
        paste();
    } else if (chosen == copySmiles) {
        const QString smiles = QString::fromStdString(moleculeToSmiles(molecule(), 125));
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(smiles, QClipboard::Clipboard);
    } else if (chosen == saveImage) {
        if (m_molecule)
            saveImageDialog(toImage(1000), QStringLiteral("DiagramImage"), this);
    } else if (chosen == copyImage) {
        if (m_molecule)
            copyImageToClipboard(toImage(1000));
    }
}

// The height follows the drawing's proportions: a source of 200 by 100 at width 1000 gives an
// image 500 high. An empty image means there was nothing to draw.
QImage ChemicalDiagramWidget::toImage(double width) const
{
    if (!m_molecule)
        return {};
    const QRectF source =
        (m_options & QueryMode) ? labelBoundingRect(m_molecule) : m_molecule->sceneBoundingRect();
    // A drawing without extent has no aspect ratio to keep.
    if (!(source.width() > 0.0) || !(source.height() > 0.0))
        return {};
    QImage image(int(width), int(source.height() / source.width() * width), QImage::Format_RGB32);
    // The height is cut to a whole number, so a very flat drawing can reach 0: 3000 by 2 at width
    // 1000 gives 0.67, hence 0 and a null image that cannot be painted on.
    if (image.isNull())
        return image;
    // A new QImage holds undefined pixels and this format has no transparency, so the background
    // is filled in before the scene is drawn.
    image.fill(scene()->backgroundBrush().color());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    scene()->render(&painter, QRectF(image.rect()), source, Qt::KeepAspectRatio);
    return image;
}
