// Invariants kept with a molecule belong to that molecule: reading, building and changing other
// molecules leaves them kept, every change of its own atoms, bonds, graph or rings, through
// whichever path and whichever molecule sharing them, leaves them unused, and what a search
// finds in them is what it finds in invariants made fresh.

#include "../ArchiveText.h"
#include "MoleculeFromSmiles.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/Molecule.h"
#include "chemistry/RingPerception.h"
#include "query/CombinedAtomConstraints.h"
#include "query/MoleculeInvariants.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using corvane::Atom;
using corvane::Bond;
using corvane::ElementType;
using corvane::Molecule;
using corvane::MoleculePtr;

namespace {

/// Every value the invariants give, a line per vertex, so that a difference shows where it is.
std::string describe(const MoleculeInvariants& invariants, const Molecule& molecule)
{
    std::map<const void*, std::size_t> edgePosition;
    for (const auto& edge : corvane::edgeRange(molecule))
        edgePosition.emplace(edge.get_property(), edgePosition.size());
    const auto tribool = [](boost::logic::tribool value) {
        return boost::logic::indeterminate(value) ? "?" : value ? "1" : "0";
    };
    std::ostringstream out;
    out << invariants.vertexCount() << " vertices\n";
    std::set<int> elements{0, 1, 6, 7, 8};
    for (std::size_t v = 0; v < invariants.vertexCount(); ++v) {
        elements.insert(int(invariants.elementType(v)));
        out << v << ": atom " << invariants.hasAtom(v) << " element "
            << int(invariants.elementType(v)) << " charge " << invariants.formalCharge(v)
            << " degree " << invariants.degree(v) << " heavy " << invariants.heavyDegree(v) << " H "
            << invariants.hydrogenCount(v) << " aromatic bond " << invariants.hasAromaticBond(v);
        for (const bool ringOnly : {false, true}) {
            const BondTallies& t = invariants.bondTallies(v, ringOnly);
            out << " tallies " << t.heavy << "/" << t.wedgedHydrogens << "/" << t.plainHydrogens;
        }
        out << " rings";
        for (const auto size : invariants.ringSizes(v))
            out << " " << size;
        // The objects that matches found in the invariants hold, by their places in the graph.
        const MoleculeObjects& objects = *invariants.objects();
        const auto [atomVertex, atomFound] = molecule.indexOfAtom(objects.atoms.at(v));
        out << " object " << (atomFound ? std::to_string(atomVertex) : "none");
        out << " out";
        for (const auto& edge : invariants.outEdges(v)) {
            const auto [bondEdge, bondFound] =
                molecule.edgeOfBond(objects.bonds.at(invariants.entryIndex(edge)));
            out << " (" << edge.neighbour << " type " << int(edge.bond.type) << " wedge "
                << edge.bond.wedge << " ez " << int(edge.bond.doubleBondStereo) << " ring "
                << tribool(edge.bond.inRing) << " bond " << edge.bond.hasBond << " edge "
                << edgePosition.at(edge.edgeProperty) << " object "
                << (bondFound ? std::to_string(edgePosition.at(bondEdge.get_property())) : "none")
                << ")";
        }
        out << "\n";
    }
    for (const int element : elements)
        out << "element " << element << ": " << invariants.atomCountOf(ElementType(element))
            << "\n";
    return out.str();
}

/// An amide on a cyclohexane ring with a wedged bond, rings perceived: values of every kind.
MoleculePtr amide()
{
    const MoleculePtr molecule = matchingtest::moleculeFromSmiles("CC(=O)NC1CCCCC1[NH3+]");
    corvane::perceiveRings(*molecule, true);
    molecule->bonds()[5]->setWedge(Bond::SolidNarrowAtSource);
    molecule->addHydrogenTo(0);
    return molecule;
}

/// [$(C=O)]N.
SubstructureSearcher::QueryPtr amideQuery()
{
    auto carbonyl = boost::make_shared<SubstructureSearchQuery>();
    carbonyl->addAtomOfElement(ElementType(6));
    carbonyl->addAtomOfElement(ElementType(8));
    carbonyl->addBondOfType(0, 1, Bond::Double);
    auto query = boost::make_shared<SubstructureSearchQuery>();
    query->addAtomOfElement(ElementType(6));
    query->addAtomOfElement(ElementType(7));
    query->addBondOfType(0, 1, Bond::Single);
    corvane::graphVertex(*query, 0)->addConstraint(
        boost::make_shared<RecursiveAtomConstraint>(carbonyl));
    return query;
}

/// The molecule's own vertex positions of every match of [$(C=O)]N.
std::vector<std::vector<std::size_t>> amideMatches(const Molecule& molecule,
                                                   const MoleculeInvariants* invariants)
{
    const auto query = amideQuery();
    SubstructureSearcher searcher;
    std::vector<std::vector<std::size_t>> all;
    for (const auto& match : invariants ? searcher.search(molecule, *invariants, query)
                                        : searcher.search(molecule, query)) {
        std::vector<std::size_t> places;
        for (const auto& pair : match->atomPairs())
            places.push_back(molecule.indexOfAtom(pair.second).first);
        all.push_back(places);
    }
    return all;
}

struct World
{
    MoleculePtr molecule = amide();
    /// A copy: a molecule of its own that shares the atoms and bonds.
    MoleculePtr sharing = boost::make_shared<Molecule>(*molecule);
    MoleculePtr other = amide();
};

struct Change
{
    const char* name;
    std::function<void(World&)> apply;
    /// Whether the molecule's kept invariants must go.
    bool seen;
};

template <class T> void loadArchive(T& object, const std::string& text)
{
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    archive >> object;
}

const std::vector<Change>& changes()
{
    static const auto atomRecord = [] {
        std::string record;
        corvane::ByteStreamWriter writer(record);
        Atom::write(Atom(ElementType(7)), writer);
        return record;
    }();
    static const auto bondRecord = [] {
        std::string record;
        corvane::ByteStreamWriter writer(record);
        Bond::write(Bond(Bond::Triple), writer);
        return record;
    }();
    static const std::string atomArchive = varnextest::saveText(Atom(ElementType(16)));
    static const std::string bondArchive = varnextest::saveText(Bond(Bond::Aromatic));
    static const std::string moleculeArchive =
        varnextest::saveText(*matchingtest::moleculeFromSmiles("OCC(=O)N"));
    const auto atom = [](World& w, std::size_t i) {
        return w.molecule->atoms()[i];
    };
    const auto bond = [](World& w, std::size_t i) {
        return w.molecule->bonds()[i];
    };
    static const std::vector<Change> all = {
        {"nothing", [](World&) {}, false},
        {"another molecule built", [](World&) { matchingtest::moleculeFromSmiles("CCN"); }, false},
        {"another molecule read from an archive",
         [](World&) {
             Molecule read;
             loadArchive(read, moleculeArchive);
         },
         false},
        {"another molecule read from its record",
         [](World& w) {
             corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(*w.other));
         },
         false},
        {"another molecule's atom and bond changed",
         [](World& w) {
             w.other->atoms()[0]->setFormalCharge(2);
             w.other->bonds()[0]->setType(Bond::Triple);
         },
         false},
        {"another molecule's rings perceived again",
         [](World& w) { corvane::perceiveRings(*w.other, true); }, false},
        {"the sharing copy searched", [](World& w) { amideMatches(*w.sharing, nullptr); }, false},
        {"an atom moved",
         [=](World& w) {
             atom(w, 1)->setPosition({1.0f, 2.0f});
         },
         false},

        {"element", [=](World& w) { atom(w, 2)->setElementType(ElementType(16)); }, true},
        {"isotope", [=](World& w) { atom(w, 2)->setIsotope(corvane::Isotope(ElementType(8), 18)); },
         true},
        {"charge", [=](World& w) { atom(w, 3)->setFormalCharge(1); }, true},
        {"atom id", [=](World& w) { atom(w, 5)->setId(40); }, true},
        {"atom assigned", [=](World& w) { *atom(w, 1) = Atom(ElementType(14)); }, true},
        {"atom read from a record",
         [=](World& w) {
             corvane::ByteStreamReader reader(atomRecord);
             Atom::read(*atom(w, 1), reader);
         },
         true},
        {"atom loaded from an archive", [=](World& w) { loadArchive(*atom(w, 1), atomArchive); },
         true},
        {"bond type", [=](World& w) { bond(w, 1)->setType(Bond::Single); }, true},
        {"wedge", [=](World& w) { bond(w, 0)->setWedge(Bond::HashedNarrowAtTarget); }, true},
        {"wedge flipped", [=](World& w) { bond(w, 5)->flipWedge(); }, true},
        {"bond ring flag", [=](World& w) { bond(w, 0)->setInRing(true); }, true},
        {"bond id", [=](World& w) { bond(w, 2)->setId(40); }, true},
        {"E/Z", [=](World& w) { bond(w, 1)->setDoubleBondStereo(corvane::StereoZ); }, true},
        {"bond assigned", [=](World& w) { *bond(w, 1) = Bond(Bond::Triple); }, true},
        {"bond read from a record",
         [=](World& w) {
             corvane::ByteStreamReader reader(bondRecord);
             Bond::read(*bond(w, 1), reader);
         },
         true},
        {"bond loaded from an archive", [=](World& w) { loadArchive(*bond(w, 1), bondArchive); },
         true},
        {"an atom changed through the sharing copy",
         [](World& w) { w.sharing->atoms()[2]->setElementType(ElementType(7)); }, true},
        {"a bond changed through the sharing copy",
         [](World& w) { w.sharing->bonds()[1]->setType(Bond::Single); }, true},
        {"atom added", [](World& w) { w.molecule->addAtomFromText("Cl"); }, true},
        {"bond added", [](World& w) { w.molecule->addBondOfType(0, 3, Bond::Single); }, true},
        {"atom removed", [](World& w) { w.molecule->removeAtomAt(2); }, true},
        {"hydrogen added", [](World& w) { w.molecule->addHydrogenTo(3); }, true},
        {"hydrogen removed", [](World& w) { w.molecule->removeHydrogenAt(0); }, true},
        {"rings dropped",
         [](World& w) { w.molecule->setRingMembership(corvane::RingMembership()); }, true},
        {"rings held for change", [](World& w) { w.molecule->ringMembership().clear(); }, true},
        {"bond replaced through the graph",
         [](World& w) {
             const auto [edge, found] = corvane::findEdge(*w.molecule, 1, 2);
             ASSERT_TRUE(found);
             w.molecule->graph()[edge] = boost::make_shared<Bond>(Bond::Single);
         },
         true},
        {"another molecule assigned", [](World& w) { *w.molecule = *w.other; }, true},
        {"an archive loaded into it", [](World& w) { loadArchive(*w.molecule, moleculeArchive); },
         true},
    };
    return all;
}

} // namespace

