#pragma once

// What the layout after an edit left in each connected part of a drawing, so that the next
// layout works only on the parts that differ from it: the toolkit reads each part on its own, and
// a part a layout left, laid out again, stays as it is.

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class GraphicsAtom;
class GraphicsBond;
class GraphicsMolecule;

/// The connected parts of a drawing: atom items joined by bond items, in child order.
struct DrawingParts
{
    explicit DrawingParts(const GraphicsMolecule& molecule);
    /// The parts of the molecule's items, given in child order.
    DrawingParts(const QList<GraphicsAtom*>& atomItems, const QList<GraphicsBond*>& bondItems);

    /// An atom item about to be removed with its bonds.
    struct Removal
    {
        const GraphicsAtom* item = nullptr;
        QList<GraphicsBond*> bonds;
    };
    /// The parts as the molecule holds them once the removed items are gone and the added ones
    /// (made after every other item, in that order) are there, worked out from the changes
    /// alone. False, with nothing changed, when that could split, join or reorder parts: a
    /// removed item with more than one bond or first in its part, an added one bonded into two
    /// parts or none. An item both added and removed is as if never made. partOfItem is not
    /// brought up to date.
    bool update(const std::vector<Removal>& removed, const std::vector<GraphicsAtom*>& added);

    /// Where an atom item lies: its part and its index in the part's atoms.
    struct Place
    {
        std::size_t part = 0;
        std::size_t index = 0;
    };
    /// Null for an item in no part.
    const Place* placeOf(const GraphicsAtom* item) const;

    std::vector<std::vector<GraphicsAtom*>> atoms;
    std::vector<std::vector<GraphicsBond*>> bonds;
    /// The part of each atom item, in the order of the items the parts were worked out from.
    std::vector<std::size_t> partOfItem;

private:
    /// The places of a part's atoms after some left it.
    void numberAtomsOf(std::size_t part);

    QHash<const GraphicsAtom*, Place> m_places;
};

class KeptLayout
{
public:
    struct Changes
    {
        /// For each part, true when it differs from what was kept.
        std::vector<bool> parts;
        /// Atom items of the parts that did not change that lie elsewhere than where moving
        /// them to their atoms puts them (moved by hand, by the layout or by a restore), or that
        /// were shown or hidden since.
        std::vector<GraphicsAtom*> unplaced;
        /// Those of them shown or hidden since, or no longer following the rule: the others
        /// only lie elsewhere, and are shown or hidden as they are.
        std::vector<const GraphicsAtom*> reshown;
    };
    /// What differs from what the last layouts kept, read once the atoms have the positions of
    /// their items: every part when the drawing, its settings or the mode differ.
    Changes changes(const GraphicsMolecule& molecule, const DrawingParts& parts, bool queryMode);
    /// Keeps what the parts marked hold now, and for the others what changes() matched them
    /// with; forgets parts that are gone.
    void keep(const GraphicsMolecule& molecule, const DrawingParts& parts,
              const std::vector<bool>& which);
    void clear();

private:
    struct AtomEntry
    {
        /// The item, for the one check that asks for the very item: whether it still lies where
        /// it lay. Null once the item is gone, so that a new item made where it lay in memory is
        /// not taken for it.
        QPointer<const GraphicsAtom> item;
        corvane::Atom values;
        bool hasQueryAtom = false;
        std::uint32_t itemFlags = 0;
        bool visible = false;
        QPointF position;
        bool placed = false;
    };
    struct BondEntry
    {
        corvane::Bond values;
        bool hasQueryBond = false;
        int drawnType = -1;
        /// The bond's atoms, by their place in the part.
        std::size_t begin = 0;
        std::size_t end = 0;
        bool visible = false;
    };
    struct Part
    {
        std::vector<AtomEntry> atoms;
        std::vector<BondEntry> bonds;
    };
    /// What every part is laid out with. A scene molecule read anew with the same items
    /// holds the same parts.
    struct Drawing
    {
        std::uint32_t settingsFlags = 0;
        double settingsBondLength = 0;
        double sceneBondLength = 0;
        bool queryMode = false;
        bool operator==(const Drawing&) const = default;
    };

    /// Parts are found by their first atom's element and position: items and model objects
    /// renewed with the same values (by a restore) are the same part.
    static std::uint64_t keyOf(const std::vector<GraphicsAtom*>& atoms);
    static bool holds(const Part& part, const std::vector<GraphicsAtom*>& atoms,
                      const std::vector<GraphicsBond*>& bonds, bool queryMode);
    static Drawing drawingOf(const GraphicsMolecule& molecule, bool queryMode);
    /// The first kept record holding the atoms and bonds that no other part took, or none.
    Part* keptPart(const std::vector<GraphicsAtom*>& atoms, const std::vector<GraphicsBond*>& bonds,
                   const std::unordered_set<const Part*>& matched);
    /// The record of a part of a molecule of that scale.
    Part partOf(const DrawingParts& parts, std::size_t index, double scale) const;
    /// Brings a record the part matched up to what partOf gives now, but for the atoms' ids;
    /// false, with the record half done, when the part's atoms or bonds no longer lie as
    /// recorded.
    bool refresh(Part& part, const DrawingParts& parts, std::size_t index, double scale) const;

    Drawing m_drawing;
    std::unordered_multimap<std::uint64_t, Part> m_parts;
    /// The records that the parts changes() found unchanged matched, by the parts' first items,
    /// until keep().
    std::unordered_map<const GraphicsAtom*, Part*> m_matched;
};
