/*
 * Hands each caller the same instance, built on first call.
 */
#include "host/ScriptingInterface.h"

namespace corvane::python_wrapper {

ScriptingInterface* ScriptingInterface::self()
{
    static ScriptingInterface instance;
    return &instance;
}

} // namespace corvane::python_wrapper
