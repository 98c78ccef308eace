#pragma once

// The criteria view of a query: properties dropped from the property tree become criteria (or
// alternatives of the criterion they land on), shown as rows, one open in its editor. Qt Widgets
// over QueryDisplayScene and the documents of querydocs.

#include "querydocs/Query.h"

#include <QGraphicsView>
#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class QKeyEvent;
class QResizeEvent;
class QVBoxLayout;

namespace QueryDisplay {

class QueryDisplayScene;

/// The graphics view of the criteria; keeps its scene as wide as the viewport.
class QueryDisplayView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit QueryDisplayView(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Escape and Enter pressed while an editor is open end here, whatever the editor did with
    /// them: they never cancel or accept the window around the view. Escape that the editor
    /// left unused gives the edit up.
    void keyPressEvent(QKeyEvent* event) override;
    /// Notes a drop-down list open when Escape starts: the list closes itself before the key
    /// arrives, and the key then belongs to it.
    bool event(QEvent* event) override;

private:
    bool m_escapeClosesPopup = false;
};

/// The list of criteria of a query: properties dropped from the property tree become criteria
/// (or OR alternatives of the criterion they land on), shown as rows, one open in its editor.
class QueryDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QueryDisplayWidget(QWidget* parent = nullptr);
    ~QueryDisplayWidget() override;

    /// The criteria in display order, with the open editor's changes written back first.
    QList<CorvaneQuery::QueryItem> criteria() const;
    /// Replaces the criteria; the open editor is closed without saving.
    void setCriteria(const QList<CorvaneQuery::QueryItem>& criteria);

    /// Settings of the current data source handed to the editors.
    void setSmartsEnabled(bool enabled);
    void setStructureQueryOutput(const QString& output);
    /// Rebuilds: an open editor is opened again from its stored criterion. Empty allows all.
    void setSupportedOperators(const std::vector<int>& supportedOperators);

    QueryDisplayView* view() const { return m_queryView; }
    QueryDisplayScene* scene() const { return m_scene; }

signals:
    /// Once per accepted property drop, with the property's name.
    void itemDroppedSignal(const QString& name);

public slots:
    void handleItemDropped(const QString& name);

private:
    static constexpr int minimumViewWidth = 200;
    /// Keeps the widget wide enough for the scene's content of that width.
    void fitWidthTo(qreal contentWidth);

    QVBoxLayout* m_verticalLayout = nullptr;
    QueryDisplayView* m_queryView = nullptr;
    QueryDisplayScene* m_scene = nullptr;
};

} // namespace QueryDisplay
