#pragma once

#include "host/Pybind11.h"

namespace VarnexPython {

// Each adds one Python class, of the dialog's own name, to the module.
void registerQueryTool(pybind11::module_& module);
void registerDrillDownDialog(pybind11::module_& module);
void registerIDQueryDialog(pybind11::module_& module);
void registerProjectQueryDialog(pybind11::module_& module);
void registerStructureQueryDialog(pybind11::module_& module);
void registerAssayQueryDialog(pybind11::module_& module);
void registerQueryProgressDialog(pybind11::module_& module);
void registerSourceCreationDialog(pybind11::module_& module);

} // namespace VarnexPython
