/*
 * Looks a key up first in a map held by the application object, then in QSettings.
 */
#include "utilsqt/HostSettings.h"

#include <QCoreApplication>
#include <QSettings>

QVariant hostSetting(const QString& key)
{
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        const QVariantMap processValues = application->property(processSettingsProperty).toMap();
        // Presence decides, not the value: a key stored with an invalid QVariant still hides the
        // persistent setting.
        if (const auto found = processValues.constFind(key); found != processValues.constEnd())
            return found.value();
    }
    return QSettings().value(key);
}
