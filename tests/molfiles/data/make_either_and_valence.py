#!/usr/bin/python3
"""Writes either_and_valence.sdf: small records whose meaning hangs on one molfile field. Wavy
"either" single bonds beside a double bond and at a stereo centre (2D and 3D), crossed double
bonds, V3000 continuation lines carrying a charge, a mass and a bond configuration, and valence
fields on carbon, sulfur, phosphorus and molybdenum, each in V2000 and V3000 where the field
exists in both. The 3D butene is an RDKit-embedded conformer (seeded) of the E isomer."""
import os

from rdkit import Chem
from rdkit.Chem import AllChem

TARGET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "either_and_valence.sdf")


def v2000(name, dimension, atoms, bonds):
    """atoms: (symbol, x, y, z[, valence]); bonds: (first, second, type, stereo)."""
    lines = [name + " V2000 " + dimension, "     Varnex          " + dimension, ""]
    lines.append("%3d%3d  0  0  0  0  0  0  0  0999 V2000" % (len(atoms), len(bonds)))
    for atom in atoms:
        symbol, x, y, z = atom[:4]
        valence = atom[4] if len(atom) > 4 else 0
        lines.append("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0%3d  0  0  0  0  0  0"
                     % (x, y, z, symbol, valence))
    lines += ["%3d%3d%3d%3d" % bond for bond in bonds]
    return "\n".join(lines + ["M  END"]) + "\n"


def v3000(name, dimension, atoms, bonds):
    """As v2000; the valence becomes VAL= and a bond's stereo its CFG= value."""
    lines = [name + " V3000 " + dimension, "     Varnex          " + dimension, "",
             "  0  0  0     0  0            999 V3000", "M  V30 BEGIN CTAB",
             "M  V30 COUNTS %d %d 0 0 0" % (len(atoms), len(bonds)), "M  V30 BEGIN ATOM"]
    for index, atom in enumerate(atoms):
        symbol, x, y, z = atom[:4]
        valence = " VAL=%d" % atom[4] if len(atom) > 4 else ""
        lines.append("M  V30 %d %s %.4f %.4f %.4f 0%s" % (index + 1, symbol, x, y, z, valence))
    lines += ["M  V30 END ATOM", "M  V30 BEGIN BOND"]
    for index, (first, second, kind, configuration) in enumerate(bonds):
        cfg = " CFG=%d" % configuration if configuration else ""
        lines.append("M  V30 %d %d %d %d%s" % (index + 1, kind, first, second, cfg))
    return "\n".join(lines + ["M  V30 END BOND", "M  V30 END CTAB", "M  END"]) + "\n"


def butene_3d():
    molecule = Chem.AddHs(Chem.MolFromSmiles("C/C=C/C"))
    parameters = AllChem.ETKDGv3()
    parameters.randomSeed = 1
    if AllChem.EmbedMolecule(molecule, parameters) != 0:
        raise SystemExit("butene could not be embedded")
    molecule = Chem.RemoveHs(molecule)
    conformer = molecule.GetConformer()
    return [("C",) + tuple(conformer.GetAtomPosition(i)) for i in range(4)]


