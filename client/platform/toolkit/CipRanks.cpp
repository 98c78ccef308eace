#include "toolkit/CipRanks.h"

#include <GraphMol/Atom.h>
#include <GraphMol/Bond.h>
#include <GraphMol/PeriodicTable.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace toolkit::detail {

namespace {

std::atomic<std::uint64_t> rankWork{0};
std::atomic<std::uint64_t> rankings{0};

/// RDKit's starting invariant of an atom: element, mass difference from the most common isotope
/// and atom-map number, in bit fields of 7, 10 and 10 bits.
double startingInvariant(const RDKit::Atom& atom)
{
    constexpr unsigned int massBits = 10;
    constexpr int maximumMass = 1 << massBits;
    unsigned long invariant = static_cast<unsigned long>(atom.getAtomicNum() % 128);
    int mass = 0;
    if (atom.getIsotope()) {
        mass = static_cast<int>(atom.getIsotope()) -
               RDKit::PeriodicTable::getTable()->getMostCommonIsotope(atom.getAtomicNum());
        if (mass >= 0)
            mass += 1;
    }
    mass += maximumMass / 2;
    mass = mass < 0 ? 0 : mass % maximumMass;
    invariant = (invariant << massBits) | static_cast<unsigned long>(mass);
    int mapNumber = -1;
    atom.getPropIfPresent(RDKit::common_properties::molAtomMapNumber, mapNumber);
    mapNumber = (mapNumber + 1) % 1024;
    invariant = (invariant << 10) | static_cast<unsigned long>(mapNumber);
    return static_cast<double>(invariant);
}

/// The classes of atoms as ranges of one ordering of the atoms: a class's key is the position
/// where its range starts, so keys keep the order of the ranks, and splitting a class into
/// ordered parts inside its range keeps every other key.
class OrderedPartition
{
public:
    explicit OrderedPartition(const std::vector<double>& invariants)
        : m_order(invariants.size()), m_position(invariants.size()), m_classOf(invariants.size()),
          m_listed(invariants.size(), 0)
    {
        std::iota(m_order.begin(), m_order.end(), 0u);
        std::sort(m_order.begin(), m_order.end(), [&invariants](unsigned int a, unsigned int b) {
            return invariants[a] < invariants[b];
        });
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            const unsigned int atom = m_order[i];
            m_position[atom] = static_cast<unsigned int>(i);
            if (i == 0 || invariants[atom] != invariants[m_order[i - 1]]) {
                m_start.push_back(static_cast<unsigned int>(i));
                m_end.push_back(static_cast<unsigned int>(i));
            }
            m_classOf[atom] = static_cast<unsigned int>(m_start.size() - 1);
            ++m_end.back();
        }
    }

    std::size_t classCount() const { return m_start.size(); }
    unsigned int classOf(unsigned int atom) const { return m_classOf[atom]; }
    int key(unsigned int atom) const { return static_cast<int>(m_start[m_classOf[atom]]); }
    unsigned int start(unsigned int cls) const { return m_start[cls]; }
    unsigned int end(unsigned int cls) const { return m_end[cls]; }
    unsigned int atomAt(unsigned int position) const { return m_order[position]; }

    /// Lays the class's range out as `parts` in order, `kept` keeping the class and the atoms
    /// of every other part going to a new class; `kept` may be absent from `parts` (its atoms
    /// are then those of the class no part names, in the range between the parts before and
    /// after `keptAt`). The atoms given a new class are appended to `moved`.
    void split(unsigned int cls, const std::vector<std::vector<unsigned int>>& parts,
               std::size_t keptAt, bool keptListed, std::vector<unsigned int>& moved)
    {
        const unsigned int begin = m_start[cls];
        const unsigned int finish = m_end[cls];
        unsigned int before = 0;
        unsigned int after = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (keptListed && i == keptAt)
                continue;
            (i < keptAt ? before : after) += static_cast<unsigned int>(parts[i].size());
        }
        if (!keptListed) {
            // The kept part's atoms that lie where the other parts go change places with the
            // other parts' atoms that lie where the kept part goes.
            for (const auto& part : parts)
                for (const unsigned int atom : part)
                    m_listed[atom] = 1;
            std::vector<unsigned int> keptOutside;
            const auto collect = [&](unsigned int from, unsigned int to) {
                for (unsigned int p = from; p < to; ++p)
                    if (!m_listed[m_order[p]])
                        keptOutside.push_back(m_order[p]);
                rankWork += to - from;
            };
            collect(begin, begin + before);
            collect(finish - after, finish);
            std::size_t next = 0;
            for (const auto& part : parts)
                for (const unsigned int atom : part) {
                    const unsigned int p = m_position[atom];
                    if (p >= begin + before && p < finish - after) {
                        const unsigned int kept = keptOutside[next++];
                        m_order[p] = kept;
                        m_position[kept] = p;
                    }
                    m_listed[atom] = 0;
                }
            unsigned int p = begin;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (i == keptAt) {
                    p = finish - after;
                    continue;
                }
                place(parts[i], p, moved);
            }
            m_start[cls] = begin + before;
            m_end[cls] = finish - after;
            return;
        }
        unsigned int p = begin;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i == keptAt) {
                m_start[cls] = p;
                for (const unsigned int atom : parts[i]) {
                    m_order[p] = atom;
                    m_position[atom] = p++;
                }
                m_end[cls] = p;
                rankWork += parts[i].size();
                continue;
            }
            place(parts[i], p, moved);
        }
    }

