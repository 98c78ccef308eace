#pragma once

// The property editor of DATE columns: the pattern their dates are written in, chosen with a
// DateFormatWidget. Qt Widgets over the column records of querydocs.

#include "querydocs/widgets/PropertyEditor.h"

#include <memory>

class DateFormatWidget;

namespace QueryDataSource {

struct DatePropertyForm;

/// Property editor of DATE columns: the pattern their dates are written in.
class DatePropertyWidget : public PropertyEditor
{
    Q_OBJECT

public:
    explicit DatePropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent = nullptr);
    ~DatePropertyWidget() override;

    DateFormatWidget* dateFormatWidget() const;

private:
    std::unique_ptr<DatePropertyForm> m_form;
};

} // namespace QueryDataSource
