"""The query-tool demo end to end in the host: the window's preview on the real compound database
returns the rows that plain SQL and RDKit give for the same question."""

import os
import signal
import subprocess
import sqlite3
import sys
import time

import pytest
import varnexhost
from rdkit import Chem
from support import answer_modals, delete_released_windows

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))

import demo_database  # noqa: E402
import query_tool_demo  # noqa: E402

PROGRAM = os.environ.get("VARNEX_DEMO_PROGRAM", os.path.join(ROOT, "build", "bin", "varnex-demo"))


@pytest.fixture(scope="module")
def databases(tmp_path_factory):
    folder = tmp_path_factory.mktemp("query-demo")
    small, large = str(folder / "small.sqlite"), str(folder / "large.sqlite")
    demo_database.create_database(small, PROGRAM)
    demo_database.create_database(large, PROGRAM, large=True)
    return small, large


def independent_rows(path, sql, columns):
    """(ID, SMILES) of the rows of the SQL whose structure holds a benzene ring, by RDKit."""
    benzene = Chem.MolFromSmiles("c1ccccc1")
    with sqlite3.connect(path) as connection:
        found = connection.execute(sql).fetchall()
    connection.close()
    result = []
    for row in found:
        molecule = Chem.MolFromSmiles(row[columns.index("SMILES")])
        if molecule is not None and molecule.HasSubstructMatch(benzene):
            result.append((row[columns.index("ID")], row[columns.index("SMILES")]))
    return sorted(result)


def preview_in_window(tool, answer):
    """Presses Preview in the running window; returns the preview's appearance after the press,
    in seconds, once run() has returned."""
    timing = []

    def press():
        start = time.perf_counter()

        def record(window):
            timing.append((window["class"], time.perf_counter() - start))
            return answer

        answer_modals(record)
        varnexhost.click("", "previewButton")  # the running window
        if not answer:
            varnexhost.finish(False)

    varnexhost.single_shot(0, press)
    return tool.run(), timing


def handed_rows(lines):
    header = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    return sorted((row[header.index("ID")], row[header.index("SMILES")]) for row in rows)


def test_clogp_and_benzene_rows_equal_sql_and_rdkit(databases, tmp_path):
    small, _ = databases
    delete_released_windows()
    tool, engine = query_tool_demo.open_query_tool(small, query_folder=str(tmp_path),
                                                   preview_rows=None)
    tool.loadQuery(query_tool_demo.demo_query_xml())
    accepted, timing = preview_in_window(tool, True)  # Run in the preview accepts the window
    assert accepted is True and [name for name, _ in timing] == ["PreviewDialog"]
    assert engine.last is not None
    handed = handed_rows(engine.last.lines)
    expected = independent_rows(
        small, "SELECT ID, SMILES FROM compounds WHERE CLOGP > 3", ["ID", "SMILES"])
    assert len(expected) > 10
    assert handed == expected
    assert engine.last.lines[0] == "ID,NAME,SMILES,CLOGP"
    assert engine.last.structure_columns == ["SMILES"]


def test_five_thousand_compound_preview_timing(databases, capsys):
    _, large = databases
    delete_released_windows()
    tool, engine = query_tool_demo.open_query_tool(large, large=True)
    tool.loadQuery(query_tool_demo.demo_query_xml(large=True))
    accepted, timing = preview_in_window(tool, False)  # Back, then Cancel
    assert accepted is False and [name for name, _ in timing] == ["PreviewDialog"]
    found = len(engine.last.lines) - 1
    expected = independent_rows(
        large, "SELECT ID, SMILES FROM compounds WHERE TPSA < 60", ["ID", "SMILES"])
    assert found == len(expected)
    with capsys.disabled():
        print("\n5,000-compound preview (TPSA < 60 and a benzene ring): %d rows found, query "
              "%.3f s, preview shown %.3f s after pressing Preview"
              % (found, engine.last.seconds, timing[0][1]))


