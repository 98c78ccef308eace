/*
 * Looks up the bond between two atoms and works out the bonds that join a fragment to the rest of
 * its parent molecule. Attachment records come from one pass over the parent's edges and are kept
 * in m_cachedList. The fragment queries below read them through cachedList(), so the first query
 * pays for the pass.
 */
#include "chemistry/Paths.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/MolecularFragment.h"

#include <algorithm>
#include <unordered_set>

namespace corvane {

BondPtr Molecule::bondBetween(const AtomPtr& a, const AtomPtr& b) const
{
    const auto [u, foundA] = indexOfAtom(a);
    const auto [v, foundB] = indexOfAtom(b);
    // findEdge needs indices below the vertex count, so atoms foreign to the molecule must be
    // turned away first.
    if (!foundA || !foundB)
        return {};
    const auto [edge, found] = findEdge(m_graph, u, v);
    return found ? m_graph[edge] : BondPtr();
}

std::vector<AttachmentBond> MolecularFragment::computeAttachmentBonds() const
{
    std::vector<AttachmentBond> result;
    if (!m_parent || (m_atoms.empty() && m_bonds.empty()))
        return result;
    const Molecule::Graph& graph = graphOf(*m_parent);

    // A lone bond without atoms has no inside, so each end serves once as the outer atom: a C-O
    // bond gives one record with C outside and one with O outside.
    if (m_atoms.empty() && m_bonds.size() == 1) {
        const BondPtr& bond = m_bonds.front();
        const auto [edge, found] = m_parent->edgeOfBond(bond);
        if (found) {
            const AtomPtr& source = graph[boost::source(edge, graph)];
            const AtomPtr& target = graph[boost::target(edge, graph)];
            result.push_back({bond, source, target});
            result.push_back({bond, target, source});
        }
        return result;
    }

    // Membership by identity; sets keep large fragments linear.
    const std::unordered_set<const Atom*> atoms = [&] {
        std::unordered_set<const Atom*> set;
        for (const AtomPtr& atom : m_atoms)
            set.insert(atom.get());
        return set;
    }();
    const std::unordered_set<const Bond*> bonds = [&] {
        std::unordered_set<const Bond*> set;
        for (const BondPtr& bond : m_bonds)
            set.insert(bond.get());
        return set;
    }();
    for (const auto& edge : edgeRange(graph)) {
        const BondPtr& bond = graph[edge];
        const AtomPtr& source = graph[boost::source(edge, graph)];
        const AtomPtr& target = graph[boost::target(edge, graph)];
        const bool sourceInside = source && atoms.count(source.get()) > 0;
        const bool targetInside = target && atoms.count(target.get()) > 0;
        // In a chain A-B-C-D with atoms B and C in the fragment, A-B and C-D are recorded. B-C is
        // recorded too if the fragment does not list that bond, and its outer atom is then itself
        // a fragment atom. Bonds with both ends outside are skipped, so several bonds without
        // atoms give no records.
        if (sourceInside != targetInside || (sourceInside && bonds.count(bond.get()) == 0)) {
            if (sourceInside)
                result.push_back({bond, target, source});
            else
                result.push_back({bond, source, target});
        }
    }
    return result;
}

const std::vector<AttachmentBond>& MolecularFragment::cachedList() const
{
    // An empty list also means "not computed yet", so a fragment without attachments repeats the
    // computation on each call.
    if (m_cachedList.empty())
        m_cachedList = computeAttachmentBonds();
    return m_cachedList;
}

bool MolecularFragment::isAttachmentAtom(const AtomPtr& atom) const
{
    const auto& list = cachedList();
    return std::any_of(list.begin(), list.end(),
                       [&](const AttachmentBond& record) { return record.outerAtom == atom; });
}

bool MolecularFragment::isAttachmentBond(const BondPtr& bond) const
{
    const auto& list = cachedList();
    return std::any_of(list.begin(), list.end(),
                       [&](const AttachmentBond& record) { return record.bond == bond; });
}

// Gives one entry per record, so an inner atom with two attachment bonds appears twice.
std::vector<AtomPtr> MolecularFragment::attachmentInnerAtoms() const
{
    std::vector<AtomPtr> result;
    for (const AttachmentBond& record : cachedList())
        result.push_back(record.innerAtom);
    return result;
}

} // namespace corvane
