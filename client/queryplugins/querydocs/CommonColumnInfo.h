#pragma once

// The merged column record of several selected columns, which the property editors show and edit
// as one. Plain data-source records only: Qt Core and Boost, no widgets.

#include "querydocs/DataSource.h"

#include <memory>
#include <vector>

namespace QueryDataSource {

/// The values that all given columns share: differing texts become empty, differing tri-states
/// indeterminate, differing optional values unset. `field` and `name` are always empty and the
/// type and pre-populated values are the first column's. Sets `*typesDiffer` (when given) to true
/// when a column's type differs from the first one's; never sets it back to false. Null entries
/// are passed over.
DataSource::ColumnInfo
commonColumnInfo(const std::vector<std::shared_ptr<DataSource::ColumnInfo>>& columns,
                 bool* typesDiffer);

} // namespace QueryDataSource
