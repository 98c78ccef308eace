#pragma once

// pybind11 and the Python headers, usable after Qt's: Qt's `slots` keyword macro would break a
// member of that name in Python's object.h.
#pragma push_macro("slots")
#undef slots
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#pragma pop_macro("slots")
