# Python and pybind11 for the VarnexWidgets module, the host's console library and the host.
# Debian's own interpreter is used, never one found first on PATH (pyenv and the like): the module
# must be built for the interpreter the host embeds.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python interpreter the module is built for")
endif()
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter Development.Module Development.Embed)
# Python3 found first makes pybind11 use the same interpreter (its FindPython mode).
find_package(pybind11 2.10 REQUIRED CONFIG)

# The folder of the built module; the host puts it on sys.path.
set(VARNEX_PYTHON_MODULE_DIR ${CMAKE_BINARY_DIR}/python)
