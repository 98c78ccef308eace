#include "querybuilder/QueryDisplayWidget.h"

#include "querybuilder/QueryDisplayScene.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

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

void QueryDisplayView::keyPressEvent(QKeyEvent* event)
{
    QGraphicsView::keyPressEvent(event);
    const int key = event->key();
    const bool windowKey = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    // While an editor is open the keys belong to it, also when the pointer rests in it without
    // a click having given it the focus.
    const auto* displayScene = qobject_cast<QueryDisplayScene*>(scene());
    const bool editing =
        displayScene && (displayScene->focusItem() || displayScene->editIndex() != -1);
    if (windowKey && editing)
        event->accept();
}

QueryDisplayWidget::QueryDisplayWidget(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Form"));
    resize(400, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(200, 300);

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
