#!/usr/bin/python3
"""Writes nci_first_200_3d.sdf: an RDKit-embedded conformer (seeded) of each record of RDKit's
NCI first_200.props.sdf, with hydrogens, written by RDKit. Data items are left out."""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

SOURCE = "/usr/share/RDKit/Data/NCI/first_200.props.sdf"
TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "nci_first_200_3d.sdf")


def main():
    writer = Chem.SDWriter(TARGET)
    for index, molecule in enumerate(Chem.SDMolSupplier(SOURCE)):
        if molecule is None:
            sys.exit(f"record {index} is unreadable")
        name = molecule.GetProp("_Name")
        embedded = Chem.AddHs(molecule)
        parameters = AllChem.ETKDGv3()
        parameters.randomSeed = 42 + index
        if AllChem.EmbedMolecule(embedded, parameters) != 0:
            sys.exit(f"record {index} could not be embedded")
        for key in list(embedded.GetPropNames()):
            embedded.ClearProp(key)
        embedded.SetProp("_Name", name)
        writer.write(embedded)
    writer.close()


if __name__ == "__main__":
    main()
