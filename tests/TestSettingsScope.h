#pragma once

// Settings of a test program: its own folder, empty when the program starts and gone when it
// ends, so no test reads the user's settings or another program's, and none writes them.

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace varnextest {

/// The program's settings folder; made on first use.
inline const QTemporaryDir& programSettingsFolder()
{
    static const QTemporaryDir folder;
    return folder;
}

/// Points the user-scope settings of every format at the folder, and the standard paths at
/// Qt's test locations. Call before anything reads a setting.
inline void pointSettingsAt(const QString& folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

inline void useProgramSettingsScope()
{
    QStandardPaths::setTestModeEnabled(true);
    pointSettingsAt(programSettingsFolder().path());
}

/// Settings of one test: a fresh folder while the object lives, the program's afterwards, so
/// what the test writes never reaches a later test even when it stops half way.
class ScopedTestSettings
{
public:
    ScopedTestSettings() { pointSettingsAt(m_folder.path()); }
    ~ScopedTestSettings() { pointSettingsAt(programSettingsFolder().path()); }
    ScopedTestSettings(const ScopedTestSettings&) = delete;
    ScopedTestSettings& operator=(const ScopedTestSettings&) = delete;

    bool isValid() const { return m_folder.isValid(); }

private:
    QTemporaryDir m_folder;
};

} // namespace varnextest
