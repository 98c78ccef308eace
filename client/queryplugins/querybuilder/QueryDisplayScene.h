#pragma once

// The scene of the criteria view: its rows laid out from the criteria list, the property records
// dropped onto it, and the one open editor. Qt's Graphics View over querydocs' CriteriaList.

#include "querydocs/CriteriaList.h"
#include "querydocs/Query.h"

#include <QGraphicsScene>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QGraphicsItem;
class QGraphicsObject;
class QGraphicsProxyWidget;
class QGraphicsWidget;
class QMimeData;

namespace QueryDisplay {

/// The first record of a property dragged out of the property tree.
struct DroppedProperty
{
    QString name;
    QString typeText;
    QStringList choices;
};

/// Nothing when the data has no item-model record or the record does not read (short stream,
/// a name or type that is not text, choices that are not a text list).
std::optional<DroppedProperty> readDroppedProperty(const QMimeData* mimeData);

class DropZoneGraphicsItem;
class QueryEditor;
class QueryGraphicsItem;
class QueryItemSignaller;

/// Holds the criteria and shows each as a row, a composite block or the open editor; the whole
/// scene is rebuilt from the list after every change of it. The open editor works on a copy of
/// its criterion, which goes back into the list at every save request.
class QueryDisplayScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit QueryDisplayScene(QObject* parent = nullptr);
    ~QueryDisplayScene() override;

    /// The open editor writes its criterion back first.
    QList<CorvaneQuery::QueryItem> criteria();
    /// Replaces the list and closes the editor without saving.
    void setCriteria(const QList<CorvaneQuery::QueryItem>& criteria);

    bool smartsEnabled() const { return m_smartsEnabled; }
    void setSmartsEnabled(bool enabled) { m_smartsEnabled = enabled; }
    QString structureQueryOutput() const { return m_structureQueryOutput; }
    void setStructureQueryOutput(const QString& output) { m_structureQueryOutput = output; }
    std::vector<int> supportedOperators() const { return m_supportedOperators; }
    void setSupportedOperators(const std::vector<int>& supportedOperators);

    int editIndex() const { return m_editIndex; }
    int editSubIndex() const { return m_editSubIndex; }
    QueryItemSignaller* signaller() const { return m_signaller; }
    QGraphicsWidget* container() const { return m_container; }

    /// The editor of the edited criterion (or alternative) in a proxy widget below parent, its
    /// saves written back into the list; none when its field type has no editor.
    QGraphicsProxyWidget* createEditor(QueryItemSignaller* signaller, QGraphicsItem* parent);

    /// Recreates every row and editor from the list; with save, the open editor saves first.
    void rebuild(bool save);
    /// Keeps the container as wide as the first view's viewport and the scene at least as tall.
    void fitToView();
    /// The position in the list of criteria a drop at the scene position inserts at; on the
    /// drop marker, the marker's own.
    int dropIndexAt(const QPointF& scenePosition) const;
    /// The layout position of the drop marker, -1 while it is not shown.
    int dropZoneIndex() const;

signals:
    void itemDropped(const QString& name);
    /// The width the rows and the open editor need at least; the view grows to it.
    void minimumWidthChanged(qreal width);

public slots:
    void editQueryItem(int queryIndex);
    void deleteQueryItem(int queryIndex);
    void editCompositeQueryItem(int queryIndex, int subindex);
    void deleteCompositeQueryItem(int queryIndex, int subindex);
    /// The open editor saves and its criterion is shown as a row again.
    void closeEditor();
    /// The open editor closes without saving; its criterion is as it was when the editor opened.
    void cancelEditor();
    /// The dropped property becomes an alternative of criterion queryIndex.
    void addAlternative(int queryIndex, const QString& name, const QString& typeText,
                        const QStringList& choices);

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void createContainer();
    /// Scrolls the views to the row of the criterion, with room below it.
    void showRow(int queryIndex);
    /// Takes the rows of plain criteria out of the layout and the scene, into the holder.
    QList<QueryGraphicsItem*> takeRows(QGraphicsItem* holder);
    void placeDropZone(int index);
    void removeDropZone();
    /// Takes the old rows, blocks and editors out of the scene and deletes them once the
    /// current event is handled: requests arrive from inside their own mouse handlers.
    void retireItems();
    QGraphicsItem* topmostItemAt(const QPointF& scenePosition) const;
    /// The open editor writes its copy, and the copy goes back into the list.
    void emitSave();
    void storeEdited();
    /// Copies the criterion (or alternative) that the rebuild shows in an editor.
    void takeEditedCopy();

    QList<QPointer<QGraphicsObject>> m_retired;
    CorvaneQuery::CriteriaList m_criteria;
    /// The copy the open editor writes into, taken from the list at every rebuild.
    CorvaneQuery::QueryItem m_edited;
    /// The edited criterion as it was when its editor opened.
    CorvaneQuery::QueryItem m_opened;
    bool m_editing = false;
    /// The open editor; one left unchanged gives back the criterion as it was opened.
    QPointer<QueryEditor> m_editor;
    /// The criterion as the open editor was built from it.
    CorvaneQuery::QueryItem m_editorSource;
    /// Where m_edited goes back, fixed at the rebuild that made the editor (the edit positions
    /// move on before the save of a rebuild); the subindex -1 for a plain criterion.
    int m_editedIndex = -1;
    int m_editedSubIndex = -1;
    int m_rebuilds = 0;
    QGraphicsWidget* m_container = nullptr;
    DropZoneGraphicsItem* m_dropZone = nullptr;
    QGraphicsItem* m_dragTarget = nullptr;
    QueryGraphicsItem* m_hoverRow = nullptr;
    QueryItemSignaller* m_signaller = nullptr;
    int m_editIndex = -1;
    int m_editSubIndex = -1;
    bool m_smartsEnabled = false;
    std::vector<int> m_supportedOperators;
    QString m_structureQueryOutput;
};

} // namespace QueryDisplay