// Each change on a fresh molecule whose invariants are kept: the kept ones stay exactly when the
// change is not the molecule's, and whatever is kept afterwards equals a fresh computation, as
// does what searches find, the nested search of a recursive constraint included.
TEST(KeptInvariants, BelongToTheirMoleculeAndSeeEveryChangeOfIt)
{
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.name);
        World world;
        const Molecule& molecule = *world.molecule;
        const auto kept = MoleculeInvariants::of(molecule);
        ASSERT_EQ(MoleculeInvariants::of(molecule), kept);
        ASSERT_EQ(MoleculeInvariants::of(*world.sharing), MoleculeInvariants::of(*world.sharing));

        change.apply(world);
        const auto now = MoleculeInvariants::of(molecule);
        const MoleculeInvariants fresh(molecule);
        EXPECT_EQ(now == kept, !change.seen);
        EXPECT_EQ(kept->describes(molecule), !change.seen);
        EXPECT_EQ(describe(*now, molecule), describe(fresh, molecule));
        EXPECT_EQ(amideMatches(molecule, nullptr), amideMatches(molecule, &fresh));
        EXPECT_EQ(amideMatches(molecule, kept.get()), amideMatches(molecule, &fresh));
        // The sharing copy sees the changes of the atoms and bonds it shares.
        EXPECT_EQ(describe(*MoleculeInvariants::of(*world.sharing), *world.sharing),
                  describe(MoleculeInvariants(*world.sharing), *world.sharing));
    }
}

