/*
 * Splits a drawing into connected parts and remembers, part by part, the values, visibility and
 * positions found after a layout, so that a later one can tell which parts differ. The parts are
 * built from the items, or carried through small edits by update(); changes() then compares them
 * with the records, and keep() stores the new state once the layout is done. Both share m_drawing,
 * the records and m_matched, whose pointers lead into the records, so nothing may replace the
 * records between the two calls.
 */
#include "canvas/KeptLayout.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "canvas/LayoutWork.h"
#include "canvas/snapshot/SceneSnapshotRecords.h"

#include <bit>
#include <numeric>
#include <unordered_set>

namespace {

// Compares the bits, so 0.0 and -0.0 count as different points while a NaN equals the same NaN;
// operator== of QPointF is fuzzy and would take a slightly moved item for one that stayed.
bool samePoint(const QPointF& a, const QPointF& b)
{
    return std::bit_cast<std::uint64_t>(a.x()) == std::bit_cast<std::uint64_t>(b.x()) &&
           std::bit_cast<std::uint64_t>(a.y()) == std::bit_cast<std::uint64_t>(b.y());
}

/// Every value of the atoms but the id, which each build of the molecule gives anew; floats by
/// their bits.
bool sameValues(const corvane::Atom& a, const corvane::Atom& b)
{
    return sameArchivedValuesButId(a, b) && std::bit_cast<std::uint64_t>(a.partialCharge()) ==
                                                std::bit_cast<std::uint64_t>(b.partialCharge());
}

bool sameValues(const corvane::Bond& a, const corvane::Bond& b)
{
    return a.entries() == b.entries() && a.type() == b.type() && a.wedge() == b.wedge() &&
           a.doubleBondStereo() == b.doubleBondStereo();
}

/// What the layout reads of a bond's query: the type its model bond is drawn with in the query
/// sketcher (-1 for none).
int drawnTypeOf(const GraphicsBond& item, bool queryMode)
{
    if (!queryMode || !item.queryBond())
        return -1;
    const GraphicsAtom* begin = item.beginAtom();
    const GraphicsAtom* end = item.endAtom();
    return drawnQueryBondType(*item.queryBond(), begin ? begin->queryAtom().get() : nullptr,
                              end ? end->queryAtom().get() : nullptr);
}

/// True when the item, a child of a molecule of that scale, lies where moving it to its atom's
/// position puts it.
bool liesAtItsAtom(const GraphicsAtom& item, double scale)
{
    const corvane::AtomPtr atom = item.atom();
    if (!atom || atom->position().isUndefined())
        return true;
    if (!item.transform().isIdentity())
        return false;
    const corvane::XYCoordinate& p = atom->position();
    // The centre of the label, not the item's origin, goes over the atom: for a scene point (100,
    // 50) and a label centred on (4, -2) the item has to be at (96, 52).
    return samePoint(item.pos(),
                     modelToScene(QPointF(p.x(), p.y()), scale) - item.labelRect().center());
}

} // namespace

DrawingParts::DrawingParts(const GraphicsMolecule& molecule)
    : DrawingParts(molecule.atoms(), molecule.bonds())
{
}

