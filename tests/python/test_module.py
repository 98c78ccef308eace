"""The module as a host script sees it: namespace, classes, shared conventions."""

import inspect

import pytest
import varnexhost
import VarnexWidgets


def public_names(namespace):
    return [name for name in vars(namespace) if not name.startswith("__")]


def test_namespace_holds_only_the_classes_in_registration_order():
    assert public_names(VarnexWidgets) == [
        "QueryTool", "DrillDownDialog", "IDQueryDialog", "ProjectQueryDialog",
        "StructureQueryDialog", "AssayQueryDialog", "QueryProgressDialog", "SourceCreationDialog"]
    assert all(inspect.isclass(getattr(VarnexWidgets, name)) for name in public_names(VarnexWidgets))
    assert VarnexWidgets.__doc__ is None


@pytest.mark.parametrize("cls, methods", [
    (VarnexWidgets.QueryTool,
     ["show", "getQueryDirectories", "setWindowTitle", "dialogVersion", "setExpandByDefault",
      "loadSourceDetails", "setAggregationLevelsForSource", "setStructureQueryOutput",
      "searchTelvaraValues", "setTelvaraSearchable", "setSupportedCompTerms",
      "addConfigurationOption", "loadQuery", "setQueryDirectories", "run", "currentQuery",
      "queryDirectoryChanged", "savedQuerySelected", "deleteQuery", "manageFilesSlot",
      "previewQuery", "setPreviewData", "disableUserFilePathSetting", "configurationOptions",
      "setWindowSize", "delete", "connect"]),
    (VarnexWidgets.DrillDownDialog,
     ["show", "run", "setItemData", "setDrillDownData", "setHeaders", "setUrlHeaders", "copyData"]),
    (VarnexWidgets.IDQueryDialog, ["show", "run", "selectedQuery", "setCurrentIDs", "delete"]),
    (VarnexWidgets.ProjectQueryDialog,
     ["show", "run", "addProjects", "selectedProject", "setProject"]),
    (VarnexWidgets.StructureQueryDialog,
     ["show", "run", "selectedQuery", "setPossibleMatchTypes", "setSmartsEnabled", "setQuery",
      "delete", "setAggregationLevels"]),
    (VarnexWidgets.AssayQueryDialog,
     ["show", "run", "loadAssays", "selectedQuery", "setQuery", "setSeparatorCharacters",
      "setAggregationLevels"]),
    (VarnexWidgets.QueryProgressDialog,
     ["show", "setMessage", "setTitle", "modal", "cancelled", "hide", "tick", "delete"]),
    (VarnexWidgets.SourceCreationDialog,
     ["show", "specifyColumns", "setCartridges", "setDatabases", "clearSourceData", "run",
      "generateXml", "generateJson", "setDataSource", "setPreviewHeaders", "setPreviewData",
      "connect"]),
])
def test_classes_define_their_members_in_order(cls, methods):
    assert public_names(cls) == methods


def test_parameters_are_positional_only(source_dialog):
    with pytest.raises(TypeError):
        source_dialog.setDataSource(xml="<source/>")


@pytest.mark.parametrize("call", [
    lambda d: d.setDatabases("SQLITE"),            # a str is no list of str
    lambda d: d.setDatabases([b"SQLITE"]),         # bytes are no str
    lambda d: d.setCartridges(["a", 1]),
    lambda d: d.setDataSource(b"<source/>"),
    lambda d: d.setPreviewData([{"a": "b"}]),
    lambda d: d.setPreviewHeaders(None),
])
def test_arguments_that_do_not_convert_raise_type_error(source_dialog, call):
    before = source_dialog.generateXml()
    with pytest.raises(TypeError):
        call(source_dialog)
    assert source_dialog.generateXml() == before


def test_any_sequence_of_str_is_a_list_of_str(source_dialog):
    source_dialog.setDatabases(("MySQL", "MSAccess"))
    source_dialog.setDataSource(
        '<source sourceversion="1" name="n" connection="c" template="t" database="MSAccess"/>')
    assert 'database="MSAccess"' in source_dialog.generateXml()


def test_unique_holder_deletes_a_shown_dialog_at_once():
    dialog = VarnexWidgets.DrillDownDialog()
    dialog.show()
    assert varnexhost.window("DrillDownDialog")["visible"]
    del dialog
    assert varnexhost.window("DrillDownDialog") is None
