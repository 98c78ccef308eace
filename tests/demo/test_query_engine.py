"""The demo database (read by our SD reader) and the preview engine, against plain SQL + RDKit."""

import os
import sqlite3
import sys

from xml.sax.saxutils import escape, quoteattr

import pytest
from rdkit import Chem, DataStructs
from rdkit.Chem import rdMolDescriptors

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))

import demo_database  # noqa: E402
import query_engine  # noqa: E402
import smarts_hierarchy  # noqa: E402

PROGRAM = os.environ.get("VARNEX_DEMO_PROGRAM", os.path.join(ROOT, "build", "bin", "varnex-demo"))


@pytest.fixture(scope="module")
def databases(tmp_path_factory):
    folder = tmp_path_factory.mktemp("demo")
    small, large = str(folder / "small.sqlite"), str(folder / "large.sqlite")
    assert demo_database.create_database(small, PROGRAM)
    assert demo_database.create_database(large, PROGRAM, large=True)
    assert not demo_database.create_database(small, PROGRAM)  # an existing file is kept
    assert not os.path.exists(small + ".partial")
    return small, large


def rows(path, sql, parameters=()):
    with sqlite3.connect(path) as connection:
        return connection.execute(sql, parameters).fetchall()


def query(properties, *criteria):
    return ("<?xml version=\"1.0\"?><query datasource=\"Demo\">%s%s</query>"
            % ("".join("<property>%s</property>" % escape(name) for name in properties), "".join(criteria)))


def criterion(field, kind, operator, *values, alternatives=""):
    return ('<criteria field=%s fieldtype="%s" operator="%s">%s%s</criteria>'
            % (quoteattr(field), kind, operator,
               "".join("<value>%s</value>" % escape(v) for v in values), alternatives))


def ids(result):
    assert result.lines[0] == "ID"
    return sorted(result.lines[1:])


def test_sd_reader_rows_match_rdkit(databases):
    small, _ = databases
    table = rows(small, "SELECT SMILES, AMW, CLOGP, NUM_RINGS, LIPINSKI_VIOLATIONS FROM compounds"
                        " ORDER BY ID")
    supplier = [m for m in Chem.SDMolSupplier(demo_database.SD_FILE) if m is not None]
    assert len(table) == len(supplier) == 200
    mismatches = []
    for (smiles, amw, clogp, rings, lipinski), reference in zip(table, supplier):
        if canonical(smiles) != Chem.MolToSmiles(reference):
            mismatches.append(smiles)
        assert amw == pytest.approx(float(reference.GetProp("AMW")))
        assert clogp == pytest.approx(float(reference.GetProp("CLOGP")))
        assert rings == float(reference.GetProp("NUM_RINGS"))
        assert lipinski == float(reference.GetProp("LIPINSKI_VIOLATIONS").split(";")[0])
    assert mismatches == []
    assert len(rows(databases[1], "SELECT ID FROM compounds WHERE TPSA IS NOT NULL")) == 4999  # the file's lines


def canonical(smiles):
    """RDKit's canonical SMILES with stereo: centres and double bonds read from the drawings."""
    molecule = Chem.MolFromSmiles(smiles)
    return Chem.MolToSmiles(molecule) if molecule is not None else None


def test_written_smiles_match_the_sd_file(databases):
    table = rows(databases[0], "SELECT ID, SMILES FROM compounds ORDER BY ID")
    supplier = Chem.SDMolSupplier(demo_database.SD_FILE)
    wrong = [identifier for (identifier, smiles), reference in zip(table, supplier)
             if canonical(smiles) != Chem.MolToSmiles(reference)]
    assert wrong == []


NCI_3D_FILE = os.path.join(ROOT, "tests", "molfiles", "data", "nci_first_200_3d.sdf")


