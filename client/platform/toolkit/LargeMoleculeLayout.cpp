/*
 * Computes flat coordinates for a whole molecule by walking outward from one atom of each
 * fragment, leaving to RDKit's depictor just single ring systems. Rings are found first; ring
 * atoms are grouped into systems, each system gets a template in coordinates of its own, and
 * branch sizes are counted. A breadth-first walk then places chain atoms one by one in a zig-zag
 * and ring systems whole, by turning and shifting their templates. These steps share the arrays of
 * one object and depend on this order. The molecule's conformers are replaced once the whole
 * layout has succeeded.
 */
#include "toolkit/LargeMoleculeLayout.h"
#include "toolkit/SmallestRings.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RingInfo.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>
#include <vector>

namespace toolkit::detail {

namespace {

using Point = std::complex<double>;

// RDKit's depictor draws with the same bond length, so its coordinates can be used unscaled next
// to the polygons and chains built here.
constexpr double bondLength = 1.5;
constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;
/// RDKit lays a fused system of this size out in well under a second; one of 800 atoms takes
/// over ten.
constexpr std::size_t largestDepictedRingSystemAtoms = 200;

// A unit vector at the angle in radians. Multiplying a point by it turns the point
// counterclockwise about the origin, which is how templates and fragments are rotated below.
Point direction(double angle)
{
    return std::polar(1.0, angle);
}

/// Which side of the line from a through b the point lies on: +1, -1, or 0 on the line.
int sideOf(Point a, Point b, Point point)
{
    // The imaginary part of this product is the cross product of b - a and point - a. With a = 0,
    // b = 1 and the point at i it is 1, so the left side of the line gives +1.
    const double cross = std::imag(std::conj(b - a) * (point - a));
    return cross > 1e-9 ? 1 : (cross < -1e-9 ? -1 : 0);
}

// Root lookup in a union-find forest. Each step hangs x on its grandparent, which shortens the
// path for later lookups without recursion.
int findRoot(std::vector<int>& parent, int x)
{
    while (parent[x] != x)
        x = parent[x] = parent[parent[x]];
    return x;
}

// Holds the state of one layout and is meant for one run, since findRingSystems appends to
// m_systemAtoms. The molecule is kept by reference and must outlive the object, and its ring
// information must be filled in before run.
class Layout
{
public:
    explicit Layout(const RDKit::ROMol& mol) : m_mol(mol), m_count(mol.getNumAtoms()) {}

    // Fills the positions by atom index, with x in the real and y in the imaginary part. On false,
    // which comes from a ring system that could not be depicted, the argument is left untouched.
    bool run(std::vector<Point>& positions)
    {
        findRingSystems();
        if (!makeTemplates())
            return false;
        m_position.assign(m_count, Point());
        m_placed.assign(m_count, false);
        m_turn.assign(m_count, 1);
        subtreeSizes();
        double right = 0.0;
        bool first = true;
        // A fragment starts at its lowest-numbered atom, the first one that no earlier walk has
        // placed. subtreeSizes picks its roots in the same order, so its counts match the
        // direction of the walk.
        for (unsigned int root = 0; root < m_count; ++root) {
            if (m_placed[root])
                continue;
            std::vector<unsigned int> component = layOutComponent(root);
            alongItsLength(component);
            // Fragments stand side by side, centred on one line.
            double left = std::numeric_limits<double>::max();
            double top = std::numeric_limits<double>::max();
            // The negated maximum is needed as the starting value, because
            // numeric_limits<double>::min() is the smallest positive number and would be wrong for
            // fragments at negative coordinates.
            double bottom = -std::numeric_limits<double>::max();
            double componentRight = -std::numeric_limits<double>::max();
            for (unsigned int atom : component) {
                left = std::min(left, m_position[atom].real());
                componentRight = std::max(componentRight, m_position[atom].real());
                top = std::min(top, m_position[atom].imag());
                bottom = std::max(bottom, m_position[atom].imag());
            }
            // The first fragment begins at x = 0 and the others two bond lengths after the last.
            // With right = 10 and left = -2 the shift is 10 + 3 + 2 = 15, which puts the left edge
            // at 13.
            const double x = first ? -left : right + 2.0 * bondLength - left;
            const Point shift(x, -(top + bottom) / 2.0);
            for (unsigned int atom : component)
                m_position[atom] += shift;
            // componentRight was measured before the shift, so the shift is added here.
            right = componentRight + x;
            first = false;
        }
        positions = m_position;
        return true;
    }

private:
    // A neighbour still to be placed. The angle is the absolute direction of its bond in radians,
    // not one relative to the parent; turn, +1 or -1, is the bend the neighbour hands on to its
    // own children.
    struct Child
    {
        unsigned int atom;
        double angle = 0.0;
        int turn = 1;
    };

