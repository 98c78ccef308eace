#pragma once

// How crowded a 2D drawing is: heavy-atom pairs closer than half a bond length and bonds that
// cross, measured the same way on RDKit's depiction and on a drawing's items.

#include <GraphMol/ROMol.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace varnextest {

struct DrawingPoint
{
    double x = 0;
    double y = 0;
};

/// Points of the heavy atoms and bonds as index pairs into them.
struct DrawnGraph
{
    std::vector<DrawingPoint> atoms;
    std::vector<std::pair<std::size_t, std::size_t>> bonds;
};

struct OverlapFigures
{
    /// Atom pairs closer than half the median bond length.
    int closePairs = 0;
    /// Atom pairs closer than a tenth of it: drawn on top of each other.
    int stackedPairs = 0;
    /// Pairs of bonds without a shared atom that cross.
    int crossings = 0;

    OverlapFigures& operator+=(const OverlapFigures& other)
    {
        closePairs += other.closePairs;
        stackedPairs += other.stackedPairs;
        crossings += other.crossings;
        return *this;
    }
    bool any() const { return closePairs > 0 || crossings > 0; }
};

inline double distanceOf(const DrawingPoint& a, const DrawingPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

inline double medianBondLength(const DrawnGraph& graph)
{
    std::vector<double> lengths;
    for (const auto& [first, second] : graph.bonds)
        lengths.push_back(distanceOf(graph.atoms[first], graph.atoms[second]));
    if (lengths.empty())
        return 0;
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    return lengths[lengths.size() / 2];
}

/// True when the open segments ab and cd cross.
inline bool segmentsCross(const DrawingPoint& a, const DrawingPoint& b, const DrawingPoint& c,
                          const DrawingPoint& d)
{
    const auto side = [](const DrawingPoint& p, const DrawingPoint& q, const DrawingPoint& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const double abc = side(a, b, c);
    const double abd = side(a, b, d);
    const double cda = side(c, d, a);
    const double cdb = side(c, d, b);
    return ((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) &&
           ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0));
}

inline OverlapFigures overlapFigures(const DrawnGraph& graph)
{
    OverlapFigures figures;
    const double bond = medianBondLength(graph);
    if (bond <= 0)
        return figures;
    for (std::size_t i = 0; i < graph.atoms.size(); ++i)
        for (std::size_t j = i + 1; j < graph.atoms.size(); ++j) {
            const double distance = distanceOf(graph.atoms[i], graph.atoms[j]);
            figures.closePairs += distance < 0.5 * bond ? 1 : 0;
            figures.stackedPairs += distance < 0.1 * bond ? 1 : 0;
        }
    for (std::size_t i = 0; i < graph.bonds.size(); ++i)
        for (std::size_t j = i + 1; j < graph.bonds.size(); ++j) {
            const auto [a, b] = graph.bonds[i];
            const auto [c, d] = graph.bonds[j];
            if (a == c || a == d || b == c || b == d)
                continue;
            figures.crossings +=
                segmentsCross(graph.atoms[a], graph.atoms[b], graph.atoms[c], graph.atoms[d]) ? 1
                                                                                              : 0;
        }
    return figures;
}

/// The heavy atoms and bonds of RDKit's molecule at its first conformer.
inline DrawnGraph drawnGraphOf(const RDKit::ROMol& molecule)
{
    DrawnGraph graph;
    if (molecule.getNumConformers() == 0)
        return graph;
    const RDKit::Conformer& conformer = molecule.getConformer();
    std::vector<std::size_t> index(molecule.getNumAtoms(), std::size_t(-1));
    for (const RDKit::Atom* atom : molecule.atoms()) {
        if (atom->getAtomicNum() == 1)
            continue;
        const RDGeom::Point3D& p = conformer.getAtomPos(atom->getIdx());
        index[atom->getIdx()] = graph.atoms.size();
        graph.atoms.push_back({p.x, p.y});
    }
    for (const RDKit::Bond* bond : molecule.bonds()) {
        const std::size_t first = index[bond->getBeginAtomIdx()];
        const std::size_t second = index[bond->getEndAtomIdx()];
        if (first != std::size_t(-1) && second != std::size_t(-1))
            graph.bonds.emplace_back(first, second);
    }
    return graph;
}

} // namespace varnextest
