#pragma once

// The property editor of TEXT columns: text comparison, category and image flags and the
// predefined values. Qt Widgets over the column records of querydocs.

#include "querydocs/widgets/PropertyEditor.h"

#include <memory>

namespace QueryDataSource {

struct TextPropertyForm;

/// Property editor of TEXT columns: text comparison, category and image flags, predefined values.
class TextPropertyWidget : public PropertyEditor
{
    Q_OBJECT

public:
    explicit TextPropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent = nullptr);
    ~TextPropertyWidget() override;

private slots:
    void updateFunction();
    void imagesToggled(int checkState);
    void categoryToggled(int newCheckState);
    void setPreviewTextData(const QStringList& textValues) override;
    void predefinedValuesChanged();

private:
    void setPredefinedValues();

    std::unique_ptr<TextPropertyForm> m_form;
    QStringList m_previewTextData;
};

} // namespace QueryDataSource
