"""Host demo: the data-source dialog on a small SQLite database of well-known compounds.

Run inside the host (varnex-host tools/demo/source_dialog_demo.py [--database PATH] [--auto]).
The dialog opens on the database; its preview ("Create" / "Edit details") runs the source's SQL
with Python's sqlite3 and hands the rows back to the dialog, which opens its column editor on
them. After OK the source is printed as data-source XML and as hosted-database JSON.

Without a person at the screen (--auto, or the offscreen and minimal Qt platforms) the demo
presses the preview itself, accepts the column editor and the dialog, and prints the result.
"""

import argparse
import json
import os
import sqlite3
import sys
from xml.sax.saxutils import quoteattr

import varnexhost
import VarnexWidgets

PREVIEW_SIGNATURE = "previewDataSource(const QString&, const QString&, const QString&)"
SQLITE_PREFIX = "SQLITE@"
PREVIEW_ROWS = 100

# name, SMILES, average molecular weight (g/mol), demo assay value. The assay values are made up
# for the demo (a pIC50-like number); they are no measurements.
COMPOUNDS = [
    ("aspirin", "CC(=O)Oc1ccccc1C(=O)O", 180.16, 5.2),
    ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C", 194.19, 4.1),
    ("paracetamol", "CC(=O)Nc1ccc(O)cc1", 151.16, 4.8),
    ("ibuprofen", "CC(C)Cc1ccc(cc1)C(C)C(=O)O", 206.28, 6.0),
    ("naproxen", "COc1ccc2cc(ccc2c1)C(C)C(=O)O", 230.26, 6.3),
    ("salicylic acid", "OC(=O)c1ccccc1O", 138.12, 4.4),
    ("benzene", "c1ccccc1", 78.11, 2.0),
    ("toluene", "Cc1ccccc1", 92.14, 2.1),
    ("phenol", "Oc1ccccc1", 94.11, 2.9),
    ("naphthalene", "c1ccc2ccccc2c1", 128.17, 2.6),
    ("pyridine", "c1ccncc1", 79.10, 2.2),
    ("indole", "c1ccc2[nH]ccc2c1", 117.15, 3.0),
    ("ethanol", "CCO", 46.07, 1.1),
    ("methanol", "CO", 32.04, 1.0),
    ("acetone", "CC(C)=O", 58.08, 1.2),
    ("acetic acid", "CC(=O)O", 60.05, 1.4),
    ("urea", "NC(N)=O", 60.06, 1.3),
    ("glucose", "OC[C@H]1OC(O)[C@H](O)[C@@H](O)[C@@H]1O", 180.16, 1.8),
    ("nicotine", "CN1CCC[C@H]1c1cccnc1", 162.23, 7.1),
    ("morphine", "CN1CC[C@]23c4c5ccc(O)c4O[C@H]2[C@@H](O)C=C[C@H]3[C@H]1C5", 285.34, 8.4),
    ("penicillin G", "CC1(C)S[C@@H]2[C@H](NC(=O)Cc3ccccc3)C(=O)N2[C@H]1C(=O)O", 334.39, 6.8),
    ("metformin", "CN(C)C(=N)NC(=N)N", 129.16, 3.9),
    ("diazepam", "CN1C(=O)CN=C(c2ccccc2)c2cc(Cl)ccc21", 284.74, 7.6),
    ("dopamine", "NCCc1ccc(O)c(O)c1", 153.18, 6.5),
    ("serotonin", "NCCc1c[nH]c2ccc(O)cc12", 176.22, 7.9),
    ("adrenaline", "CNC[C@H](O)c1ccc(O)c(O)c1", 183.20, 6.9),
    ("histamine", "NCCc1c[nH]cn1", 111.15, 5.5),
    ("theobromine", "Cn1cnc2c1c(=O)[nH]c(=O)n2C", 180.16, 3.7),
    ("vanillin", "COc1cc(C=O)ccc1O", 152.15, 3.3),
    ("capsaicin", "COc1cc(CNC(=O)CCCC/C=C/C(C)C)ccc1O", 305.41, 7.4),
    ("lidocaine", "CCN(CC)CC(=O)Nc1c(C)cccc1C", 234.34, 5.9),
    ("warfarin", "CC(=O)CC(c1ccccc1)c1c(O)c2ccccc2oc1=O", 308.33, 6.6),
    ("atenolol", "CC(C)NCC(O)COc1ccc(CC(N)=O)cc1", 266.34, 6.2),
    ("propranolol", "CC(C)NCC(O)COc1cccc2ccccc12", 259.34, 8.0),
    ("fluoxetine", "CNCCC(Oc1ccc(cc1)C(F)(F)F)c1ccccc1", 309.33, 7.8),
]


