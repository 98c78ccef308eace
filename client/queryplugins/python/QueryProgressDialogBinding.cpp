#include "python/Bindings.h"
#include "python/Conversions.h"

#include "querytool/QueryProgressDialog.h"

#include <memory>

namespace py = pybind11;

namespace VarnexPython {

void registerQueryProgressDialog(py::module_& module)
{
    py::class_<QueryProgressDialog, std::unique_ptr<QueryProgressDialog>>(module,
                                                                          "QueryProgressDialog")
        .def(py::init([] { return std::make_unique<QueryProgressDialog>(); }))
        .def("show", &QueryProgressDialog::show)
        .def("setMessage", &QueryProgressDialog::setMessage)
        .def("setTitle", [](QueryProgressDialog& dialog,
                            const QString& title) { dialog.setWindowTitle(title); })
        .def_property(
            "modal", [](const QueryProgressDialog& dialog) { return dialog.isModal(); },
            [](QueryProgressDialog& dialog, bool modal) { dialog.setModal(modal); })
        .def("cancelled", &QueryProgressDialog::cancelled)
        .def("hide", &QueryProgressDialog::hide)
        .def("tick", &QueryProgressDialog::tick)
        .def("delete", [](const QueryProgressDialog&) {
            py::print("QueryProgressDialog::delete function is no longer necessary");
        });
}

} // namespace VarnexPython
