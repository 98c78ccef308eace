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

/// True when the item lies where moving it to its atom's position puts it.
bool liesAtItsAtom(const GraphicsAtom& item)
{
    const GraphicsMolecule* molecule = item.molecule();
    if (!item.atom() || !molecule || item.atom()->position().isUndefined())
        return true;
    if (!item.transform().isIdentity())
        return false;
    const corvane::XYCoordinate& p = item.atom()->position();
    return samePoint(item.pos(), modelToScene(QPointF(p.x(), p.y()), molecule->bondLength()) -
                                     item.labelRect().center());
}

} // namespace

DrawingParts::DrawingParts(const GraphicsMolecule& molecule)
    : DrawingParts(molecule.atoms(), molecule.bonds())
{
}

DrawingParts::DrawingParts(const QList<GraphicsAtom*>& atomItems,
                           const QList<GraphicsBond*>& bondItems)
{
    ++layoutWork().partWalks;
    std::unordered_map<const GraphicsAtom*, std::size_t> indexOf;
    indexOf.reserve(std::size_t(atomItems.size()));
    for (GraphicsAtom* item : atomItems)
        indexOf.emplace(item, indexOf.size());
    std::vector<std::size_t> root(indexOf.size());
    std::iota(root.begin(), root.end(), std::size_t(0));
    const auto find = [&root](std::size_t index) {
        while (root[index] != index)
            index = root[index] = root[root[index]];
        return index;
    };
    for (const GraphicsBond* item : bondItems) {
        const auto begin = indexOf.find(item->beginAtom());
        const auto end = indexOf.find(item->endAtom());
        if (begin == indexOf.end() || end == indexOf.end())
            continue;
        const std::size_t a = find(begin->second);
        const std::size_t b = find(end->second);
        // The part is named by its first atom item.
        if (a != b)
            root[std::max(a, b)] = std::min(a, b);
    }
    std::vector<std::size_t> partOfRoot(root.size(), ~std::size_t(0));
    partOf.reserve(root.size());
    partOfItem.reserve(root.size());
    for (std::size_t index = 0; index < root.size(); ++index) {
        const std::size_t top = find(index);
        if (partOfRoot[top] == ~std::size_t(0)) {
            partOfRoot[top] = atoms.size();
            atoms.emplace_back();
        }
        atoms[partOfRoot[top]].push_back(atomItems[qsizetype(index)]);
        partOf.emplace(atomItems[qsizetype(index)], partOfRoot[top]);
        partOfItem.push_back(partOfRoot[top]);
    }
    bonds.resize(atoms.size());
    for (GraphicsBond* item : bondItems)
        if (const auto found = partOf.find(item->beginAtom()); found != partOf.end())
            bonds[found->second].push_back(item);
}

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
        for (const GraphicsAtom* neighbour : item->neighbours()) {
            const auto found = partOf.find(neighbour);
            if (found == partOf.end() || (part != ~std::size_t(0) && part != found->second))
                return false;
            part = found->second;
        }
        if (part == ~std::size_t(0))
            return false;
        joining.emplace_back(item, part);
    }
    for (const Removal& removal : removed) {
        const auto found = partOf.find(removal.item);
        if (found == partOf.end())
            continue;
        if (removal.bonds.size() > 1 || atoms[found->second].front() == removal.item)
            return false;
    }
    for (const auto& [item, part] : joining) {
        atoms[part].push_back(item);
        partOf.emplace(item, part);
        for (GraphicsBond* bond : item->bonds())
            bonds[part].push_back(bond);
    }
    for (const Removal& removal : removed) {
        const auto found = partOf.find(removal.item);
        if (found == partOf.end())
            continue;
        std::erase(atoms[found->second], removal.item);
        for (GraphicsBond* bond : removal.bonds)
            std::erase(bonds[found->second], bond);
        partOf.erase(found);
    }
    return true;
}

KeptLayout::Drawing KeptLayout::drawingOf(const GraphicsMolecule& molecule, bool queryMode)
{
    return {molecule.settings().flags(), molecule.settings().bondLength(), molecule.bondLength(),
            queryMode};
}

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