    /// Turns the fragment about its centre so that its longest extent runs along x.
    void alongItsLength(const std::vector<unsigned int>& component)
    {
        Point centre;
        for (unsigned int atom : component)
            centre += m_position[atom];
        centre /= static_cast<double>(component.size());
        double xx = 0.0;
        double yy = 0.0;
        double xy = 0.0;
        for (unsigned int atom : component) {
            const Point d = m_position[atom] - centre;
            xx += d.real() * d.real();
            yy += d.imag() * d.imag();
            xy += d.real() * d.imag();
        }
        // Half of this atan2 is the angle of the axis along which the atoms spread most, and
        // turning by its negative brings that axis onto x. A vertical chain with xx = 0, yy = 4,
        // xy = 0 gives atan2(0, -4) = pi and so a quarter turn. A single atom gives atan2(0, 0) =
        // 0 and stays. A rotation, unlike a reflection, keeps the drawn cis and trans sides.
        const Point turn = direction(-0.5 * std::atan2(2.0 * xy, xx - yy));
        for (unsigned int atom : component)
            m_position[atom] = centre + (m_position[atom] - centre) * turn;
    }

    // Works in two passes: rings sharing an atom are joined into systems, then systems above the
    // size limit are split or dissolved. The second pass renumbers everything, so the numbers of
    // the first are valid only until m_system is replaced.
    void findRingSystems()
    {
        std::vector<int> parent(m_count);
        std::iota(parent.begin(), parent.end(), 0);
        std::vector<bool> inRing(m_count, false);
        const RDKit::RingInfo* rings = m_mol.getRingInfo();
        for (const std::vector<int>& ring : rings->atomRings())
            for (int atom : ring) {
                inRing[static_cast<std::size_t>(atom)] = true;
                // Joining each atom with the ring's first one merges rings that have even a single
                // atom in common, so spiro rings start out in one system.
                parent[findRoot(parent, atom)] = findRoot(parent, ring.front());
            }
        m_system.assign(m_count, -1);
        std::vector<int> systemOfRoot(m_count, -1);
        for (unsigned int atom = 0; atom < m_count; ++atom) {
            if (!inRing[atom])
                continue;
            int& system = systemOfRoot[static_cast<std::size_t>(findRoot(parent, int(atom)))];
            if (system < 0) {
                system = static_cast<int>(m_systemAtoms.size());
                m_systemAtoms.emplace_back();
                m_systemRings.push_back(0);
            }
            m_system[atom] = system;
            m_systemAtoms[static_cast<std::size_t>(system)].push_back(atom);
        }
        // A ring system too large for RDKit's depictor to lay out quickly is split at its spiro
        // atoms when that leaves parts it can lay out; otherwise it is laid out as chains: its
        // ring bonds closing wherever the walk leaves their ends.
        const std::vector<std::vector<int>>& atomRings = rings->atomRings();
        // The first atom is enough to tell a ring's system, since all atoms of a ring were joined
        // above. This is read before m_system takes on the new numbers.
        std::vector<int> ringSystem(atomRings.size(), -1);
        for (std::size_t ring = 0; ring < atomRings.size(); ++ring)
            ringSystem[ring] = m_system[std::size_t(atomRings[ring].front())];
        // Atoms that still have -1 after the loop are treated as chain atoms from then on. That
        // covers atoms outside rings and those of a large system that could not be split.
        std::vector<int> systemOf(m_count, -1);
        std::vector<int> ringPart(atomRings.size(), -1);
        m_alsoIn.assign(m_count, {});
        std::vector<std::vector<unsigned int>> kept;
        for (std::size_t system = 0; system < m_systemAtoms.size(); ++system) {
            if (m_systemAtoms[system].size() > largestDepictedRingSystemAtoms) {
                splitAtSpiroAtoms(int(system), ringSystem, systemOf, ringPart, kept);
                continue;
            }
            for (unsigned int atom : m_systemAtoms[system])
                systemOf[atom] = static_cast<int>(kept.size());
            // The number given to atoms and rings is the index that the push_back below will
            // create, so the push has to come last.
            for (std::size_t ring = 0; ring < atomRings.size(); ++ring)
                if (ringSystem[ring] == int(system))
                    ringPart[ring] = static_cast<int>(kept.size());
            kept.push_back(std::move(m_systemAtoms[system]));
        }
        m_system = std::move(systemOf);
        m_systemAtoms = std::move(kept);
        m_systemRings.assign(m_systemAtoms.size(), 0);
        m_firstRing.resize(m_systemAtoms.size());
        m_shared.assign(m_systemAtoms.size(), {});
        // The points are placeholders here; makeTemplates fills them in through templateOf.
        for (unsigned int atom = 0; atom < m_count; ++atom)
            for (int system : m_alsoIn[atom])
                m_shared[std::size_t(system)].push_back({atom, Point()});
        for (std::size_t ring = 0; ring < atomRings.size(); ++ring) {
            const int system = ringPart[ring];
            // The first ring is stored when the count reaches 1, and it is used as a polygon only
            // if the count stays there. Rings of a dissolved system have part -1 and are passed
            // over.
            if (system >= 0 && ++m_systemRings[static_cast<std::size_t>(system)] == 1)
                m_firstRing[static_cast<std::size_t>(system)] = atomRings[ring];
        }
    }

