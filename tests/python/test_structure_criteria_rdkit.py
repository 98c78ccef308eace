"""Structure criteria as the database reads them: every SMARTS, SMILES and Base64 molfile that a
structure criterion of StructureQueryDialog writes is read by RDKit as what it is labelled, finds
its own molecule with stereo matching on and does not find that molecule's other stereoisomer."""

import base64
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

import pytest
import varnexhost
import VarnexWidgets
from rdkit import Chem, RDLogger
from support import delete_released_windows
from rdkit.Chem.EnumerateStereoisomers import EnumerateStereoisomers, StereoEnumerationOptions

RDLogger.DisableLog("rdApp.*")

NCI = "/usr/share/RDKit/Data/NCI/first_5K.smi"

# Fused heteroaromatics, dyes and the structures the database once read otherwise.
NAMED = [
    "CC1=CN2N=NN=C2C(=C1)[N+]([O-])=O",
    "CCN(CC)C1=CC=C2C=C3C=CC(C=C3OC2=C1)=[N+](CC)CC",
    "OC(=O)C1=C(C=CC=C1)C2=C3C=CC(=O)C(=C3OC4=C2C=CC(=C4Br)O)Br",
    "[O-][N+](=O)C(=CC1=CC=CC=C1)C2=CC=CC=C2",
    "Cc1ccccc1[C@@H](c1ccccc1)N(C)C",
    "Cc1ccccc1[C@H](c1ccccc1)N(C)C",
    "CCO[C@H](C)c1ccccc1",
    "C[C@@H](O)CC",
    "C/C=C/c1ccccc1",
    "C/C=C\\c1ccccc1",
    "Cn1cnc2c1c(=O)n(C)c(=O)n2C",
    "c1ccc2[nH]ccc2c1",
    "c1ccc2ncccc2c1",
    "c1nc2cncnc2[nH]1",
    "c1ccc2occc2c1",
    "c1ccc2scnc2c1",
    "c1cnc2nccnc2n1",
    "O=c1ccc2ccccc2o1",
    "c1ccn2ccnc2c1",
    "c1ccc2c(c1)[nH]c1ccccc12",
    "CCN1c2ccccc2[S@](=O)c2cc([N+](=O)[O-])ccc21",
    "CCN1c2ccccc2[S@@](=O)c2cc([N+](=O)[O-])ccc21",
    "C1=CC=C(C=C1)[C@@H](C)O",
    # Kekulé forms are written from the drawing: the sulfur's and phosphorus' lone pair.
    "CCN1C2=CC=CC=C2[S@](=O)C2=CC(=CC=C21)[N+](=O)[O-]",
    "C[P@](CC)C1=CC=CC=C1",
    "C[S@@+](CC)C1=CC=CC=C1",
    "[C@@H]1(O)CCCCC1N",
]


def potential_stereo(mol):
    """Unassigned tetrahedral centres and double bonds RDKit would give a configuration."""
    centres = bonds = 0
    for info in Chem.FindPotentialStereo(mol):
        if info.specified != Chem.StereoSpecified.Unspecified:
            continue
        if info.type == Chem.StereoType.Atom_Tetrahedral:
            centres += 1
        elif info.type == Chem.StereoType.Bond_Double:
            bonds += 1
    return centres, bonds


def both_configurations(smiles):
    """One stereoisomer of a record with every stereo element set, and its other one."""
    options = StereoEnumerationOptions(onlyUnassigned=True, maxIsomers=2, rand=None, unique=True)
    isomers = list(EnumerateStereoisomers(Chem.MolFromSmiles(smiles), options=options))
    return [Chem.MolToSmiles(isomer) for isomer in isomers[:1]] + [other(
        Chem.MolToSmiles(isomers[0]))]


