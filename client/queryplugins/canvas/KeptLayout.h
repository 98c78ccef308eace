#pragma once

// What the layout after an edit left in each connected part of a drawing, so that the next
// layout works only on the parts that differ from it: the toolkit reads each part on its own, and
// a part a layout left, laid out again, stays as it is.

#include "canvas/QAnnotations.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <QPointF>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class GraphicsAtom;
class GraphicsBond;
class GraphicsMolecule;

/// The connected parts of a drawing: atom items joined by bond items, in child order.
struct DrawingParts
{
    explicit DrawingParts(const GraphicsMolecule& molecule);

    std::vector<std::vector<GraphicsAtom*>> atoms;
    std::vector<std::vector<GraphicsBond*>> bonds;
    std::unordered_map<const GraphicsAtom*, std::size_t> partOf;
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
    };
    /// What differs from what the last layouts kept, read once the atoms have the positions of
    /// their items: every part when the drawing, its settings or the mode differ.
    Changes changes(const GraphicsMolecule& molecule, const DrawingParts& parts, bool queryMode);
    /// Keeps what the parts marked hold now; forgets parts that are gone.
    void keep(const GraphicsMolecule& molecule, const DrawingParts& parts,
              const std::vector<bool>& which);
    void clear();

private:
    struct AtomEntry
    {
        const GraphicsAtom* item = nullptr;
        corvane::AtomPtr atom;
        corvane::Atom values;
        QueryAtomPtr queryAtom;
        std::uint32_t itemFlags = 0;
        bool visible = false;
        QPointF position;
        bool placed = false;
    };
    struct BondEntry
    {
        const GraphicsBond* item = nullptr;
        corvane::BondPtr bond;
        corvane::Bond values;
        QueryBondPtr queryBond;
        int drawnType = -1;
        const GraphicsAtom* begin = nullptr;
        const GraphicsAtom* end = nullptr;
        bool visible = false;
        QAnnotations annotations;
    };
    struct Part
    {
        std::vector<AtomEntry> atoms;
        std::vector<BondEntry> bonds;
    };
    struct Drawing
    {
        const GraphicsMolecule* molecule = nullptr;
        std::uint32_t settingsFlags = 0;
        double settingsBondLength = 0;
        double sceneBondLength = 0;
        bool queryMode = false;
        bool operator==(const Drawing&) const = default;
    };

    static bool holds(const Part& part, const std::vector<GraphicsAtom*>& atoms,
                      const std::vector<GraphicsBond*>& bonds, bool queryMode);
    static Drawing drawingOf(const GraphicsMolecule& molecule, bool queryMode);

    Drawing m_drawing;
    /// By the part's first atom item.
    std::unordered_map<const GraphicsAtom*, Part> m_parts;
};