    /// Splits the system's rings into parts that share bonds, each part a system of its own; a
    /// spiro atom belongs to the first part holding it and is shared by the later ones. Leaves
    /// everything as it was when a part stays too large.
    void splitAtSpiroAtoms(int system, const std::vector<int>& ringSystem,
                           std::vector<int>& systemOf, std::vector<int>& ringPart,
                           std::vector<std::vector<unsigned int>>& kept)
    {
        const std::vector<std::vector<int>>& atomRings = m_mol.getRingInfo()->atomRings();
        std::vector<std::size_t> members;
        for (std::size_t ring = 0; ring < atomRings.size(); ++ring)
            if (ringSystem[ring] == system)
                members.push_back(ring);
        std::vector<int> parent(members.size());
        std::iota(parent.begin(), parent.end(), 0);
        // For each bond, the first member ring found to contain it. A later ring with the same
        // bond is joined to that ring, while rings that meet only in a spiro atom have no common
        // bond and stay apart.
        std::vector<int> ringOfBond(m_mol.getNumBonds(), -1);
        for (std::size_t i = 0; i < members.size(); ++i) {
            const std::vector<int>& ring = atomRings[members[i]];
            for (std::size_t j = 0; j < ring.size(); ++j) {
                // The modulo closes the ring: in a six-membered ring j = 5 pairs the last atom
                // with atom (5 + 1) % 6 = 0.
                const RDKit::Bond* bond = m_mol.getBondBetweenAtoms(
                    unsigned(ring[j]), unsigned(ring[(j + 1) % ring.size()]));
                if (!bond)
                    continue;
                int& first = ringOfBond[bond->getIdx()];
                if (first < 0)
                    first = int(i);
                else
                    parent[std::size_t(findRoot(parent, int(i)))] = findRoot(parent, first);
            }
        }
        // The parts in the order of their first rings, each with every atom of its rings.
        std::vector<int> partOfRoot(members.size(), -1);
        std::vector<int> partOfRing(members.size(), -1);
        std::vector<std::vector<unsigned int>> parts;
        std::vector<int> lastPart(m_count, -1);
        for (std::size_t i = 0; i < members.size(); ++i) {
            int& part = partOfRoot[std::size_t(findRoot(parent, int(i)))];
            if (part < 0) {
                part = int(parts.size());
                parts.emplace_back();
            }
            partOfRing[i] = part;
            for (int atom : atomRings[members[i]])
                if (lastPart[std::size_t(atom)] != part) {
                    lastPart[std::size_t(atom)] = part;
                    parts[std::size_t(part)].push_back(unsigned(atom));
                }
        }
        // Both returns come before the first write to the output arguments. The system's atoms and
        // rings then keep -1, which is what makes the caller's layout treat them as chains.
        if (parts.size() < 2)
            return;
        for (const std::vector<unsigned int>& part : parts)
            if (part.size() > largestDepictedRingSystemAtoms)
                return;
        // Taken before anything is pushed, so that part p gets the number first + p for its atoms,
        // its shared atoms and its rings alike.
        const int first = static_cast<int>(kept.size());
        for (std::size_t part = 0; part < parts.size(); ++part) {
            const int number = first + int(part);
            std::vector<unsigned int> owned;
            for (unsigned int atom : parts[part]) {
                // Parts are visited in order, so the first one to reach a spiro atom owns it.
                // Later parts are recorded in m_alsoIn, which placeNeighbours checks to find the
                // systems to place around that atom.
                if (systemOf[atom] < 0) {
                    systemOf[atom] = number;
                    owned.push_back(atom);
                } else {
                    m_alsoIn[atom].push_back(number);
                }
            }
            kept.push_back(std::move(owned));
        }
        for (std::size_t i = 0; i < members.size(); ++i)
            ringPart[members[i]] = first + partOfRing[i];
    }

