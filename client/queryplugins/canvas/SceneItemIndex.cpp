#include "canvas/SceneItemIndex.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"

namespace {

/// Keeps the first item for an object: a later one holding it too is not found.
template <class Object, class Item>
void keepFirst(QHash<const Object*, Item*>& index, const Object* object, Item* item)
{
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

void SceneItemIndex::add(GraphicsAtom* item)
{
    if (!item)
        return;
    keepFirst(m_atoms, item->atom().get(), item);
    keepFirst(m_queryAtoms, item->queryAtom().get(), item);
}

GraphicsAtom* SceneItemIndex::atomItem(const corvane::AtomPtr& atom) const
{
    return lookUp(m_atoms, atom.get());
}

GraphicsAtom* SceneItemIndex::queryAtomItem(const QueryAtomPtr& queryAtom) const
{
    return lookUp(m_queryAtoms, queryAtom.get());
}

GraphicsBond* SceneItemIndex::bondItem(const corvane::BondPtr& bond) const
{
    return lookUp(m_bonds, bond.get());
}