def other(smiles):
    """The other stereoisomer: every centre and every double bond of the structure turned."""
    mol = Chem.MolFromSmiles(smiles)
    for atom in mol.GetAtoms():
        if atom.GetChiralTag() in (Chem.ChiralType.CHI_TETRAHEDRAL_CW,
                                   Chem.ChiralType.CHI_TETRAHEDRAL_CCW):
            atom.InvertChirality()
    for bond in mol.GetBonds():
        flipped = {Chem.BondStereo.STEREOE: Chem.BondStereo.STEREOZ,
                   Chem.BondStereo.STEREOZ: Chem.BondStereo.STEREOE,
                   Chem.BondStereo.STEREOCIS: Chem.BondStereo.STEREOTRANS,
                   Chem.BondStereo.STEREOTRANS: Chem.BondStereo.STEREOCIS}
        if bond.GetStereo() in flipped:
            bond.SetStereo(flipped[bond.GetStereo()])
    return Chem.MolToSmiles(mol)


def table():
    """The issue's and the named structures, then NCI records: every 125th, charged ones, and
    both configurations of records with a stereo centre and of records with an E/Z bond."""
    records = []
    with open(NCI) as lines:
        for line in lines:
            smiles = line.split()[0]
            mol = Chem.MolFromSmiles(smiles)
            # Larger structures would only slow the table.
            if mol is not None and mol.GetNumAtoms() <= 40:
                records.append((smiles, mol))
    rows = list(NAMED)
    rows += [smiles for smiles, _ in records[::125]]
    charged = [smiles for smiles, mol in records
               if any(atom.GetFormalCharge() for atom in mol.GetAtoms())]
    rows += charged[::20][:15]
    # Three-connected sulfur, phosphorus and nitrogen centres are read apart.
    centres = [smiles for smiles, mol in records if potential_stereo(mol) == (1, 0)
               and not any(atom.GetSymbol() in ("S", "P", "N") and atom.GetDegree() == 3
                           for atom in mol.GetAtoms())]
    bonds = [smiles for smiles, mol in records if potential_stereo(mol) == (0, 1)]
    for chosen in centres[::7][:12] + bonds[::5][:12]:
        rows += both_configurations(chosen)
    unique = []
    for smiles in rows:
        if smiles not in unique:
            unique.append(smiles)
    return unique


TABLE = table()


def isomeric(smiles):
    return Chem.MolToSmiles(Chem.MolFromSmiles(smiles))


def expect_reads_as_itself(smiles, written, label):
    """A written query finds the structure it was made from, with stereo on, and not the other
    stereoisomer; the written text reads in RDKit as what it is labelled."""
    own = Chem.MolFromSmiles(smiles)
    assert written is not None, "%s unreadable for %s" % (label, smiles)
    assert own.HasSubstructMatch(written, useChirality=True), "%s misses %s" % (label, smiles)
    turned = other(smiles)
    if isomeric(turned) != isomeric(smiles):
        assert not Chem.MolFromSmiles(turned).HasSubstructMatch(written, useChirality=True), (
            "%s finds the other stereoisomer %s of %s" % (label, turned, smiles))


def molfile(encoded):
    text = base64.b64decode(encoded, validate=True).decode("ascii")
    assert text.endswith("$$$$\n")
    return Chem.MolFromMolBlock(text)


def expect_written_values(smiles, operator, values):
    """values: the criterion's query text, then its Base64 molfile."""
    assert varnexhost.window() is None, "a modal window opened"
    text, encoded = values[0], values[-1]
    if operator == "IN":
        expect_reads_as_itself(smiles, Chem.MolFromSmarts(text), "SMARTS " + text)
        expect_reads_as_itself(smiles, molfile(encoded), "query molfile")
    else:
        written = Chem.MolFromSmiles(text)
        assert written is not None and isomeric(text) == isomeric(smiles), (
            "SMILES %s for %s" % (text, smiles))
        expect_reads_as_itself(smiles, written, "SMILES " + text)
        expect_record_reads_as_itself(smiles, encoded)


def open_double_bonds(smiles):
    return potential_stereo(Chem.MolFromSmiles(smiles))[1] > 0


def expect_record_reads_as_itself(smiles, encoded):
    record = molfile(encoded)
    assert record is not None and Chem.MolToSmiles(record) == isomeric(smiles), (
        "SD record for %s" % smiles)
    expect_reads_as_itself(smiles, record, "SD record")


