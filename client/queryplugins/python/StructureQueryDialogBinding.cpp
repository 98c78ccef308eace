/*
 * Gives Python the dialog that asks for one structure criterion. A script may limit the match
 * types and set the levels, restore a criterion with setQuery, run the dialog and read
 * selectedQuery, whose list layout setQuery takes back. The instance is held by a QSharedPointer,
 * and the constructor that was chosen decides how the dialog is deleted.
 */
#include "python/Bindings.h"
#include "python/Conversions.h"
#include "python/QtSharedHolder.h"

#include "querytool/StructureQueryDialog.h"

namespace py = pybind11;

namespace VarnexPython {

void registerStructureQueryDialog(py::module_& module)
{
    // Both factories return the same holder type although only one installs deleteLater, because
    // the deleter is stored within the shared pointer. pybind11 picks the factory by the
    // arguments: none or all three; one or two raise TypeError, as there are no defaults.
    py::class_<StructureQueryDialog, QSharedPointer<StructureQueryDialog>>(
        module, "StructureQueryDialog",
        "Asks for one structure criterion, optionally with an aggregation level.")
        .def(py::init(
                 [] { return makeDeletedAtOnce<StructureQueryDialog>("StructureQueryDialog"); }),
             "A dialog without aggregation levels, SMARTS off and no molfile output; deleted as "
             "soon as it is released.")
        .def(py::init([](bool aggregate, bool smartsEnabled, const QString& outputType) {
                 // The three values go to the constructor unchanged. Passing False, False and a
                 // text still differs from passing nothing: this dialog lives on until the event
                 // loop deletes it.
                 return makeDeletedLater<StructureQueryDialog>("StructureQueryDialog", aggregate,
                                                               smartsEnabled, outputType);
             }),
             "A dialog with an aggregation selector when aggregate is True, SMARTS queries when "
             "smartsEnabled is True and Base64 molfiles with the output type \"molfile\"; "
             "deleted later by the event loop.",
             py::arg("aggregate"), py::arg("smartsEnabled"), py::arg("outputType"), py::pos_only())
        .def("show", &StructureQueryDialog::show, "Shows the dialog without blocking.")
        .def("run", &StructureQueryDialog::run, "Runs the dialog modally; True after OK.")
        .def("selectedQuery", &StructureQueryDialog::selectedQuery,
             "[structure, operator, threshold, \"SMARTS\" or \"PREDEFINED\"(, Base64 molfile)], "
             "then the level when the dialog has a selector.")
        .def("setPossibleMatchTypes", &StructureQueryDialog::setPossibleMatchTypes,
             "Offers only the named match types (\"SUBSTRUCTURE\", \"NO MATCH\", \"SIMILARITY\", "
             "\"EXACT MATCH\").",
             py::arg("matchTypes"), py::pos_only())
        .def("setSmartsEnabled", &StructureQueryDialog::setSmartsEnabled,
             "Whether substructure searches are drawn and written as SMARTS.", py::arg("enable"),
             py::pos_only())
        .def("setQuery", &StructureQueryDialog::setQuery,
             "Shows a criterion in the layout of selectedQuery.", py::arg("query"), py::pos_only())
        .def(
            "delete",
            [](const StructureQueryDialog&) {
                // A notice only. The dialog can still be shown and read afterwards, since nothing
                // here gives up the holder's reference.
                py::print("StructureQueryDialog::delete function is no longer necessary");
            },
            "Does nothing: the dialog goes when Python releases it.")
        .def("setAggregationLevels", &StructureQueryDialog::setAggregationLevels,
             "The levels offered; the default levels for an empty list.", py::arg("levels"),
             py::pos_only());
}

} // namespace VarnexPython