    /// Coordinates of every ring system on its own: a regular polygon for a lone ring, RDKit's
    /// depiction of the system alone otherwise.
    bool makeTemplates()
    {
        m_template.assign(m_count, Point());
        for (std::size_t system = 0; system < m_systemAtoms.size(); ++system) {
            if (m_systemRings[system] == 1) {
                const std::vector<int>& ring = m_firstRing[system];
                const double size = static_cast<double>(ring.size());
                // A side of a regular polygon is 2 r sin(pi / n), solved here for the radius. For
                // six atoms sin(pi / 6) = 0.5, so the radius is 1.5 / 1 = 1.5. Ring atoms are
                // listed in cyclic order, so neighbours on the polygon are bonded.
                const double radius = bondLength / (2.0 * std::sin(pi / size));
                for (std::size_t i = 0; i < ring.size(); ++i)
                    templateOf(system, static_cast<unsigned int>(ring[i])) =
                        radius * direction(2.0 * pi * static_cast<double>(i) / size);
                continue;
            }
            if (!depictSystem(system))
                return false;
        }
        return true;
    }

    // Depicts a bare copy of the system, with elements and connections but single bonds
    // throughout, since just the shape is wanted. Substituents are left out; the walk attaches
    // them later. Returns false on an exception or when no conformer results.
    bool depictSystem(std::size_t system)
    {
        const std::vector<unsigned int> atoms = membersOf(system);
        std::vector<int> local(m_count, -1);
        RDKit::RWMol part;
        for (unsigned int atom : atoms) {
            auto* copy = new RDKit::Atom(m_mol.getAtomWithIdx(atom)->getAtomicNum());
            copy->setNoImplicit(true);
            // The last argument hands the atom over to the new molecule, so it must not be deleted
            // here.
            local[atom] = static_cast<int>(part.addAtom(copy, false, true));
        }
        for (const RDKit::Bond* bond : m_mol.bonds()) {
            const int a = local[bond->getBeginAtomIdx()];
            const int b = local[bond->getEndAtomIdx()];
            if (a >= 0 && b >= 0)
                part.addBond(static_cast<unsigned int>(a), static_cast<unsigned int>(b),
                             RDKit::Bond::SINGLE);
        }
        try {
            // The copy has lost charges and bond orders, so strict valence checking could throw
            // for atoms that were valid before, such as a nitrogen cation with four single bonds.
            // Passing false turns that check off.
            part.updatePropertyCache(false);
            findSmallestRings(part);
            RDDepict::compute2DCoords(part);
        } catch (...) {
            return false;
        }
        if (part.getNumConformers() == 0)
            return false;
        const RDKit::Conformer& conformer = part.getConformer();
        for (unsigned int atom : atoms) {
            const RDGeom::Point3D& p = conformer.getAtomPos(static_cast<unsigned int>(local[atom]));
            templateOf(system, atom) = Point(p.x, p.y);
        }
        return true;
    }

    /// Atoms of a ring system: its own, then the spiro atoms it shares with earlier ones.
    std::vector<unsigned int> membersOf(std::size_t system) const
    {
        std::vector<unsigned int> atoms = m_systemAtoms[system];
        for (const auto& shared : m_shared[system])
            atoms.push_back(shared.first);
        return atoms;
    }

    // A spiro atom counts as a member of every system it is listed in. Comparing m_system alone
    // would find just the one that owns it.
    bool inSystem(unsigned int atom, std::size_t system) const
    {
        if (m_system[atom] == static_cast<int>(system))
            return true;
        const std::vector<int>& also = m_alsoIn[atom];
        return std::find(also.begin(), also.end(), static_cast<int>(system)) != also.end();
    }

