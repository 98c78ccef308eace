#pragma once

// The property editor of STRUCTURE columns: the structure format, SMILES or molfile. Qt Widgets
// over the column records of querydocs.

#include "querydocs/widgets/PropertyEditor.h"

#include <memory>

namespace QueryDataSource {

struct StructurePropertyForm;

/// Property editor of STRUCTURE columns: the structure format, SMILES or molfile.
class StructurePropertyWidget : public PropertyEditor
{
    Q_OBJECT

public:
    explicit StructurePropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent = nullptr);
    ~StructurePropertyWidget() override;

private:
    std::unique_ptr<StructurePropertyForm> m_form;
};

} // namespace QueryDataSource
