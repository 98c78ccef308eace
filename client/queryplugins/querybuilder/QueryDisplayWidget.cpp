#include "querybuilder/QueryDisplayWidget.h"

#include "querybuilder/QueryDisplayScene.h"

#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace QueryDisplay {

QueryDisplayView::QueryDisplayView(QWidget* parent) : QGraphicsView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void QueryDisplayView::resizeEvent(QResizeEvent* event)
{
    if (auto* displayScene = qobject_cast<QueryDisplayScene*>(scene()))
        displayScene->fitToView();
    QGraphicsView::resizeEvent(event);
}

namespace {

/// The drop-down list or calendar that a field of an editor has open in the scene, or null.
QWidget* openPopup(const QGraphicsScene* scene)
{
    for (QGraphicsItem* item : scene->items()) {
        auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item);
        QWidget* widget = proxy ? proxy->widget() : nullptr;
        if (widget && widget->windowType() == Qt::Popup && widget->isVisible())
            return widget;
    }
    return nullptr;
}

bool isEscape(const QEvent* event)
{
    return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

} // namespace

bool QueryDisplayView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isEscape(event))
        m_escapeClosesPopup = scene() && openPopup(scene());
    return QGraphicsView::event(event);
}

void QueryDisplayView::keyPressEvent(QKeyEvent* event)
{
    // Escape on an open list closes the list and nothing else: the edit goes on.
    const bool popupAtEscape = std::exchange(m_escapeClosesPopup, false);
    if (event->key() == Qt::Key_Escape && scene()) {
        QWidget* popup = openPopup(scene());
        if (popup || popupAtEscape) {
            if (popup)
                popup->hide();
            event->accept();
            return;
        }
    }
    QGraphicsView::keyPressEvent(event);
    auto* shown = qobject_cast<QueryDisplayScene*>(scene());
    // Escape that the open editor left unused (the view had the focus) gives the edit up.
    if (event->key() == Qt::Key_Escape && !event->isAccepted() && shown &&
        shown->editIndex() != -1) {
        event->accept();
        shown->cancelEditor();
        return;
    }
    const int key = event->key();
    // Enter in the criteria never reaches the window, whose default button would accept it: it
    // finishes an edit, and right after one the focus is still here. While an editor is open,
    // Escape belongs to it too, also when the pointer rests in it without a click having given
    // it the focus.
    const auto* displayScene = qobject_cast<QueryDisplayScene*>(scene());
    const bool editing =
        displayScene && (displayScene->focusItem() || displayScene->editIndex() != -1);
    if (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Escape && editing))
        event->accept();
}

QueryDisplayWidget::QueryDisplayWidget(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Form"));
    resize(400, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(minimumViewWidth, 300);

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_queryView = new QueryDisplayView(this);
    m_queryView->setObjectName(QStringLiteral("queryView"));
    m_verticalLayout->addWidget(m_queryView);

    m_scene = new QueryDisplayScene(this);
    m_queryView->setAcceptDrops(true);
    setAcceptDrops(true);
    m_queryView->setScene(m_scene);
    connect(m_scene, &QueryDisplayScene::itemDropped, this, &QueryDisplayWidget::handleItemDropped);
    connect(m_scene, &QueryDisplayScene::minimumWidthChanged, this,
            &QueryDisplayWidget::fitWidthTo);
}

void QueryDisplayWidget::fitWidthTo(qreal contentWidth)
{
    // An open editor wider than the view widens the view (and with it the window's pane), so
    // that nothing of it is cut off; the scroll bar's room is kept whether it shows or not.
    const int frame = 2 * m_queryView->frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int needed = int(std::ceil(contentWidth)) + frame + scrollBar;
    const int width = std::max(minimumViewWidth, needed);
    if (width != minimumWidth())
        setMinimumWidth(width);
}

QueryDisplayWidget::~QueryDisplayWidget()
{
    // The view goes first so that it never paints a scene being torn down.
    delete m_queryView;
    delete m_scene;
}

QList<CorvaneQuery::QueryItem> QueryDisplayWidget::criteria() const
{
    return m_scene->criteria();
}

void QueryDisplayWidget::setCriteria(const QList<CorvaneQuery::QueryItem>& criteria)
{
    m_scene->setCriteria(criteria);
}

void QueryDisplayWidget::setSmartsEnabled(bool enabled)
{
    m_scene->setSmartsEnabled(enabled);
}

void QueryDisplayWidget::setStructureQueryOutput(const QString& output)
{
    m_scene->setStructureQueryOutput(output);
}

void QueryDisplayWidget::setSupportedOperators(const std::vector<int>& supportedOperators)
{
    m_scene->setSupportedOperators(supportedOperators);
}

void QueryDisplayWidget::handleItemDropped(const QString& name)
{
    emit itemDroppedSignal(name);
}

} // namespace QueryDisplay