// A molecule whose atoms were partly watched first by another molecule watches two change
// counts: a change of an atom or bond under either shows, whichever count is checked first.
TEST(KeptInvariants, SeeTheChangesUnderEachCountTheyWatch)
{
    struct Case
    {
        const char* name;
        std::function<void(Molecule& first, Molecule& mixed)> apply;
        bool seen;
    };
    const std::vector<Case> cases = {
        {"an atom watched first by the other molecule",
         [](Molecule& first, Molecule&) { first.atoms()[1]->setFormalCharge(1); }, true},
        {"a bond watched first by the other molecule",
         [](Molecule& first, Molecule&) { first.bonds()[0]->setType(Bond::Double); }, true},
        {"the atom of its own",
         [](Molecule&, Molecule& mixed) { mixed.atoms().back()->setFormalCharge(-1); }, true},
        {"the bond of its own",
         [](Molecule&, Molecule& mixed) { mixed.bonds().back()->setType(Bond::Double); }, true},
        {"the other molecule's own atom",
         [](Molecule& first, Molecule&) { first.addAtomFromText("S"); }, false},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        const MoleculePtr first = amide();
        ASSERT_TRUE(MoleculeInvariants::of(*first));
        const auto mixed = boost::make_shared<Molecule>(*first);
        const auto added = mixed->addAtomFromText("O");
        mixed->addBondOfType(0, added, Bond::Single);
        const auto kept = MoleculeInvariants::of(*mixed);
        ASSERT_EQ(mixed->changeSource().countsWatched(), 2U);
        ASSERT_EQ(MoleculeInvariants::of(*mixed), kept);

        change.apply(*first, *mixed);
        const auto now = MoleculeInvariants::of(*mixed);
        const MoleculeInvariants fresh(*mixed);
        EXPECT_EQ(now == kept, !change.seen);
        EXPECT_EQ(describe(*now, *mixed), describe(fresh, *mixed));
        EXPECT_EQ(amideMatches(*mixed, nullptr), amideMatches(*mixed, &fresh));
    }
}

