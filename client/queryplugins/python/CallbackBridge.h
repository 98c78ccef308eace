#pragma once

#include <QObject>
#include <QString>

#include "host/Pybind11.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace VarnexPython {

/// A reference to a Python callable kept by a Qt connection. It may be released outside Python
/// code (when the dialog goes), so it takes the interpreter lock to let go, and leaks the
/// reference instead once the interpreter is gone.
class CallableReference
{
public:
    explicit CallableReference(pybind11::function callable) : m_callable(std::move(callable)) {}
    ~CallableReference();
    CallableReference(const CallableReference&) = delete;
    CallableReference& operator=(const CallableReference&) = delete;

    const pybind11::function& callable() const { return m_callable; }

private:
    pybind11::function m_callable;
};

/// Calls the callable with the texts as positional str arguments through the host's console,
/// which runs it before returning and reports a Python error it raises.
void callThroughConsole(const CallableReference& callable, const std::vector<std::string>& texts);

/// Connects a signal of string arguments to a Python callable, with the sender as context: each
/// emission calls the callable once through the console before the emission returns (the
/// signals are emitted on the GUI thread).
template <typename Sender, typename... Arguments>
void connectCallable(Sender* sender, void (Sender::*signal)(Arguments...),
                     pybind11::function callable, Qt::ConnectionType type)
{
    static_assert((std::is_same_v<std::decay_t<Arguments>, QString> && ...),
                  "only signals of QString arguments reach Python");
    auto reference = std::make_shared<CallableReference>(std::move(callable));
    QObject::connect(
        sender, signal, sender,
        [reference](const std::decay_t<Arguments>&... texts) {
            callThroughConsole(*reference, {texts.toStdString()...});
        },
        type);
}

} // namespace VarnexPython