def test_the_table_holds_every_kind_of_structure():
    mols = [Chem.MolFromSmiles(smiles) for smiles in TABLE]
    assert len(TABLE) >= 100
    assert sum("@" in smiles for smiles in TABLE) >= 20
    assert sum("/" in smiles or "\\" in smiles for smiles in TABLE) >= 20
    assert sum(any(atom.GetFormalCharge() for atom in mol.GetAtoms()) for mol in mols) >= 15


@pytest.mark.parametrize("operator", ["IN", "EQ"])
def test_dialog_criteria_read_in_rdkit_as_drawn(operator):
    dialog = VarnexWidgets.StructureQueryDialog(False, True, "molfile")
    failures = []
    for smiles in TABLE:
        dialog.setQuery([smiles, operator, "", "SMARTS"])
        selected = dialog.selectedQuery()
        assert selected[1] == operator
        try:
            expect_written_values(smiles, operator, [selected[0], selected[-1]])
        except AssertionError as failure:
            failures.append(str(failure))
    assert not failures, "\n".join(failures)


def test_an_exact_match_record_leaves_an_open_double_bond_open():
    dialog = VarnexWidgets.StructureQueryDialog(False, True, "molfile")
    for smiles in [smiles for smiles in TABLE if open_double_bonds(smiles)]:
        dialog.setQuery([smiles, "EQ", "", "SMARTS"])
        expect_record_reads_as_itself(smiles, dialog.selectedQuery()[-1])


PROPERTIES = ('<properties><outline name="Compound"><property type="STRUCTURE">SMILES</property>'
              '</outline></properties>')


def window_query(criteria):
    return ('<?xml version="1.0"?><query datasource="Compounds" notes="" queryname="q" '
            'queryversion="1" aggregator="Concept" search_telvara_values="False">%s</query>'
            % "".join('<criteria field="SMILES" fieldtype="STRUCTURE" operator="%s">'
                      '<value>%s</value></criteria>' % (operator, escape(text))
                      for operator, text in criteria))


def written_criteria(tool):
    return [[value.text or "" for value in element.findall("value")]
            for element in ElementTree.fromstring(tool.currentQuery()).findall("criteria")]


@pytest.mark.parametrize("operator", ["IN", "EQ"])
def test_query_window_criteria_read_in_rdkit_as_drawn(operator):
    """A saved query's structure criteria, loaded into the query window of a source that takes
    SMARTS and molfiles, are written as that source reads them, with no editor opened."""
    delete_released_windows()
    tool = VarnexWidgets.QueryTool()
    tool.loadSourceDetails("Compounds", PROPERTIES, False, True)
    tool.setStructureQueryOutput("Compounds", "molfile")
    failures = []
    batch = 20
    for first in range(0, len(TABLE), batch):
        rows = TABLE[first:first + batch]
        tool.loadQuery(window_query([(operator, smiles) for smiles in rows]))
        written = written_criteria(tool)
        assert len(written) == len(rows)
        for smiles, values in zip(rows, written):
            try:
                assert len(values) == 2, "values %s for %s" % (values, smiles)
                expect_written_values(smiles, operator, values)
            except AssertionError as failure:
                failures.append(str(failure))
    assert not failures, "\n".join(failures)


def test_query_window_criteria_follow_the_source_they_are_loaded_for():
    """The same saved criterion written for a source without SMARTS or molfiles: a SMILES, and
    an unreadable structure kept as it was stored."""
    delete_released_windows()
    tool = VarnexWidgets.QueryTool()
    tool.loadSourceDetails("Compounds", PROPERTIES, False, False)
    kekule = "C1=CC=C(C=C1)[C@@H](C)O"
    tool.loadQuery(window_query([("IN", kekule), ("IN", "C1CC["), ("EQ", "C/C=C/C")]))
    written = written_criteria(tool)
    assert varnexhost.window() is None, "a modal window opened"
    assert len(written) == 3 and all(len(values) == 1 for values in written), written
    assert isomeric(written[0][0]) == isomeric(kekule)
    assert written[1] == ["C1CC["]
    assert isomeric(written[2][0]) == isomeric("C/C=C/C")
