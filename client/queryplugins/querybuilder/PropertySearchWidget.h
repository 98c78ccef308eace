#pragma once

// A search line above the check-box tree of one data source's properties. Qt Widgets over
// PropertySearchModel.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLineEdit;
class QTreeView;

namespace CorvaneQuery {

class PropertySearchModel;
struct PropertySearchForm;

/// A search line above the check-box tree of one data source's properties. Typing filters the
/// tree; rows that were open are opened again after every reset of the model.
class PropertySearchWidget : public QWidget
{
    Q_OBJECT

public:
    /// The model is not owned.
    explicit PropertySearchWidget(PropertySearchModel* model, QWidget* parent = nullptr);
    ~PropertySearchWidget() override;

    /// Checks the property and opens the rows again.
    void selectProperty(const QString& name);
    void setSelectedProperties(const QStringList& names);
    QStringList checkedProperties() const;
    QStringList propertyNames() const;
    PropertySearchModel* model() const { return m_model; }

    void setExpandByDefault(bool expand) { m_expandByDefault = expand; }
    bool expandByDefault() const { return m_expandByDefault; }
    bool showSelectedOnly() const { return m_showSelectedOnly; }
    /// Whether properties can be dragged out of the tree.
    void setDragEnabled(bool enabled);

    QLineEdit* searchEdit() const;
    QTreeView* propertyTree() const;

public slots:
    void findChanged(const QString& findText);
    void showSelections(bool showSelectedOnly);

protected:
    /// Escape in the search box clears the search (when it holds text).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList expandedItemNames() const;
    void expandItemsNamed(const QStringList& names);
    /// Opens the whole tree with expandByDefault, else the rows that were open.
    void restoreExpansion(const QStringList& openNames);

    std::unique_ptr<PropertySearchForm> m_form;
    PropertySearchModel* m_model = nullptr;
    bool m_showSelectedOnly = false;
    bool m_expandByDefault = false;
};

} // namespace CorvaneQuery