    /// Whether the two atoms stand in one ring system.
    bool shareSystem(unsigned int atom, unsigned int other) const
    {
        if (m_system[atom] >= 0 && inSystem(other, std::size_t(m_system[atom])))
            return true;
        for (int system : m_alsoIn[atom])
            if (inSystem(other, std::size_t(system)))
                return true;
        return false;
    }

    /// The atom's position in the system's template.
    Point& templateOf(std::size_t system, unsigned int atom)
    {
        // The atom must be a member of the system. A shared spiro atom has a separate point for
        // each system, because each template has its own origin and orientation.
        if (m_system[atom] == static_cast<int>(system))
            return m_template[atom];
        for (auto& shared : m_shared[system])
            if (shared.first == atom)
                return shared.second;
        return m_template[atom];
    }

    // Ring systems take the first numbers and single atoms follow. With three systems, chain atom
    // 5 is unit 3 + 5 = 8, and unitAtoms turns 8 back into atom 5.
    std::size_t unitOf(unsigned int atom) const
    {
        return m_system[atom] >= 0 ? static_cast<std::size_t>(m_system[atom])
                                   : m_systemAtoms.size() + atom;
    }

    /// Atoms of a unit: a ring system, or one atom outside rings.
    std::vector<unsigned int> unitAtoms(std::size_t unit) const
    {
        if (unit < m_systemAtoms.size())
            return m_systemAtoms[unit];
        return {static_cast<unsigned int>(unit - m_systemAtoms.size())};
    }

    /// Atom counts of the units hanging below each unit, rooted where the layout starts.
    void subtreeSizes()
    {
        const std::size_t units = m_systemAtoms.size() + m_count;
        m_subtree.assign(units, 0);
        // -2 marks a unit not reached yet and -1 the root of a fragment; other values are the unit
        // from which it was reached.
        std::vector<int> parentUnit(units, -2);
        std::vector<std::size_t> order;
        for (unsigned int root = 0; root < m_count; ++root) {
            const std::size_t rootUnit = unitOf(root);
            if (parentUnit[rootUnit] != -2)
                continue;
            parentUnit[rootUnit] = -1;
            order.push_back(rootUnit);
            // The order list is shared by all fragments, so the scan starts at the root just added
            // and not at the beginning.
            for (std::size_t head = order.size() - 1; head < order.size(); ++head) {
                const std::size_t unit = order[head];
                for (unsigned int atom : unitAtoms(unit))
                    for (const RDKit::Atom* neighbour :
                         m_mol.atomNeighbors(m_mol.getAtomWithIdx(atom))) {
                        const std::size_t next = unitOf(neighbour->getIdx());
                        if (next == unit || parentUnit[next] != -2)
                            continue;
                        parentUnit[next] = static_cast<int>(unit);
                        order.push_back(next);
                    }
            }
        }
        // In reverse order a unit comes after everything below it, so its total is complete when
        // it is added to its parent. In a chain of three single atoms the totals become 1, 2 and
        // 3.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            m_subtree[*it] += unitAtoms(*it).size();
            if (parentUnit[*it] >= 0)
                m_subtree[static_cast<std::size_t>(parentUnit[*it])] += m_subtree[*it];
        }
    }

    /// The way out of a ring atom, away from its neighbours in the ring system.
    double exteriorAngle(unsigned int atom) const
    {
        // Adds up unit vectors pointing from the ring neighbours to the atom. With neighbours at
        // 120 and 240 degrees these point at 300 and 60, and their sum points at 0, straight out
        // of the ring. The atom must belong to a ring system, because the fallback below looks up
        // its members.
        Point sum;
        for (const RDKit::Atom* neighbour : m_mol.atomNeighbors(m_mol.getAtomWithIdx(atom))) {
            const unsigned int other = neighbour->getIdx();
            // An unplaced neighbour has no real position yet, and one outside the system says
            // nothing about where the ring lies.
            if (!m_placed[other] || !shareSystem(atom, other))
                continue;
            const Point d = m_position[atom] - m_position[other];
            if (std::abs(d) > 1e-9)
                sum += d / std::abs(d);
        }
        // The vectors cancel when the neighbours surround the atom evenly, as at an inner atom of
        // a fused system. The direction from the system's centre is used instead, or 0 if the atom
        // sits on that centre.
        if (std::abs(sum) < 1e-6) {
            Point centre;
            const auto& atoms = m_systemAtoms[static_cast<std::size_t>(m_system[atom])];
            for (unsigned int member : atoms)
                centre += m_position[member];
            sum = m_position[atom] - centre / static_cast<double>(atoms.size());
        }
        return std::abs(sum) < 1e-6 ? 0.0 : std::arg(sum);
    }

