#pragma once

// The base of the property managers: one property search widget per data source, and the
// actions on the current source's widget. Qt Widgets; the tab and stack forms derive from it.

#include <QString>
#include <QStringList>
#include <QWidget>

namespace CorvaneQuery {

class PropertySearchModel;
class PropertySearchWidget;

/// Holds one property search widget per data source and acts on the current source's widget.
class PropertyManager : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyManager(QWidget* parent = nullptr);

    virtual QStringList propertyNames() const;
    virtual void setSelectedProperties(const QStringList& names);
    virtual QStringList selectedProperties() const;
    virtual QString currentSourceName() const = 0;
    virtual bool setCurrentSource(const QString& name) = 0;
    virtual int currentSourceIndex() const = 0;
    /// Adds a page for the source over its model (not owned).
    virtual void addSource(const QString& name, PropertySearchModel* model) = 0;
    virtual void setShowSelections(bool showSelectedOnly);

    bool showSelectedOnly() const { return m_showSelectedOnly; }
    /// Handed to the search widgets of sources added afterwards.
    void setExpandByDefault(bool expand) { m_expandByDefault = expand; }
    bool expandByDefault() const { return m_expandByDefault; }

signals:
    void currentChanged(int);
    void changeShowSelections(bool);

public slots:
    /// Checks the dropped property in the current source's tree.
    virtual void selectItemSlot(QString name) = 0;

protected:
    /// The last steps of a form's construction: show-selected-only off, expanding on.
    void finishConstruction();
    /// A search widget for a new source, parented to the manager, draggable and following the
    /// show-selected-only switch.
    PropertySearchWidget* createSearchWidget(PropertySearchModel* model);
    virtual PropertySearchWidget* currentSearchWidget() const = 0;

private:
    bool m_showSelectedOnly = false;
    bool m_expandByDefault = true;
};

} // namespace CorvaneQuery
