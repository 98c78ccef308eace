"""IDQueryDialog, ProjectQueryDialog and AssayQueryDialog driven from Python."""

import pytest
import varnexhost
import VarnexWidgets
from support import answer_modals

ASSAYS = ('<assays><outline name="Biochemical"><property>A</property><property>B</property>'
          '</outline><property prePopulatedValues="a&#9;&#9;b">C</property></assays>')


def test_id_lines_with_and_without_a_level():
    plain = VarnexWidgets.IDQueryDialog()
    plain.setCurrentIDs(["x1", "", "x2", ""])
    assert plain.selectedQuery() == ["x1", "x2"]
    levelled = VarnexWidgets.IDQueryDialog(True)
    levelled.setCurrentIDs(["x1", "", "x2", "", "Salt"])
    assert levelled.selectedQuery() == ["x1", "x2", "Salt"]
    with pytest.raises(TypeError):
        levelled.setCurrentIDs("x1")


def test_id_delete_only_prints(capsys):
    dialog = VarnexWidgets.IDQueryDialog()
    dialog.delete()
    assert capsys.readouterr().out == "IDQueryDialog::delete function is no longer necessary\n"
    assert dialog.selectedQuery() == []


def test_project_round_trip_and_no_projects():
    dialog = VarnexWidgets.ProjectQueryDialog()
    assert dialog.selectedProject() == "/Concept"
    dialog.addProjects(["P1", "P2"])
    dialog.setProject("P2/Lot")
    assert dialog.selectedProject() == "P2/Lot"
    dialog.setProject("P1/Salt/extra")
    assert dialog.selectedProject() == "P2/Lot"
    answer_modals(True)
    assert dialog.run() is True


def test_assay_query_and_separators():
    dialog = VarnexWidgets.AssayQueryDialog()
    dialog.loadAssays(ASSAYS)
    dialog.setQuery("A,B/Salt")
    assert dialog.selectedQuery() == "A,B/Salt"
    dialog.setSeparatorCharacters(";", "|")
    assert dialog.selectedQuery() == "A;B|Salt"
    dialog.setQuery("C|Lot")
    assert dialog.selectedQuery() == "C|Lot"
    dialog.setAggregationLevels(["Batch"])
    assert dialog.selectedQuery() == "C|Batch"


def test_plain_constructors_delete_at_once_factories_through_the_event_loop():
    for make, name in ((VarnexWidgets.IDQueryDialog, "IDQueryDialog"),
                       (VarnexWidgets.ProjectQueryDialog, "ProjectQueryDialog"),
                       (VarnexWidgets.AssayQueryDialog, "AssayQueryDialog")):
        dialog = make()
        dialog.show()
        assert varnexhost.window(name)["visible"]
        del dialog
        assert varnexhost.window(name) is None, name

    deferred = VarnexWidgets.IDQueryDialog(True)
    deferred.show()
    del deferred
    assert varnexhost.window("IDQueryDialog") is not None
    # A modal run starts an event loop, which handles the deferred deletion.
    other = VarnexWidgets.ProjectQueryDialog()
    answer_modals(True)
    assert other.run() is True
    assert varnexhost.window("IDQueryDialog") is None


def test_named_parameters_stay_positional():
    signature = VarnexWidgets.AssayQueryDialog.setSeparatorCharacters.__doc__.splitlines()[0]
    assert "column_separator: str, query_separator: str, /" in signature
    with pytest.raises(TypeError):
        VarnexWidgets.ProjectQueryDialog().setProject(project="P/Lot")
