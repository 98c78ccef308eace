"""Runs query XML against the demo's SQLite table: the preview engine of the query-tool demo.

The criteria become one SQL statement with every value bound as a parameter. Structure criteria
call SQL functions registered on the connection, which do the chemistry with RDKit (the
database's chemistry cartridge in a real deployment). Top-level criteria are joined by AND; a
COMPOSITE criterion is the OR of its alternatives.
"""

import re
import sqlite3
import time
import xml.etree.ElementTree as ElementTree

from rdkit import Chem, DataStructs, RDLogger
from rdkit.Chem import rdMolDescriptors

RDLogger.DisableLog("rdApp.*")

DEFAULT_SIMILARITY = 0.7
COMPARISONS = {"EQ": "=", "NEQ": "<>", "GT": ">", "LT": "<", "GTE": ">=", "LTE": "<="}


class QueryError(ValueError):
    """A query that cannot be run. criterion: the description of the criterion that could not be
    run (see describe_criterion), or None when the query as a whole is at fault; reason: why."""

    def __init__(self, reason, criterion=None):
        self.reason = reason
        self.criterion = criterion
        if criterion:
            super().__init__("The criterion %s cannot be run: %s" % (criterion, reason))
        else:
            super().__init__(reason)


# The match types of structure criteria as the structure editor names them.
MATCH_TYPES = {"IN": "SUBSTRUCTURE", "NOTIN": "NO MATCH", "LIKE": "SIMILARITY",
               "EQ": "EXACT MATCH"}


def describe_criterion(criterion, kind=None):
    """A criterion as the user knows it: its field, its operator (a structure's match type) and
    its first value, e.g. SMILES SUBSTRUCTURE "c1ccccc1"."""
    structure = kind == "STRUCTURE" or criterion["fieldtype"] in ("STRUCTURE", "PREDEFINED")
    operator = criterion["operator"]
    words = [criterion["field"] or "(no field)",
             MATCH_TYPES.get(operator, operator) if structure else operator]
    if criterion["values"] and operator not in ("EXISTS", "NOT_EXISTS"):
        words.append('"%s"' % criterion["values"][0])
    return " ".join(words)


def _error_text(error):
    """An unexpected exception as one line: its type and message."""
    message = str(error).strip()
    return "%s: %s" % (type(error).__name__, message) if message else type(error).__name__


class QueryResult:
    def __init__(self, lines, structure_columns, sql, parameters, seconds):
        self.lines = lines
        self.structure_columns = structure_columns
        self.sql = sql
        self.parameters = parameters
        self.seconds = seconds


# Molecules and fingerprints by SMILES, shared over queries.
_molecules = {}
_fingerprints = {}


def _molecule(smiles):
    if smiles not in _molecules:
        _molecules[smiles] = Chem.MolFromSmiles(smiles) if smiles else None
    return _molecules[smiles]


def _fingerprint(molecule):
    return rdMolDescriptors.GetMorganFingerprintAsBitVect(molecule, 2, 2048)


_ORGANIC_ATOMS = ("Cl", "Br", "B", "C", "N", "O", "P", "S", "F", "I", "b", "c", "n", "o", "p", "s",
                  "*", "A", "a")


