"""StructureQueryDialog driven from Python, and a predefined structure criterion from the demo's
SMARTS hierarchy previewed through the query window on the demo database."""

import base64
import os
import sqlite3
import sys

import pytest
import varnexhost
import VarnexWidgets
from rdkit import Chem
from support import answer_modals

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))

import demo_database  # noqa: E402
import query_engine  # noqa: E402
import query_tool_demo  # noqa: E402
import smarts_hierarchy  # noqa: E402

PROGRAM = os.environ.get("VARNEX_DEMO_PROGRAM", os.path.join(ROOT, "build", "bin", "varnex-demo"))


def canonical(smiles):
    return Chem.MolToSmiles(Chem.MolFromSmiles(smiles))


def test_round_trips_with_and_without_a_level():
    plain = VarnexWidgets.StructureQueryDialog()
    plain.setQuery(["CCO", "EQ", "0", "SMARTS"])
    selected = plain.selectedQuery()
    assert canonical(selected[0]) == "CCO"
    assert selected[1:] == ["EQ", "0", "SMARTS"]

    plain.setQuery(["c1ccccc1O", "LIKE", "0.75", "SMARTS"])
    assert plain.selectedQuery()[1:] == ["LIKE", "0.75", "SMARTS"]

    levelled = VarnexWidgets.StructureQueryDialog(True, True, "molfile")
    levelled.setQuery(["CCO", "EQ", "0", "SMARTS", "Salt"])
    selected = levelled.selectedQuery()
    assert len(selected) == 6 and selected[-1] == "Salt"
    record = base64.b64decode(selected[-2], validate=True).decode("ascii")
    assert record.endswith("$$$$\n")
    assert canonical(Chem.MolToSmiles(Chem.MolFromMolBlock(record))) == "CCO"
    with pytest.raises(TypeError):
        levelled.setQuery("CCO")


def test_match_types_smarts_and_levels():
    dialog = VarnexWidgets.StructureQueryDialog(False, False, "")
    dialog.setPossibleMatchTypes(["EXACT MATCH", "SUBSTRUCTURE", "substructure"])
    dialog.setQuery(["c1ccccc1", "IN", "0", "SMARTS"])
    assert dialog.selectedQuery()[1] == "IN"
    # SMARTS on: the substructure criterion is now drawn and written as SMARTS.
    dialog.setSmartsEnabled(True)
    dialog.setQuery(["c1ccccc1[OH]", "IN", "0", "SMARTS"])
    smarts = dialog.selectedQuery()[0]
    assert Chem.MolFromSmiles("Oc1ccccc1").HasSubstructMatch(Chem.MolFromSmarts(smarts))
    dialog.setAggregationLevels(["Batch"])  # no selector: nothing happens
    assert len(dialog.selectedQuery()) == 4


def test_delete_only_prints_and_run_returns_the_answer(capsys):
    dialog = VarnexWidgets.StructureQueryDialog(True, False, "")
    dialog.delete()
    assert capsys.readouterr().out == "StructureQueryDialog::delete function is no longer necessary\n"
    dialog.setAggregationLevels(["Batch", "Lot"])
    answer_modals(True)
    assert dialog.run() is True
    assert dialog.selectedQuery() == ["", "EQ", "0", "SMARTS", "Batch"]
    answer_modals(False)
    assert dialog.run() is False


@pytest.fixture
def demo_hierarchy():
    varnexhost.set_setting(smarts_hierarchy.SETTING, smarts_hierarchy.FOLDER, persistent=False)
    yield smarts_hierarchy.read_entries()
    varnexhost.set_setting(smarts_hierarchy.SETTING, None, persistent=False)


def test_a_predefined_criterion_previews_the_rows_rdkit_finds(tmp_path, demo_hierarchy):
    database = str(tmp_path / "demo.sqlite")
    demo_database.create_database(database, PROGRAM)
    names = ["Carboxylic acid", "Sulfonic acid"]
    # The criterion as the structure editor's library writes it.
    structure = query_tool_demo.criterion_xml("SMILES", "PREDEFINED", "IN", ", ".join(names))
    query = ('<?xml version="1.0"?><query datasource="%s" queryversion="1" aggregator="Concept" '
             'search_telvara_values="False"><property>ID</property><property>SMILES</property>'
             '%s</query>' % (query_tool_demo.SOURCE, structure))
    tool, engine = query_tool_demo.open_query_tool(database)
    tool.loadQuery(query)
    assert 'fieldtype="PREDEFINED"' in tool.currentQuery()

    def press():
        answer_modals(lambda window: False)  # Back from the preview
        varnexhost.click("", "previewButton")
        varnexhost.finish(False)

    varnexhost.single_shot(100, press)
    tool.run()
    assert engine.last is not None
    shown = sorted(line.split(",")[0] for line in engine.last.lines[1:])

    patterns = [Chem.MolFromSmarts(demo_hierarchy[name]) for name in names]
    expected = []
    for row in demo_database.read_sd_rows(PROGRAM):
        molecule = Chem.MolFromSmiles(row[2])
        if molecule is not None and any(molecule.HasSubstructMatch(p) for p in patterns):
            expected.append(row[0])
    assert len(expected) > 10
    assert shown == sorted(expected)

    # An unknown entry is refused with a message, not run.
    with pytest.raises(query_engine.QueryError):
        query_engine.run_query(database, query.replace("Sulfonic acid", "Sulfonic acids"),
                               engine.columns, smarts_entries=demo_hierarchy)


