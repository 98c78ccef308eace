/*
 * Runs C++ functions against the embedded Python interpreter and keeps their exceptions from
 * reaching the caller. PythonConsole::execute takes the interpreter lock, passes the function the
 * dictionary of __main__, and reports a failure on Python's sys.stderr. When Python itself cannot
 * print, the message goes to the process's stderr.
 */
#include "host/PythonConsole.h"

#include "host/Pybind11.h"

#include <cstdio>
#include <exception>

namespace py = pybind11;

namespace corvane::python_wrapper {

namespace {

// Holds the interpreter lock for one scope, whether or not the thread held it already.
class InterpreterLock
{
public:
    InterpreterLock() : m_state(PyGILState_Ensure()) {}
    ~InterpreterLock() { PyGILState_Release(m_state); }
    InterpreterLock(const InterpreterLock&) = delete;
    InterpreterLock& operator=(const InterpreterLock&) = delete;

private:
    PyGILState_STATE m_state;
};

// Writes a line to Python's sys.stderr, or to the process's when that fails.
void printError(const char* text)
{
    try {
        py::module_::import("sys").attr("stderr").attr("write")(py::str(text) + py::str("\n"));
    } catch (const py::error_already_set&) {
        PyErr_Clear();
        std::fprintf(stderr, "%s\n", text);
    }
}

void printPythonError(const py::error_already_set& error)
{
    try {
        py::module_::import("traceback")
            .attr("print_exception")(error.type(), error.value(), error.trace());
    } catch (const py::error_already_set&) {
        PyErr_Clear();
        printError(error.what());
    }
}

} // namespace

void PythonConsole::execute(const Function& function)
{
    if (!function)
        return;
    // Must come before the lock, which cannot be taken without an interpreter.
    if (!Py_IsInitialized()) {
        std::fprintf(stderr, "Python console: no interpreter is running\n");
        return;
    }
    // Declared outside the try block so that the handlers, which call Python to print, still hold
    // it.
    const InterpreterLock lock;
    try {
        const py::object mainNamespace = py::module_::import("__main__").attr("__dict__");
        function(mainNamespace.ptr());
    } catch (const py::error_already_set& error) {
        printPythonError(error);
    } catch (const std::exception& error) {
        // A C++ exception may leave a Python error pending, which would disturb the calls that
        // print.
        PyErr_Clear();
        printError(error.what());
    } catch (...) {
        PyErr_Clear();
        printError("Python console: the function failed with an unknown error");
    }
}

} // namespace corvane::python_wrapper