def test_3d_records_keep_their_stereo(tmp_path):
    """3D records: centres and double bonds come from the coordinates, as RDKit reads them."""
    alanine = Chem.AddHs(Chem.MolFromSmiles("C[C@H](N)C(=O)O"))
    from rdkit.Chem import AllChem
    assert AllChem.EmbedMolecule(alanine, randomSeed=7) == 0
    alanine_file = str(tmp_path / "alanine.sdf")
    writer = Chem.SDWriter(alanine_file)
    writer.write(alanine)
    writer.close()
    assert [row[2] for row in demo_database.read_sd_rows(PROGRAM, alanine_file)] == ["C[C@H](N)C(=O)O"]

    table = demo_database.read_sd_rows(PROGRAM, NCI_3D_FILE)
    supplier = Chem.SDMolSupplier(NCI_3D_FILE)
    assert len(table) == len(supplier) == 200
    wrong = [(row[0], row[2], Chem.MolToSmiles(reference)) for row, reference in zip(table, supplier)
             if canonical(row[2]) != Chem.MolToSmiles(reference)]
    assert wrong == []


def test_property_details_xml_types():
    import xml.etree.ElementTree as ElementTree
    root = ElementTree.fromstring(demo_database.property_details_xml(large=True))
    types = {leaf.text: leaf.get("type") for leaf in root.iter("property")}
    assert types["SMILES"] == "STRUCTURE" and types["NAME"] == "TEXT"
    assert types["CLOGP"] == types["TPSA"] == "NUMBER"
    assert [group.get("name") for group in root.findall("outline")] == ["Compound", "Properties"]


def benzene_ids(path, sql, parameters=()):
    benzene = Chem.MolFromSmiles("c1ccccc1")
    molecules = ((i, Chem.MolFromSmiles(s)) for i, s in rows(path, sql, parameters))
    return sorted(i for i, m in molecules if m is not None and m.HasSubstructMatch(benzene))


PROPERTY_CASES = [
    ("range", [criterion("AMW", "NUMBER", "BETWEEN", "300", "200")],
     "AMW BETWEEN 200 AND 300"),
    ("comparisons", [criterion("CLOGP", "NUMBER", "GTE", "2"),
                     criterion("NUM_HDONORS", "NUMBER", "LT", "2"),
                     criterion("NUM_RINGS", "NUMBER", "NEQ", "1")],
     "CLOGP >= 2 AND NUM_HDONORS < 2 AND NUM_RINGS <> 1"),
    ("in list", [criterion("NUM_RINGS", "NUMBER", "IN", "0", "3", "5")], "NUM_RINGS IN (0, 3, 5)"),
    ("not in", [criterion("NUM_HACCEPTORS", "NUMBER", "NOTIN", "1", "2", "3")],
     "NUM_HACCEPTORS NOT IN (1, 2, 3)"),
    ("composite", [criterion("", "COMPOSITE", "EXISTS", alternatives=
                             criterion("CLOGP", "NUMBER", "GT", "5")
                             + criterion("NUM_ROTATABLEBONDS", "NUMBER", "EQ", "0")),
                   criterion("LIPINSKI_VIOLATIONS", "NUMBER", "LTE", "0")],
     "(CLOGP > 5 OR NUM_ROTATABLEBONDS = 0) AND LIPINSKI_VIOLATIONS <= 0"),
    ("exists", [criterion("TPSA", "NUMBER", "EXISTS"), criterion("AMW", "NUMBER", "NOT_EXISTS")],
     "TPSA IS NOT NULL AND AMW IS NULL"),
    ("like", [criterion("SMILES", "TEXT", "LIKE", "%Cl%"), criterion("ID", "TEXT", "LIKE", "NCI-%")],
     "SMILES LIKE '%Cl%' AND ID LIKE 'NCI-%'"),
    ("matches", [criterion("SMILES", "TEXT", "MATCHES", "^C[CN]")], "substr(SMILES, 1, 2) IN ('CC', 'CN')"),
]