    /// Places a ring system's template with the anchor atom at the point, turned so that the
    /// anchor's way out points at the given angle.
    /// Atoms already placed (a spiro atom shared with a placed system) stay where they are.
    void placeSystem(unsigned int anchor, Point at, double outward)
    {
        placeSystem(static_cast<std::size_t>(m_system[anchor]), anchor, at, outward);
    }

    // Takes the system explicitly, because a spiro anchor is in more than one and m_system names
    // only its owner. The anchor's way out is worked out as in exteriorAngle, but in template
    // coordinates, since the system has no positions yet.
    void placeSystem(std::size_t system, unsigned int anchor, Point at, double outward)
    {
        const std::vector<unsigned int> atoms = membersOf(system);
        const Point anchorTemplate = templateOf(system, anchor);
        Point sum;
        for (const RDKit::Atom* neighbour : m_mol.atomNeighbors(m_mol.getAtomWithIdx(anchor)))
            if (inSystem(neighbour->getIdx(), system)) {
                const Point d = anchorTemplate - templateOf(system, neighbour->getIdx());
                if (std::abs(d) > 1e-9)
                    sum += d / std::abs(d);
            }
        if (std::abs(sum) < 1e-6) {
            Point centre;
            for (unsigned int member : atoms)
                centre += templateOf(system, member);
            sum = anchorTemplate - centre / static_cast<double>(atoms.size());
        }
        const double exterior = std::abs(sum) < 1e-6 ? 0.0 : std::arg(sum);
        // If the way out is at 90 degrees in the template and has to point at 180, the whole
        // template turns by 90. The anchor's own offset is zero, so it lands exactly on the given
        // point.
        const Point turn = direction(outward - exterior);
        for (unsigned int member : atoms) {
            if (m_placed[member])
                continue;
            m_position[member] = at + (templateOf(system, member) - anchorTemplate) * turn;
            m_placed[member] = true;
            // Queuing all members lets the walk reach the substituents of every ring atom. Their
            // m_turn keeps its starting value, as ring atoms do not use it.
            m_queue.push_back(member);
        }
    }

