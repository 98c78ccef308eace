#pragma once

// Python instances that hold their dialog through a Qt shared pointer: a plain constructor's
// dialog is deleted at once when Python lets go, a factory constructor's later by the event loop.

#include <QObject>
#include <QSharedPointer>

#include "host/Pybind11.h"
#include "python/ApplicationCheck.h"

#include <utility>

PYBIND11_DECLARE_HOLDER_TYPE(T, QSharedPointer<T>)

namespace VarnexPython {

/// A new dialog, deleted as soon as the last reference goes; RuntimeError without a QApplication.
template <typename Dialog, typename... Arguments>
QSharedPointer<Dialog> makeDeletedAtOnce(const char* className, Arguments&&... arguments)
{
    requireApplication(className);
    return QSharedPointer<Dialog>(new Dialog(std::forward<Arguments>(arguments)...));
}

/// A new dialog, deleted by the event loop after the last reference goes; RuntimeError without
/// a QApplication.
template <typename Dialog, typename... Arguments>
QSharedPointer<Dialog> makeDeletedLater(const char* className, Arguments&&... arguments)
{
    requireApplication(className);
    return QSharedPointer<Dialog>(new Dialog(std::forward<Arguments>(arguments)...),
                                  &QObject::deleteLater);
}

} // namespace VarnexPython