@pytest.mark.parametrize("label,criteria,where", PROPERTY_CASES, ids=[c[0] for c in PROPERTY_CASES])
def test_property_queries_match_plain_sql(databases, label, criteria, where):
    _, large = databases
    columns = demo_database.columns(large=True)
    if label in ("like", "matches"):
        # On a structure column these are chemistry operators; as text, text patterns.
        columns["SMILES"] = "TEXT"
    result = query_engine.run_query(large, query(["ID"], *criteria), columns)
    expected = sorted(i for (i,) in rows(large, "SELECT ID FROM compounds WHERE " + where))
    assert expected, label
    assert ids(result) == expected
    assert result.sql.count("?") == len(result.parameters)


def test_structure_queries_match_rdkit(databases):
    small, large = databases
    columns = demo_database.columns(large=True)
    benzene = criterion("SMILES", "STRUCTURE", "IN", "c1ccccc1")
    result = query_engine.run_query(small, query(["ID"], benzene, criterion(
        "CLOGP", "NUMBER", "GT", "3")), demo_database.columns())
    assert ids(result) == benzene_ids(small, "SELECT ID, SMILES FROM compounds WHERE CLOGP > 3")
    assert len(result.lines) > 10

    no_benzene = query_engine.run_query(small, query(["ID"], criterion(
        "SMILES", "STRUCTURE", "NOTIN", "c1ccccc1")), demo_database.columns())
    everything = [i for i, s in rows(small, "SELECT ID, SMILES FROM compounds")
                  if Chem.MolFromSmiles(s) is not None]  # an unreadable structure matches nothing
    all_benzene = benzene_ids(small, "SELECT ID, SMILES FROM compounds")
    assert ids(no_benzene) == sorted(set(everything) - set(all_benzene))

    probe = rows(small, "SELECT SMILES FROM compounds WHERE ID = 'NCI-0010'")[0][0]
    exact = query_engine.run_query(small, query(["ID"], criterion(
        "SMILES", "STRUCTURE", "EQ", Chem.MolToSmiles(Chem.MolFromSmiles(probe)))),
        demo_database.columns())
    assert "NCI-0010" in ids(exact)

    def fingerprint(smiles):
        return rdMolDescriptors.GetMorganFingerprintAsBitVect(Chem.MolFromSmiles(smiles), 2, 2048)

    similar = query_engine.run_query(large, query(["ID"], criterion(
        "SMILES", "STRUCTURE", "LIKE", probe, "0.4")), columns)
    reference = fingerprint(probe)
    expected = sorted(i for i, s in rows(large, "SELECT ID, SMILES FROM compounds")
                      if Chem.MolFromSmiles(s) is not None
                      and DataStructs.TanimotoSimilarity(fingerprint(s), reference) >= 0.4)
    assert "NCI-0010" in expected and ids(similar) == expected

    # An alternative of structure and property criteria.
    either = query_engine.run_query(small, query(["ID"], criterion(
        "", "COMPOSITE", "EXISTS", alternatives=benzene + criterion("AMW", "NUMBER", "LT", "100"))),
        demo_database.columns())
    light = [i for (i,) in rows(small, "SELECT ID FROM compounds WHERE AMW < 100")]
    assert ids(either) == sorted(set(all_benzene) | set(light))


def test_predefined_entries_of_the_demo_hierarchy(databases):
    small, _ = databases
    entries = smarts_hierarchy.read_entries()
    assert len(entries) >= 40
    assert all(Chem.MolFromSmarts(smarts) is not None for smarts in entries.values())
    every = [(i, Chem.MolFromSmiles(s)) for i, s in rows(small, "SELECT ID, SMILES FROM compounds")]
    every = [(i, m) for i, m in every if m is not None]
    names = ["Pyridine", "Nitrile"]
    patterns = [Chem.MolFromSmarts(entries[name]) for name in names]
    found = sorted(i for i, m in every if any(m.HasSubstructMatch(p) for p in patterns))
    assert len(found) > 10
    for operator, expected in (("IN", found), ("NOTIN", sorted(set(i for i, _ in every) - set(found)))):
        result = query_engine.run_query(small, query(["ID"], criterion(
            "SMILES", "PREDEFINED", operator, ", ".join(names))), demo_database.columns(),
            smarts_entries=entries)
        assert ids(result) == expected
    for values, operator in ((["Pyridines"], "IN"), ([""], "IN"), (["Pyridine"], "EQ")):
        with pytest.raises(query_engine.QueryError):
            query_engine.run_query(small, query(["ID"], criterion(
                "SMILES", "PREDEFINED", operator, *values)), demo_database.columns(),
                smarts_entries=entries)