private:
    /// The atoms as a new class from position p on.
    void place(const std::vector<unsigned int>& atoms, unsigned int& p,
               std::vector<unsigned int>& moved)
    {
        const auto cls = static_cast<unsigned int>(m_start.size());
        m_start.push_back(p);
        for (const unsigned int atom : atoms) {
            m_order[p] = atom;
            m_position[atom] = p++;
            m_classOf[atom] = cls;
            moved.push_back(atom);
        }
        m_end.push_back(p);
        rankWork += atoms.size();
    }

    std::vector<unsigned int> m_order;
    std::vector<unsigned int> m_position;
    std::vector<unsigned int> m_classOf;
    std::vector<unsigned int> m_start;
    std::vector<unsigned int> m_end;
    /// Marks of the atoms a split names, cleared after it.
    std::vector<char> m_listed;
};

/// RDKit's entry of an atom for one round: its neighbours' keys plus one, each as often as twice
/// the bond order (once for a double bond to a three- or four-connected phosphorus), highest
/// first, then a zero per hydrogen.
std::vector<int> neighbourEntry(const RDKit::ROMol& mol, const OrderedPartition& classes,
                                unsigned int index)
{
    std::vector<int> entry;
    const RDKit::Atom* atom = mol.getAtomWithIdx(index);
    for (const RDKit::Bond* bond : mol.atomBonds(atom)) {
        const unsigned int other = bond->getOtherAtomIdx(index);
        const RDKit::Atom* neighbour = mol.getAtomWithIdx(other);
        const unsigned int count =
            bond->getBondType() == RDKit::Bond::DOUBLE && neighbour->getAtomicNum() == 15 &&
                    (neighbour->getDegree() == 4 || neighbour->getDegree() == 3)
                ? 1u
                : static_cast<unsigned int>(std::floor(2. * bond->getBondTypeAsDouble() + .1));
        entry.insert(entry.end(), count, classes.key(other) + 1);
    }
    std::sort(entry.begin(), entry.end(), std::greater<int>());
    if (!atom->hasQuery())
        entry.insert(entry.end(), atom->getTotalNumHs(), 0);
    rankWork += entry.size() + 1;
    return entry;
}

} // namespace

