#include "canvas/ItemHelpers.h"

#include "canvas/GraphicsAtom.h"
#include "chemistry/Atom.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "query/AtomConstraints.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <map>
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

namespace {

/// One ring system of bonds to be given a Kekulé form: its atoms (graph vertices) and, per atom,
/// the positions of its bonds in `bonds`.
struct KekuleSystem
{
    std::vector<std::size_t> atoms;
    std::vector<std::pair<std::size_t, std::size_t>> bonds; // (atom index, atom index)
    std::vector<std::vector<std::size_t>> bondsOfAtom;
    std::vector<int> uncoveredCost; // an atom left without a double bond
    std::vector<int> coveredCost;   // an atom given one
};

/// The matching of least cost: every bond of the system chosen double or not, no atom in two
/// double bonds. Depth first over the atoms, each matched to a later neighbour or left alone;
/// the search gives up after a budget of steps and keeps the best found so far.
class KekuleSearch
{
public:
    explicit KekuleSearch(const KekuleSystem& system)
        : m_system(system), m_matched(system.atoms.size(), false),
          m_chosen(system.bonds.size(), false)
    {
    }

    std::vector<bool> run()
    {
        search(0, 0);
        return m_best;
    }

private:
    void search(std::size_t atom, int cost)
    {
        if (++m_steps > stepBudget || (!m_best.empty() && cost >= m_bestCost))
            return;
        while (atom < m_matched.size() && m_matched[atom])
            ++atom;
        if (atom == m_matched.size()) {
            m_best = m_chosen;
            m_bestCost = cost;
            return;
        }
        m_matched[atom] = true;
        for (const std::size_t bond : m_system.bondsOfAtom[atom]) {
            const auto [a, b] = m_system.bonds[bond];
            const std::size_t other = a == atom ? b : a;
            if (m_matched[other])
                continue;
            m_matched[other] = true;
            m_chosen[bond] = true;
            search(atom + 1, cost + m_system.coveredCost[atom] + m_system.coveredCost[other]);
            m_chosen[bond] = false;
            m_matched[other] = false;
        }
        search(atom + 1, cost + m_system.uncoveredCost[atom]);
        m_matched[atom] = false;
    }

    static constexpr long stepBudget = 200000;
    const KekuleSystem& m_system;
    std::vector<bool> m_matched;
    std::vector<bool> m_chosen;
    std::vector<bool> m_best;
    int m_bestCost = 0;
    long m_steps = 0;
};

} // namespace

void drawKekuleFormOf(const corvane::Molecule& molecule,
                      const std::vector<corvane::BondPtr>& drawnAromatic,
                      const std::set<std::size_t>& lonePairAtoms)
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
    std::map<std::size_t, std::vector<std::pair<std::size_t, corvane::BondPtr>>> neighbours;
    for (const auto& edge : corvane::edgeRange(graph)) {
        const corvane::BondPtr& bond = graph[edge];
        if (!bond)
            continue;
        const std::size_t source = boost::source(edge, graph);
        const std::size_t target = boost::target(edge, graph);
        if (drawn.count(bond.get())) {
            neighbours[source].emplace_back(target, bond);
            neighbours[target].emplace_back(source, bond);
        } else if (corvane::bondOrder(bond->type()) == 2) {
            withDouble.insert({source, target});
        }
    }
    // Each ring system on its own; an atom with a double bond outside the system takes no other.
    // A carbon left out costs most, an atom that gives the ring a lone pair (the NH of a pyrrole,
    // the O of a furan) nothing, and a double bond on it is a wrong valence.
    std::set<std::size_t> placed;
    for (const auto& [first, unused] : neighbours) {
        if (placed.count(first))
            continue;
        KekuleSystem system;
        std::map<std::size_t, std::size_t> indexOf;
        std::vector<corvane::BondPtr> systemBonds;
        std::vector<std::size_t> pending{first};
        placed.insert(first);
        while (!pending.empty()) {
            const std::size_t vertex = pending.front();
            pending.erase(pending.begin());
            indexOf[vertex] = system.atoms.size();
            system.atoms.push_back(vertex);
            for (const auto& [next, bond] : neighbours[vertex])
                if (placed.insert(next).second)
                    pending.push_back(next);
        }
        system.bondsOfAtom.resize(system.atoms.size());
        for (const std::size_t vertex : system.atoms) {
            const corvane::AtomPtr& atom = corvane::graphVertex(graph, vertex);
            const bool lonePair = lonePairAtoms.count(vertex) ||
                                  (atom && (atom->elementType() == 8 || atom->elementType() == 16 ||
                                            atom->elementType() == 34));
            const bool carbon = atom && atom->elementType() == 6;
            system.uncoveredCost.push_back(lonePair ? 0 : carbon ? 3 : 1);
            system.coveredCost.push_back(lonePair ? 2 : 0);
            for (const auto& [next, bond] : neighbours[vertex]) {
                if (vertex > next)
                    continue;
                const std::size_t a = indexOf[vertex];
                const std::size_t b = indexOf[next];
                if (withDouble.count(vertex) || withDouble.count(next)) {
                    bond->setType(corvane::Bond::AromaticSingle);
                    continue;
                }
                system.bondsOfAtom[a].push_back(system.bonds.size());
                system.bondsOfAtom[b].push_back(system.bonds.size());
                system.bonds.emplace_back(a, b);
                systemBonds.push_back(bond);
            }
        }
        const std::vector<bool> chosen = KekuleSearch(system).run();
        for (std::size_t i = 0; i < systemBonds.size(); ++i)
            systemBonds[i]->setType(i < chosen.size() && chosen[i] ? corvane::Bond::AromaticDouble
                                                                   : corvane::Bond::AromaticSingle);
    }
}

bool givesLonePair(const QueryAtom& atom, int drawnNeighbours)
{
    // An atom that must have a hydrogen or a neighbour more than drawn has three connections in
    // an aromatic ring: its p orbital holds a lone pair.
    for (const auto& count : findAtomConstraints<HydrogenCountConstraint>(atom))
        if (count->condition() && !count->condition()->test(0))
            return true;
    for (const auto& count : findAtomConstraints<BondCountConstraint>(atom))
        if (count->condition() && count->ringBondsOnly() == 0 &&
            !count->condition()->test(drawnNeighbours) &&
            count->condition()->test(drawnNeighbours + 1))
            return true;
    return false;
}

std::set<std::size_t> lonePairVertices(const corvane::Molecule& drawn,
                                       const std::vector<const QueryAtom*>& queryAtomOfVertex)
{
    std::set<std::size_t> vertices;
    for (std::size_t vertex = 0; vertex < queryAtomOfVertex.size(); ++vertex) {
        const QueryAtom* atom = queryAtomOfVertex[vertex];
        if (atom && vertex < corvane::vertexCount(drawn.graph()) && isAromaticQueryAtom(*atom) &&
            givesLonePair(*atom, int(corvane::vertexDegree(drawn, vertex))))
            vertices.insert(vertex);
    }
    return vertices;
}
