#pragma once

// Python instances that hold their dialog through a Qt shared pointer: a plain constructor's
// dialog is deleted at once when Python lets go, a factory constructor's later by the event loop.

#include <QObject>
#include <QSharedPointer>

#include "host/Pybind11.h"

PYBIND11_DECLARE_HOLDER_TYPE(T, QSharedPointer<T>)

namespace VarnexPython {

template <typename Dialog> QSharedPointer<Dialog> deletedAtOnce(Dialog* dialog)
{
    return QSharedPointer<Dialog>(dialog);
}

template <typename Dialog> QSharedPointer<Dialog> deletedLater(Dialog* dialog)
{
    return QSharedPointer<Dialog>(dialog, &QObject::deleteLater);
}

} // namespace VarnexPython
