/*
 * Releases and calls Python callables held by Qt connections, passing texts as a tuple of str.
 */
#include "python/CallbackBridge.h"

#include "host/ScriptingInterface.h"

namespace py = pybind11;

namespace VarnexPython {

CallableReference::~CallableReference()
{
    if (!Py_IsInitialized()) {
        // Gives up the pointer without touching its reference count, so the member's destructor
        // has nothing left to release.
        m_callable.release();
        return;
    }
    const PyGILState_STATE state = PyGILState_Ensure();
    // Drops the reference while the lock is held; the member's own destructor runs after the lock
    // is released.
    m_callable = py::function();
    PyGILState_Release(state);
}

void callThroughConsole(const CallableReference& callable, const std::vector<std::string>& texts)
{
    using corvane::python_wrapper::ScriptingInterface;
    ScriptingInterface::self()->getPythonConsole()->execute([&](PyObject*) {
        py::tuple arguments(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            arguments[i] = py::str(texts[i]);
        PyObject* result = PyObject_Call(callable.callable().ptr(), arguments.ptr(), nullptr);
        if (!result)
            throw py::error_already_set();
        Py_DECREF(result);
    });
}

} // namespace VarnexPython