namespace {

/// How the search of RecursiveSearchGrowth reads the molecule.
enum class Reading
{
    Kept,
    /// Handed another molecule's invariants, it reads the atom and bond objects.
    OtherMoleculesInvariants,
    /// The molecule handed out its graph: it keeps nothing and the caller's invariants of it
    /// describe it not, so the search reads the objects.
    GraphHandedOut,
    /// The query atom tested on each atom by itself, as a caller outside any search does.
    AtomByAtom,
};

struct SearchWork
{
    std::size_t invariantBuilds = 0;
    std::size_t found = 0;
};

/// [$(C=O)]N in a polyamide chain of `units` N-C-C(=O) units: the invariants made by the search
/// (those made before it not counted) and the matches, or the atoms that the first query atom
/// accepts.
SearchWork amideSearchWork(int units, Reading reading)
{
    std::string text;
    for (int unit = 0; unit < units; ++unit)
        text += "NCC(=O)";
    const MoleculePtr molecule = matchingtest::moleculeFromSmiles(text);
    if (reading == Reading::GraphHandedOut)
        molecule->graph();
    const auto query = amideQuery();
    const MoleculeInvariants otherMolecules{Molecule()};
    const MoleculeInvariants callers(*molecule);
    SubstructureSearcher searcher;
    SearchWork work;
    const std::size_t before = MoleculeInvariants::buildCount();
    switch (reading) {
    case Reading::Kept:
        work.found = searcher.search(*molecule, query).size();
        break;
    case Reading::OtherMoleculesInvariants:
        work.found = searcher.search(*molecule, otherMolecules, query).size();
        break;
    case Reading::GraphHandedOut:
        work.found = searcher.search(*molecule, callers, query).size();
        break;
    case Reading::AtomByAtom:
        for (std::size_t vertex = 0; vertex < molecule->atomCount(); ++vertex)
            work.found += corvane::graphVertex(*query, 0)->matches(vertex, *molecule) ? 1 : 0;
        break;
    }
    work.invariantBuilds = MoleculeInvariants::buildCount() - before;
    return work;
}

} // namespace

// A recursive constraint's nested searches read what the enclosing search reads: however the
// molecule is read, one search makes at most one set of invariants at 50 units and at 200, where
// making them once per atom tested would grow with the atoms (and the time with their square).
TEST(RecursiveSearchGrowth, NestedSearchesMakeNoInvariantsOfTheirOwn)
{
    for (const auto& [reading, name] :
         {std::pair{Reading::Kept, "kept"},
          std::pair{Reading::OtherMoleculesInvariants, "another molecule's invariants"},
          std::pair{Reading::GraphHandedOut, "graph handed out"},
          std::pair{Reading::AtomByAtom, "atom by atom"}}) {
        SCOPED_TRACE(name);
        const SearchWork small = amideSearchWork(50, reading);
        const SearchWork large = amideSearchWork(200, reading);
        // Every carbonyl carbon but the last is bonded to the next unit's nitrogen.
        const bool atoms = reading == Reading::AtomByAtom;
        EXPECT_EQ(small.found, atoms ? 50u : 49u);
        EXPECT_EQ(large.found, atoms ? 200u : 199u);
        EXPECT_LE(small.invariantBuilds, 1u);
        EXPECT_EQ(large.invariantBuilds, small.invariantBuilds);
    }
}