def records():
    butene = [("C", 0, 0, 0), ("C", 1.299, 0.75, 0), ("C", 2.5981, 0, 0), ("C", 3.8971, 0.75, 0)]
    centre_3d = [("C", 0, 0, 0), ("F", 1.0, 0, 0.3), ("Cl", -0.5, 0.866, 0.3),
                 ("Br", -0.5, -0.866, 0.3), ("I", 0, 0, -1.0)]
    centre_2d = [("C", 0, 0, 0), ("F", 1.5, 0, 0), ("Cl", -1.5, 0, 0), ("Br", 0, 1.5, 0),
                 ("I", 0, -1.5, 0)]
    acetone = [("C", 0, 0, 0), ("C", 1.299, 0.75, 0, 4), ("O", 1.299, 2.25, 0), ("C", 2.598, 0, 0)]
    dmso = [("C", 0, 0, 0), ("S", 1.299, 0.75, 0, 4), ("O", 1.299, 2.25, 0), ("C", 2.598, 0, 0)]
    phosphate = [("P", 0, 0, 0, 5), ("O", 0, 1.5, 0), ("O", 1.5, 0, 0), ("O", -1.5, 0, 0),
                 ("O", 0, -1.5, 0), ("C", 2.5, 0, 0), ("C", -2.5, 0, 0), ("C", 0, -2.5, 0)]
    phosphate_bonds = [(1, 2, 2, 0), (1, 3, 1, 0), (1, 4, 1, 0), (1, 5, 1, 0), (3, 6, 1, 0),
                       (4, 7, 1, 0), (5, 8, 1, 0)]
    trioxide = [("Mo", 0, 0, 0, 6), ("O", 0, 1.5, 0), ("O", 1.3, -0.75, 0), ("O", -1.3, -0.75, 0)]
    chain = [(1, 2, 1, 0), (2, 3, 2, 0), (2, 4, 1, 0)]
    wavy_butene = v3000("butene wavy continued", "2D", butene,
                        [(1, 2, 1, 2), (2, 3, 2, 0), (3, 4, 1, 0)])
    wavy_butene = wavy_butene.replace("M  V30 1 1 1 2 CFG=2\n", "M  V30 1 1 1 -\nM  V30 2 CFG=2\n")
    wavy_butene = wavy_butene.replace("M  V30 4 C 3.8971 0.7500 0.0000 0\n",
                                      "M  V30 4 C 3.8971 0.7500 -\nM  V30 0.0000 0\n")
    methoxide = ("methoxide continued V3000 2D\n     Varnex          2D\n\n"
                 "  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
                 "M  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0.0000 0.0000 0.0000 0\n"
                 "M  V30 2 O 1.5000 0.0000 0.0000 0 -\nM  V30 CHG=-1 -\nM  V30 MASS=17\n"
                 "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\n"
                 "M  V30 END CTAB\nM  END\n")
    return [
        v2000("butene wavy", "2D", butene, [(1, 2, 1, 4), (2, 3, 2, 0), (3, 4, 1, 0)]),
        v3000("butene wavy", "2D", butene, [(1, 2, 1, 2), (2, 3, 2, 0), (3, 4, 1, 0)]),
        v2000("butene wavy at the double bond", "2D", butene,
              [(2, 1, 1, 4), (2, 3, 2, 0), (3, 4, 1, 0)]),
        v2000("butene wavy", "3D", butene_3d(), [(1, 2, 1, 4), (2, 3, 2, 0), (3, 4, 1, 0)]),
        v3000("butene wavy", "3D", butene_3d(), [(1, 2, 1, 2), (2, 3, 2, 0), (3, 4, 1, 0)]),
        v2000("butene crossed", "2D", butene, [(1, 2, 1, 0), (2, 3, 2, 3), (3, 4, 1, 0)]),
        v3000("butene crossed", "2D", butene, [(1, 2, 1, 0), (2, 3, 2, 2), (3, 4, 1, 0)]),
        v2000("centre wavy", "3D", centre_3d, [(1, 2, 1, 4), (1, 3, 1, 0), (1, 4, 1, 0),
                                                (1, 5, 1, 0)]),
        v3000("centre wavy", "3D", centre_3d, [(1, 2, 1, 2), (1, 3, 1, 0), (1, 4, 1, 0),
                                                (1, 5, 1, 0)]),
        v2000("centre wavy and wedged", "2D", centre_2d,
              [(1, 2, 1, 4), (1, 3, 1, 0), (1, 4, 1, 1), (1, 5, 1, 0)]),
        v3000("centre wavy and wedged", "2D", centre_2d,
              [(1, 2, 1, 2), (1, 3, 1, 0), (1, 4, 1, 1), (1, 5, 1, 0)]),
        wavy_butene,
        methoxide,
        v2000("acetone valence", "2D", acetone, chain),
        v3000("acetone valence", "2D", acetone, chain),
        v2000("dimethyl sulfoxide valence", "2D", dmso, chain),
        v3000("dimethyl sulfoxide valence", "2D", dmso, chain),
        v2000("trimethyl phosphate valence", "2D", phosphate, phosphate_bonds),
        v3000("trimethyl phosphate valence", "2D", phosphate, phosphate_bonds),
        v2000("molybdenum trioxide valence", "2D", trioxide,
              [(1, 2, 2, 0), (1, 3, 2, 0), (1, 4, 2, 0)]),
        v3000("molybdenum trioxide valence", "2D", trioxide,
              [(1, 2, 2, 0), (1, 3, 2, 0), (1, 4, 2, 0)]),
    ]


def main():
    with open(TARGET, "w") as target:
        for record in records():
            if Chem.MolFromMolBlock(record) is None:
                raise SystemExit("RDKit cannot read:\n" + record)
            target.write(record + "$$$$\n")


if __name__ == "__main__":
    main()
