/*
 * Overrides the hydrogen flag in its own copy of the settings only when the host supplies a value.
 */
#include "sketcher/HostDisplaySettings.h"

#include "utilsqt/HostSettings.h"

#include <QVariant>

ChemicalDiagramSettings withHostDisplaySettings(ChemicalDiagramSettings settings)
{
    const QVariant shown = hostSetting(showHeteroHydrogensKey);
    if (shown.isValid())
        settings.setFlag(ShowHeteroHydrogens, shown.toBool());
    return settings;
}
