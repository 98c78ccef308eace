"""Host demo: the query tool on the demo compound database.

Run inside the host (varnex-host tools/demo/query_tool_demo.py [options]). The database is made on
first run from RDKit's NCI sample data: first_200.props.sdf read by our own SD reader, and with
--large also the 5,000 compounds of first_5k.tpsa.csv. The query tool opens on it with the real
columns and types; Preview turns the query XML into one parameterised SQL statement and filters
structure criteria with RDKit (query_engine.py), and hands the rows back to the preview. While it
runs, the host setting "varnex/smarts_json_path" names the demo's SMARTS hierarchy folder
(smarts_hierarchy/), so a structure criterion's "Library" offers its functional groups.

Without a person at the screen (--auto, or the offscreen and minimal Qt platforms) the demo drives
the window itself: it builds "CLOGP greater than 3 and a benzene ring" (with --large "TPSA below 60
and a benzene ring", the 5,000 compounds carrying TPSA only), previews it, saves it into the query
folder, closes the window, opens a new one on the saved query, previews it again, presses Run and
prints the rows.
"""

import argparse
import os
import sys
import time
import weakref
from xml.sax.saxutils import escape, quoteattr

import varnexhost
import VarnexWidgets

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import demo_database  # noqa: E402
import query_engine  # noqa: E402
import smarts_hierarchy  # noqa: E402

SOURCE = "Demo compounds"
WINDOW = "querytoolui"
PREVIEW_SIGNATURE = "previewQuerySignal(const QString&)"
PREVIEW_ROWS = 100
BENZENE = "c1ccccc1"
# Host setting read by the sketchers: show the hydrogens of heteroatoms.
SHOW_HETERO_HYDROGENS = "varnex/show_hetero_hydrogens"


def criterion_xml(field, field_type, operator, *values):
    return ("<criteria field=%s fieldtype=%s operator=%s>%s</criteria>"
            % (quoteattr(field), quoteattr(field_type), quoteattr(operator),
               "".join("<value>%s</value>" % escape(value) for value in values)))


def demo_query_xml(large=False):
    """The demo's query: a property criterion and a benzene ring, with the columns to show."""
    if large:
        name, shown = "TPSA below 60 and a benzene ring", ["ID", "SMILES", "TPSA"]
        number = criterion_xml("TPSA", "NUMBER", "LT", "60")
    else:
        name, shown = "CLOGP greater than 3 and a benzene ring", ["ID", "NAME", "SMILES", "CLOGP"]
        number = criterion_xml("CLOGP", "NUMBER", "GT", "3")
    return ('<?xml version="1.0"?><query datasource=%s notes=%s queryname=%s queryversion="1" '
            'aggregator="Concept" search_telvara_values="False">%s%s%s</query>'
            % (quoteattr(SOURCE), quoteattr(name), quoteattr(name),
               "".join("<property>%s</property>" % escape(column) for column in shown),
               number, criterion_xml("SMILES", "STRUCTURE", "IN", BENZENE)))


ERROR_COLUMN = "Preview failed"


def _cell(text):
    # A comma would split the preview's line into fields: a SMARTS such as [C,N] keeps its look
    # with the low single quotation mark.
    return " ".join(str(text).split()).replace(",", "\u201a")


def error_lines(error):
    """The preview lines that show why the query could not run: one column, the criterion that
    failed (when one did) and the engine's reason."""
    if isinstance(error, query_engine.QueryError):
        lines = [ERROR_COLUMN]
        if error.criterion:
            lines.append(_cell("Criterion: %s" % error.criterion))
        return lines + [_cell(error.reason)]
    return [ERROR_COLUMN, _cell("The engine failed: %s: %s" % (type(error).__name__, error))]


