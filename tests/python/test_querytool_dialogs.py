"""QueryProgressDialog and DrillDownDialog driven from Python."""

import pytest
import varnexhost
import VarnexWidgets
from support import answer_modals


@pytest.fixture
def progress():
    dialog = VarnexWidgets.QueryProgressDialog()
    yield dialog
    dialog.hide()


def label(dialog_name="QueryProgressDialog"):
    return varnexhost.child_text(dialog_name, "label")


def test_progress_ticks_add_dots_and_start_again_past_forty_characters(progress):
    progress.setMessage("0123456789")
    for _ in range(30):
        progress.tick()
    assert label() == "0123456789" + "." * 30
    progress.tick()
    assert label() == "0123456789"
    progress.tick()
    assert label() == "0123456789."


def test_progress_title_modal_and_delete(progress, capsys):
    progress.setTitle("Searching Compounds")
    assert varnexhost.window("QueryProgressDialog")["title"] == "Searching Compounds"
    assert progress.modal is False
    progress.modal = True
    assert progress.modal is True
    with pytest.raises(TypeError):
        progress.modal = "yes please"

    progress.delete()
    assert capsys.readouterr().out == "QueryProgressDialog::delete function is no longer necessary\n"
    progress.setMessage("still usable")
    assert label() == "still usable"


def test_progress_cancel_stays_cancelled(progress):
    assert progress.cancelled() is False
    progress.show()
    assert varnexhost.finish(False, "QueryProgressDialog")
    assert progress.cancelled() is True
    assert not varnexhost.window("QueryProgressDialog")["visible"]
    progress.show()
    assert progress.cancelled() is True


@pytest.fixture
def drill_down():
    dialog = VarnexWidgets.DrillDownDialog()
    dialog.setHeaders(["A", "B URL", "Notes"])
    dialog.setUrlHeaders(["Notes"])
    return dialog


def test_drill_down_rows_and_copy(drill_down):
    drill_down.setDrillDownData([{"A": "1", "B URL": "x", "Notes": "n"}, {"A": "2", "extra": "e"}])
    drill_down.copyData()
    clipboard = varnexhost.clipboard()
    assert clipboard["text"] == "A\tB URL\tNotes\n1\tx\tn\n2\t\t"
    assert clipboard["html"].startswith("<html><table><tr><td>A</td>")
    assert clipboard["html"].endswith("<tr><td>2</td><td></td><td></td></tr></table></html>")


def test_drill_down_item_data_keeps_fields_not_given(drill_down):
    drill_down.setItemData({"property": "IC50", "id": "C1", "value": "3.2", "error": "0.1"})
    drill_down.setItemData({"value": "4.5", "error": "0.2", "unknown": "ignored"})
    texts = {name: varnexhost.child_text("DrillDownDialog", name)
             for name in ("propertyEdit", "idEdit", "valueEdit", "errorEdit")}
    assert texts == {"propertyEdit": "IC50", "idEdit": "C1", "valueEdit": "4.5", "errorEdit": "0.2"}
    with pytest.raises(TypeError):
        drill_down.setItemData({"value": 4.5})
    with pytest.raises(TypeError):
        drill_down.setDrillDownData(["not a dict"])


def test_drill_down_run(drill_down):
    answer_modals(True)
    assert drill_down.run() is True
    answer_modals(False)
    assert drill_down.run() is False
