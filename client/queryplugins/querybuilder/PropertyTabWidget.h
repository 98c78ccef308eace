#pragma once

// The property manager with one tab per data source. Qt Widgets over PropertyManager.

#include "querybuilder/PropertyManager.h"

class QTabWidget;
class QVBoxLayout;

namespace CorvaneQuery {

/// The property manager with one tab per data source.
class PropertyTabWidget : public PropertyManager
{
    Q_OBJECT

public:
    explicit PropertyTabWidget(QWidget* parent = nullptr);

    QString currentSourceName() const override;
    bool setCurrentSource(const QString& name) override;
    int currentSourceIndex() const override;
    void addSource(const QString& name, PropertySearchModel* model) override;

    QTabWidget* tabWidget() const { return m_tabWidget; }

public slots:
    void selectItemSlot(QString name) override;

protected:
    PropertySearchWidget* currentSearchWidget() const override;

private:
    QVBoxLayout* m_layout = nullptr;
    QTabWidget* m_tabWidget = nullptr;
};

} // namespace CorvaneQuery
