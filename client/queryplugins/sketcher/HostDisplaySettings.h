#pragma once

// Display choices the host makes for every sketcher through its settings.

#include "canvas/ChemicalDiagramSettings.h"

#include <QString>

/// Host setting: when present, whether the sketchers show the hydrogens of heteroatoms.
inline const QString showHeteroHydrogensKey = QStringLiteral("varnex/show_hetero_hydrogens");

/// The settings with the host's display choices applied; without them the settings unchanged.
ChemicalDiagramSettings withHostDisplaySettings(ChemicalDiagramSettings settings);
