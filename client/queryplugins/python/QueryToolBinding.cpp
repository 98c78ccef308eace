/*
 * Gives Python the query window and links its signals to Python callables. A script creates the
 * window, loads sources and options, connects a callable by signal signature, then calls show or
 * run and reads the result with currentQuery. For a preview the connected callable receives the
 * query text and hands rows back through setPreviewData. The window sits in a QSharedPointer whose
 * deleter is deleteLater, so it outlives its Python object until the event loop gets to the
 * deletion.
 */
#include "python/Bindings.h"
#include "python/CallbackBridge.h"
#include "python/ComparisonTerms.h"
#include "python/Conversions.h"
#include "python/QtSharedHolder.h"

#include "querytool/QueryTool.h"

namespace py = pybind11;

namespace VarnexPython {

// Registers the type with pybind11, which refuses a second registration of the same C++ type, so
// this runs once per process.
void registerQueryTool(py::module_& module)
{
    // Static, so that the connect lambda below can use both texts without capturing them. The
    // lambda outlives this function, and a captured reference to an ordinary local would dangle.
    static const QString previewSignature = QStringLiteral("previewQuerySignal(const QString&)");
    // The texts are compared character by character, without Qt's signature normalisation:
    // "testConnectionSignal(QString)" would not match this one.
    static const QString testConnectionSignature =
        QStringLiteral("testConnectionSignal(const QString&)");

    // The holder named here must be the type that the factory returns. Its specialisation comes
    // from QtSharedHolder.h, which each source file using this holder has to include.
    py::class_<QueryTool, QSharedPointer<QueryTool>>(
        module, "QueryTool", "The query window: data sources, criteria, saved queries, preview.")
        .def(py::init([](int displayMode) {
                 // The check for a QApplication comes before the window is constructed, because Qt
                 // aborts the whole process when a widget is made without one; the script gets a
                 // RuntimeError instead. Deferred deletion also means that a callable may drop the
                 // last reference while the window is still emitting the signal that called it.
                 return makeDeletedLater<QueryTool>("QueryTool", displayMode);
             }),
             "A window showing the sources as tabs (0) or as a list with pages; deleted later by "
             "the event loop.",
             py::arg("displayMode") = 0)
        .def("show", &QueryTool::show, "Shows the window without blocking.")
        .def("getQueryDirectories", &QueryTool::getQueryDirectories,
             "The absolute paths of the query folders.")
        .def(
            "setWindowTitle",
            [](QueryTool& tool, const QString& title) { tool.setWindowTitle(title); },
            "Sets the window title.", py::arg("title"), py::pos_only())
        .def("dialogVersion", &QueryTool::dialogVersion, "The version of the window: 3.")
        .def("setExpandByDefault", &QueryTool::setExpandByDefault,
             "Whether property trees of sources added later open expanded.", py::arg("expand"),
             py::pos_only())
        .def("loadSourceDetails", &QueryTool::loadSourceDetails,
             "Adds a data source from its property-details XML.", py::arg("sourceName"),
             py::arg("propertyDetails"), py::arg("isAggregate"), py::arg("smartsEnabled"),
             py::pos_only())
        .def("setAggregationLevelsForSource", &QueryTool::setAggregationLevelsForSource,
             "Sets the aggregation levels the source offers.", py::arg("sourceName"),
             py::arg("aggregationLevels"), py::pos_only())
        .def("setStructureQueryOutput", &QueryTool::setStructureQueryOutput,
             "Sets the structure output of the source: \"smarts\" or \"molfile\".",
             py::arg("sourceName"), py::arg("output_type"), py::pos_only())
        .def("searchTelvaraValues", &QueryTool::searchTelvaraValues,
             "True when the current source's values are to be searched in Telvara.")
        .def("setTelvaraSearchable", &QueryTool::setTelvaraSearchable,
             "Whether the source can be searched in the hosted Telvara database.",
             py::arg("sourceName"), py::arg("enabled"), py::pos_only())
        .def(
            "setSupportedCompTerms",
            [](QueryTool& tool, const QString& sourceName, const QStringList& terms) {
                // The terms are translated to operators first and the tool is called only with a
                // usable result.
                const auto operators = operatorsOfCompTerms(terms);
                // Raises ValueError before the tool is touched, so the terms set earlier for this
                // source stay in force.
                if (!operators)
                    throw py::value_error(invalidCompTermMessage);
                // Dereferencing is valid only after the test above.
                tool.setSupportedCompTerms(sourceName, *operators);
            },
            "Sets the comparison terms (EQ, ISIN, NOTIN, LIKE) that the source supports.",
            py::arg("sourceName"), py::arg("terms"), py::pos_only())
        .def("addConfigurationOption", &QueryTool::addConfigurationOption,
             "Adds a query option as a check box carrying the key.", py::arg("display"),
             py::arg("key"), py::arg("enabled"), py::pos_only())
        .def("loadQuery", &QueryTool::loadQuery, "Fills the form from a query XML text.",
             py::arg("querystring"), py::pos_only())
        .def("setQueryDirectories", &QueryTool::setQueryDirectories,
             "Sets the query folders and lists the saved queries in them.", py::arg("directories"),
             py::pos_only())
        .def("run", &QueryTool::run, "Runs the window modally; True after OK or the preview's Run.")
        .def("currentQuery", &QueryTool::currentQuery, "The form's query as query XML text.")
        .def("queryDirectoryChanged", &QueryTool::queryDirectoryChanged,
             "True once the user changed the query folders.")
        .def("savedQuerySelected", &QueryTool::savedQuerySelected,
             "Opens the saved query file at the path.", py::arg("path"), py::pos_only())
        .def("deleteQuery", &QueryTool::deleteQuery, "Deletes the selected saved query file.")
        .def("manageFilesSlot", &QueryTool::manageFilesSlot,
             "Opens the dialog that edits the query folders.")
        .def("previewQuery", &QueryTool::previewQuery,
             "Sends the query to the preview callable and shows the rows it hands back.")
        .def("setPreviewData", &QueryTool::setPreviewData,
             "Hands back preview rows (comma-separated lines, names first) and structure "
             "columns; total: how many rows the query found, when more than the rows handed "
             "back (-1: not told; 0 with lines: the lines are a message, shown without a row "
             "count).",
             py::arg("data"), py::arg("structures"), py::pos_only(), py::arg("total") = -1)
        .def("disableUserFilePathSetting", &QueryTool::disableUserFilePathSetting,
             "Takes the editing of the query folders away from the user.")
        .def("configurationOptions", &QueryTool::configurationOptions,
             "The query options as key to \"true\" or \"false\".")
        .def(
            "setWindowSize",
            [](QueryTool& tool, int width, int height) { tool.resize(width, height); },
            "Resizes the window.", py::arg("width"), py::arg("height"), py::pos_only())
        .def(
            "delete",
            [](const QueryTool&) {
                // Prints a notice and leaves the window alone, so older scripts run on and may
                // still use the window after this call.
                py::print("QueryTool::delete function is no longer necessary");
            },
            "Does nothing: the window goes when Python releases it.")
        .def(
            "connect",
            [](QueryTool& tool, const QString& signature, py::function callable) {
                // An unknown signature falls through both branches without an error, so a misspelt
                // text shows up only as a callable that is not called. With Qt::AutoConnection Qt
                // decides at each emission: a direct call within the receiver's thread, a queued
                // one from another thread.
                if (signature == previewSignature)
                    connectCallable(&tool, &QueryTool::previewQuerySignal, std::move(callable),
                                    Qt::AutoConnection);
                else if (signature == testConnectionSignature)
                    connectCallable(&tool, &QueryTool::testConnectionSignal, std::move(callable),
                                    Qt::AutoConnection);
            },
            "Calls the callable on the signal named by the signature; other texts are ignored.",
            py::arg("signature"), py::arg("callable"), py::pos_only());
}

} // namespace VarnexPython
