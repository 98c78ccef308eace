#pragma once

// Unit ids with their display and export names, the measurement kinds that group them, and the
// number notations of numeric columns. Fixed tables over Qt Core; no widgets.

#include <QList>
#include <QString>

namespace QueryDataSource {

/// What a numeric column measures, 0 ("Other") to 15 ("Temperature").
using MeasurementKind = int;

/// Display text of a unit id 0 to 49, for example "uM"; empty for any other id.
QString unitName(int unitId);
/// Upper-case name of a unit id in the hosted-database export, for example "PKI"; empty for any
/// other id.
QString unitEnumName(int unitId);
/// Measurement kind of a unit id; 0 for an id outside 0 to 49.
MeasurementKind measurementKindOfUnit(int unitId);

/// Display text of a measurement kind, for example "Concentration (Molar)"; empty for any other
/// value.
QString measurementKindName(MeasurementKind kind);
/// Unit ids of a kind in the order a units list shows them; empty for a kind outside 0 to 15.
const QList<int>& measurementKindUnits(MeasurementKind kind);
/// All measurement kinds, 0 to 15.
const QList<MeasurementKind>& measurementKinds();

/// Number notation by index: "Default", "Decimal or Scientific", "Decimal", "Scientific";
/// "Default" for any other index.
QString numberNotationName(int index);

} // namespace QueryDataSource
