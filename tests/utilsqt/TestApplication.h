#pragma once

#include "../TestSettingsScope.h"

#include <QApplication>

namespace utilsqttest {

/// The one QApplication of the test program, created on first use.
inline QApplication* ensureApplication()
{
    static int argc = 1;
    static char name[] = "utilsqt_tests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    varnextest::useProgramSettingsScope();
    static QApplication* application = new QApplication(argc, argv);
    return application;
}

} // namespace utilsqttest
