#pragma once

// Dialogs need a QApplication: Qt aborts the process when a widget is made without one, so every
// constructor of the module checks first and raises RuntimeError instead.

#include <memory>
#include <utility>

namespace VarnexPython {

/// Raises RuntimeError (through pybind11) naming the class when no QApplication exists.
void requireApplication(const char* className);

/// A new dialog for a unique holder, once a QApplication exists.
template <typename Dialog, typename... Arguments>
std::unique_ptr<Dialog> makeOwnedDialog(const char* className, Arguments&&... arguments)
{
    requireApplication(className);
    return std::make_unique<Dialog>(std::forward<Arguments>(arguments)...);
}

} // namespace VarnexPython
