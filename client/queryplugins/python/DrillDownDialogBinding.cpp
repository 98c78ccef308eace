#include "python/Bindings.h"
#include "python/Conversions.h"

#include "querytool/DrillDownDialog.h"

#include <memory>

namespace py = pybind11;

namespace VarnexPython {

void registerDrillDownDialog(py::module_& module)
{
    py::class_<DrillDownDialog, std::unique_ptr<DrillDownDialog>>(module, "DrillDownDialog")
        .def(py::init([] { return std::make_unique<DrillDownDialog>(); }))
        .def("show", &DrillDownDialog::show)
        .def("run", &DrillDownDialog::run)
        .def("setItemData", &DrillDownDialog::setItemData)
        .def("setDrillDownData",
             [](DrillDownDialog& dialog, const std::vector<QVariantMap>& rows) {
                 dialog.setDrillDownData(toVariantList(rows));
             })
        .def("setHeaders", &DrillDownDialog::setHeaders)
        .def("setUrlHeaders", &DrillDownDialog::setUrlHeaders)
        .def("copyData", &DrillDownDialog::copyData);
}

} // namespace VarnexPython
