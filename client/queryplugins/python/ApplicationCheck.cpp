/*
 * Throws unless the application object is a QApplication. The cast gives null both when no
 * application exists and when it is a plain QCoreApplication, which cannot carry widgets.
 */
#include "python/ApplicationCheck.h"

#include <QApplication>

#include <stdexcept>
#include <string>

namespace VarnexPython {

void requireApplication(const char* className)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // std::runtime_error reaches Python as RuntimeError.
    throw std::runtime_error(std::string("VarnexWidgets.") + className +
                             " needs a QApplication: dialogs can only be created inside a Qt "
                             "application with widgets, such as the host program");
}

} // namespace VarnexPython
