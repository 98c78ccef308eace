#include "python/Bindings.h"
#include "python/CallbackBridge.h"
#include "python/Conversions.h"

#include "querydocs/widgets/SourceCreationDialog.h"

#include <memory>

namespace py = pybind11;

namespace VarnexPython {

void registerSourceCreationDialog(py::module_& module)
{
    static const QString previewSignature =
        QStringLiteral("previewDataSource(const QString&, const QString&, const QString&)");

    py::class_<SourceCreationDialog, std::unique_ptr<SourceCreationDialog>>(module,
                                                                            "SourceCreationDialog")
        .def(py::init([] { return std::make_unique<SourceCreationDialog>(); }))
        .def("show", &SourceCreationDialog::show)
        .def("specifyColumns", &SourceCreationDialog::specifyColumns)
        .def("setCartridges", &SourceCreationDialog::setCartridges)
        .def("setDatabases", &SourceCreationDialog::setDatabases)
        .def("clearSourceData", &SourceCreationDialog::clearSourceData)
        .def("run", &SourceCreationDialog::run)
        .def("generateXml", &SourceCreationDialog::generateXml)
        .def("generateJson",
             // The validation messages go onto the caller's own list, so that the script can
             // tell an invalid source from a valid one (an immutable sequence stays as it is).
             [](SourceCreationDialog& dialog, const py::object& errors) {
                 py::detail::make_caster<QStringList> given;
                 if (!given.load(errors, true))
                     throw py::type_error("generateJson(): the argument must be a list of str");
                 QStringList messages = py::detail::cast_op<QStringList&&>(std::move(given));
                 const qsizetype givenCount = messages.size();
                 const QString json = dialog.generateJson(messages);
                 if (py::isinstance<py::list>(errors)) {
                     auto list = py::reinterpret_borrow<py::list>(errors);
                     for (qsizetype i = givenCount; i < messages.size(); ++i)
                         list.append(py::cast(messages[i]));
                 }
                 return json;
             })
        .def("setDataSource", &SourceCreationDialog::setDataSource)
        .def("setPreviewHeaders", &SourceCreationDialog::setPreviewHeaders)
        .def("setPreviewData",
             [](SourceCreationDialog& dialog, const std::vector<TextOrNumber>& data) {
                 dialog.setPreviewData(toVariantList(data));
             })
        .def("connect",
             [](SourceCreationDialog& dialog, const QString& signature, py::function callable) {
                 if (signature == previewSignature)
                     connectCallable(&dialog, &SourceCreationDialog::previewDataSource,
                                     std::move(callable), Qt::DirectConnection);
             });
}

} // namespace VarnexPython
