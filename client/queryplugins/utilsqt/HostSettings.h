#pragma once

// The host's settings as the library reads them. A host may set a value for its own process
// only (a demo that changes how the sketchers draw): such a value comes before the persistent
// settings and is never written to them.

#include <QString>
#include <QVariant>

/// Property of the application object that holds the values set for this process only: a
/// QVariantMap from settings key to value.
inline constexpr char processSettingsProperty[] = "varnexProcessSettings";

/// The value set for this process, else the application's persistent setting; invalid when
/// neither holds the key.
QVariant hostSetting(const QString& key);
