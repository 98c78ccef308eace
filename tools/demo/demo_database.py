"""The query-tool demo's SQLite database and its property-details XML.

The compound table comes from RDKit's NCI sample data (Debian package rdkit-data): the SD file
first_200.props.sdf is read by our own SD reader (varnex-demo sd-table), which also writes the
SMILES; the large variant adds the 5,000 SMILES and TPSA values of first_5k.tpsa.csv.
"""

import csv
import os
import sqlite3
import subprocess
from xml.sax.saxutils import escape, quoteattr

NCI_FOLDER = "/usr/share/RDKit/Data/NCI"
SD_FILE = os.path.join(NCI_FOLDER, "first_200.props.sdf")
LARGE_FILE = os.path.join(NCI_FOLDER, "first_5k.tpsa.csv")
TABLE = "compounds"
SD_PROPERTIES = ["AMW", "CLOGP", "NUM_HACCEPTORS", "NUM_HDONORS", "NUM_RINGS",
                 "NUM_ROTATABLEBONDS", "LIPINSKI_VIOLATIONS"]

# Column name -> field type; the order is the table's.
SMALL_COLUMNS = dict([("ID", "TEXT"), ("NAME", "TEXT"), ("SMILES", "STRUCTURE")]
                     + [(name, "NUMBER") for name in SD_PROPERTIES])
LARGE_COLUMNS = dict(SMALL_COLUMNS, TPSA="NUMBER")


def columns(large=False):
    return dict(LARGE_COLUMNS if large else SMALL_COLUMNS)


def number(text):
    """The number at the start of an SD value ("0;0000" gives 0.0); None when there is none."""
    text = (text or "").strip()
    for candidate in (text, text.split(";")[0].strip()):
        try:
            return float(candidate)
        except ValueError:
            pass
    return None


def read_sd_rows(demo_program, sd_file=SD_FILE):
    """(ID, NAME, SMILES, properties...) per record, read by varnex-demo sd-table."""
    result = subprocess.run([demo_program, "sd-table", sd_file] + SD_PROPERTIES,
                            check=True, capture_output=True, text=True)
    lines = result.stdout.splitlines()
    header = lines[0].split("\t")
    if header != ["NAME", "SMILES"] + SD_PROPERTIES:
        raise RuntimeError("Unexpected sd-table header: %r" % lines[0])
    rows = []
    for number_in_file, line in enumerate(lines[1:], 1):
        fields = line.split("\t")
        identifier = "NCI-%04d" % number_in_file
        rows.append((identifier, fields[0] or identifier, fields[1])
                    + tuple(number(value) for value in fields[2:]))
    return rows


def read_large_rows(csv_file=LARGE_FILE):
    """(ID, NAME, SMILES, TPSA) per line of the 5,000-compound file; comment lines skipped."""
    rows = []
    with open(csv_file, newline="") as stream:
        for line in csv.reader(row for row in stream if not row.startswith("#")):
            if len(line) < 2:
                continue
            identifier = "NCI5K-%04d" % (len(rows) + 1)
            rows.append((identifier, identifier, line[0], number(line[1])))
    return rows


def create_database(path, demo_program, large=False):
    """Creates the table unless the file exists; built under a temporary name, then renamed."""
    if os.path.exists(path):
        return False
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    partial = path + ".partial"
    if os.path.exists(partial):
        os.remove(partial)
    names = list(columns(large))
    sql_types = {"NUMBER": "REAL", "TEXT": "TEXT", "STRUCTURE": "TEXT"}
    definition = ", ".join("%s %s%s" % (name, sql_types[kind], " PRIMARY KEY" if name == "ID" else "")
                           for name, kind in columns(large).items())
    rows = [row + (None,) if large else row for row in read_sd_rows(demo_program)]
    if large:
        empty = (None,) * len(SD_PROPERTIES)
        rows += [(i, n, s) + empty + (tpsa,) for i, n, s, tpsa in read_large_rows()]
    connection = sqlite3.connect(partial)
    with connection:
        connection.execute("CREATE TABLE %s (%s)" % (TABLE, definition))
        connection.executemany("INSERT INTO %s VALUES (%s)" % (TABLE, ", ".join("?" * len(names))),
                               rows)
    connection.close()
    os.replace(partial, path)  # a half-written database never takes the real name
    return True


def property_details_xml(large=False):
    """The source's property-details XML: one document holding a group of the structure and text
    columns and a group of the numeric properties."""
    def leaves(kind_filter):
        return "".join("<property type=%s>%s</property>" % (quoteattr(kind), escape(name))
                       for name, kind in columns(large).items() if kind_filter(kind))

    return ('<properties><outline name="Compound">%s</outline>'
            '<outline name="Properties">%s</outline></properties>'
            % (leaves(lambda kind: kind != "NUMBER"), leaves(lambda kind: kind == "NUMBER")))
