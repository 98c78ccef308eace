// Entry of the VarnexWidgets extension module: version check, module object, class registration.
#include "python/Bindings.h"
#include "python/PythonVersion.h"

#include "host/Pybind11.h"

#include <exception>
#include <string>

namespace py = pybind11;

namespace {

// The major.minor release of the Python headers the module is built with.
constexpr const char* builtForVersion =
    PYBIND11_TOSTRING(PY_MAJOR_VERSION) "." PYBIND11_TOSTRING(PY_MINOR_VERSION);

PyModuleDef moduleDefinition = {
    PyModuleDef_HEAD_INIT,
    "VarnexWidgets", // name
    nullptr,         // no documentation
    -1,              // state kept in process globals
    nullptr,         // no module-level functions
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The classes in the order in which they appear in the module's namespace.
void registerClasses(py::module_& module)
{
    VarnexPython::registerQueryTool(module);
    VarnexPython::registerDrillDownDialog(module);
    VarnexPython::registerIDQueryDialog(module);
    VarnexPython::registerProjectQueryDialog(module);
    VarnexPython::registerStructureQueryDialog(module);
    VarnexPython::registerAssayQueryDialog(module);
    VarnexPython::registerQueryProgressDialog(module);
    VarnexPython::registerSourceCreationDialog(module);
}

} // namespace

extern "C" PYBIND11_EXPORT PyObject* PyInit_VarnexWidgets()
{
    const char* version = Py_GetVersion();
    if (!VarnexPython::interpreterVersionMatches(version, builtForVersion)) {
        const std::string message = VarnexPython::versionMismatchMessage(builtForVersion, version);
        PyErr_SetString(PyExc_ImportError, message.c_str());
        return nullptr;
    }

    py::detail::get_internals();
    PyObject* created = PyModule_Create2(&moduleDefinition, PYTHON_API_VERSION);
    if (!created)
        return nullptr;
    auto module = py::reinterpret_steal<py::module_>(created);
    try {
        registerClasses(module);
    } catch (py::error_already_set& error) {
        py::raise_from(error, PyExc_ImportError, "initialization failed");
        return nullptr;
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_ImportError, error.what());
        return nullptr;
    }
    return module.release().ptr();
}