def _open_stereo_marks(text):
    """The "or unspecified" marks of a SMARTS text, which RDKit does not read: `@?` and `@@?` on
    an atom, `/?` and `\\?` on a bond. Returns the text as RDKit reads the same configurations
    (marks made plain; a single bond with a direction, "-;/", written as the bare direction,
    which is single to RDKit too and the only form whose direction it turns into double-bond
    stereo), the indices of the atoms marked, and the marked directional bonds as frozensets of
    their two atom indices. Atoms are numbered in the order of the text, as RDKit numbers them."""
    atoms, bonds = set(), set()
    previous, branches, rings = None, [], {}
    pieces, bond = [], ""
    count = 0
    position = 0

    def take_bond():
        nonlocal bond
        written, bond = bond, ""
        plain = written.replace("?", "")
        direction = re.fullmatch(r"-[;&]?([/\\])|([/\\])[;&]?-", plain)
        pieces.append(direction.group(1) or direction.group(2) if direction else plain)
        return written

    def add_atom(atom_text):
        nonlocal previous, count
        written = take_bond()
        if previous is not None and "?" in written:
            bonds.add(frozenset((previous, count)))
        pieces.append(atom_text)
        previous = count
        count += 1

    while position < len(text):
        character = text[position]
        if character == "[":
            depth, end = 0, position + 1
            while end < len(text) and (text[end] != "]" or depth > 0):
                depth += {"(": 1, ")": -1}.get(text[end], 0)
                end += 1
            if end >= len(text):
                # A bracket left open stays as written, for RDKit to refuse.
                pieces.append(take_bond() + text[position:])
                break
            content = text[position + 1:end]
            # A mark inside a recursive SMARTS belongs to the recursive query.
            outer = re.sub(r"\$\((?:[^()]|\([^()]*\))*\)", "", content)
            if "@?" in outer:
                atoms.add(count)
            add_atom("[" + content.replace("@?", "@") + "]")
            position = end + 1
        elif character in "().":
            pieces.append(take_bond() + character)
            if character == "(":
                branches.append(previous)
            elif character == ")":
                previous = branches.pop() if branches else previous
            else:
                previous = None
            position += 1
        elif character.isdigit() or character == "%":
            width = 3 if character == "%" else 1
            number = text[position:position + width]
            written = take_bond()
            if number in rings:
                opener, opening_bond = rings.pop(number)
                if "?" in written + opening_bond:
                    bonds.add(frozenset((opener, previous)))
            else:
                rings[number] = (previous, written)
            pieces.append(number)
            position += width
        else:
            symbol = next((atom for atom in _ORGANIC_ATOMS if text.startswith(atom, position)),
                          None)
            if symbol is not None:
                add_atom(symbol)
                position += len(symbol)
            else:
                bond += character
                position += 1
    take_bond()
    return "".join(pieces), atoms, bonds


def _query_molecule(text, substructure):
    """The query of a structure value. A substructure value is read as SMARTS first: the query
    sketcher writes atoms as "[#6]", which as SMILES would be radicals that match no compound.
    Other values are read as SMILES first. Either falls back to the other reader. Returns the
    query with its "or unspecified" stereo (see _open_stereo)."""
    plain, open_atoms, open_bonds = _open_stereo_marks(text) if substructure else (text, (), ())
    readers = [Chem.MolFromSmarts, Chem.MolFromSmiles]
    if not substructure:
        readers.reverse()
    molecule = None
    for reader in readers:
        molecule = reader(plain) if plain else None
        if molecule is not None:
            break
    if molecule is None:
        raise QueryError("RDKit reads the structure neither as SMARTS nor as SMILES"
                         if text else "The structure is empty")
    return molecule, _open_stereo(molecule, open_atoms, open_bonds)


def _open_stereo(query, open_atoms, open_bonds):
    """The query's stereo that also accepts an unspecified configuration: the marked centres, and
    the double bonds with stereo that a marked directional bond touches."""
    centres = tuple(index for index in sorted(open_atoms)
                    if query.GetAtomWithIdx(index).GetChiralTag() != Chem.ChiralType.CHI_UNSPECIFIED)
    double_bonds = []
    for double in query.GetBonds():
        if double.GetStereo() == Chem.BondStereo.STEREONONE:
            continue
        ends = (double.GetBeginAtomIdx(), double.GetEndAtomIdx())
        touched = any(frozenset((end, neighbour.GetIdx())) in open_bonds
                      for end in ends for neighbour in query.GetAtomWithIdx(end).GetNeighbors()
                      if neighbour.GetIdx() not in ends)
        if touched:
            double_bonds.append(ends)
    return {"centres": centres, "double_bonds": tuple(double_bonds), "variants": {}}


def _without_stereo(query, open_stereo, centres, double_bonds):
    """The query with the stereo of those centres and double bonds removed (kept per choice)."""
    key = (centres, double_bonds)
    variants = open_stereo["variants"]
    if key not in variants:
        variant = Chem.RWMol(query)
        for index in centres:
            variant.GetAtomWithIdx(index).SetChiralTag(Chem.ChiralType.CHI_UNSPECIFIED)
        for begin, end in double_bonds:
            variant.GetBondBetweenAtoms(begin, end).SetStereo(Chem.BondStereo.STEREONONE)
        variants[key] = variant
    return variants[key]