bool KeptLayout::holds(const Part& part, const std::vector<GraphicsAtom*>& atoms,
                       const std::vector<GraphicsBond*>& bonds, bool queryMode)
{
    if (part.atoms.size() != atoms.size() || part.bonds.size() != bonds.size())
        return false;
    std::unordered_map<const GraphicsAtom*, std::size_t> place;
    place.reserve(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const AtomEntry& kept = part.atoms[i];
        const GraphicsAtom* item = atoms[i];
        if (!item->atom() || !sameValues(kept.values, *item->atom()) ||
            kept.hasQueryAtom != bool(item->queryAtom()))
            return false;
        place.emplace(item, i);
    }
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        const BondEntry& kept = part.bonds[i];
        const GraphicsBond* item = bonds[i];
        const auto begin = place.find(item->beginAtom());
        const auto end = place.find(item->endAtom());
        if (!item->bond() || !sameValues(kept.values, *item->bond()) ||
            kept.hasQueryBond != bool(item->queryBond()) || begin == place.end() ||
            end == place.end() || kept.begin != begin->second || kept.end != end->second ||
            kept.drawnType != drawnTypeOf(*item, queryMode))
            return false;
    }
    return true;
}

KeptLayout::Part* KeptLayout::keptPart(const std::vector<GraphicsAtom*>& atoms,
                                       const std::vector<GraphicsBond*>& bonds)
{
    const auto [from, to] = m_parts.equal_range(keyOf(atoms));
    for (auto kept = from; kept != to; ++kept)
        if (holds(kept->second, atoms, bonds, m_drawing.queryMode))
            return &kept->second;
    return nullptr;
}

KeptLayout::Changes KeptLayout::changes(const GraphicsMolecule& molecule, const DrawingParts& parts,
                                        bool queryMode)
{
    Changes changes;
    changes.parts.assign(parts.atoms.size(), true);
    m_matched.clear();
    if (!(drawingOf(molecule, queryMode) == m_drawing)) {
        clear();
        m_drawing = drawingOf(molecule, queryMode);
        return changes;
    }
    for (std::size_t index = 0; index < parts.atoms.size(); ++index) {
        Part* kept = keptPart(parts.atoms[index], parts.bonds[index]);
        if (!kept)
            continue;
        changes.parts[index] = false;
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
            const bool shown = entry.visible == item->isVisible() && !reshown.count(item) &&
                               ((entry.itemFlags ^ item->itemFlags()) & FollowsVisibilityRule) == 0;
            if (!shown || (!placed && !liesAtItsAtom(*item)))
                changes.unplaced.push_back(item);
            if (!shown)
                changes.reshown.push_back(item);
        }
    }
    return changes;
}

KeptLayout::Part KeptLayout::partOf(const std::vector<GraphicsAtom*>& atoms,
                                    const std::vector<GraphicsBond*>& bonds) const
{
    Part part;
    std::unordered_map<const GraphicsAtom*, std::size_t> place;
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
        entry.placed = liesAtItsAtom(*item);
        place.emplace(item, part.atoms.size());
        part.atoms.push_back(std::move(entry));
    }
    part.bonds.reserve(bonds.size());
    for (const GraphicsBond* item : bonds) {
        BondEntry entry;
        if (item->bond())
            entry.values = *item->bond();
        entry.hasQueryBond = bool(item->queryBond());
        entry.drawnType = drawnTypeOf(*item, m_drawing.queryMode);
        entry.begin = place.count(item->beginAtom()) ? place.at(item->beginAtom()) : 0;
        entry.end = place.count(item->endAtom()) ? place.at(item->endAtom()) : 0;
        entry.visible = item->isVisible();
        part.bonds.push_back(std::move(entry));
    }
    return part;
}

void KeptLayout::keep(const GraphicsMolecule& molecule, const DrawingParts& parts,
                      const std::vector<bool>& which)
{
    if (!(drawingOf(molecule, m_drawing.queryMode) == m_drawing))
        return;
    std::unordered_multimap<std::uint64_t, Part> kept;
    kept.reserve(parts.atoms.size());
    for (std::size_t index = 0; index < parts.atoms.size(); ++index) {
        const std::vector<GraphicsAtom*>& atoms = parts.atoms[index];
        const std::vector<GraphicsBond*>& bonds = parts.bonds[index];
        // A part left as it is keeps the record it matched.
        const auto matched = which[index] ? m_matched.end() : m_matched.find(atoms.front());
        if (matched == m_matched.end()) {
            kept.emplace(keyOf(atoms), partOf(atoms, bonds));
            continue;
        }
        Part part = std::move(*matched->second);
        m_matched.erase(matched);
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            AtomEntry& entry = part.atoms[i];
            if (entry.item == atoms[i] && samePoint(entry.position, atoms[i]->pos()))
                continue;
            entry.item = atoms[i];
            entry.position = atoms[i]->pos();
            entry.placed = liesAtItsAtom(*atoms[i]);
        }
        kept.emplace(keyOf(atoms), std::move(part));
    }
    m_parts = std::move(kept);
    m_matched.clear();
}

void KeptLayout::clear()
{
    m_drawing = {};
    m_parts.clear();
    m_matched.clear();
}
