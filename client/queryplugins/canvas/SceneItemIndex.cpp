/*
 * Maps model objects to their scene items through hashes keyed by object address. The index is
 * either full, where a miss is final, or partial, where a miss is passed on to the molecule
 * through m_rest. It owns neither items nor objects, and a partial index needs the molecule to
 * outlive it.
 */
#include "canvas/SceneItemIndex.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"

namespace {

/// Keeps the first item for an object: a later one holding it too is not found.
template <class Object, class Item>
void keepFirst(QHash<const Object*, Item*>& index, const Object* object, Item* item)
{
    // Items are added in child order, so keeping the first matches the molecule's own look-ups.
    if (object && !index.contains(object))
        index.insert(object, item);
}

template <class Object, class Item>
Item* lookUp(const QHash<const Object*, Item*>& index, const Object* object)
{
    return object ? index.value(object, nullptr) : nullptr;
}

} // namespace

SceneItemIndex::SceneItemIndex(const GraphicsMolecule& molecule)
{
    for (GraphicsAtom* item : molecule.atoms())
        add(item);
    for (GraphicsBond* item : molecule.bonds())
        keepFirst(m_bonds, item->bond().get(), item);
}

SceneItemIndex::SceneItemIndex(const GraphicsMolecule& molecule,
                               const std::vector<GraphicsAtom*>& atoms)
    : m_rest(&molecule)
{
    for (GraphicsAtom* item : atoms)
        add(item);
}

// One item can be entered under both its atom and its query atom; a null one of these is skipped.
void SceneItemIndex::add(GraphicsAtom* item)
{
    if (!item)
        return;
    ++layoutWork().atomItemsIndexed;
    keepFirst(m_atoms, item->atom().get(), item);
    keepFirst(m_queryAtoms, item->queryAtom().get(), item);
}

GraphicsAtom* SceneItemIndex::atomItem(const corvane::AtomPtr& atom) const
{
    GraphicsAtom* item = lookUp(m_atoms, atom.get());
    // The molecule is asked only after a miss in a partial index, and never for a null atom.
    return item || !m_rest || !atom ? item : m_rest->atomItem(atom);
}

GraphicsAtom* SceneItemIndex::queryAtomItem(const QueryAtomPtr& queryAtom) const
{
    GraphicsAtom* item = lookUp(m_queryAtoms, queryAtom.get());
    return item || !m_rest || !queryAtom ? item : m_rest->queryAtomItem(queryAtom);
}

GraphicsBond* SceneItemIndex::bondItem(const corvane::BondPtr& bond) const
{
    GraphicsBond* item = lookUp(m_bonds, bond.get());
    return item || !m_rest || !bond ? item : m_rest->bondItem(bond);
}
