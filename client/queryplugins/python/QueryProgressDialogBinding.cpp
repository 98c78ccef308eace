/*
 * Gives Python a progress dialog that the script drives itself: it shows the dialog, calls tick
 * while it works, polls cancelled and hides the dialog at the end. The Python object owns the
 * dialog through a std::unique_ptr, so dropping the last reference in mid-search also removes the
 * dialog from the screen.
 */
#include "python/ApplicationCheck.h"
#include "python/Bindings.h"
#include "python/Conversions.h"

#include "querytool/QueryProgressDialog.h"

#include <memory>

namespace py = pybind11;

namespace VarnexPython {

void registerQueryProgressDialog(py::module_& module)
{
    // Title and modality go through small lambdas that call the widget's own setters; the other
    // calls bind the dialog's methods directly.
    py::class_<QueryProgressDialog, std::unique_ptr<QueryProgressDialog>>(
        module, "QueryProgressDialog", "A message with growing dots and Cancel, for long searches.")
        .def(py::init([] { return makeOwnedDialog<QueryProgressDialog>("QueryProgressDialog"); }),
             "A dialog without message, deleted as soon as it is released.")
        .def("show", &QueryProgressDialog::show, "Shows the dialog without blocking.")
        .def("setMessage", &QueryProgressDialog::setMessage,
             "Shows the message and starts the dots again.", py::arg("message"), py::pos_only())
        .def(
            "setTitle",
            [](QueryProgressDialog& dialog, const QString& title) { dialog.setWindowTitle(title); },
            "Sets the window title.", py::arg("title"), py::pos_only())
        .def_property(
            "modal", [](const QueryProgressDialog& dialog) { return dialog.isModal(); },
            [](QueryProgressDialog& dialog, bool modal) { dialog.setModal(modal); },
            "Whether the dialog blocks the other windows while shown.")
        .def("cancelled", &QueryProgressDialog::cancelled, "True once the user pressed Cancel.")
        .def("hide", &QueryProgressDialog::hide, "Hides the dialog.")
        .def("tick", &QueryProgressDialog::tick,
             "Adds one dot; past 40 characters the message shows alone again.")
        .def(
            "delete",
            [](const QueryProgressDialog&) {
                // Only prints, so that scripts which still call delete keep running. The dialog
                // stays usable afterwards, and its lifetime depends on the holder alone.
                py::print("QueryProgressDialog::delete function is no longer necessary");
            },
            "Does nothing: the dialog goes when Python releases it.");
}

} // namespace VarnexPython