@pytest.mark.parametrize("operator", ["IN", "EQ"])
def test_an_unreadable_structure_replaces_the_drawing_without_a_box(operator):
    dialog = VarnexWidgets.StructureQueryDialog(False, True, "molfile")
    dialog.setQuery(["CCO[C@H](C)c1ccccc1", operator, "", "SMARTS"])
    assert dialog.selectedQuery()[0]
    opened = answer_modals(False, timeout_ms=0)  # cancels a box that a call might open
    dialog.setQuery(["C1CC[", operator, "", "SMARTS"])
    varnexhost.process_events()
    assert opened == []
    assert dialog.selectedQuery()[:4] == ["", operator, "0", "SMARTS"]


def _configuration_or_unspecified(molecule, strict, loose):
    """RDKit's own answer: the strict pattern found with chirality, or the pattern without
    stereo placed where the molecule leaves the pattern's stereo centre or bond unspecified."""
    if molecule.HasSubstructMatch(strict, useChirality=True):
        return True
    centres = [atom.GetIdx() for atom in strict.GetAtoms()
               if atom.GetChiralTag() != Chem.ChiralType.CHI_UNSPECIFIED]
    bonds = [(bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()) for bond in strict.GetBonds()
             if bond.GetStereo() != Chem.BondStereo.STEREONONE]
    for placement in molecule.GetSubstructMatches(loose, uniquify=False):
        if all(molecule.GetAtomWithIdx(placement[index]).GetChiralTag()
               == Chem.ChiralType.CHI_UNSPECIFIED for index in centres) and \
                all(molecule.GetBondBetweenAtoms(placement[begin], placement[end]).GetStereo()
                    == Chem.BondStereo.STEREONONE for begin, end in bonds):
            return True
    return False


# Criteria as the library writes a drawn (E)-oxime and a drawn centre, with RDKit's readings of
# the same configuration and of the same structure without stereo.
@pytest.mark.parametrize("written, strict, loose", [
    ("[#8]-;/?[#7]=[#6]-;/?c1ccccc1", "O/N=C/c1ccccc1", "ON=Cc1ccccc1"),
    ("[#8]-[#6@@?H](-[#6]-c1ccccc1)-c1ccccc1", "O[C@@H](Cc1ccccc1)c1ccccc1",
     "O[CH](Cc1ccccc1)c1ccccc1"),
])
def test_open_stereo_criteria_find_that_configuration_or_an_unspecified_one(
        tmp_path, written, strict, loose):
    database = str(tmp_path / "demo.sqlite")
    demo_database.create_database(database, PROGRAM)
    # Both configurations of one of the records besides it, as a database holds them.
    rows = [("MADE-%d" % number, Chem.MolToSmiles(Chem.MolFromSmiles(smiles)))
            for number, smiles in enumerate([strict, strict.replace("@@", "@").replace(
                "O/N=C/", "O/N=C\\")], 1)]
    connection = sqlite3.connect(database)
    with connection:
        connection.executemany("INSERT INTO compounds (ID, NAME, SMILES) VALUES (?, ?, ?)",
                               [(identifier, identifier, smiles) for identifier, smiles in rows])
    connection.close()

    query = ('<?xml version="1.0"?><query datasource="%s" queryversion="1" aggregator="Concept" '
             'search_telvara_values="False"><property>ID</property>%s</query>'
             % (query_tool_demo.SOURCE,
                query_tool_demo.criterion_xml("SMILES", "STRUCTURE", "IN", written)))
    result = query_engine.run_query(database, query, demo_database.columns())
    shown = sorted(line for line in result.lines[1:])

    strict_pattern, loose_pattern = Chem.MolFromSmarts(strict), Chem.MolFromSmarts(loose)
    connection = sqlite3.connect(database)
    records = connection.execute("SELECT ID, SMILES FROM compounds").fetchall()
    connection.close()
    expected = sorted(identifier for identifier, smiles in records
                      if Chem.MolFromSmiles(smiles) is not None and _configuration_or_unspecified(
                          Chem.MolFromSmiles(smiles), strict_pattern, loose_pattern))
    assert "MADE-1" in expected and "MADE-2" not in expected
    assert len(expected) > 2
    assert shown == expected
