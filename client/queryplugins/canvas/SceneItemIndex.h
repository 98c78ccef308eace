#pragma once

// The items of a scene molecule by the model objects they hold, for passes that look up many of
// them: each look-up costs the same however large the drawing, where GraphicsMolecule's own
// look-ups walk every item.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "query/QueryAtom.h"

#include <QHash>

#include <vector>

class GraphicsAtom;
class GraphicsBond;
class GraphicsMolecule;

class SceneItemIndex
{
public:
    /// The molecule's items as they are now; items made later are added with add.
    explicit SceneItemIndex(const GraphicsMolecule& molecule);
    /// Only the given atom items of the molecule, in child order, and no bond items: an atom or
    /// query atom no other item holds is found among them, any other is looked up in the
    /// molecule, which finds the first item holding it.
    SceneItemIndex(const GraphicsMolecule& molecule, const std::vector<GraphicsAtom*>& atoms);

    /// The first item in child order holding that very object, as GraphicsMolecule::atomItem,
    /// queryAtomItem and bondItem give it; null for a null object.
    GraphicsAtom* atomItem(const corvane::AtomPtr& atom) const;
    GraphicsAtom* queryAtomItem(const QueryAtomPtr& queryAtom) const;
    GraphicsBond* bondItem(const corvane::BondPtr& bond) const;

    /// An item added to the molecule after every item indexed, so last in child order.
    void add(GraphicsAtom* item);

private:
    /// The molecule to look up what the index does not hold; null when it holds every item.
    const GraphicsMolecule* m_rest = nullptr;
    QHash<const corvane::Atom*, GraphicsAtom*> m_atoms;
    QHash<const QueryAtom*, GraphicsAtom*> m_queryAtoms;
    QHash<const corvane::Bond*, GraphicsBond*> m_bonds;
};

/// addHydrogenAtomItem with the heavy atoms' items looked up in the index, to which the new
/// item is added.
GraphicsAtom* addHydrogenAtomItem(const corvane::AtomPtr& hydrogen,
                                  const corvane::Molecule& molecule, GraphicsMolecule& scene,
                                  SceneItemIndex& items);
