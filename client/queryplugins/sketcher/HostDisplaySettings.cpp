#include "sketcher/HostDisplaySettings.h"

#include <QSettings>
#include <QVariant>

ChemicalDiagramSettings withHostDisplaySettings(ChemicalDiagramSettings settings)
{
    const QVariant shown = QSettings().value(showHeteroHydrogensKey);
    if (shown.isValid())
        settings.setFlag(ShowHeteroHydrogens, shown.toBool());
    return settings;
}