// Groups the items by union-find over the bonds, then numbers the groups in a walk over the items.
// Items 0 to 3 with bonds 2-3 and 0-3 give the parts {0, 2, 3} and {1}, and partOfItem 0, 1, 0, 0.
DrawingParts::DrawingParts(const QList<GraphicsAtom*>& atomItems,
                           const QList<GraphicsBond*>& bondItems)
{
    ++layoutWork().partWalks;
    const std::size_t count = std::size_t(atomItems.size());
    // Until the parts are known, the index of each item is its index among all of them.
    m_places.reserve(qsizetype(count));
    for (std::size_t index = 0; index < count; ++index)
        m_places.insert(atomItems[qsizetype(index)], {0, index});
    std::vector<std::size_t> root(count);
    std::iota(root.begin(), root.end(), std::size_t(0));
    const auto find = [&root](std::size_t index) {
        while (root[index] != index)
            index = root[index] = root[root[index]];
        return index;
    };
    for (const GraphicsBond* item : bondItems) {
        const auto begin = m_places.constFind(item->beginAtom());
        const auto end = m_places.constFind(item->endAtom());
        if (begin == m_places.cend() || end == m_places.cend())
            continue;
        const std::size_t a = find(begin->index);
        const std::size_t b = find(end->index);
        // The part is named by its first atom item.
        if (a != b)
            root[std::max(a, b)] = std::min(a, b);
    }
    std::vector<std::size_t> partOfRoot(count, ~std::size_t(0));
    partOfItem.reserve(count);
    // A root is the smallest index of its part, so it is the first item met here; parts are
    // therefore numbered in the order of their first atoms, and the atoms within a part stay in
    // child order.
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t top = find(index);
        if (partOfRoot[top] == ~std::size_t(0)) {
            partOfRoot[top] = atoms.size();
            atoms.emplace_back();
        }
        const std::size_t part = partOfRoot[top];
        GraphicsAtom* item = atomItems[qsizetype(index)];
        m_places[item] = {part, atoms[part].size()};
        atoms[part].push_back(item);
        partOfItem.push_back(part);
    }
    // Runs parallel to atoms, with an empty list for a lone atom. A bond goes by its begin atom,
    // so one whose end atom is outside the list is still entered, and one whose begin atom is
    // outside is left out.
    bonds.resize(atoms.size());
    for (GraphicsBond* item : bondItems)
        if (const Place* place = placeOf(item->beginAtom()))
            bonds[place->part].push_back(item);
}

// The pointer leads into the hash, so it holds only until the next insertion or removal there.
const DrawingParts::Place* DrawingParts::placeOf(const GraphicsAtom* item) const
{
    const auto found = m_places.constFind(item);
    return found == m_places.cend() ? nullptr : &*found;
}

void DrawingParts::numberAtomsOf(std::size_t part)
{
    for (std::size_t index = 0; index < atoms[part].size(); ++index)
        m_places[atoms[part][index]].index = index;
}

// The first loops only check and collect, and the later ones change the parts, so a refusal leaves
// them untouched. Indices of the remaining atoms are put right last.
bool DrawingParts::update(const std::vector<Removal>& removed,
                          const std::vector<GraphicsAtom*>& added)
{
    std::unordered_set<const GraphicsAtom*> gone;
    for (const Removal& removal : removed)
        gone.insert(removal.item);
    // Checked first: the parts change only when all of it holds.
    std::vector<std::pair<GraphicsAtom*, std::size_t>> joining;
    for (GraphicsAtom* item : added) {
        if (gone.count(item))
            continue;
        std::size_t part = ~std::size_t(0);
        // An added item bonded to another added one is refused too, since that neighbour has no
        // place until the joining loop below.
        for (const GraphicsAtom* neighbour : item->neighbours()) {
            const Place* place = placeOf(neighbour);
            if (!place || (part != ~std::size_t(0) && part != place->part))
                return false;
            part = place->part;
        }
        if (part == ~std::size_t(0))
            return false;
        joining.emplace_back(item, part);
    }
    for (const Removal& removal : removed) {
        const Place* place = placeOf(removal.item);
        if (!place)
            continue;
        // Parts are ordered by their first atoms, so losing that one could move the part among the
        // others; a part of a single atom is refused by the same test.
        if (removal.bonds.size() > 1 || atoms[place->part].front() == removal.item)
            return false;
    }
    // Appending keeps child order because added items come after all others. No bond is entered
    // twice, as two added items bonded to each other were refused above.
    for (const auto& [item, part] : joining) {
        m_places.insert(item, {part, atoms[part].size()});
        atoms[part].push_back(item);
        for (GraphicsBond* bond : item->bonds())
            bonds[part].push_back(bond);
    }
    std::vector<std::size_t> shortened;
    for (const Removal& removal : removed) {
        const Place* place = placeOf(removal.item);
        if (!place)
            continue;
        // Copied out before the removal below, which makes the place pointer invalid.
        const std::size_t part = place->part;
        std::erase(atoms[part], removal.item);
        for (GraphicsBond* bond : removal.bonds)
            std::erase(bonds[part], bond);
        m_places.remove(removal.item);
        shortened.push_back(part);
    }
    std::sort(shortened.begin(), shortened.end());
    shortened.erase(std::unique(shortened.begin(), shortened.end()), shortened.end());
    for (const std::size_t part : shortened)
        numberAtomsOf(part);
    return true;
}

