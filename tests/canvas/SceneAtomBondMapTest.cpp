// The scene's atom and bond map pairs each item's model object with its query object in child
// order, as insertAtom and insertBond would pair them one item after the other: an object that
// two items hold is paired once, and an item without a query object pairs its object with none.

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"

#include <gtest/gtest.h>

namespace {

/// The map as the pair-by-pair inserts make it.
corvane::AtomBondMap insertedMap(const GraphicsMolecule& scene)
{
    corvane::AtomBondMap map;
    for (const GraphicsAtom* atom : scene.atoms())
        map.insertAtom(atom->atom(), atom->queryAtom());
    for (const GraphicsBond* bond : scene.bonds())
        map.insertBond(bond->bond(), bond->queryBond());
    return map;
}

} // namespace

TEST(SceneAtomBondMap, PairsAsTheInsertsOneItemAfterTheOtherPairThem)
{
    GraphicsMolecule scene;
    scene.setMolecule(moleculeFromSmiles("C[C@H](N)C(=O)O"), true);
    const QList<GraphicsAtom*> atoms = scene.atoms();
    const QList<GraphicsBond*> bonds = scene.bonds();
    ASSERT_GE(atoms.size(), 6);
    ASSERT_GE(bonds.size(), 5);
    // An item without a query atom, then two items holding one atom, the first without a query
    // atom and the second with one, then a third holding it again.
    atoms[1]->setQueryAtom(nullptr);
    GraphicsAtom* sharing = scene.createAtomItem(atoms[1]->atom());
    GraphicsAtom* sharingAgain = scene.createAtomItem(atoms[1]->atom());
    ASSERT_TRUE(sharing && sharing->queryAtom() && sharingAgain);
    atoms[3]->setQueryAtom(nullptr);
    bonds[0]->setQueryBond(nullptr);
    bonds[2]->setBond(bonds[1]->bond());

    const corvane::AtomBondMap expected = insertedMap(scene);
    const corvane::AtomBondMap map = sceneAtomBondMap(scene);
    EXPECT_EQ(map.atomPairs, expected.atomPairs);
    EXPECT_EQ(map.bondPairs, expected.bondPairs);
    EXPECT_EQ(map.atomPairs.size(), std::size_t(scene.atoms().size()) - 1)
        << "the third item holding the atom is left out";
}
