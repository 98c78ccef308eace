#include "host/BrisvaneResourceLocator.h"

#include <QDir>

// The real host knows its own installation; this stand-in only honours VARNEX_HOME.
QString BrisvaneResourceLocator::brisvaneHomeDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("VARNEX_HOME");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QDir::home().filePath(QStringLiteral("Brisvane"));
}
