#!/usr/bin/python3
"""Writes protonated_amines_3d.sdf: both senses of three small protonated tertiary amines, each
with hydrogens and an RDKit-embedded conformer (seeded), written by RDKit."""
import os

from rdkit import Chem
from rdkit.Chem import AllChem

TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "protonated_amines_3d.sdf")
SMILES = [
    "C[N@@H+](CCO)CC(=O)[O-]",
    "C[N@H+](CCO)CC(=O)[O-]",
    "C[N@@H+](CCO)Cc1ccccc1",
    "C[N@H+](CC(=O)[O-])Cc1ccccc1",
    "CC[N@@H+](C)CCO",
    "CC[N@H+](C)CCO",
]


def main():
    writer = Chem.SDWriter(TARGET)
    for index, smiles in enumerate(SMILES):
        molecule = Chem.AddHs(Chem.MolFromSmiles(smiles))
        parameters = AllChem.ETKDGv3()
        parameters.randomSeed = 7 + index
        if AllChem.EmbedMolecule(molecule, parameters) != 0:
            raise SystemExit(f"{smiles} could not be embedded")
        molecule.SetProp("_Name", smiles)
        writer.write(molecule)
    writer.close()


if __name__ == "__main__":
    main()
