/*
 * Finds the wavy single bonds of a molecule and carries their openness over to the atoms and
 * double bonds around them. A separate pass opens double bonds that state no configuration. Both
 * edits write through the bond pointers held in the graph.
 */
#include "molfiles/EitherStereo.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"

using corvane::Bond;
using corvane::Molecule;

bool isEitherSingleBond(const Bond& bond)
{
    return bond.type() == Bond::Single && bond.doubleBondStereo() == corvane::StereoEither;
}

std::vector<bool> eitherCentres(const Molecule& molecule)
{
    const auto& graph = molecule.graph();
    std::vector<bool> centres(molecule.atomCount(), false);
    for (const auto& edge : corvane::edgeRange(molecule))
        if (graph[edge] && isEitherSingleBond(*graph[edge]))
            centres[boost::source(edge, graph)] = true;
    return centres;
}

void openEitherStereo(Molecule& molecule)
{
    const auto& graph = molecule.graph();
    for (const auto& edge : corvane::edgeRange(molecule)) {
        if (!graph[edge] || !isEitherSingleBond(*graph[edge]))
            continue;
        // Double bonds at both ends are opened, but only the source loses its centre below,
        // because the wavy mark belongs to the bond's first atom. Bonds changed here are double,
        // so they never match isEitherSingleBond later in the loop.
        for (const std::size_t end : {boost::source(edge, graph), boost::target(edge, graph)})
            for (const auto& touching : corvane::outEdgeRange(molecule, end)) {
                const corvane::BondPtr& bond = graph[touching];
                if (bond && bond->type() == Bond::Double)
                    bond->setDoubleBondStereo(corvane::StereoEither);
            }
        if (const corvane::AtomPtr& centre = graph[boost::source(edge, graph)]) {
            molecule.removeStereoCentre(centre);
            centre->setCipLabel(corvane::NoCipLabel);
        }
    }
}

void openUnstatedDoubleBonds(Molecule& molecule)
{
    const auto& graph = molecule.graph();
    const auto unstated = [&](const auto& edge) {
        return graph[edge] && graph[edge]->type() == Bond::Double &&
               graph[edge]->doubleBondStereo() == corvane::NoEZStereo;
    };
    const auto heavy = [&](std::size_t vertex) {
        return graph[vertex] && !corvane::isHydrogenAtom(graph[vertex]);
    };
    // The candidates are collected completely before the first code is written, so marking one
    // bond cannot affect the choice of another.
    for (const auto& edge : stereoCapableDoubleBonds(molecule, unstated, heavy))
        graph[edge]->setDoubleBondStereo(corvane::StereoEither);
}