    /// Places the not yet placed ring systems the spiro atom shares, on the far side of it from
    /// the placed one, and drops their atoms from the children.
    void placeSpiroSystems(unsigned int atom, std::vector<Child>& children)
    {
        std::vector<int> systems;
        if (m_system[atom] >= 0)
            systems.push_back(m_system[atom]);
        systems.insert(systems.end(), m_alsoIn[atom].begin(), m_alsoIn[atom].end());
        // Computed once, before anything is placed: neighbours placed by the loop would otherwise
        // enter the sum and change the direction for the next system.
        const double out = exteriorAngle(atom);
        for (int system : systems) {
            const auto unplaced = [&](const Child& child) {
                return !m_placed[child.atom] && inSystem(child.atom, std::size_t(system));
            };
            // The way out of the new system is pointed back at the placed one, so its body comes
            // to lie on the free side. A system without unplaced neighbours here needs no placing.
            if (std::any_of(children.begin(), children.end(), unplaced))
                placeSystem(std::size_t(system), atom, m_position[atom], out + pi);
        }
        // Children placed with their system must go, or placeNeighbours would move them and queue
        // them a second time.
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [this](const Child& child) { return m_placed[child.atom]; }),
                       children.end());
    }

    void placeAtom(unsigned int atom, Point at, int turn)
    {
        m_position[atom] = at;
        m_placed[atom] = true;
        m_turn[atom] = turn;
        m_queue.push_back(atom);
    }

    // The queue is both the list of work and the result: when the walk ends it holds the
    // fragment's atoms in the order they were placed.
    std::vector<unsigned int> layOutComponent(unsigned int root)
    {
        m_queue.clear();
        if (m_system[root] >= 0)
            placeSystem(root, Point(), 0.0);
        else
            placeAtom(root, Point(), 1);
        // placeNeighbours appends to the queue, which may reallocate it, so the loop goes by index
        // and checks the size anew each time.
        for (std::size_t head = 0; head < m_queue.size(); ++head)
            placeNeighbours(m_queue[head]);
        return m_queue;
    }

    void placeNeighbours(unsigned int atom)
    {
        const RDKit::Atom* rdAtom = m_mol.getAtomWithIdx(atom);
        std::vector<Child> children;
        int parent = -1;
        for (const RDKit::Atom* neighbour : m_mol.atomNeighbors(rdAtom)) {
            const unsigned int other = neighbour->getIdx();
            if (!m_placed[other])
                children.push_back({other});
            else if (m_system[atom] < 0)
                parent = static_cast<int>(other);
        }
        // This has to come before the test for no children, since it may place all of them.
        if (!m_alsoIn[atom].empty())
            placeSpiroSystems(atom, children);
        if (children.empty())
            return;
        const std::size_t k = children.size();
        if (m_system[atom] >= 0) {
            const double out = exteriorAngle(atom);
            // Two substituents are spread over 60 degrees, at -30 and +30 from the way out; three
            // over 120, at -60, 0 and +60; more share the same 120. One goes straight out and must
            // skip the division by k - 1 = 0.
            const double spread = k == 1 ? 0.0 : std::min(60.0 * double(k - 1), 120.0) * degree;
            for (std::size_t i = 0; i < k; ++i)
                children[i].angle =
                    out + (k == 1 ? 0.0 : spread * (double(i) / double(k - 1) - 0.5));
        } else if (parent < 0) {
            // A chain's first atom: its first neighbour goes left, the rest as from that one.
            const Child first = children.front();
            // The first neighbour is placed at 180 degrees, as if the walk had come from there, so
            // the remaining ones are arranged for an incoming direction of 0.
            placeChild(atom, {first.atom, pi, 1});
            children.erase(children.begin());
            arrangeChainChildren(0.0, 1, children, rdAtom);
        } else {
            const double in = std::arg(m_position[atom] - m_position[std::size_t(parent)]);
            arrangeChainChildren(in, m_turn[atom], children, rdAtom);
            // Runs after the arrangement because it mirrors the angles set there, and before
            // placeChild, which makes them final.
            keepDoubleBondStereo(atom, static_cast<unsigned int>(parent), in, children);
        }
        for (const Child& child : children)
            placeChild(atom, child);
    }

    /// Zig-zag: one further neighbour bends against the last bend, two stand 120 degrees apart
    /// with the larger branch on the zig-zag's side, three make a cross with the larger branch
    /// straight on.
    void arrangeChainChildren(double in, int turn, std::vector<Child>& children,
                              const RDKit::Atom* rdAtom) const
    {
        const std::size_t k = children.size();
        if (k == 0)
            return;
        // Sizes are those of whole units, so a ring child counts with its full system and
        // everything beyond it. Equal branches keep their bond order, which keeps the drawing
        // repeatable.
        std::stable_sort(children.begin(), children.end(), [this](const Child& a, const Child& b) {
            return m_subtree[unitOf(a.atom)] > m_subtree[unitOf(b.atom)];
        });
        if (k == 1) {
            const bool linear = rdAtom->getHybridization() == RDKit::Atom::SP;
            // With in = 0 and turn = 1 the child goes to -60 degrees and gets turn -1; its own
            // child then goes to -60 + 60 = 0, and the chain zig-zags on. An SP atom continues
            // straight and passes the bend on unchanged.
            children[0].angle = linear ? in : in - turn * 60.0 * degree;
            children[0].turn = linear ? turn : -turn;
        } else if (k == 2) {
            children[0].angle = in - turn * 60.0 * degree;
            children[0].turn = -turn;
            children[1].angle = in + turn * 60.0 * degree;
            children[1].turn = turn;
        } else if (k == 3) {
            children[0].angle = in;
            children[0].turn = turn;
            children[1].angle = in - turn * 90.0 * degree;
            children[1].turn = -turn;
            children[2].angle = in + turn * 90.0 * degree;
            children[2].turn = turn;
        } else {
            for (std::size_t i = 0; i < k; ++i) {
                // Divides the circle into k + 1 equal slots and leaves the one at in + pi to the
                // parent. For four children and in = 0 the step is 72 degrees, giving 252, 324, 36
                // and 108.
                children[i].angle = in + pi + 2.0 * pi * double(i + 1) / double(k + 1);
                children[i].turn = 1;
            }
        }
    }

    /// Mirrors the new neighbours across the double bond's axis when they would stand on the
    /// wrong side for the bond's cis or trans.
    void keepDoubleBondStereo(unsigned int atom, unsigned int parent, double in,
                              std::vector<Child>& children) const
    {
        const RDKit::Bond* bond = m_mol.getBondBetweenAtoms(parent, atom);
        if (!bond || bond->getBondType() != RDKit::Bond::DOUBLE)
            return;
        const auto stereo = bond->getStereo();
        if (stereo != RDKit::Bond::STEREOCIS && stereo != RDKit::Bond::STEREOTRANS)
            return;
        const std::vector<int>& ends = bond->getStereoAtoms();
        if (ends.size() != 2)
            return;
        const bool parentIsBegin = bond->getBeginAtomIdx() == parent;
        // RDKit lists the stereo atom next to the bond's begin atom first and the one next to its
        // end atom second. The walk may cross the bond either way, so the two are matched to
        // parent and atom here.
        const unsigned int parentEnd = static_cast<unsigned int>(ends[parentIsBegin ? 0 : 1]);
        const unsigned int atomEnd = static_cast<unsigned int>(ends[parentIsBegin ? 1 : 0]);
        const auto found = std::find_if(children.begin(), children.end(),
                                        [atomEnd](const Child& c) { return c.atom == atomEnd; });
        if (found == children.end() || !m_placed[parentEnd])
            return;
        const Point from = m_position[parent];
        const Point to = m_position[atom];
        const int parentSide = sideOf(from, to, m_position[parentEnd]);
        // The child has no position yet; a unit step along its planned angle is enough to tell the
        // side.
        const int childSide = sideOf(from, to, to + direction(found->angle));
        const bool cis = parentSide == childSide;
        // Side 0 means a neighbour in line with the bond, for which neither cis nor trans can be
        // drawn, so the angles stay as they are.
        if (parentSide == 0 || childSide == 0 || cis == (stereo == RDKit::Bond::STEREOCIS))
            return;
        for (Child& child : children) {
            // Reflects the angle across the axis at angle in: with in = 0 a child at -60 moves to
            // +60. The bend is flipped along with it so that the zig-zag beyond is mirrored too.
            child.angle = 2.0 * in - child.angle;
            child.turn = -child.turn;
        }
    }

    void placeChild(unsigned int atom, const Child& child)
    {
        const Point at = m_position[atom] + bondLength * direction(child.angle);
        // A ring child brings in its whole system, turned so that its way out faces back along the
        // new bond and the ring lies beyond it.
        if (m_system[child.atom] >= 0)
            placeSystem(child.atom, at, child.angle + pi);
        else
            placeAtom(child.atom, at, child.turn);
    }

    const RDKit::ROMol& m_mol;
    const unsigned int m_count;
    // Per atom, the number of the ring system that owns it, or -1 for an atom laid out as part of
    // a chain.
    std::vector<int> m_system;
    std::vector<std::vector<unsigned int>> m_systemAtoms;
    std::vector<int> m_systemRings;
    // Atoms of a system's first ring in cyclic order; used when the system has no other ring.
    std::vector<std::vector<int>> m_firstRing;
    std::vector<Point> m_template;
    /// Per atom, the ring systems besides its own it is a spiro atom of.
    std::vector<std::vector<int>> m_alsoIn;
    /// Per ring system, its spiro atoms that belong to an earlier one, with their template.
    std::vector<std::vector<std::pair<unsigned int, Point>>> m_shared;
    // Indexed by unit as numbered by unitOf, not by atom.
    std::vector<std::size_t> m_subtree;
    std::vector<Point> m_position;
    std::vector<bool> m_placed;
    std::vector<int> m_turn;
    std::vector<unsigned int> m_queue;
};

} // namespace

// Gives the molecule a single 2D conformer. Returns false if a ring system cannot be depicted or
// anything throws, and the existing conformers are then still in place; callers get no exception
// from the ring search or the layout.
bool layOutLargeMolecule(RDKit::RWMol& mol)
{
    std::vector<Point> positions;
    try {
        // Layout takes its rings from the molecule's ring information, so this has to come first.
        findSmallestRings(mol);
        if (!Layout(mol).run(positions))
            return false;
    } catch (...) {
        return false;
    }
    auto* conformer = new RDKit::Conformer(mol.getNumAtoms());
    conformer->set3D(false);
    for (unsigned int atom = 0; atom < mol.getNumAtoms(); ++atom)
        conformer->setAtomPos(atom,
                              RDGeom::Point3D(positions[atom].real(), positions[atom].imag(), 0.0));
    mol.clearConformers();
    // The molecule takes ownership of the conformer, and true lets it assign the conformer's id.
    mol.addConformer(conformer, true);
    return true;
}

} // namespace toolkit::detail