class PreviewEngine:
    """The preview callable: runs the query XML on the database and hands the rows back."""

    def __init__(self, database, large=False, preview_rows=PREVIEW_ROWS):
        self.database = database
        self.columns = demo_database.columns(large)
        self.preview_rows = preview_rows
        self.tool = lambda: None
        self.last = None  # the last QueryResult
        self.started = None  # perf_counter() when the last preview began
        self.smarts_entries = smarts_hierarchy.read_entries()
        self.error = None  # what stopped the last preview

    def __call__(self, query_xml):
        self.started = time.perf_counter()
        self.last = None
        self.error = None
        tool = self.tool()
        try:
            result = query_engine.run_query(self.database, query_xml, self.columns,
                                            smarts_entries=self.smarts_entries)
        except Exception as error:  # whatever stops the engine, the window says so
            self.error = error
            print("Preview: %s" % error)
            if tool is not None:
                tool.setPreviewData(error_lines(error), [], 0)
            return
        self.last = result
        lines = result.lines
        if self.preview_rows is not None:
            lines = lines[:self.preview_rows + 1]
        if tool is not None:
            # The total lets the preview say "100 of 1,935 rows" when it shows only the first.
            tool.setPreviewData(lines, result.structure_columns, len(result.lines) - 1)
        print("Preview: %d rows in %.3f s, %d handed to the preview"
              % (len(result.lines) - 1, result.seconds, len(lines) - 1))

    def connect(self, tool):
        # A weak reference: the window holds the engine through its connection.
        self.tool = weakref.ref(tool)
        tool.connect(PREVIEW_SIGNATURE, self)


def open_query_tool(database, large=False, query_folder=None, preview_rows=PREVIEW_ROWS):
    """A query tool on the demo source, its preview wired to the engine: (tool, engine)."""
    tool = VarnexWidgets.QueryTool()
    tool.setWindowTitle("Varnex query tool: %s" % SOURCE)
    tool.setExpandByDefault(True)
    tool.loadSourceDetails(SOURCE, demo_database.property_details_xml(large), False, True)
    if query_folder:
        os.makedirs(query_folder, exist_ok=True)
        tool.setQueryDirectories([query_folder])
    engine = PreviewEngine(database, large, preview_rows)
    engine.connect(tool)
    return tool, engine


class Autopilot:
    """Presses buttons of the query window and answers the modal windows they open."""

    def __init__(self, timeout_s=30.0):
        self.timeout_s = timeout_s

    def click(self, button, *answers):
        """Clicks the button; each modal window it opens (other than the query window) gets the
        next answer, a callable that gets the window's description and returns True (OK) or False.
        Returns the descriptions with the seconds from the click to each window's appearance."""
        pending = list(answers)
        seen = []
        start = time.perf_counter()

        def poll():
            if not pending:
                return
            window = varnexhost.window()
            if window is not None and window["name"] != WINDOW:
                seen.append((window, time.perf_counter() - start))
                varnexhost.finish(bool(pending.pop(0)(window)))
            elif time.perf_counter() - start > self.timeout_s:
                print("Auto: no window appeared after %s" % button)
                pending.clear()
                varnexhost.finish(False)
                return
            varnexhost.single_shot(10, poll)

        varnexhost.single_shot(0, poll)
        varnexhost.click("", button)  # the running query window
        pending.clear()
        return seen


def back(window):
    print("Auto: Back in %s" % window["title"])
    return False


def run_query(window):
    print("Auto: Run in %s" % window["title"])
    return True


def save_as(path):
    def answer(window):
        print("Auto: saving as %s in %s" % (path, window["title"]))
        varnexhost.set_text("", "fileNameEdit", path)
        return True
    return answer


def print_rows(result, limit=20):
    print("%d rows:" % (len(result.lines) - 1))
    for line in result.lines[:limit + 1]:
        print("  " + line)
    if len(result.lines) > limit + 1:
        print("  ... %d more" % (len(result.lines) - limit - 1))


def drive_session(actions):
    """Runs the actions from the event loop once the window's modal run has started."""
    def start():
        try:
            actions()
        except Exception:
            varnexhost.finish(False)
            raise
    varnexhost.single_shot(100, start)


