// Stand-in for the host application: creates the Qt application, embeds the Python interpreter
// with the VarnexWidgets module importable, and runs one Python program given on the command line.
#pragma push_macro("slots")
#undef slots
#include <pybind11/embed.h>
#pragma pop_macro("slots")

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

void printUsage()
{
    std::fprintf(stderr, "usage: varnex-host script.py [argument ...]\n"
                         "       varnex-host -m module [argument ...]\n"
                         "       varnex-host -c command [argument ...]\n");
}

// The interpreter computes its prefix from the program name; the host's own path keeps it away
// from interpreters found first on PATH, so the one the module was built for is used.
bool startInterpreter(const char* programPath)
{
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.parse_argv = 0;
    config.install_signal_handlers = 1;
    PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, programPath);
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        std::fprintf(stderr, "varnex-host: cannot start Python: %s\n",
                     status.err_msg ? status.err_msg : "unknown error");
        return false;
    }
    return true;
}

// The exit status of a SystemExit, as the interpreter's own command line gives it.
int exitStatus(const py::error_already_set& error)
{
    const py::object code = error.value().attr("code");
    if (code.is_none())
        return 0;
    if (py::isinstance<py::int_>(code))
        return code.cast<int>();
    py::print(code, py::arg("file") = py::module_::import("sys").attr("stderr"));
    return 1;
}

int runProgram(const std::vector<std::string>& arguments)
{
    const std::string& mode = arguments.front();
    py::module_ sys = py::module_::import("sys");
    py::list argv;
    py::list path = sys.attr("path");
    path.append(VARNEX_MODULE_DIR);

    try {
        py::module_ runpy = py::module_::import("runpy");
        if (mode == "-m" || mode == "-c") {
            argv.append(mode);
            for (std::size_t i = 2; i < arguments.size(); ++i)
                argv.append(arguments[i]);
            sys.attr("argv") = argv;
            path.insert(0, QDir::currentPath().toStdString());
            if (mode == "-m") {
                runpy.attr("run_module")(arguments[1], py::arg("run_name") = "__main__",
                                         py::arg("alter_sys") = true);
            } else {
                py::dict globals = py::module_::import("__main__").attr("__dict__");
                py::module_::import("builtins").attr("exec")(arguments[1], globals);
            }
        } else {
            for (const std::string& argument : arguments)
                argv.append(argument);
            sys.attr("argv") = argv;
            const QFileInfo script(QString::fromStdString(mode));
            path.insert(0, script.absolutePath().toStdString());
            runpy.attr("run_path")(mode, py::arg("run_name") = "__main__");
        }
    } catch (py::error_already_set& error) {
        if (error.matches(PyExc_SystemExit))
            return exitStatus(error);
        py::module_::import("traceback")
            .attr("print_exception")(error.type(), error.value(), error.trace());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || ((arguments[0] == "-m" || arguments[0] == "-c") && argc < 3)) {
        printUsage();
        return 2;
    }

    // Qt sees no arguments: they all belong to the Python program.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("Brisvane"));

    if (!startInterpreter(QCoreApplication::applicationFilePath().toLocal8Bit().constData()))
        return 1;
    int status = 1;
    try {
        status = runProgram(arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "varnex-host: %s\n", error.what());
    }
    // Dialogs released by Python with deferred deletion go while Qt still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Py_FinalizeEx() < 0 && status == 0)
        status = 120;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