KeptLayout::Drawing KeptLayout::drawingOf(const GraphicsMolecule& molecule, bool queryMode)
{
    return {molecule.settings().flags(), molecule.settings().bondLength(), molecule.bondLength(),
            queryMode};
}

// Only narrows the search: different parts can share a key, and holds() decides. The coordinates
// fill the high and low halves, so a first atom at (1, 2) gives 0x3f80000040000000 before the
// element and the atom count are mixed in. The list must not be empty; a first item without a
// model atom gives 0.
std::uint64_t KeptLayout::keyOf(const std::vector<GraphicsAtom*>& atoms)
{
    const GraphicsAtom* first = atoms.front();
    if (!first->atom())
        return 0;
    const corvane::XYCoordinate& p = first->atom()->position();
    return (std::uint64_t(std::bit_cast<std::uint32_t>(p.x())) << 32 |
            std::bit_cast<std::uint32_t>(p.y())) ^
           (std::uint64_t(first->atom()->elementType()) * 0x9e3779b97f4a7c15ull) ^ atoms.size();
}

// Compares atoms and bonds place by place, so the same structure with its items in another order
// is not held. Visibility and item positions are not compared here; changes() looks at them for
// the items of a matched part.
bool KeptLayout::holds(const Part& part, const std::vector<GraphicsAtom*>& atoms,
                       const std::vector<GraphicsBond*>& bonds, bool queryMode)
{
    if (part.atoms.size() != atoms.size() || part.bonds.size() != bonds.size())
        return false;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const AtomEntry& kept = part.atoms[i];
        const GraphicsAtom* item = atoms[i];
        if (!item->atom() || !sameValues(kept.values, *item->atom()) ||
            kept.hasQueryAtom != bool(item->queryAtom()))
            return false;
    }
    // A part lists each atom item once, so a bond joins the atoms at the kept places exactly
    // when the items at those places are its atoms.
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        const BondEntry& kept = part.bonds[i];
        const GraphicsBond* item = bonds[i];
        if (!item->bond() || !sameValues(kept.values, *item->bond()) ||
            kept.hasQueryBond != bool(item->queryBond()) ||
            atoms[kept.begin] != item->beginAtom() || atoms[kept.end] != item->endAtom() ||
            kept.drawnType != drawnTypeOf(*item, queryMode))
            return false;
    }
    return true;
}

// A record already taken is passed over, so two equal parts need two records; with only one kept,
// the second counts as changed. The pointer returned stays good while the record remains in
// m_parts.
KeptLayout::Part* KeptLayout::keptPart(const std::vector<GraphicsAtom*>& atoms,
                                       const std::vector<GraphicsBond*>& bonds,
                                       const std::unordered_set<const Part*>& matched)
{
    const auto [from, to] = m_parts.equal_range(keyOf(atoms));
    for (auto kept = from; kept != to; ++kept)
        if (!matched.count(&kept->second) && holds(kept->second, atoms, bonds, m_drawing.queryMode))
            return &kept->second;
    return nullptr;
}

