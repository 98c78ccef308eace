#!/usr/bin/python3
"""Writes the RXN fixtures of the reaction tests with RDKit (run once; the files are committed)."""
from rdkit.Chem import rdChemReactions, rdDepictor

REACTIONS = {
    "esterification": "[CH3:1][C:2](=[O:3])[OH:4].[OH:5][CH2:6][CH3:7]>>"
                      "[CH3:1][C:2](=[O:3])[O:5][CH2:6][CH3:7].[OH2:4]",
    "amide": "[CH3:1][C:2](=[O:3])O.[NH2:4][CH2:5][c:6]1[cH:7][cH:8][cH:9][cH:10][cH:11]1>>"
             "[CH3:1][C:2](=[O:3])[NH:4][CH2:5][c:6]1[cH:7][cH:8][cH:9][cH:10][cH:11]1",
    "suzuki": "[Br:1][c:2]1[cH:3][cH:4][cH:5][cH:6][cH:7]1.OB(O)[c:8]1[cH:9][cH:10][cH:11][cH:12][cH:13]1>>"
              "[c:2]1(-[c:8]2[cH:9][cH:10][cH:11][cH:12][cH:13]2)[cH:3][cH:4][cH:5][cH:6][cH:7]1.[Br-:1]",
}
# A query reaction: an atom list, charges in the property block.
QUERY = "[C,N:1][C:2](=[O:3])[O-:4].[NH4+]>>[C,N:1][C:2](=[O:3])[O:4]"


def load(text, smiles, mapped):
    reaction = rdChemReactions.ReactionFromSmarts(text, useSmiles=smiles)
    for template in list(reaction.GetReactants()) + list(reaction.GetProducts()):
        template.UpdatePropertyCache(strict=False)
        rdDepictor.Compute2DCoords(template)
        if not mapped:
            for atom in template.GetAtoms():
                atom.SetAtomMapNum(0)
    return reaction


def write(name, reaction, v3000):
    block = (rdChemReactions.ReactionToV3KRxnBlock if v3000 else rdChemReactions.ReactionToRxnBlock)(reaction)
    with open(name, "w") as out:
        out.write(block)


write("esterification_mapped_v2000.rxn", load(REACTIONS["esterification"], True, True), False)
write("esterification_mapped_v3000.rxn", load(REACTIONS["esterification"], True, True), True)
write("amide_mapped_v2000.rxn", load(REACTIONS["amide"], True, True), False)
write("amide_unmapped_v3000.rxn", load(REACTIONS["amide"], True, False), True)
write("suzuki_mapped_v3000.rxn", load(REACTIONS["suzuki"], True, True), True)
write("suzuki_unmapped_v2000.rxn", load(REACTIONS["suzuki"], True, False), False)
write("query_lists_charges_v2000.rxn", load(QUERY, False, True), False)
write("query_lists_charges_v3000.rxn", load(QUERY, False, True), True)
