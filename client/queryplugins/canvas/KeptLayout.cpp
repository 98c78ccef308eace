#include "canvas/KeptLayout.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"

#include <bit>
#include <numeric>
#include <unordered_set>

namespace {

bool sameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool samePoint(const QPointF& a, const QPointF& b)
{
    return std::bit_cast<std::uint64_t>(a.x()) == std::bit_cast<std::uint64_t>(b.x()) &&
           std::bit_cast<std::uint64_t>(a.y()) == std::bit_cast<std::uint64_t>(b.y());
}

/// Every value of the atoms but the id, which each build of the molecule gives anew; floats by
/// their bits.
bool sameValues(const corvane::Atom& a, const corvane::Atom& b)
{
    return a.entries() == b.entries() && a.elementType() == b.elementType() &&
           a.massNumber() == b.massNumber() && a.name() == b.name() &&
           a.formalCharge() == b.formalCharge() && sameBits(a.position().x(), b.position().x()) &&
           sameBits(a.position().y(), b.position().y()) &&
           sameBits(a.position3D().x(), b.position3D().x()) &&
           sameBits(a.position3D().y(), b.position3D().y()) &&
           sameBits(a.position3D().z(), b.position3D().z()) && a.cipLabel() == b.cipLabel() &&
           a.stereoGroup().kind == b.stereoGroup().kind &&
           a.stereoGroup().number == b.stereoGroup().number &&
           std::bit_cast<std::uint64_t>(a.partialCharge()) ==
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
{
    const QList<GraphicsAtom*> atomItems = molecule.atoms();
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
    const QList<GraphicsBond*> bondItems = molecule.bonds();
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
    for (std::size_t index = 0; index < root.size(); ++index) {
        const std::size_t top = find(index);
        if (partOfRoot[top] == ~std::size_t(0)) {
            partOfRoot[top] = atoms.size();
            atoms.emplace_back();
        }
        atoms[partOfRoot[top]].push_back(atomItems[qsizetype(index)]);
        partOf.emplace(atomItems[qsizetype(index)], partOfRoot[top]);
    }
    bonds.resize(atoms.size());
    for (GraphicsBond* item : bondItems)
        if (const auto found = partOf.find(item->beginAtom()); found != partOf.end())
            bonds[found->second].push_back(item);
}

KeptLayout::Drawing KeptLayout::drawingOf(const GraphicsMolecule& molecule, bool queryMode)
{
    return {&molecule, molecule.settings().flags(), molecule.settings().bondLength(),
            molecule.bondLength(), queryMode};
}

bool KeptLayout::holds(const Part& part, const std::vector<GraphicsAtom*>& atoms,
                       const std::vector<GraphicsBond*>& bonds, bool queryMode)
{
    if (part.atoms.size() != atoms.size() || part.bonds.size() != bonds.size())
        return false;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const AtomEntry& kept = part.atoms[i];
        const GraphicsAtom* item = atoms[i];
        if (kept.item != item || kept.atom != item->atom() || !item->atom() ||
            !sameValues(kept.values, *item->atom()) || kept.queryAtom != item->queryAtom())
            return false;
    }
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        const BondEntry& kept = part.bonds[i];
        const GraphicsBond* item = bonds[i];
        if (kept.item != item || kept.bond != item->bond() || !item->bond() ||
            !sameValues(kept.values, *item->bond()) || kept.queryBond != item->queryBond() ||
            kept.begin != item->beginAtom() || kept.end != item->endAtom() ||
            kept.annotations != item->annotations() ||
            kept.drawnType != drawnTypeOf(*item, queryMode))
            return false;
    }
    return true;
}

KeptLayout::Changes KeptLayout::changes(const GraphicsMolecule& molecule, const DrawingParts& parts,
                                        bool queryMode)
{
    Changes changes;
    changes.parts.assign(parts.atoms.size(), true);
    if (!(drawingOf(molecule, queryMode) == m_drawing)) {
        clear();
        m_drawing = drawingOf(molecule, queryMode);
        return changes;
    }
    for (std::size_t index = 0; index < parts.atoms.size(); ++index) {
        const auto kept = m_parts.find(parts.atoms[index].front());
        if (kept == m_parts.end() ||
            !holds(kept->second, parts.atoms[index], parts.bonds[index], queryMode))
            continue;
        changes.parts[index] = false;
        // Shown or hidden since, or no longer following the rule, an item is shown or hidden
        // again as the layout does; so are both atoms of a bond shown or hidden since.
        std::unordered_set<const GraphicsAtom*> reshown;
        for (std::size_t i = 0; i < parts.bonds[index].size(); ++i)
            if (kept->second.bonds[i].visible != parts.bonds[index][i]->isVisible())
                reshown.insert(
                    {parts.bonds[index][i]->beginAtom(), parts.bonds[index][i]->endAtom()});
        for (std::size_t i = 0; i < parts.atoms[index].size(); ++i) {
            const AtomEntry& entry = kept->second.atoms[i];
            GraphicsAtom* item = parts.atoms[index][i];
            const bool placed = entry.placed && samePoint(entry.position, item->pos());
            const bool shown = entry.visible == item->isVisible() && !reshown.count(item) &&
                               ((entry.itemFlags ^ item->itemFlags()) & FollowsVisibilityRule) == 0;
            if (!shown || (!placed && !liesAtItsAtom(*item)))
                changes.unplaced.push_back(item);
        }
    }
    return changes;
}

void KeptLayout::keep(const GraphicsMolecule& molecule, const DrawingParts& parts,
                      const std::vector<bool>& which)
{
    if (m_drawing.molecule != &molecule)
        return;
    std::unordered_map<const GraphicsAtom*, Part> kept;
    kept.reserve(parts.atoms.size());
    for (std::size_t index = 0; index < parts.atoms.size(); ++index) {
        const GraphicsAtom* first = parts.atoms[index].front();
        if (!which[index]) {
            if (const auto found = m_parts.find(first); found != m_parts.end())
                kept.emplace(first, std::move(found->second));
            continue;
        }
        Part part;
        part.atoms.reserve(parts.atoms[index].size());
        for (const GraphicsAtom* item : parts.atoms[index]) {
            AtomEntry entry;
            entry.item = item;
            entry.atom = item->atom();
            if (entry.atom)
                entry.values = *entry.atom;
            entry.queryAtom = item->queryAtom();
            entry.itemFlags = item->itemFlags();
            entry.visible = item->isVisible();
            entry.position = item->pos();
            entry.placed = liesAtItsAtom(*item);
            part.atoms.push_back(std::move(entry));
        }
        part.bonds.reserve(parts.bonds[index].size());
        for (const GraphicsBond* item : parts.bonds[index]) {
            BondEntry entry;
            entry.item = item;
            entry.bond = item->bond();
            if (entry.bond)
                entry.values = *entry.bond;
            entry.queryBond = item->queryBond();
            entry.drawnType = drawnTypeOf(*item, m_drawing.queryMode);
            entry.begin = item->beginAtom();
            entry.end = item->endAtom();
            entry.visible = item->isVisible();
            entry.annotations = item->annotations();
            part.bonds.push_back(std::move(entry));
        }
        kept.emplace(first, std::move(part));
    }
    m_parts = std::move(kept);
}

void KeptLayout::clear()
{
    m_drawing = {};
    m_parts.clear();
}