def test_output_lines_and_structure_columns(databases):
    small, _ = databases
    result = query_engine.run_query(small, query([], criterion("NUM_RINGS", "NUMBER", "EQ", "0")),
                                    demo_database.columns())
    assert result.lines[0].split(",") == list(demo_database.columns())
    assert result.structure_columns == ["SMILES"]
    width = len(demo_database.columns())
    assert all(len(line.split(",")) == width for line in result.lines)


HOSTILE = ["x' OR '1'='1", "1; DROP TABLE compounds; --", "\"); DELETE FROM compounds; --"]


def test_hostile_values_never_change_the_sql(databases):
    small, _ = databases
    columns = demo_database.columns()
    plain = query_engine.build_sql(query(["ID"], criterion("NAME", "TEXT", "EQ", "plain")), columns)
    for value in HOSTILE:
        sql, parameters, _, _ = query_engine.build_sql(
            query(["ID"], criterion("NAME", "TEXT", "EQ", value)), columns)
        assert sql == plain[0] and parameters == [value]
        result = query_engine.run_query(small, query(["ID"], criterion("NAME", "TEXT", "IN", value)),
                                        columns)
        assert result.lines == ["ID"]
    for field in ["MW", "NAME\" FROM compounds; DROP TABLE compounds; --", "sqlite_master"]:
        for xml in [query([field]), query(["ID"], criterion(field, "NUMBER", "GT", "1"))]:
            with pytest.raises(query_engine.QueryError, match="Unknown field"):
                query_engine.run_query(small, xml, columns)
    for bad in [criterion("AMW", "NUMBER", "GT", "1 OR 1=1"),
                criterion("AMW", "NUMBER", "BETWEEN", "1"),
                criterion("SMILES", "STRUCTURE", "IN", "not a ring(("),
                criterion("SMILES", "STRUCTURE", "LIKE", "CCO", "2")]:
        with pytest.raises(query_engine.QueryError):
            query_engine.run_query(small, query(["ID"], bad), columns)
    with pytest.raises(query_engine.QueryError, match="Query XML"):
        query_engine.run_query(small, "<query><criteria>", columns)
    assert len(rows(small, "SELECT ID FROM compounds")) == 200


def test_property_and_structure_query_on_5000_compounds(databases):
    _, large = databases
    query_engine._molecules.clear()
    xml = query(["ID", "SMILES", "TPSA"], criterion("TPSA", "NUMBER", "LT", "60"),
                criterion("SMILES", "STRUCTURE", "IN", "c1ccccc1"))
    result = query_engine.run_query(large, xml, demo_database.columns(large=True), print_timing=True)
    expected = benzene_ids(large, "SELECT ID, SMILES FROM compounds WHERE TPSA < 60")
    assert sorted(line.split(",")[0] for line in result.lines[1:]) == expected
    print("5,000-compound property + structure query, cold cache: %.3f s" % result.seconds)


