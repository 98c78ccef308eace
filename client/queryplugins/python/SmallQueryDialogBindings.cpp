/*
 * Gives Python three small query dialogs: identifiers, one project, and assays. They share one
 * pattern: fill the dialog, optionally restore an earlier choice, run it, and read the choice back
 * in the same layout that the restoring method takes. They differ in lifetime: the identifier
 * dialog is held by a QSharedPointer, the other two by a std::unique_ptr that deletes at once.
 */
#include "python/Bindings.h"
#include "python/Conversions.h"
#include "python/QtSharedHolder.h"

#include "querytool/AssayQueryDialog.h"
#include "querytool/IDQueryDialog.h"
#include "querytool/ProjectQueryDialog.h"

#include <memory>

namespace py = pybind11;

namespace VarnexPython {

// Two constructors with different deletion share one Python class. A QSharedPointer carries its
// deleter inside the object and not in its type, so both factories can return the same holder
// type; a std::unique_ptr with the default deleter could not express the deferred one.
void registerIDQueryDialog(py::module_& module)
{
    // With a selector the lists of selectedQuery and setCurrentIDs end with the level: of ["A1",
    // "A2", "X"] the last element is the level and two are identifiers. A list should therefore go
    // back only into a dialog of the same kind.
    py::class_<IDQueryDialog, QSharedPointer<IDQueryDialog>>(
        module, "IDQueryDialog", "Asks for identifiers, one per line, optionally with a level.")
        .def(py::init([] { return makeDeletedAtOnce<IDQueryDialog>("IDQueryDialog"); }),
             "A dialog without aggregation levels, deleted as soon as it is released.")
        .def(py::init([](bool aggregate) {
                 // IDQueryDialog(False) is not the same as IDQueryDialog(): neither has a
                 // selector, but this one is deleted by the event loop and the other immediately
                 // on release.
                 return makeDeletedLater<IDQueryDialog>("IDQueryDialog", aggregate);
             }),
             "A dialog with an aggregation selector when aggregate is True; deleted later by the "
             "event loop.",
             py::arg("aggregate"), py::pos_only())
        .def("show", &IDQueryDialog::show, "Shows the dialog without blocking.")
        .def("run", &IDQueryDialog::run, "Runs the dialog modally; True after OK.")
        .def("selectedQuery", &IDQueryDialog::selectedQuery,
             "The identifiers, then the level when the dialog has a selector.")
        .def("setCurrentIDs", &IDQueryDialog::setCurrentIDs,
             "Shows the identifiers; with a selector the last element is the level.",
             py::arg("ids"), py::pos_only())
        .def(
            "delete",
            [](const IDQueryDialog&) {
                // Leaves the dialog untouched; only the release of the last Python reference ends
                // it.
                py::print("IDQueryDialog::delete function is no longer necessary");
            },
            "Does nothing: the dialog goes when Python releases it.");
}

// The choice travels as one text, "project/level", in both directions, so the result of
// selectedProject can be stored and later given to setProject.
void registerProjectQueryDialog(py::module_& module)
{
    // The projects have to be offered before setProject can select one of them.
    py::class_<ProjectQueryDialog, std::unique_ptr<ProjectQueryDialog>>(
        module, "ProjectQueryDialog", "Asks for one project and an aggregation level.")
        .def(py::init([] { return makeOwnedDialog<ProjectQueryDialog>("ProjectQueryDialog"); }),
             "A dialog without projects.")
        .def("show", &ProjectQueryDialog::show, "Shows the dialog without blocking.")
        .def("run", &ProjectQueryDialog::run, "Runs the dialog modally; True after OK.")
        .def("addProjects", &ProjectQueryDialog::addProjects, "Replaces the projects offered.",
             py::arg("projects"), py::pos_only())
        .def("selectedProject", &ProjectQueryDialog::selectedProject,
             "The chosen project and level as \"project/level\".")
        .def("setProject", &ProjectQueryDialog::setProject,
             "Selects the project and level of a \"project/level\" text.", py::arg("project"),
             py::pos_only());
}

// The choice is one text that contains the separators, so a script that uses its own separators
// sets them before it passes such a text to setQuery.
void registerAssayQueryDialog(py::module_& module)
{
    // Assays come before the query in the same way: loadAssays builds the tree whose entries
    // setQuery ticks.
    py::class_<AssayQueryDialog, std::unique_ptr<AssayQueryDialog>>(
        module, "AssayQueryDialog", "Asks for assays from a check-box tree and a level.")
        .def(py::init([] { return makeOwnedDialog<AssayQueryDialog>("AssayQueryDialog"); }),
             "A dialog without assays.")
        .def("show", &AssayQueryDialog::show, "Shows the dialog without blocking.")
        .def("run", &AssayQueryDialog::run, "Runs the dialog modally; True after OK.")
        .def("loadAssays", &AssayQueryDialog::loadAssays,
             "Adds the assays of a property-details XML text.", py::arg("assayDetails"),
             py::pos_only())
        .def("selectedQuery", &AssayQueryDialog::selectedQuery,
             "The ticked assays, the query separator and the level as one text.")
        .def("setQuery", &AssayQueryDialog::setQuery,
             "Ticks the assays and selects the level of such a text.", py::arg("query"),
             py::pos_only())
        .def("setSeparatorCharacters", &AssayQueryDialog::setSeparatorCharacters,
             "Replaces the column and query separators.", py::arg("column_separator"),
             py::arg("query_separator"), py::pos_only())
        .def("setAggregationLevels", &AssayQueryDialog::setAggregationLevels,
             "The levels offered; the default levels for an empty list.", py::arg("levels"),
             py::pos_only());
}

} // namespace VarnexPython
