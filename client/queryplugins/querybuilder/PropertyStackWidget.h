#pragma once

// The property manager with a "Data source:" combo box above a stack of one page per source.
// Qt Widgets over PropertyManager.

#include "querybuilder/PropertyManager.h"

#include <memory>

class QComboBox;
class QStackedWidget;

namespace CorvaneQuery {

struct PropertyStackForm;

/// The property manager with a "Data source:" combo box above a stack of one page per source.
class PropertyStackWidget : public PropertyManager
{
    Q_OBJECT

public:
    explicit PropertyStackWidget(QWidget* parent = nullptr);
    ~PropertyStackWidget() override;

    QString currentSourceName() const override;
    bool setCurrentSource(const QString& name) override;
    int currentSourceIndex() const override;
    void addSource(const QString& name, PropertySearchModel* model) override;

    QComboBox* sourceComboBox() const;
    QStackedWidget* propertyStack() const;

public slots:
    void selectItemSlot(QString name) override;

protected:
    PropertySearchWidget* currentSearchWidget() const override;

private:
    std::unique_ptr<PropertyStackForm> m_form;
};

} // namespace CorvaneQuery
