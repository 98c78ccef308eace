#!/usr/bin/python3
"""Writes tied_alkene_3d.mol: an RDKit-embedded conformer (seeded), with hydrogens, of an alkene
whose one end carries two enantiomeric 1-hydroxyethyl groups (its E/Z is settled by their
configurations alone) on a chain of five trans-1,4-cyclohexylene rings (ten ring-stereo centres
whose ligands tie by constitution) and a long hydroxyalkyl tail: 239 atoms in one 3D record."""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

SMILES = ("C[C@@H](O)/C([C@H](C)O)=C/[C@H]1CC[C@@H](CC1)"
          + "[C@H]1CC[C@@H](CC1)" * 4 + "C" * 46 + "O")
TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tied_alkene_3d.mol")


def main():
    molecule = Chem.AddHs(Chem.MolFromSmiles(SMILES))
    parameters = AllChem.ETKDGv3()
    parameters.randomSeed = 54
    parameters.useRandomCoords = True
    if AllChem.EmbedMolecule(molecule, parameters) != 0:
        sys.exit("could not be embedded")
    molecule.SetProp("_Name", "tied alkene")
    with open(TARGET, "w") as target:
        target.write(Chem.MolToMolBlock(molecule))


if __name__ == "__main__":
    main()