// Starts with every part marked as changed and clears the mark where a record holds the part. An
// item of a matched part is then listed by itself if its visibility changed or it does not lie at
// its atom.
KeptLayout::Changes KeptLayout::changes(const GraphicsMolecule& molecule, const DrawingParts& parts,
                                        bool queryMode)
{
    Changes changes;
    changes.parts.assign(parts.atoms.size(), true);
    m_matched.clear();
    if (!(drawingOf(molecule, queryMode) == m_drawing)) {
        // clear() also resets m_drawing, so the new drawing is stored after it.
        clear();
        m_drawing = drawingOf(molecule, queryMode);
        return changes;
    }
    // Parts alike, such as a structure pasted twice at one place, each take a record of their own.
    std::unordered_set<const Part*> matched;
    for (std::size_t index = 0; index < parts.atoms.size(); ++index) {
        Part* kept = keptPart(parts.atoms[index], parts.bonds[index], matched);
        if (!kept)
            continue;
        matched.insert(kept);
        changes.parts[index] = false;
        // keep() finds the record again by this first item, so the part must still begin with it
        // then.
        m_matched.emplace(parts.atoms[index].front(), kept);
        // Shown or hidden since, or no longer following the rule, an item is shown or hidden
        // again as the layout does; so are both atoms of a bond shown or hidden since.
        std::unordered_set<const GraphicsAtom*> reshown;
        for (std::size_t i = 0; i < parts.bonds[index].size(); ++i)
            if (kept->bonds[i].visible != parts.bonds[index][i]->isVisible())
                reshown.insert(
                    {parts.bonds[index][i]->beginAtom(), parts.bonds[index][i]->endAtom()});
        for (std::size_t i = 0; i < parts.atoms[index].size(); ++i) {
            const AtomEntry& entry = kept->atoms[i];
            GraphicsAtom* item = parts.atoms[index][i];
            const bool placed =
                entry.placed && entry.item == item && samePoint(entry.position, item->pos());
            // The exclusive or leaves the flags that differ, and the mask lets only
            // FollowsVisibilityRule count, so a change of another flag does not get the item shown
            // again.
            const bool shown = entry.visible == item->isVisible() && !reshown.count(item) &&
                               ((entry.itemFlags ^ item->itemFlags()) & FollowsVisibilityRule) == 0;
            // An item shown or hidden since enters both lists, which makes reshown a subset of
            // unplaced.
            if (!shown || (!placed && !liesAtItsAtom(*item, molecule.bondLength())))
                changes.unplaced.push_back(item);
            if (!shown)
                changes.reshown.push_back(item);
        }
    }
    return changes;
}

KeptLayout::Part KeptLayout::partOf(const DrawingParts& parts, std::size_t index,
                                    double scale) const
{
    const std::vector<GraphicsAtom*>& atoms = parts.atoms[index];
    const std::vector<GraphicsBond*>& bonds = parts.bonds[index];
    layoutWork().atomsRecorded += atoms.size();
    Part part;
    part.atoms.reserve(atoms.size());
    for (const GraphicsAtom* item : atoms) {
        AtomEntry entry;
        entry.item = item;
        if (item->atom())
            entry.values = *item->atom();
        entry.hasQueryAtom = bool(item->queryAtom());
        entry.itemFlags = item->itemFlags();
        entry.visible = item->isVisible();
        entry.position = item->pos();
        entry.placed = liesAtItsAtom(*item, scale);
        part.atoms.push_back(std::move(entry));
    }
    // An end outside the part is recorded at the first place, where no bond of it finds it.
    const auto placeIn = [&parts, index](const GraphicsAtom* item) {
        const DrawingParts::Place* place = parts.placeOf(item);
        return place && place->part == index ? place->index : 0;
    };
    part.bonds.reserve(bonds.size());
    for (const GraphicsBond* item : bonds) {
        BondEntry entry;
        if (item->bond())
            entry.values = *item->bond();
        entry.hasQueryBond = bool(item->queryBond());
        entry.drawnType = drawnTypeOf(*item, m_drawing.queryMode);
        entry.begin = placeIn(item->beginAtom());
        entry.end = placeIn(item->endAtom());
        entry.visible = item->isVisible();
        part.bonds.push_back(std::move(entry));
    }
    return part;
}