def test_a_killed_demo_leaves_the_users_settings_as_they_were(tmp_path):
    """The demo's settings hold for its own process: killed while its window is open, it leaves
    the settings a later session reads as they were."""
    host = os.path.join(os.path.dirname(PROGRAM), "varnex-host")
    keys = (query_tool_demo.SHOW_HETERO_HYDROGENS, "varnex/smarts_json_path")
    environment = dict(os.environ, XDG_CONFIG_HOME=str(tmp_path / "config"),
                       QT_QPA_PLATFORM="offscreen", PYTHONUNBUFFERED="1")

    def stored_settings():
        shown = subprocess.run(
            [host, "-c", "import varnexhost\nfor key in %r: print(varnexhost.setting(key))" % (keys,)],
            env=environment, capture_output=True, text=True, timeout=60)
        return shown.stdout.split()

    subprocess.run([host, "-c", "import varnexhost; varnexhost.set_setting(%r, 'false')" % keys[0]],
                   env=environment, check=True, timeout=60)
    assert stored_settings() == ["false", "None"]
    demo = subprocess.Popen(
        [host, os.path.join(ROOT, "tools", "demo", "query_tool_demo.py"), "--auto",
         "--database", str(tmp_path / "demo.sqlite"), "--demo-program", PROGRAM],
        env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    try:
        for line in demo.stdout:
            if line.startswith("Preview:"):
                break  # the window is open and has shown its rows
        demo.send_signal(signal.SIGKILL)
    finally:
        demo.wait(timeout=60)
        demo.stdout.close()
    assert demo.returncode == -signal.SIGKILL
    assert stored_settings() == ["false", "None"]


def preview_shown(tool):
    """Presses Preview in the running window, reads the preview's table and row count as a
    person sees them, presses Back and cancels the window: (table text, count text)."""
    shown = []

    def read(window):
        shown.append((varnexhost.child_text("PreviewDialog", "tableWidget"),
                      varnexhost.child_text("PreviewDialog", "countLabel")))
        return False  # Back

    def press():
        answer_modals(read)
        varnexhost.click("", "previewButton")
        varnexhost.finish(False)

    varnexhost.single_shot(0, press)
    assert tool.run() is False and len(shown) == 1
    return shown[0]


def test_a_search_the_engine_refuses_shows_the_reason_naming_the_criterion(databases, tmp_path):
    small, _ = databases
    delete_released_windows()
    # A ring bond left open, which RDKit refuses; a comma inside the SMARTS stays in its one cell.
    refused = "[#6,#7]1[#6]=[#6][#6]"
    tool, engine = query_tool_demo.open_query_tool(small, query_folder=str(tmp_path))
    tool.loadQuery(query_tool_demo.demo_query_xml().replace(
        "<value>c1ccccc1</value>", "<value>%s</value>" % refused))
    assert refused in tool.currentQuery()
    table, count = preview_shown(tool)
    assert engine.last is None and isinstance(engine.error, query_tool_demo.query_engine.QueryError)
    assert table.split("\n") == [
        "Preview failed",
        "Criterion: SMILES SUBSTRUCTURE \"%s\"" % refused.replace(",", "\u201a"),
        "RDKit reads the structure neither as SMARTS nor as SMILES"]
    assert count == ""  # no "0 rows shown": nothing was searched

    # Any other failure of the engine (here its database gone) is shown as well.
    os.rename(small, small + ".away")
    try:
        delete_released_windows()
        tool, engine = query_tool_demo.open_query_tool(small, query_folder=str(tmp_path))
        tool.loadQuery(query_tool_demo.demo_query_xml())
        table, count = preview_shown(tool)
    finally:
        os.rename(small + ".away", small)
    lines = table.split("\n")
    assert lines[0] == "Preview failed" and len(lines) == 2 and count == ""
    assert lines[1] == "The engine failed: OperationalError: unable to open database file"

    # A search that runs still shows its rows and their count.
    delete_released_windows()
    tool, engine = query_tool_demo.open_query_tool(small, query_folder=str(tmp_path))
    tool.loadQuery(query_tool_demo.demo_query_xml())
    table, count = preview_shown(tool)
    assert engine.error is None and table.split("\n")[0] == "ID\tNAME\tSMILES\tCLOGP"
    assert count.endswith("rows") and "Preview failed" not in table
