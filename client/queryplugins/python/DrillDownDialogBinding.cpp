/*
 * Gives Python the dialog that shows the rows behind one result value. The pybind11 class holds
 * its dialog in a std::unique_ptr, so one Python object owns one dialog and destroys it when the
 * last reference goes. Text and lists pass through the casters of Conversions.h, and each argument
 * is converted before the C++ method runs, so a value of the wrong type raises TypeError and
 * leaves the dialog as it was.
 */
#include "python/ApplicationCheck.h"
#include "python/Bindings.h"
#include "python/Conversions.h"

#include "querytool/DrillDownDialog.h"

#include <memory>

namespace py = pybind11;

namespace VarnexPython {

void registerDrillDownDialog(py::module_& module)
{
    py::class_<DrillDownDialog, std::unique_ptr<DrillDownDialog>>(
        module, "DrillDownDialog", "Shows the rows behind one result value, with links and Copy.")
        .def(py::init([] { return makeOwnedDialog<DrillDownDialog>("DrillDownDialog"); }),
             "An empty dialog, deleted as soon as it is released.")
        .def("show", &DrillDownDialog::show, "Shows the dialog without blocking.")
        .def("run", &DrillDownDialog::run, "Runs the dialog modally; True after OK.")
        .def("setItemData", &DrillDownDialog::setItemData,
             "Fills the fields from the keys property, id, value and error.", py::arg("data"),
             py::pos_only())
        .def(
            "setDrillDownData",
            [](DrillDownDialog& dialog, const std::vector<QVariantMap>& rows) {
                // QVariantMap sorts by key, so {"b": "1", "a": "2"} reaches the dialog as a, b and
                // the order of the dict is lost. Values must be str; a number in a row is refused
                // by the caster.
                dialog.setDrillDownData(toVariantList(rows));
            },
            "Shows one row per dict, its keys naming the columns.", py::arg("rows"), py::pos_only())
        .def("setHeaders", &DrillDownDialog::setHeaders, "Sets the column names of the table.",
             py::arg("headers"), py::pos_only())
        .def("setUrlHeaders", &DrillDownDialog::setUrlHeaders,
             "Names further columns whose cells are links.", py::arg("headers"), py::pos_only())
        .def("copyData", &DrillDownDialog::copyData,
             "Puts the table on the clipboard as tab-separated text and HTML.");
}

} // namespace VarnexPython
