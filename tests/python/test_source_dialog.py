"""SourceCreationDialog from Python: the preview callback bridge, XML and JSON."""

import json
import threading
import xml.etree.ElementTree as ElementTree

import pytest
from support import PREVIEW_SIGNATURE, answer_modals, source_xml


def test_preview_callable_runs_inside_specify_columns_and_its_rows_are_used(source_dialog):
    source_dialog.setDataSource(source_xml(connection="SQLITE@/data/compounds.db"))
    calls = []

    def preview(connection, sql, database):
        calls.append((connection, sql, database, threading.get_ident()))
        source_dialog.setPreviewHeaders(["ID", "NAME", "MW", "COUNT"])
        source_dialog.setPreviewData(["C1", "aspirin", 180.16, 3, "C2", "caffeine", 194.19, 7])

    source_dialog.connect(PREVIEW_SIGNATURE, preview)
    seen = answer_modals(True)
    source_dialog.specifyColumns()

    assert calls == [("SQLITE@/data/compounds.db", "select * from compounds", "SQLITE",
                      threading.main_thread().ident)]
    assert [window["class"] for window in seen] == ["SourceColumnEditor"]
    root = ElementTree.fromstring(source_dialog.generateXml())
    types = {element.get("field"): element.get("type") for element in root.iter("property")}
    assert types == {"ID": "TEXT", "NAME": "TEXT", "MW": "NUMBER", "COUNT": "NUMBER"}


@pytest.mark.parametrize("signature", [
    "previewDataSource(const QString &, const QString &, const QString &)",
    "previewDataSource(const QString&,const QString&,const QString&)",
    " " + PREVIEW_SIGNATURE,
    PREVIEW_SIGNATURE.lower(),
    "previewQuerySignal(const QString&)",
    "",
])
def test_other_signatures_are_ignored_without_error(source_dialog, signature):
    calls = []
    assert source_dialog.connect(signature, lambda *texts: calls.append(texts)) is None
    seen = answer_modals(True)  # the empty preview is reported
    source_dialog.specifyColumns()
    assert calls == []
    assert [window["title"] for window in seen] == ["No Preview Data"]


def test_connect_refuses_a_non_callable(source_dialog, capsys):
    with pytest.raises(TypeError):
        source_dialog.connect(PREVIEW_SIGNATURE, "not callable")
    seen = answer_modals(True)
    source_dialog.specifyColumns()
    assert len(seen) == 1  # the empty preview is reported
    assert "Traceback" not in capsys.readouterr().err  # and nothing tried to call the text


def test_each_connection_calls_its_callable_once_in_order(source_dialog):
    order = []
    source_dialog.connect(PREVIEW_SIGNATURE, lambda *texts: order.append(("A", texts)))
    source_dialog.connect(PREVIEW_SIGNATURE, lambda *texts: order.append(("B", texts)))
    answer_modals(True)
    source_dialog.specifyColumns()
    texts = ("", "", "Oracle")  # an empty form on the first database type
    assert order == [("A", texts), ("B", texts)]


def test_a_raising_callable_is_reported_and_the_dialog_carries_on(source_dialog, capsys):
    later = []

    def failing(*texts):
        raise RuntimeError("database unreachable")

    source_dialog.connect(PREVIEW_SIGNATURE, failing)
    source_dialog.connect(PREVIEW_SIGNATURE, lambda *texts: later.append(texts))
    seen = answer_modals(True)
    source_dialog.specifyColumns()  # raises nothing

    error = capsys.readouterr().err
    assert "Traceback" in error and "RuntimeError: database unreachable" in error
    assert len(later) == 1
    assert [window["title"] for window in seen] == ["No Preview Data"]


def test_generate_xml_returns_the_source_written_as_xml(source_dialog):
    source_dialog.setDataSource(source_xml(name="Verbindungen \u00fc\u00df",
                                           connection="SQLITE@/data/c.db"))
    root = ElementTree.fromstring(source_dialog.generateXml())
    assert root.tag == "source"
    assert root.get("name") == "Verbindungen \u00fc\u00df"
    assert root.get("connection") == "SQLITE@/data/c.db"
    assert root.get("database") == "SQLITE"
    source_dialog.clearSourceData()
    assert ElementTree.fromstring(source_dialog.generateXml()).get("name") == ""


def test_generate_json_appends_validation_messages_to_the_callers_list(source_dialog):
    source_dialog.setDataSource(source_xml(id_column=""))
    errors = ["earlier message"]
    text = source_dialog.generateJson(errors)
    assert json.loads(text)["name"] == "Compounds"
    assert errors[0] == "earlier message"
    assert errors[1:] == ["'idColumn': ['Missing required field']"]


def test_generate_json_of_a_valid_source_leaves_the_list_alone(source_dialog):
    source_dialog.setDataSource(source_xml())
    errors = []
    document = json.loads(source_dialog.generateJson(errors))
    assert errors == []
    assert document["idColumn"] == "ID"
    assert document["connection"] == "SQLITE@/data/compounds.db"


def test_generate_json_takes_any_sequence_of_str_and_refuses_others(source_dialog):
    source_dialog.setDataSource(source_xml(id_column=""))
    given = ("kept",)
    json.loads(source_dialog.generateJson(given))
    assert given == ("kept",)
    for wrong in ("text", [1], None):
        with pytest.raises(TypeError):
            source_dialog.generateJson(wrong)


def test_run_returns_true_only_when_accepted(source_dialog):
    answer_modals(True)
    assert source_dialog.run() is True
    answer_modals(False)
    assert source_dialog.run() is False
