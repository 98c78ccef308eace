#pragma once

#include "host/PythonConsole.h"

namespace corvane::python_wrapper {

/// The host's scripting services, one per process.
class ScriptingInterface
{
public:
    static ScriptingInterface* self();

    PythonConsole* getPythonConsole() { return &m_console; }

private:
    ScriptingInterface() = default;

    PythonConsole m_console;
};

} // namespace corvane::python_wrapper
