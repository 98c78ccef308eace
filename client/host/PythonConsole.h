#pragma once

#include "host/Pybind11.h"

#include <functional>

namespace corvane::python_wrapper {

/// The host's Python console: runs Python work on behalf of plug-ins.
class PythonConsole
{
public:
    /// Gets a borrowed reference to the main module's namespace. (A plain Python object pointer:
    /// pybind11's types are private to each library that uses them.)
    using Function = std::function<void(PyObject*)>;

    /// Runs `function` once, at once, on the calling thread, with the interpreter lock held. A
    /// Python error it raises (or any other exception) is printed with its traceback to the
    /// interpreter's standard error and goes no further.
    void execute(const Function& function);
};

} // namespace corvane::python_wrapper