def _substructure_found(molecule, query, open_stereo=None):
    """Whether the query is found with stereo matching on. A centre or double bond whose stereo
    the query leaves open to "unspecified" also matches an atom or bond of the molecule that has
    no configuration: each placement of the query is checked with exactly those stereo marks
    dropped that land on unspecified ones."""
    if not open_stereo or not (open_stereo["centres"] or open_stereo["double_bonds"]):
        return molecule.HasSubstructMatch(query, useChirality=True)
    found = {}
    for placement in molecule.GetSubstructMatches(query, uniquify=False, maxMatches=100000):
        centres = tuple(index for index in open_stereo["centres"]
                        if molecule.GetAtomWithIdx(placement[index]).GetChiralTag()
                        == Chem.ChiralType.CHI_UNSPECIFIED)
        double_bonds = tuple(
            (begin, end) for begin, end in open_stereo["double_bonds"]
            if molecule.GetBondBetweenAtoms(placement[begin], placement[end]).GetStereo()
            in (Chem.BondStereo.STEREONONE, Chem.BondStereo.STEREOANY))
        key = (centres, double_bonds)
        if key not in found:
            variant = _without_stereo(query, open_stereo, centres, double_bonds)
            found[key] = set(molecule.GetSubstructMatches(variant, useChirality=True,
                                                          uniquify=False, maxMatches=100000))
        if placement in found[key]:
            return True
    return False


class _Chemistry:
    """The structure functions of one query: queries are referred to by their number."""

    def __init__(self):
        self.queries = []
        self.descriptions = []  # of the criterion of each query
        self.failure = None  # (query number, error) of a search that raised

    def _append(self, entry, description):
        self.queries.append(entry)
        self.descriptions.append(description)
        return len(self.queries) - 1

    def add(self, operator, values, description=None):
        if not values:
            raise QueryError("The structure criterion has no structure")
        query, open_stereo = _query_molecule(values[0], operator in ("IN", "NOTIN"))
        entry = {"operator": operator, "query": query, "open_stereo": open_stereo}
        if operator == "EQ":
            entry["key"] = Chem.MolToSmiles(query)
        elif operator == "LIKE":
            try:
                threshold = float(values[1]) if len(values) > 1 and values[1] else DEFAULT_SIMILARITY
            except ValueError:
                raise QueryError("Not a similarity threshold: %r" % values[1]) from None
            if not 0.0 <= threshold <= 1.0:
                raise QueryError("The similarity threshold must lie between 0 and 1")
            entry["threshold"] = threshold
            entry["fingerprint"] = _fingerprint(query)
        return self._append(entry, description)

    def add_predefined(self, operator, values, entries, description=None):
        """A criterion on named SMARTS entries: a molecule matches when one pattern is found."""
        if operator not in ("IN", "NOTIN"):
            raise QueryError("Operator %s does not apply to predefined structures" % operator)
        names = values[0].split(", ") if values and values[0] else []
        if not names:
            raise QueryError("The predefined criterion names no SMARTS entry")
        patterns = []
        for name in names:
            if name not in entries:
                raise QueryError("Unknown SMARTS entry %r" % name)
            pattern = Chem.MolFromSmarts(entries[name])
            if pattern is None:
                raise QueryError("The SMARTS of entry %r cannot be read" % name)
            patterns.append(pattern)
        return self._append({"operator": operator, "patterns": patterns}, description)

    def matches(self, smiles, number):
        try:
            return self._matches(smiles, number)
        except Exception as error:
            # SQLite reports only that the function raised: keep which search and why.
            if self.failure is None:
                self.failure = (number, error)
            raise

    def failure_error(self):
        """The QueryError of the search that raised, naming its criterion; None when none did."""
        if self.failure is None:
            return None
        number, error = self.failure
        return QueryError(_error_text(error), self.descriptions[number])

    def _matches(self, smiles, number):
        molecule = _molecule(smiles)
        if molecule is None:
            return 0
        entry = self.queries[number]
        operator = entry["operator"]
        if operator == "EQ":
            return int(Chem.MolToSmiles(molecule) == entry["key"])
        if operator == "LIKE":
            if smiles not in _fingerprints:
                _fingerprints[smiles] = _fingerprint(molecule)
            similarity = DataStructs.TanimotoSimilarity(_fingerprints[smiles], entry["fingerprint"])
            return int(similarity >= entry["threshold"])
        if "patterns" in entry:
            found = any(_substructure_found(molecule, pattern) for pattern in entry["patterns"])
        else:
            found = _substructure_found(molecule, entry["query"], entry["open_stereo"])
        return int(found if operator == "IN" else not found)


