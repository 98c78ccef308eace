"""QueryTool driven from Python: sources, comparison terms, loading, preview, folders, lifetime."""

import weakref
import xml.etree.ElementTree as ElementTree

import pytest
import varnexhost
import VarnexWidgets
from support import answer_modals, delete_released_windows

PREVIEW = "previewQuerySignal(const QString&)"
TEST_CONNECTION = "testConnectionSignal(const QString&)"
PROPERTIES = ('<properties><outline name="Compound"><property type="TEXT">ID</property>'
              '<property type="STRUCTURE">SMILES</property></outline>'
              '<outline name="Properties"><property type="NUMBER">CLOGP</property>'
              '<property type="NUMBER">AMW</property></outline></properties>')


@pytest.fixture
def tool():
    delete_released_windows()  # the windows of earlier tests share the object name
    window = VarnexWidgets.QueryTool()
    window.loadSourceDetails("Compounds", PROPERTIES, False, True)
    return window


def query_xml(source, *criteria):
    return ('<?xml version="1.0"?><query datasource="%s" notes="n" queryname="q" queryversion="1"'
            ' aggregator="Concept" search_telvara_values="False">%s</query>'
            % (source, "".join('<criteria field="%s" fieldtype="NUMBER" operator="GT">'
                               '<value>1</value></criteria>' % field for field in criteria)))


def criteria_fields(text):
    return [element.get("field") for element in ElementTree.fromstring(text).findall("criteria")]


def test_new_source_query_version_and_display_mode(tool):
    root = ElementTree.fromstring(tool.currentQuery())
    assert (root.get("datasource"), root.get("aggregator")) == ("Compounds", "Concept")
    assert root.findall("criteria") == []
    assert tool.dialogVersion() == 3
    # The display mode by position or keyword; any other keyword is refused.
    for window in (VarnexWidgets.QueryTool(1), VarnexWidgets.QueryTool(displayMode=1)):
        window.loadSourceDetails("S", PROPERTIES, False, False)
        assert ElementTree.fromstring(window.currentQuery()).get("datasource") == "S"
    with pytest.raises(TypeError):
        VarnexWidgets.QueryTool(mode=1)


def test_supported_comp_terms_accept_the_four_keywords_and_refuse_others(tool):
    tool.setSupportedCompTerms("Compounds", ["eq", "IsIn", "notin", "LIKE"])
    tool.setSupportedCompTerms("Compounds", [])
    with pytest.raises(ValueError) as raised:
        tool.setSupportedCompTerms("Compounds", ["EQ", "BETWEEN"])
    assert str(raised.value) == "Invalid comp term provided. Must be one of: EQ, ISIN, NOTIN, LIKE"
    with pytest.raises(TypeError):
        tool.setSupportedCompTerms("Compounds", "EQ")


def test_loading_reports_missing_properties_once_and_unknown_sources(tool):
    seen = answer_modals(True)
    tool.loadQuery(query_xml("Compounds", "CLOGP", "GONE", "GONE"))
    assert [(w["title"], w["text"]) for w in seen] == [
        ("Missing Properties",
         "The following properties are no longer available for this data source: GONE, GONE")]
    assert criteria_fields(tool.currentQuery()) == ["CLOGP"]

    before = tool.currentQuery()
    seen = answer_modals(True)
    tool.loadQuery(query_xml("Elsewhere", "AMW"))
    assert [(w["title"], w["text"]) for w in seen] == [
        ("Load Query", "Could not find the source specified for this query: Elsewhere")]
    assert tool.currentQuery() == before


def test_preview_callable_hands_rows_back_and_run_accepts(tool):
    calls = []
    window = weakref.ref(tool)  # the connection holds the callable as long as the window lives

    def preview(query):
        calls.append(query)
        window().setPreviewData(["ID,SMILES", "1,c1ccccc1"], ["SMILES"])

    tool.connect(PREVIEW, preview)
    tool.connect(PREVIEW.replace("&", " &"), lambda query: calls.append("never"))
    with pytest.raises(TypeError):
        tool.connect(PREVIEW, "not callable")

    def press_preview():
        answer_modals(run_pressed)
        varnexhost.click("", "previewButton")  # the running window

    shown = []

    def run_pressed(window):
        shown.append(window)
        return True  # Run

    varnexhost.single_shot(0, press_preview)
    assert tool.run() is True
    assert [(w["class"], w["title"]) for w in shown] == [("PreviewDialog", "Query Preview")]
    assert len(calls) == 1 and ElementTree.fromstring(calls[0]).get("datasource") == "Compounds"


def test_preview_says_how_many_rows_the_script_found(tool):
    window = weakref.ref(tool)
    totals = iter([1935, None])

    def preview(query):
        total = next(totals)
        lines = ["ID,SMILES", "1,C", "2,CC"]
        if total is None:
            window().setPreviewData(lines, ["SMILES"])  # the two-argument call still works
        else:
            window().setPreviewData(lines, ["SMILES"], total=total)

    tool.connect(PREVIEW, preview)
    counts = []

    def back(shown):
        counts.append(varnexhost.child_text("PreviewDialog", "countLabel"))
        return False

    for _ in range(2):
        answer_modals(back)
        tool.previewQuery()
    assert counts[0] in ("2 of 1,935 rows", "2 of 1935 rows")
    assert counts[1] == "2 rows shown"


def test_two_callables_run_in_order_and_test_connection_sends_the_source(tool):
    order = []
    tool.connect(PREVIEW, lambda query: order.append(("A", query)))
    tool.connect(PREVIEW, lambda query: order.append(("B", query)))
    tool.connect(TEST_CONNECTION, lambda source: order.append(("test", source)))
    answer_modals(False)  # Back
    tool.previewQuery()
    assert [name for name, _ in order] == ["A", "B"] and order[0][1] == order[1][1]

    def press_test_connection():
        varnexhost.click("", "testConnectionButton")
        varnexhost.finish(False)

    varnexhost.single_shot(0, press_test_connection)
    assert tool.run() is False
    assert order[-1] == ("test", "Compounds")


def test_options_delete_and_folders(tool, tmp_path, capsys):
    tool.addConfigurationOption("Distinct rows", "distinct", True)
    tool.addConfigurationOption("Salts", "salts", False)
    assert tool.configurationOptions() == {"distinct": "true", "salts": "false"}
    tool.delete()
    assert capsys.readouterr().out == "QueryTool::delete function is no longer necessary\n"

    (tmp_path / "my.query.xml").write_text(query_xml("Compounds", "AMW"))
    tool.setQueryDirectories([str(tmp_path), str(tmp_path / "missing")])
    assert tool.getQueryDirectories() == [str(tmp_path)]
    tool.savedQuerySelected(str(tmp_path / "my.query.xml"))
    assert criteria_fields(tool.currentQuery()) == ["AMW"]
    assert tool.queryDirectoryChanged() is False


def test_released_window_goes_with_the_next_event_loop():
    delete_released_windows()
    window = VarnexWidgets.QueryTool()
    window.show()
    del window
    assert varnexhost.window("querytoolui")["visible"]
    delete_released_windows()
    assert varnexhost.window("querytoolui") is None