// Writes over the entries in place and copies atom or bond values only where they differ. After
// false the record is a mix of old and new, so the caller has to replace it.
bool KeptLayout::refresh(Part& part, const DrawingParts& parts, std::size_t index,
                         double scale) const
{
    const std::vector<GraphicsAtom*>& atoms = parts.atoms[index];
    const std::vector<GraphicsBond*>& bonds = parts.bonds[index];
    if (part.atoms.size() != atoms.size() || part.bonds.size() != bonds.size())
        return false;
    layoutWork().atomsRecorded += atoms.size();
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        BondEntry& entry = part.bonds[i];
        const GraphicsBond* item = bonds[i];
        if (!item->bond() || atoms[entry.begin] != item->beginAtom() ||
            atoms[entry.end] != item->endAtom())
            return false;
        if (!sameValues(entry.values, *item->bond()))
            entry.values = *item->bond();
        entry.hasQueryBond = bool(item->queryBond());
        entry.drawnType = drawnTypeOf(*item, m_drawing.queryMode);
        entry.visible = item->isVisible();
    }
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        AtomEntry& entry = part.atoms[i];
        const GraphicsAtom* item = atoms[i];
        if (!item->atom())
            return false;
        if (!sameValues(entry.values, *item->atom()))
            entry.values = *item->atom();
        if (entry.item != item)
            entry.item = item;
        entry.hasQueryAtom = bool(item->queryAtom());
        entry.itemFlags = item->itemFlags();
        entry.visible = item->isVisible();
        entry.position = item->pos();
        entry.placed = liesAtItsAtom(*item, scale);
    }
    return true;
}

// Expects changes() to have run for this drawing, and a mark in which for each part. Matched
// records are moved over and the rest are made anew; records that no part matched vanish with the
// old table.
void KeptLayout::keep(const GraphicsMolecule& molecule, const DrawingParts& parts,
                      const std::vector<bool>& which)
{
    // If the settings or scale changed since changes(), new records would describe another drawing
    // than m_drawing says, so the old ones are left in place and the next changes() compares
    // again.
    if (!(drawingOf(molecule, m_drawing.queryMode) == m_drawing))
        return;
    std::unordered_multimap<std::uint64_t, Part> kept;
    kept.reserve(parts.atoms.size());
    for (std::size_t index = 0; index < parts.atoms.size(); ++index) {
        const std::vector<GraphicsAtom*>& atoms = parts.atoms[index];
        const auto matched = m_matched.find(atoms.front());
        if (matched == m_matched.end()) {
            kept.emplace(keyOf(atoms), partOf(parts, index, molecule.bondLength()));
            continue;
        }
        // A part that did not change keeps the record it matched, brought up to date; one laid
        // out, or no longer of the record's size, has it made again where it differs.
        Part part = std::move(*matched->second);
        m_matched.erase(matched);
        if (which[index] || part.atoms.size() != atoms.size()) {
            if (!refresh(part, parts, index, molecule.bondLength()))
                part = partOf(parts, index, molecule.bondLength());
        } else {
            // The model values were found equal by changes() and stay. Whether the item lies at
            // its atom is worked out again only for a renewed or moved item.
            for (std::size_t i = 0; i < atoms.size(); ++i) {
                AtomEntry& entry = part.atoms[i];
                if (entry.item == atoms[i] && samePoint(entry.position, atoms[i]->pos()))
                    continue;
                entry.item = atoms[i];
                entry.position = atoms[i]->pos();
                entry.placed = liesAtItsAtom(*atoms[i], molecule.bondLength());
            }
        }
        // The key is taken from the atoms as they are now, since a layout may have moved the first
        // one and the old key would no longer find the part.
        kept.emplace(keyOf(atoms), std::move(part));
    }
    // The pointers in m_matched lead into the table replaced here, so they are dropped with it.
    m_parts = std::move(kept);
    m_matched.clear();
}

void KeptLayout::clear()
{
    m_drawing = {};
    m_parts.clear();
    m_matched.clear();
}