def _regexp(pattern, value):
    if value is None:
        return 0
    return int(re.search(pattern, str(value)) is not None)


def _read_criteria(element):
    criterion = {
        "field": element.get("field", ""),
        "fieldtype": element.get("fieldtype", "NUMBER"),
        "operator": element.get("operator", "EQ"),
        "values": [value.text or "" for value in element.findall("value")],
        "alternatives": [_read_criteria(child) for child in element.findall("criteria")],
    }
    return criterion


def parse_query(query_xml):
    """(output properties, criteria) of a query XML text."""
    try:
        root = ElementTree.fromstring(query_xml)
    except ElementTree.ParseError as error:
        raise QueryError("Query XML error: %s" % error) from None
    if root.tag != "query":
        raise QueryError("Query XML error: the root element is not \"query\"")
    properties = [element.text or "" for element in root.findall("property")]
    return properties, [_read_criteria(element) for element in root.findall("criteria")]


class _Compiler:
    def __init__(self, columns, smarts_entries=None):
        self.columns = columns
        self.smarts_entries = smarts_entries or {}
        self.parameters = []
        self.chemistry = _Chemistry()

    def column(self, name):
        if name not in self.columns:
            raise QueryError("Unknown field %r" % name)
        return name  # a known column name: safe to quote into the SQL

    def value(self, text, kind):
        if kind == "NUMBER":
            try:
                return float(text)
            except (TypeError, ValueError):
                raise QueryError("Not a number: %r" % text) from None
        return text

    def bind(self, values, kind, count=None):
        if count is not None and len(values) < count:
            raise QueryError("The operator needs %d value(s)" % count)
        if not values:
            raise QueryError("The operator needs a value")
        for text in values:
            self.parameters.append(self.value(text, kind))
        return ", ".join("?" * len(values))

    def criterion(self, criterion):
        if criterion["fieldtype"] == "COMPOSITE" or criterion["alternatives"]:
            if not criterion["alternatives"]:
                raise QueryError("A composite criterion without alternatives")
            return "(%s)" % " OR ".join(self.criterion(item) for item in criterion["alternatives"])
        description = describe_criterion(criterion, self.columns.get(criterion["field"]))
        try:
            return self.condition(criterion, description)
        except QueryError as error:
            raise QueryError(error.reason, error.criterion or description) from None
        except Exception as error:
            raise QueryError(_error_text(error), description) from None

    def condition(self, criterion, description):
        """The SQL of one criterion that is not composite."""
        column = '"%s"' % self.column(criterion["field"])
        kind = self.columns[criterion["field"]]
        operator = criterion["operator"]
        values = criterion["values"]
        if operator == "EXISTS":
            return "(%s IS NOT NULL AND %s <> '')" % (column, column)
        if operator == "NOT_EXISTS":
            return "(%s IS NULL OR %s = '')" % (column, column)
        if kind == "STRUCTURE" and criterion["fieldtype"] == "PREDEFINED":
            self.parameters.append(
                self.chemistry.add_predefined(operator, values, self.smarts_entries, description))
            return "varnex_structure(%s, ?)" % column
        if kind == "STRUCTURE":
            if operator not in ("EQ", "IN", "NOTIN", "LIKE"):
                raise QueryError("Operator %s does not apply to structures" % operator)
            self.parameters.append(self.chemistry.add(operator, values, description))
            return "varnex_structure(%s, ?)" % column
        if operator in COMPARISONS:
            return "%s %s %s" % (column, COMPARISONS[operator], self.bind(values[:1], kind))
        if operator == "BETWEEN":
            self.bind(values[:2], kind, count=2)
            low, high = self.parameters[-2:]
            if kind == "NUMBER" and low > high:
                self.parameters[-2:] = [high, low]
            return "%s BETWEEN ? AND ?" % column
        if operator in ("IN", "NOTIN"):
            negation = " NOT" if operator == "NOTIN" else ""
            return "%s%s IN (%s)" % (column, negation, self.bind(values, kind))
        if operator == "LIKE":
            self.bind(values[:1], "TEXT")
            return "%s LIKE ? ESCAPE '\\'" % column
        if operator == "MATCHES":
            self.bind(values[:1], "TEXT")
            return "%s REGEXP ?" % column
        raise QueryError("Unknown operator %r" % operator)