def create_database(path):
    """Creates the compound table unless the file exists already."""
    if os.path.exists(path):
        return
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    partial = path + ".partial"
    if os.path.exists(partial):
        os.remove(partial)
    with sqlite3.connect(partial) as connection:
        connection.execute(
            "CREATE TABLE compounds (ID TEXT PRIMARY KEY, NAME TEXT NOT NULL, SMILES TEXT NOT NULL,"
            " MW REAL NOT NULL, ASSAY_VALUE REAL)")
        connection.executemany(
            "INSERT INTO compounds VALUES (?, ?, ?, ?, ?)",
            [("VX-%04d" % (number + 1), name, smiles, weight, assay)
             for number, (name, smiles, weight, assay) in enumerate(COMPOUNDS)])
    connection.close()
    os.replace(partial, path)  # a half-written database never takes the real name
    print("Created %s with %d compounds" % (path, len(COMPOUNDS)))


def source_xml(path):
    return ('<?xml version="1.0"?><source sourceversion="1" name="Demo compounds" '
            'connection=%s template="select * from compounds" chemistry="SMILES" '
            'cartridge="Brisvane" database="SQLITE" encrypt="UnencryptedDataSource" '
            'idcolumn="ID"/>' % quoteattr(SQLITE_PREFIX + path))


def preview_rows(connection_text, sql):
    """Headers and the first rows of the SQL, read-only; None with a message on failure."""
    if not connection_text.startswith(SQLITE_PREFIX):
        print("Preview: only SQLite sources are previewed by this demo, not %r" % connection_text)
        return None
    path = connection_text[len(SQLITE_PREFIX):]
    if not os.path.isfile(path):
        print("Preview: no database file %r" % path)
        return None
    try:
        uri = "file:%s?mode=ro" % path.replace("?", "%3f").replace("#", "%23")
        with sqlite3.connect(uri, uri=True) as connection:
            cursor = connection.execute(sql)
            headers = [column[0] for column in cursor.description or []]
            rows = cursor.fetchmany(PREVIEW_ROWS)
        connection.close()
    except sqlite3.Error as error:
        print("Preview: %s" % error)
        return None
    return headers, rows


def cell(value):
    """A preview cell as the dialog takes it: str, float or int."""
    if value is None:
        return ""
    if isinstance(value, (str, float, int)):
        return value
    return str(value)


def connect_preview(dialog):
    def preview(connection_text, sql, database):
        print("Preview of %r on %r (%s)" % (sql, connection_text, database or "no database"))
        result = preview_rows(connection_text, sql)
        if result is None:
            return
        headers, rows = result
        dialog.setPreviewHeaders(headers)
        dialog.setPreviewData([cell(value) for row in rows for value in row])
        print("Preview: %d columns, %d rows" % (len(headers), len(rows)))

    dialog.connect(PREVIEW_SIGNATURE, preview)


def drive_without_a_person(dialog):
    """Presses the preview, then answers OK in every window that opens, the dialog's own last."""
    def accept_next_window():
        window = varnexhost.window()
        if window is not None:
            print("Auto: OK in %s (%s)" % (window["title"], window["class"]))
            varnexhost.finish(True)
            if window["class"] == "SourceCreationDialog":
                return
        varnexhost.single_shot(20, accept_next_window)

    def start():
        varnexhost.single_shot(20, accept_next_window)
        dialog.specifyColumns()

    varnexhost.single_shot(100, start)


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--database", default=os.path.join("varnex-demo", "compounds.sqlite"),
                        help="the SQLite file, created when missing")
    parser.add_argument("--auto", action="store_true",
                        help="drive the dialogs without a person at the screen")
    options = parser.parse_args(arguments)
    unattended = options.auto or os.environ.get("QT_QPA_PLATFORM") in ("offscreen", "minimal")
    path = os.path.abspath(options.database)

    create_database(path)
    dialog = VarnexWidgets.SourceCreationDialog()
    dialog.setDatabases(["SQLITE", "Oracle", "Postgres", "MySQL"])
    dialog.setCartridges(["Brisvane"])
    dialog.setDataSource(source_xml(path))
    connect_preview(dialog)
    if unattended:
        drive_without_a_person(dialog)

    if not dialog.run():
        print("Cancelled")
        return 0
    print("Data-source XML:")
    print(dialog.generateXml())
    errors = []
    text = dialog.generateJson(errors)
    if errors:
        print("The source is not valid for the hosted database:")
        for message in errors:
            print("  " + message)
        return 1
    print("Hosted-database JSON:")
    print(json.dumps(json.loads(text), indent=2))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