std::vector<unsigned int> assignLegacyCipRanks(const RDKit::ROMol& mol)
{
    ++rankings;
    const unsigned int count = mol.getNumAtoms();
    std::vector<unsigned int> ranks(count, 0);
    if (count == 0)
        return ranks;
    std::vector<double> invariants(count);
    for (const RDKit::Atom* atom : mol.atoms())
        invariants[atom->getIdx()] = startingInvariant(*atom);
    OrderedPartition classes(invariants);

    // RDKit's rounds: until every atom has a rank of its own, a round splits no class, or half
    // the atom count of rounds has passed.
    const unsigned int maximumRounds = count / 2 + 1;
    std::vector<unsigned int> touched(count);
    std::iota(touched.begin(), touched.end(), 0u);
    std::vector<char> isTouched(count, 1);
    std::vector<std::vector<int>> entries(count);
    std::vector<char> isListed(count, 0);
    for (unsigned int round = 0;
         classes.classCount() < count && round < maximumRounds && !touched.empty(); ++round) {
        // Entries with the keys of the round before, for every touched atom, before any split.
        std::sort(touched.begin(), touched.end(), [&classes](unsigned int a, unsigned int b) {
            return classes.classOf(a) != classes.classOf(b)
                       ? classes.classOf(a) < classes.classOf(b)
                       : a < b;
        });
        for (const unsigned int atom : touched)
            entries[atom] = neighbourEntry(mol, classes, atom);
        struct Plan
        {
            unsigned int cls;
            std::vector<std::vector<unsigned int>> parts;
            std::size_t keptAt;
            bool keptListed;
        };
        std::vector<Plan> plans;
        for (std::size_t first = 0; first < touched.size();) {
            const unsigned int cls = classes.classOf(touched[first]);
            std::size_t last = first;
            while (last < touched.size() && classes.classOf(touched[last]) == cls)
                ++last;
            const unsigned int size = classes.end(cls) - classes.start(cls);
            if (size == 1) {
                first = last;
                continue;
            }
            // Untouched atoms of the class all have the entry of any one of them.
            std::vector<int> untouchedEntry;
            bool hasUntouched = last - first < size;
            if (hasUntouched) {
                for (unsigned int p = classes.start(cls); p < classes.end(cls); ++p) {
                    ++rankWork;
                    if (!isTouched[classes.atomAt(p)]) {
                        untouchedEntry = neighbourEntry(mol, classes, classes.atomAt(p));
                        break;
                    }
                }
            }
            std::vector<unsigned int> members(touched.begin() + std::ptrdiff_t(first),
                                              touched.begin() + std::ptrdiff_t(last));
            std::stable_sort(
                members.begin(), members.end(),
                [&entries](unsigned int a, unsigned int b) { return entries[a] < entries[b]; });
            rankWork += members.size();
            Plan plan{cls, {}, 0, true};
            bool untouchedPlaced = !hasUntouched;
            for (std::size_t i = 0; i < members.size();) {
                std::size_t j = i;
                while (j < members.size() && entries[members[j]] == entries[members[i]])
                    ++j;
                const std::vector<int>& entry = entries[members[i]];
                if (!untouchedPlaced && untouchedEntry <= entry) {
                    untouchedPlaced = true;
                    plan.keptAt = plan.parts.size();
                    plan.keptListed = false;
                    if (untouchedEntry == entry) {
                        // Touched atoms whose entry did not change stay with the untouched.
                        i = j;
                        plan.parts.emplace_back();
                        continue;
                    }
                    plan.parts.emplace_back();
                }
                plan.parts.emplace_back(members.begin() + std::ptrdiff_t(i),
                                        members.begin() + std::ptrdiff_t(j));
                i = j;
            }
            if (!untouchedPlaced) {
                plan.keptAt = plan.parts.size();
                plan.keptListed = false;
                plan.parts.emplace_back();
            }
            if (!plan.keptListed) {
                // The untouched part keeps the class unless another part is larger: the atoms
                // of the parts that move are revisited next round.
                std::size_t listed = 0;
                for (const auto& part : plan.parts)
                    listed += part.size();
                const std::size_t keptSize = size - listed;
                bool smaller = false;
                for (const auto& part : plan.parts)
                    smaller = smaller || part.size() > keptSize;
                if (smaller) {
                    for (const auto& part : plan.parts)
                        for (const unsigned int atom : part)
                            isListed[atom] = 1;
                    auto& kept = plan.parts[plan.keptAt];
                    for (unsigned int p = classes.start(cls); p < classes.end(cls); ++p)
                        if (!isListed[classes.atomAt(p)])
                            kept.push_back(classes.atomAt(p));
                    rankWork += size;
                    for (const auto& part : plan.parts)
                        for (const unsigned int atom : part)
                            isListed[atom] = 0;
                    plan.keptListed = true;
                }
            }
            if (plan.keptListed) {
                std::size_t largest = 0;
                for (std::size_t i = 1; i < plan.parts.size(); ++i)
                    if (plan.parts[i].size() > plan.parts[largest].size())
                        largest = i;
                plan.keptAt = largest;
            }
            if (plan.parts.size() > 1)
                plans.push_back(std::move(plan));
            first = last;
        }
        for (const unsigned int atom : touched)
            isTouched[atom] = 0;
        std::vector<unsigned int> moved;
        for (const Plan& plan : plans)
            classes.split(plan.cls, plan.parts, plan.keptAt, plan.keptListed, moved);
        // Only atoms next to one that changed class can tell their entries apart next round.
        touched.clear();
        for (const unsigned int atom : moved)
            for (const RDKit::Atom* neighbour : mol.atomNeighbors(mol.getAtomWithIdx(atom))) {
                ++rankWork;
                const unsigned int index = neighbour->getIdx();
                if (!isTouched[index]) {
                    isTouched[index] = 1;
                    touched.push_back(index);
                }
            }
    }

    unsigned int rank = 0;
    for (unsigned int p = 0; p < count; ++p) {
        const unsigned int atom = classes.atomAt(p);
        if (p > 0 && classes.classOf(atom) != classes.classOf(classes.atomAt(p - 1)))
            ++rank;
        ranks[atom] = rank;
    }
    for (const RDKit::Atom* atom : mol.atoms())
        atom->setProp(RDKit::common_properties::_CIPRank, ranks[atom->getIdx()], true);
    return ranks;
}

std::uint64_t legacyCipRankWork()
{
    return rankWork.load();
}

std::uint64_t legacyCipRankings()
{
    return rankings.load();
}

} // namespace toolkit::detail