def auto_demo(options, database, query_folder):
    saved = os.path.join(query_folder,
                         ("tpsa" if options.large else "clogp") + "-and-benzene.xml")
    if os.path.exists(saved):
        os.remove(saved)  # the demo's own file from an earlier run
    pilot = Autopilot()

    # First window: build, preview, save, close.
    tool, engine = open_query_tool(database, options.large, query_folder, options.preview_rows)
    tool.loadQuery(demo_query_xml(options.large))
    print("Built the query:")
    print(tool.currentQuery())

    def first_session():
        shown = pilot.click("previewButton", back)
        if shown and engine.last is not None:
            print("Preview shown %.2f s after pressing Preview (%d rows found)"
                  % (shown[0][1], len(engine.last.lines) - 1))
        pilot.click("saveButton", save_as(saved))
        print("Saved: %s" % ("yes" if os.path.exists(saved) else "NO"))
        varnexhost.finish(False)  # Cancel closes the window

    drive_session(first_session)
    print("First window closed (run returned %s)" % tool.run())
    del tool

    # Second window: open the saved query, preview it and press Run.
    tool, engine = open_query_tool(database, options.large, query_folder, options.preview_rows)
    tool.savedQuerySelected(saved)
    reopened = tool.currentQuery()
    print("Reopened the saved query:")
    print(reopened)
    drive_session(lambda: pilot.click("previewButton", run_query))
    accepted = tool.run()
    print("Second window accepted: %s" % accepted)
    if not accepted:
        return 1
    result = query_engine.run_query(database, tool.currentQuery(), engine.columns,
                                    print_timing=True, smarts_entries=engine.smarts_entries)
    print_rows(result)
    return 0


def interactive_demo(options, database, query_folder):
    tool, engine = open_query_tool(database, options.large, query_folder, options.preview_rows)
    tool.loadQuery(demo_query_xml(options.large))
    if not tool.run():
        print("Cancelled")
        return 0
    query = tool.currentQuery()
    print("Query:")
    print(query)
    try:
        print_rows(query_engine.run_query(database, query, engine.columns, print_timing=True,
                                          smarts_entries=engine.smarts_entries))
    except query_engine.QueryError as error:
        print(error)
        return 1
    return 0


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", default="varnex-demo",
                        help="the folder of the database and of the saved queries (default: "
                             "varnex-demo)")
    parser.add_argument("--database", default=None,
                        help="the SQLite file, created when missing (default: query-demo.sqlite "
                             "in the folder, query-demo-5k.sqlite with --large)")
    parser.add_argument("--large", action="store_true",
                        help="add the 5,000 compounds of first_5k.tpsa.csv (SMILES and TPSA)")
    parser.add_argument("--query-folder", default=None,
                        help="the folder of saved queries (default: queries in the folder)")
    parser.add_argument("--preview-rows", type=int, default=PREVIEW_ROWS,
                        help="rows handed to the preview (default %d)" % PREVIEW_ROWS)
    parser.add_argument("--demo-program",
                        default=os.path.join(HERE, "..", "..", "build", "bin", "varnex-demo"),
                        help="our console program that reads the SD file")
    parser.add_argument("--auto", action="store_true",
                        help="drive the window without a person at the screen")
    options = parser.parse_args(arguments)
    unattended = options.auto or os.environ.get("QT_QPA_PLATFORM") in ("offscreen", "minimal")
    name = "query-demo-5k.sqlite" if options.large else "query-demo.sqlite"
    database = os.path.abspath(options.database or os.path.join(options.folder, name))
    query_folder = os.path.abspath(options.query_folder or os.path.join(options.folder, "queries"))

    if demo_database.create_database(database, options.demo_program, options.large):
        print("Created %s" % database)
    # While the demo runs, the structure editor's library shows the demo's functional groups and
    # the sketchers draw the hydrogens of heteroatoms (OH, NH2), as a chemist reads them. Both
    # hold for this process only: however the demo ends, the user's settings stay as they were.
    for key, value in ((smarts_hierarchy.SETTING, smarts_hierarchy.FOLDER),
                       (SHOW_HETERO_HYDROGENS, "true")):
        varnexhost.set_setting(key, value, persistent=False)
    return (auto_demo if unattended else interactive_demo)(options, database, query_folder)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