def build_sql(query_xml, columns, table="compounds", smarts_entries=None):
    """(SQL, parameters, output columns, chemistry) of the query; QueryError when it cannot run.
    smarts_entries: entry name -> SMARTS, for predefined structure criteria."""
    properties, criteria = parse_query(query_xml)
    compiler = _Compiler(columns, smarts_entries)
    output = [compiler.column(name) for name in properties] or list(columns)
    # Property conditions first: SQLite evaluates AND terms in order, so the chemistry runs on
    # the rows they leave. Parameters are bound in the order the conditions are compiled.
    def structural(criterion):
        return (columns.get(criterion["field"]) == "STRUCTURE"
                or any(structural(item) for item in criterion["alternatives"]))

    ordered = sorted(criteria, key=structural)
    conditions = [compiler.criterion(criterion) for criterion in ordered]
    sql = "SELECT %s FROM %s" % (", ".join('"%s"' % name for name in output), table)
    if conditions:
        sql += " WHERE " + " AND ".join(conditions)
    return sql, compiler.parameters, output, compiler.chemistry


def _text(value):
    if value is None:
        return ""
    if isinstance(value, float):
        value = "%.10g" % value
    return re.sub(r"[,\r\n]", lambda match: ";" if match.group() == "," else " ", str(value))


def run_query(database, query_xml, columns, table="compounds", print_timing=False,
              smarts_entries=None):
    """Runs the query on the SQLite file read-only; a QueryResult. Lines: the header, then one
    line per row, fields separated by commas (commas within fields become semicolons)."""
    start = time.perf_counter()
    sql, parameters, output, chemistry = build_sql(query_xml, columns, table, smarts_entries)
    uri = "file:%s?mode=ro" % database.replace("?", "%3f").replace("#", "%23")
    connection = sqlite3.connect(uri, uri=True)
    try:
        connection.create_function("varnex_structure", 2, chemistry.matches, deterministic=True)
        connection.create_function("regexp", 2, _regexp, deterministic=True)
        rows = connection.execute(sql, parameters).fetchall()
    except sqlite3.Error as error:
        raise chemistry.failure_error() or QueryError("The query failed: %s" % error) from None
    finally:
        connection.close()
    lines = [",".join(_text(name) for name in output)]
    lines += [",".join(_text(value) for value in row) for row in rows]
    structures = [name for name in output if columns[name] == "STRUCTURE"]
    seconds = time.perf_counter() - start
    if print_timing:
        print("Query: %d rows in %.3f s" % (len(rows), seconds))
    return QueryResult(lines, structures, sql, parameters, seconds)


def main(arguments):
    """Console use: builds the demo database when missing and runs a query XML file on it."""
    import argparse
    import os

    import demo_database
    import smarts_hierarchy

    parser = argparse.ArgumentParser(description="Runs query XML on the demo database.")
    parser.add_argument("query", help="a query XML file")
    parser.add_argument("--database", default=os.path.join("varnex-demo", "query-demo.sqlite"))
    parser.add_argument("--large", action="store_true",
                        help="add the 5,000 compounds with TPSA values (a database of its own)")
    parser.add_argument("--demo-program", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "bin", "varnex-demo"))
    options = parser.parse_args(arguments)
    if demo_database.create_database(options.database, options.demo_program, options.large):
        print("Created %s" % options.database)
    with open(options.query, encoding="utf-8") as stream:
        text = stream.read()
    try:
        result = run_query(options.database, text, demo_database.columns(options.large),
                           print_timing=True, smarts_entries=smarts_hierarchy.read_entries())
    except QueryError as error:
        print(error)
        return 1
    print("\n".join(result.lines))
    return 0


if __name__ == "__main__":
    import sys

    sys.exit(main(sys.argv[1:]))
