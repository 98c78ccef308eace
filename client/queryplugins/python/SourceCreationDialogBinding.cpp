/*
 * Gives Python the dialog that defines a data source and reads the definition back as XML or JSON.
 * A script sets the cartridges and databases offered, connects a callable for the preview signal
 * and runs the dialog. When the signal fires, the callable receives three texts and answers
 * through setPreviewHeaders and setPreviewData. generateJson also reports through its argument,
 * because it extends the list that the caller passed.
 */
#include "python/ApplicationCheck.h"
#include "python/Bindings.h"
#include "python/CallbackBridge.h"
#include "python/Conversions.h"

#include "querydocs/widgets/SourceCreationDialog.h"

#include <memory>

namespace py = pybind11;

namespace VarnexPython {

void registerSourceCreationDialog(py::module_& module)
{
    // Static for the sake of the captureless connect lambda, which is called long after this
    // function has returned. The text must match exactly, spaces included.
    static const QString previewSignature =
        QStringLiteral("previewDataSource(const QString&, const QString&, const QString&)");

    // The Python object is the sole owner; releasing it deletes the dialog at once and not through
    // the event loop.
    py::class_<SourceCreationDialog, std::unique_ptr<SourceCreationDialog>>(
        module, "SourceCreationDialog", "Defines a data source: connection, SQL and columns.")
        .def(py::init([] { return makeOwnedDialog<SourceCreationDialog>("SourceCreationDialog"); }),
             "An empty dialog, deleted as soon as it is released.")
        .def("show", &SourceCreationDialog::show, "Shows the dialog without blocking.")
        .def("specifyColumns", &SourceCreationDialog::specifyColumns,
             "Previews the source's SQL and opens the column editor on the rows.")
        .def("setCartridges", &SourceCreationDialog::setCartridges,
             "Sets the chemistry cartridges offered.", py::arg("cartridges"), py::pos_only())
        .def("setDatabases", &SourceCreationDialog::setDatabases,
             "Sets the database types offered.", py::arg("databases"), py::pos_only())
        .def("clearSourceData", &SourceCreationDialog::clearSourceData,
             "Empties the form and the columns.")
        .def("run", &SourceCreationDialog::run, "Runs the dialog modally; True after OK.")
        .def("generateXml", &SourceCreationDialog::generateXml,
             "The source as data-source XML text.")
        .def(
            "generateJson",
            // The validation messages go onto the caller's own list, so that the script can
            // tell an invalid source from a valid one (an immutable sequence stays as it is).
            [](SourceCreationDialog& dialog, const py::object& errors) {
                // The argument is taken as a plain object and converted by hand, because an
                // automatic conversion would hand over only a copy and the caller's list could not
                // be reached.
                py::detail::make_caster<QStringList> given;
                // The caster also refuses a single str, which Python would otherwise treat as a
                // sequence of characters.
                if (!given.load(errors, true))
                    throw py::type_error("generateJson(): the argument must be a list of str");
                QStringList messages = py::detail::cast_op<QStringList&&>(std::move(given));
                // Remembered before the call, since generateJson extends the same list. Given
                // ["old"], the count is 1, and only messages from index 1 on are new.
                const qsizetype givenCount = messages.size();
                const QString json = dialog.generateJson(messages);
                // A tuple passes the caster too, but it cannot be extended, so its caller receives
                // just the JSON.
                if (py::isinstance<py::list>(errors)) {
                    auto list = py::reinterpret_borrow<py::list>(errors);
                    // Starting at the old count keeps the caller's own entries from being appended
                    // twice.
                    for (qsizetype i = givenCount; i < messages.size(); ++i)
                        list.append(py::cast(messages[i]));
                }
                return json;
            },
            "The source as hosted-database JSON; validation messages go onto errors.",
            py::arg("errors"), py::pos_only())
        .def("setDataSource", &SourceCreationDialog::setDataSource,
             "Fills the form from a data-source XML text.", py::arg("xml"), py::pos_only())
        .def("setPreviewHeaders", &SourceCreationDialog::setPreviewHeaders,
             "The column names of the preview rows.", py::arg("headers"), py::pos_only())
        .def(
            "setPreviewData",
            [](SourceCreationDialog& dialog, const std::vector<TextOrNumber>& data) {
                // One flat list for the whole table. Each cell keeps its type: ["a", 2, 1.5]
                // becomes a QString, an int and a double. None fits no alternative of the variant
                // and raises TypeError.
                dialog.setPreviewData(toVariantList(data));
            },
            "The preview cells, row after row.", py::arg("data"), py::pos_only())
        .def(
            "connect",
            [](SourceCreationDialog& dialog, const QString& signature, py::function callable) {
                // Qt::DirectConnection asks for the callable to run inside the emission, so the
                // headers and cells it sets are in the dialog by the time the emitting code goes
                // on. A queued call would deliver them too late.
                if (signature == previewSignature)
                    connectCallable(&dialog, &SourceCreationDialog::previewDataSource,
                                    std::move(callable), Qt::DirectConnection);
            },
            "Calls the callable on the signal named by the signature; other texts are ignored.",
            py::arg("signature"), py::arg("callable"), py::pos_only());
}

} // namespace VarnexPython
