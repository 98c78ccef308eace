#include "canvas/ItemHelpers.h"

#include "canvas/GraphicsAtom.h"
#include "chemistry/Atom.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <set>

corvane::XYCoordinate modelToSceneCoordinate(const corvane::XYCoordinate& point, double scale)
{
    if (point.isUndefined())
        return point;
    return corvane::XYCoordinate(float(point.x() * scale), float(-point.y() * scale));
}

QPointF sceneToModelCoordinate(const QPointF& point, double scale)
{
    return QPointF(point.x() / scale, -point.y() / scale);
}

bool isAnyElementAtomItem(const GraphicsAtom* item)
{
    return item && item->queryAtom() && isAnyElementQueryAtom(*item->queryAtom());
}

bool isHydrogenAtomItem(const GraphicsAtom* item)
{
    return item && item->atom() && item->atom()->atomicNumber() == 1;
}

bool isPlainHydrogenAtomItem(const GraphicsAtom* item)
{
    return item && item->atom() && item->atom()->elementType() == corvane::Hydrogen;
}

corvane::Bond::Type drawnQueryBondType(const QueryBond& bond, const QueryAtom* first,
                                       const QueryAtom* second)
{
    if (hasAromaticBondType(bond) && first && second && isAromaticQueryAtom(*first) &&
        isAromaticQueryAtom(*second))
        return corvane::Bond::Aromatic;
    return representativeBondType(bond);
}

std::vector<corvane::BondPtr> aromaticBondsOf(const corvane::Molecule& molecule)
{
    std::vector<corvane::BondPtr> aromatic;
    for (const corvane::BondPtr& bond : molecule.bonds())
        if (bond && bond->type() == corvane::Bond::Aromatic)
            aromatic.push_back(bond);
    return aromatic;
}

void drawKekuleFormOf(const corvane::Molecule& molecule,
                      const std::vector<corvane::BondPtr>& drawnAromatic)
{
    const std::set<const corvane::Bond*> drawn = [&drawnAromatic] {
        std::set<const corvane::Bond*> bonds;
        for (const corvane::BondPtr& bond : drawnAromatic)
            if (bond && !corvane::isAromaticBondType(bond->type()))
                bonds.insert(bond.get());
        return bonds;
    }();
    if (drawn.empty())
        return;
    const auto& graph = molecule.graph();
    std::set<std::size_t> withDouble;
    for (const auto& edge : corvane::edgeRange(graph))
        if (const corvane::BondPtr& bond = graph[edge];
            bond && !drawn.count(bond.get()) && corvane::bondOrder(bond->type()) == 2) {
            withDouble.insert(boost::source(edge, graph));
            withDouble.insert(boost::target(edge, graph));
        }
    for (const auto& edge : corvane::edgeRange(graph)) {
        const corvane::BondPtr& bond = graph[edge];
        if (!bond || !drawn.count(bond.get()))
            continue;
        const std::size_t source = boost::source(edge, graph);
        const std::size_t target = boost::target(edge, graph);
        const bool free = !withDouble.count(source) && !withDouble.count(target);
        bond->setType(free ? corvane::Bond::AromaticDouble : corvane::Bond::AromaticSingle);
        if (free)
            withDouble.insert({source, target});
    }
}