def test_a_criterion_the_engine_cannot_run_is_named_with_the_reason(databases, monkeypatch):
    small, _ = databases
    columns = demo_database.columns()
    number = criterion("CLOGP", "NUMBER", "GT", "3")
    unreadable = "[#6]-[#6]=[#6"  # a bracket left open
    assert Chem.MolFromSmarts(unreadable) is None and Chem.MolFromSmiles(unreadable) is None
    cases = [
        (criterion("SMILES", "STRUCTURE", "IN", unreadable),
         'SMILES SUBSTRUCTURE "%s"' % unreadable, "neither as SMARTS nor as SMILES"),
        (criterion("SMILES", "STRUCTURE", "LIKE", "CCO", "2"),
         'SMILES SIMILARITY "CCO"', "between 0 and 1"),
        (criterion("SMILES", "STRUCTURE", "EQ"), "SMILES EXACT MATCH", "no structure"),
        (criterion("AMW", "NUMBER", "GT", "heavy"), 'AMW GT "heavy"', "Not a number"),
        (criterion("", "COMPOSITE", "EXISTS", alternatives=number + criterion(
            "SMILES", "STRUCTURE", "NOTIN", "C1CC")), 'SMILES NO MATCH "C1CC"', "neither"),
    ]
    for bad, named, reason in cases:
        with pytest.raises(query_engine.QueryError) as raised:
            query_engine.run_query(small, query(["ID"], number, bad), columns)
        assert raised.value.criterion == named
        assert reason in raised.value.reason
        assert str(raised.value) == "The criterion %s cannot be run: %s" % (named,
                                                                             raised.value.reason)

    # Any other error of the chemistry, while the query is built or while it runs, names its
    # criterion too, with the exception's own text.
    def refuse(*arguments):
        raise RuntimeError("Invariant Violation")

    monkeypatch.setattr(query_engine, "_fingerprint", refuse)
    with pytest.raises(query_engine.QueryError) as raised:
        query_engine.run_query(small, query(["ID"], criterion("SMILES", "STRUCTURE", "LIKE", "CCO")),
                               columns)
    assert raised.value.criterion == 'SMILES SIMILARITY "CCO"'
    assert raised.value.reason == "RuntimeError: Invariant Violation"
    monkeypatch.setattr(query_engine, "_molecule", refuse)
    with pytest.raises(query_engine.QueryError) as raised:
        query_engine.run_query(small, query(["ID"], number, criterion(
            "SMILES", "STRUCTURE", "IN", "c1ccccc1")), columns)
    assert raised.value.criterion == 'SMILES SUBSTRUCTURE "c1ccccc1"'
    assert raised.value.reason == "RuntimeError: Invariant Violation"

    # A fault of the query as a whole names no criterion.
    with pytest.raises(query_engine.QueryError) as raised:
        query_engine.run_query(small, query(["MW"]), columns)
    assert raised.value.criterion is None and "Unknown field" in str(raised.value)


def test_ring_entries_match_their_rings_in_every_tautomer():
    """The library's azole entries find the ring whether its NH is free or substituted; the
    azide and nitro entries find their groups."""
    entries = smarts_hierarchy.read_entries()
    cases = {
        "Pyrrole": (["c1cc[nH]c1", "Cn1cccc1"], ["c1ccoc1", "C1CCNC1"]),
        "Imidazole": (["c1c[nH]cn1", "Cn1ccnc1", "NC(Cc1c[nH]cn1)C(=O)O"], ["c1cc[nH]n1"]),
        "Pyrazole": (["c1cc[nH]n1", "Cn1cccn1"], ["c1c[nH]cn1"]),
        "1,2,4-Triazole": (["c1nc[nH]n1", "Cn1cnnc1", "OC(Cn1cncn1)(Cn1cncn1)c1ccc(F)cc1F"],
                           ["c1cn[nH]n1"]),
        "Indole": (["c1ccc2[nH]ccc2c1", "Cn1ccc2ccccc21"], ["c1ccc2occc2c1"]),
        "Benzimidazole": (["c1ccc2[nH]cnc2c1", "Cn1cnc2ccccc21"], ["c1ccc2[nH]ccc2c1"]),
        "Azide": (["c1ccccc1N=[N+]=[N-]", "CCN=[N+]=[N-]"], ["CC=NN", "CN=C=O"]),
        "Nitro group": (["c1ccccc1[N+](=O)[O-]"], ["c1ccccc1N=O"]),
    }
    for name, (found, missed) in cases.items():
        pattern = Chem.MolFromSmarts(entries[name])
        assert pattern is not None, name
        assert [s for s in found if not Chem.MolFromSmiles(s).HasSubstructMatch(pattern)] == [], name
        assert [s for s in missed if Chem.MolFromSmiles(s).HasSubstructMatch(pattern)] == [], name
