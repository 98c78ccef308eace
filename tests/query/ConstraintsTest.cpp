/*
 * Tests the atom and bond constraints: which atoms or bonds they match, how their settings behave,
 * and whether they survive the factory, the byte stream and the text archive. Most matching tests
 * run on TestMolecule, a small molecule whose vertex numbers are used directly in the tables, so
 * the order in which its atoms are added matters. Matching has two routes, matches on the atom and
 * bond objects and matchesUsing on precomputed MoleculeInvariants, and the tests require the same
 * answer from both. Storage tests compare written records, because equal bytes for the same class
 * mean equal settings.
 */
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "chemistry/ArchivePointerOwnership.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/ByteStream.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "chemistry/RingData.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/ConstraintClasses.h"
#include "query/ConstraintFactory.h"
#include "query/ConstraintVisitors.h"
#include "query/MoleculeInvariants.h"
#include "query/Visitor.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

using corvane::Atom;
using corvane::Bond;
using corvane::ElementType;
using corvane::Molecule;

namespace {

// Element codes are atomic numbers, so an archived carbon appears as 6.
constexpr auto Carbon = static_cast<ElementType>(6);
constexpr auto Nitrogen = static_cast<ElementType>(7);

/// Carbon 0 with three hydrogens (the first on a wedged bond) and a chain bond to carbon 1;
/// carbon 1 has an aromatic ring bond to nitrogen 6, which carries deuterium 5. Carbon 1 lies in
/// a 5-ring and a 6-ring.
struct TestMolecule
{
    Molecule molecule;
    std::size_t carbon = 0, ringCarbon = 0, deuterium = 0;
    Molecule::Edge wedgedH{}, ringBond{}, chainBond{};

    // The order of the addAtom calls fixes the vertices: 0 and 1 are the carbons, 2 to 4 the
    // hydrogens, 5 the deuterium and 6 the nitrogen. Tests use 0, 2, 3 and 6 as literals, so a new
    // atom belongs at the end.
    TestMolecule()
    {
        carbon = molecule.addAtom(boost::make_shared<Atom>(Carbon));
        ringCarbon = molecule.addAtom(boost::make_shared<Atom>(Carbon));
        chainBond =
            molecule.addBond(carbon, ringCarbon, boost::make_shared<Bond>(Bond::Single)).first;
        boost::shared_ptr<Bond> chain = corvane::graphEdge(molecule, chainBond);
        // This bond is marked as outside a ring explicitly. The hydrogen bonds are left without a
        // mark, which gives the tests an indeterminate case as well.
        chain->setInRing(false);
        for (int i = 0; i < 3; ++i) {
            const auto h = molecule.addAtom(boost::make_shared<Atom>(corvane::Hydrogen));
            auto bond = boost::make_shared<Bond>(Bond::Single);
            if (i == 0)
                bond->setWedge(3);
            // Keeps the edge of the wedged bond only, because the bond tests compare it with the
            // unwedged ring bond.
            const auto edge = molecule.addBond(carbon, h, bond).first;
            if (i == 0)
                wedgedH = edge;
        }
        deuterium = molecule.addAtom(boost::make_shared<Atom>(corvane::Deuterium));
        auto ringPartner = molecule.addAtom(boost::make_shared<Atom>(Nitrogen));
        auto aromatic = boost::make_shared<Bond>(Bond::Aromatic);
        aromatic->setInRing(true);
        ringBond = molecule.addBond(ringCarbon, ringPartner, aromatic).first;
        molecule.addBond(ringPartner, deuterium, boost::make_shared<Bond>(Bond::Single));
        // Ring lists name atoms by id and not by vertex number, so the index has to be translated
        // through the atom.
        const auto idOf = [&](std::size_t v) {
            return static_cast<unsigned int>(corvane::graphVertex(molecule, v)->id());
        };
        // Only the membership data says that there are rings; no bonds close them. Ids from 1001
        // and 2001 upwards belong to no atom of this molecule and just fill the lists up to five
        // and six members.
        addRing({idOf(ringCarbon), idOf(6), 1001, 1002, 1003});
        addRing({idOf(ringCarbon), 2001, 2002, 2003, 2004, 2005});
    }
    void addRing(std::vector<unsigned int> memberIds)
    {
        corvane::RingData ring;
        ring.setAtoms(std::move(memberIds));
        molecule.ringMembership().addRing(ring);
    }
};

// The std::function parameter fixes the writer's type, which is why callers can pass lambdas that
// take auto&. The result holds just what the callback writes, with no type code in front.
std::string recordOf(const std::function<void(corvane::ByteStreamWriter&)>& write)
{
    std::string out;
    corvane::ByteStreamWriter writer(out);
    write(writer);
    return out;
}

template <class Base> std::string archiveOf(const boost::shared_ptr<Base>& object)
{
    // The archive is closed by the inner block before the text is taken, so anything it writes at
    // its end is included.
    std::ostringstream stream;
    {
        boost::archive::text_oarchive archive(stream);
        archive << object;
    }
    return stream.str();
}

// Base must be the class the pointer was saved through. The stored key then selects the derived
// class, and text that cannot be loaded leaves by an exception.
template <class Base> boost::shared_ptr<Base> loadArchive(const std::string& text)
{
    std::istringstream stream(text);
    boost::archive::text_iarchive archive(stream);
    boost::shared_ptr<Base> object;
    archive >> object;
    return object;
}

// The atom property "LinkIDS" holds its ids as the text archive of an int vector, so the test
// value is made the same way.
std::string withLinkIds(std::vector<int> ids)
{
    std::ostringstream stream;
    {
        boost::archive::text_oarchive archive(stream);
        archive << ids;
    }
    return stream.str();
}

} // namespace

TEST(AtomConstraintTest, MatchesAsItsTableSays)
{
    TestMolecule t;
    // Vertex 2 is the hydrogen on the wedged bond. It gets ids 4 and 9 and its neighbour 3 gets
    // none, so the table can test a hit, a miss and an atom without the property.
    auto* hydrogenAtom = corvane::graphVertex(t.molecule, 2).get();
    hydrogenAtom->setValue("LinkIDS", withLinkIds({4, 9}));
    // Label and mass go on the ring carbon only and are set before the invariants are computed, so
    // both matching routes see the same atoms.
    corvane::graphVertex(t.molecule, t.ringCarbon)->setCipLabel(corvane::CipR);
    corvane::graphVertex(t.molecule, t.ringCarbon)->setIsotope({Carbon, 13});
    // Mode 3 leaves out hydrogens: of the four neighbours of carbon 0 only the other carbon
    // counts.
    auto heavy3 = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(1));
    heavy3->setCountMode(3);
    // In mode 0 the expected count on carbon 0 is 2: the bond to the other carbon and the one to
    // the wedged hydrogen. The two plain hydrogens are left out.
    auto explicit0 = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(2));
    explicit0->setCountMode(0);
    // The ring carbon has two bonds, but the chain bond is marked as outside a ring, so one
    // remains.
    auto ringOnly = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(1));
    ringOnly->setRingBondsOnly(1);
    auto plainH = boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(3));
    plainH->setCountMode(1);
    // Carbon 0 has three hydrogen atoms, yet mode 1 must count 0, since they are present as atoms
    // of the graph.
    auto implicitH = boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(0));
    implicitH->setCountMode(1);
    // With an empty list the mode decides: modes 0 and 1 accept the atom, mode 2 rejects it.
    auto modeTwo = boost::make_shared<ElementTypeConstraint>();
    modeTwo->setMatchMode(2);
    auto modeOne = boost::make_shared<ElementTypeConstraint>();
    modeOne->setMatchMode(1);
    // Listing the any-atom code covers all elements, so in mode 1, which excludes what is listed,
    // no atom is left to match.
    auto anyAtomExcluded = boost::make_shared<ElementTypeConstraint>(corvane::AnyAtom);
    anyAtomExcluded->setMatchMode(1);
    auto dAsH = boost::make_shared<ElementTypeConstraint>(corvane::Hydrogen);
    dAsH->setHydrogenIsotopesAsHydrogen(true);
    // The flag maps deuterium to hydrogen before the list is searched. A list holding only
    // deuterium therefore no longer finds the deuterium atom, while a list holding hydrogen does.
    auto dOnlyFlagged = boost::make_shared<ElementTypeConstraint>(corvane::Deuterium);
    dOnlyFlagged->setHydrogenIsotopesAsHydrogen(true);
    auto isotopes = boost::make_shared<IsotopeConstraint>();
    {
        // Sets up an empty mass list in mode 1 by way of a record. An atom with its own mass then
        // matches, because 13 is not listed, but an atom with no mass set does not.
        std::string data = recordOf([](auto& w) {
            w.writeByte(1);
            corvane::writeSizeText(w, 0);
            w.writeByte(1);
        });
        corvane::ByteStreamReader reader(data);
        isotopes->read(reader);
    }

    // Names one vertex and the answer expected there. The name serves as the trace text when a row
    // fails.
    struct Case
    {
        const char* name;
        AtomConstraintPtr constraint;
        std::size_t vertex;
        bool expected;
    };
    // Some rows depend on less visible facts: nitrogen 6 bears a deuterium but counts 0 hydrogens,
    // a CIP constraint with no flag bits accepts any label, and carbon 0 has no mass of its own,
    // so 12 is used for it. A ring size of 0 matches an atom outside all rings.
    const std::vector<Case> cases = {
        {"H count total 3", boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(3)),
         0, true},
        {"H count ignores D",
         boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(0)), 6, true},
        {"implicit H always 0", implicitH, 0, true},
        {"empty H condition", boost::make_shared<HydrogenCountConstraint>(), 0, true},
        {"any atom", boost::make_shared<AnyAtomConstraint>(), 0, true},
        {"no atom", boost::make_shared<AnyAtomConstraint>(1), 0, false},
        {"aromatic", boost::make_shared<AtomAromaticityConstraint>(0), t.ringCarbon, true},
        {"aliphatic rejects aromatic", boost::make_shared<AtomAromaticityConstraint>(1),
         t.ringCarbon, false},
        {"aliphatic", boost::make_shared<AtomAromaticityConstraint>(1), 0, true},
        {"link id hit", boost::make_shared<AtomLinkIDConstraint>(Conditions::OneOf<int>({9})), 2,
         true},
        {"link id miss", boost::make_shared<AtomLinkIDConstraint>(Conditions::OneOf<int>({5})), 2,
         false},
        {"no LinkIDS", boost::make_shared<AtomLinkIDConstraint>(Conditions::OneOf<int>({9})), 3,
         false},
        {"CIP R", boost::make_shared<AtomStereoCIPConstraint>(corvane::CipR, 0x10), t.ringCarbon,
         true},
        {"CIP S on R", boost::make_shared<AtomStereoCIPConstraint>(corvane::CipS, 0x10),
         t.ringCarbon, false},
        {"CIP without bit", boost::make_shared<AtomStereoCIPConstraint>(corvane::CipS, 0),
         t.ringCarbon, true},
        {"kind 2 counts all", boost::make_shared<BondCountConstraint>(Conditions::makeEqualTo(4)),
         0, true},
        {"kind 3 heavy only", heavy3, 0, true},
        {"kind 0 wedged H", explicit0, 0, true},
        {"kind 1 plain H", plainH, 0, true},
        {"ring bonds only", ringOnly, t.ringCarbon, true},
        {"empty list", boost::make_shared<ElementTypeConstraint>(), 0, true},
        {"empty list mode 1", modeOne, 0, true},
        {"empty list mode 2", modeTwo, 0, false},
        {"element listed", boost::make_shared<ElementTypeConstraint>(Carbon), 0, true},
        {"any-atom code listed", boost::make_shared<ElementTypeConstraint>(corvane::AnyAtom),
         t.deuterium, true},
        {"any-atom code listed, mode 1", anyAtomExcluded, 0, false},
        {"D as H", dAsH, t.deuterium, true},
        {"D listed but flag maps", dOnlyFlagged, t.deuterium, false},
        {"D without flag", boost::make_shared<ElementTypeConstraint>(corvane::Hydrogen),
         t.deuterium, false},
        {"charge default", boost::make_shared<FormalChargeConstraint>(), 0, true},
        {"ring size 0 on chain atom",
         boost::make_shared<RingSizeConstraint>(Conditions::makeEqualTo(0)), 0, true},
        {"ring size 0 on ring atom",
         boost::make_shared<RingSizeConstraint>(Conditions::makeEqualTo(0)), t.ringCarbon, false},
        {"ring size 6 of 5 and 6",
         boost::make_shared<RingSizeConstraint>(Conditions::makeEqualTo(6)), t.ringCarbon, true},
        {"ring count 2", boost::make_shared<RingCountConstraint>(Conditions::makeEqualTo(2)),
         t.ringCarbon, true},
        {"ring count empty condition", boost::make_shared<RingCountConstraint>(), 0, true},
        {"isotope unset mass never", isotopes, 0, false},
        {"isotope set mass not listed (mode 1)", isotopes, t.ringCarbon, true},
        {"default mass 12", boost::make_shared<MassNumberConstraint>(Conditions::makeEqualTo(12)),
         0, true},
        {"own mass 13", boost::make_shared<MassNumberConstraint>(Conditions::makeEqualTo(13)),
         t.ringCarbon, true},
        {"valence default", boost::make_shared<AtomValenceConstraint>(), 0, true},
    };
    // The invariants give every constraint the answers of the atom and bond objects.
    const MoleculeInvariants invariants(t.molecule);
    // The table fixes the answer at one vertex. The inner loop then compares the two routes at all
    // seven, so a difference is found even where no expected value is written down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.constraint->matches(c.vertex, t.molecule), c.expected);
        for (std::size_t vertex = 0; vertex < corvane::vertexCount(t.molecule); ++vertex)
            EXPECT_EQ(c.constraint->matchesUsing(vertex, t.molecule, invariants),
                      c.constraint->matches(vertex, t.molecule))
                << "vertex " << vertex;
    }
}

TEST(AtomConstraintTest, BuildersAndSetters)
{
    using corvane::CipR;
    using corvane::CipUnspecified;
    using corvane::NoCipLabel;
    using Labels = std::vector<corvane::RSStereoChemistry>;
    // The flag bits decide which labels are listed. With 0x10 and 0x1000 set the result is the
    // given label followed by NoCipLabel.
    EXPECT_EQ(AtomStereoCIPConstraint(CipR, 0x10 | 0x1000).stereoValues(),
              (Labels{CipR, NoCipLabel}));
    // NoCipLabel as the given label leaves the list empty under the same bits that produced two
    // entries for CipR.
    EXPECT_TRUE(AtomStereoCIPConstraint(NoCipLabel, 0x10 | 0x1000).stereoValues().empty());
    EXPECT_EQ(AtomStereoCIPConstraint(CipUnspecified, 0x10 | 0x200000).stereoValues(),
              (Labels{CipUnspecified, NoCipLabel}));
    ElementTypeConstraint elements(Nitrogen);
    // Duplicates are dropped both against what is already held and within the new values, and
    // first-seen order is kept: Nitrogen plus Carbon, Nitrogen, Carbon gives Nitrogen, Carbon.
    elements.addElementTypes({Carbon, Nitrogen, Carbon});
    EXPECT_EQ(elements.elementTypes(), (std::vector<ElementType>{Nitrogen, Carbon}));
    // A code without a description gives an empty text and not an error, as for 3 here and 4 in
    // the other function.
    EXPECT_EQ(rsStereoText(3), "");
    EXPECT_EQ(rsStereoText(1), "R centre");
    EXPECT_EQ(ezStereoText(4), "");
    EXPECT_EQ(ezStereoText(3), "either E or Z");
}

namespace {

/// One listed class's default instance through the factory, the byte stream and the text
/// archive: each gives back an object of the class that writes the same record.
template <class Class, class Base>
void expectDefaultSurvivesStorage(int code, const char* key,
                                  std::unique_ptr<Base> (*create)(std::uint64_t),
                                  boost::shared_ptr<Base> (*readFramed)(corvane::ByteStreamReader&))
{
    SCOPED_TRACE(key);
    // Held through the base pointer, so the calls below are virtual and the archive has to store
    // the class key.
    const boost::shared_ptr<Base> made = boost::make_shared<Class>();
    EXPECT_EQ(made->typeCode(), code);
    // This record of the original is the reference for the three copies made below.
    const std::string bytes = recordOf([&](auto& w) { made->write(w); });

    // The factory gets only the code, so equal bytes here show that it creates the class with the
    // same defaults as the class's own constructor.
    const std::unique_ptr<Base> created = create(static_cast<std::uint64_t>(code));
    ASSERT_TRUE(created);
    EXPECT_EQ(typeid(*created), typeid(Class));
    EXPECT_EQ(recordOf([&](auto& w) { created->write(w); }), bytes);

    // The framed form is the type code as size text followed by the record. The record does not
    // contain its code, so it has to be added here before the framed reader can choose a class.
    const std::string framed =
        recordOf([&](auto& w) { corvane::writeSizeText(w, static_cast<std::uint64_t>(code)); }) +
        bytes;
    corvane::ByteStreamReader reader(framed);
    const boost::shared_ptr<Base> read = readFramed(reader);
    ASSERT_TRUE(read);
    EXPECT_EQ(typeid(*read), typeid(Class));
    EXPECT_EQ(recordOf([&](auto& w) { read->write(w); }), bytes);

    const std::string archived = archiveOf(made);
    // The key is what a stored archive uses to find its class, so renaming it would make existing
    // archives unreadable. This check ties the listed key to the one really written.
    EXPECT_NE(archived.find(key), std::string::npos);
    const auto loaded = loadArchive<Base>(archived);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(typeid(*loaded), typeid(Class));
    EXPECT_EQ(recordOf([&](auto& w) { loaded->write(w); }), bytes);
}

// Hands the new object to a unique_ptr, which owns it, and gives the factory the signature that
// expectDefaultSurvivesStorage takes. An unknown code stays a null pointer.
std::unique_ptr<AtomConstraint> createAtom(std::uint64_t code)
{
    return std::unique_ptr<AtomConstraint>(createAtomConstraint(code));
}

// Does for bond constraints what createAtom does for atom constraints. Codes are separate per base
// class, so code 1 names a different class in each factory.
std::unique_ptr<BondConstraint> createBond(std::uint64_t code)
{
    return std::unique_ptr<BondConstraint>(createBondConstraint(code));
}

} // namespace

// Walks the model's own class lists, so a class added there is checked here without a new case.
TEST(ConstraintFactoryTest, EveryListedClassSurvivesFactoryRecordAndArchive)
{
// The list macro applies this macro to each of its entries. The semicolon belongs to the macro
// body, because the use of the list below has none.
#define VARNEX_CHECK_ATOM_CLASS(Class, Code, Key)                                                  \
    expectDefaultSurvivesStorage<Class, AtomConstraint>(Code, Key, createAtom, readAtomConstraint);
    VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_CHECK_ATOM_CLASS)
#undef VARNEX_CHECK_ATOM_CLASS
#define VARNEX_CHECK_BOND_CLASS(Class, Code, Key)                                                  \
    expectDefaultSurvivesStorage<Class, BondConstraint>(Code, Key, createBond, readBondConstraint);
    VARNEX_BOND_CONSTRAINT_CLASSES(VARNEX_CHECK_BOND_CLASS)
#undef VARNEX_CHECK_BOND_CLASS
}

// For atoms 0 and 16 lie just outside the known codes, and for bonds 6 is one too high. The
// factories answer with null, which the framed readers turn into an exception.
TEST(ConstraintFactoryTest, CodesRoundTripAndUnknownCodesFail)
{
    EXPECT_EQ(createAtomConstraint(0), nullptr);
    EXPECT_EQ(createAtomConstraint(16), nullptr);
    EXPECT_EQ(createBondConstraint(6), nullptr);
    std::unique_ptr<AtomConstraint> three(createAtomConstraint(3));
    EXPECT_NE(dynamic_cast<AtomAromaticityConstraint*>(three.get()), nullptr);

    // Code 16 is unknown to both readers, so one record serves for the two checks. The byte after
    // it gives the record a body, so the failure is not caused by the data ending.
    const std::string unknown = recordOf([](auto& w) {
        corvane::writeSizeText(w, 16);
        w.writeByte(1);
    });
    corvane::ByteStreamReader reader(unknown);
    EXPECT_THROW(readAtomConstraint(reader), UnknownConstraintTypeError);
    corvane::ByteStreamReader bondReader(unknown);
    EXPECT_THROW(readBondConstraint(bondReader), UnknownConstraintTypeError);
}

TEST(ConstraintRecordTest, RecordsRoundTripToTheSameBytes)
{
    // Settings are moved away from their defaults where possible. A field that is written but not
    // read back would otherwise go unnoticed, since the new object starts with the default anyway.
    auto hydrogens =
        boost::make_shared<HydrogenCountConstraint>(Conditions::makeInclusiveRange(1, 3));
    hydrogens->setCountMode(1);
    auto bondCount = boost::make_shared<BondCountConstraint>(Conditions::makeLessThan(4));
    bondCount->setCountMode(3);
    bondCount->setRingBondsOnly(1);
    auto elements = boost::make_shared<ElementTypeConstraint>(
        std::vector<ElementType>{Carbon, corvane::Deuterium});
    elements->setMatchMode(1);
    elements->setHydrogenIsotopesAsHydrogen(true);
    auto bondTypes = boost::make_shared<BondTypeConstraint>(Bond::Double);
    bondTypes->addBondType(Bond::Aromatic);
    bondTypes->setMatchMode(1);
    const std::vector<AtomConstraintPtr> atoms = {
        hydrogens,
        boost::make_shared<AnyAtomConstraint>(1),
        boost::make_shared<AtomAromaticityConstraint>(1),
        boost::make_shared<AtomLinkIDConstraint>(Conditions::OneOf<int>({3, 8})),
        boost::make_shared<AtomStereoCIPConstraint>(corvane::CipS, 0x1010),
        boost::make_shared<AtomValenceConstraint>(Conditions::makeEqualTo(4)),
        bondCount,
        elements,
        boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(-1)),
        boost::make_shared<RingSizeConstraint>(Conditions::makeGreaterThanOrEqualTo(5)),
        boost::make_shared<RingCountConstraint>(),
        boost::make_shared<MassNumberConstraint>(Conditions::makeEqualTo(13)),
    };
    for (const auto& constraint : atoms) {
        SCOPED_TRACE(constraint->typeCode());
        const std::string bytes = recordOf([&](auto& w) { constraint->write(w); });
        // Takes the code from the object itself, so a class that reports a wrong code is read back
        // as another class or refused.
        const std::string framed =
            recordOf([&](auto& w) {
                corvane::writeSizeText(w, static_cast<std::uint64_t>(constraint->typeCode()));
            }) +
            bytes;
        corvane::ByteStreamReader reader(framed);
        const auto read = readAtomConstraint(reader);
        EXPECT_EQ(recordOf([&](auto& w) { read->write(w); }), bytes);

        const auto loaded = loadArchive<AtomConstraint>(archiveOf(constraint));
        ASSERT_TRUE(loaded);
        // Equal bytes alone would not be enough, since two classes can write the same record. The
        // dynamic type must agree as well.
        EXPECT_EQ(typeid(*loaded), typeid(*constraint));
        EXPECT_EQ(recordOf([&](auto& w) { loaded->write(w); }), bytes);
    }
    // bondTypes has to stay first, because the check after the loop looks for its key in the
    // archive of bonds[0].
    const std::vector<BondConstraintPtr> bonds = {
        bondTypes,
        boost::make_shared<BondCyclicityConstraint>(1),
        boost::make_shared<BondStereoCIPConstraint>(corvane::StereoE, 0x2200),
        boost::make_shared<AnyBondConstraint>(1),
        boost::make_shared<BondWedgeTypeConstraint>(4),
    };
    for (const auto& constraint : bonds) {
        SCOPED_TRACE(constraint->typeCode());
        const std::string bytes = recordOf([&](auto& w) { constraint->write(w); });
        const std::string framed =
            recordOf([&](auto& w) {
                corvane::writeSizeText(w, static_cast<std::uint64_t>(constraint->typeCode()));
            }) +
            bytes;
        corvane::ByteStreamReader reader(framed);
        const auto read = readBondConstraint(reader);
        EXPECT_EQ(recordOf([&](auto& w) { read->write(w); }), bytes);
        const std::string archived = archiveOf(constraint);
        const auto loaded = loadArchive<BondConstraint>(archived);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(typeid(*loaded), typeid(*constraint));
        EXPECT_EQ(recordOf([&](auto& w) { loaded->write(w); }), bytes);
    }
    EXPECT_NE(archiveOf(bonds[0]).find("BondTypeConstraint"), std::string::npos);
}

TEST(ConstraintRecordTest, AbsentConditionMatchesEverything)
{
    TestMolecule t;
    // The second byte is the condition's presence byte. Zero stands for a null condition, so the
    // record ends there.
    const std::string absent = recordOf([](auto& w) {
        w.writeByte(1);
        w.writeByte(0);
    });
    // These codes replace the condition they hold by the null one and then accept both carbons,
    // although the two differ in neighbours, rings and mass.
    for (int code : {6, 10, 11, 12}) {
        SCOPED_TRACE(code);
        std::unique_ptr<AtomConstraint> constraint(createAtomConstraint(code));
        corvane::ByteStreamReader reader(absent);
        constraint->read(reader);
        EXPECT_TRUE(constraint->matches(0, t.molecule));
        EXPECT_TRUE(constraint->matches(t.ringCarbon, t.molecule));
    }
    // A mass-number record without a condition keeps the one held.
    MassNumberConstraint mass;
    corvane::ByteStreamReader massReader(absent);
    mass.read(massReader);
    EXPECT_TRUE(mass.condition());
    // A null pointer passed to the constructor has the same effect as an absent condition in a
    // record: no restriction.
    EXPECT_TRUE(BondCountConstraint(IntConditionPtr()).matches(0, t.molecule));
    EXPECT_TRUE(MassNumberConstraint(IntConditionPtr()).matches(0, t.molecule));
}

TEST(ConstraintArchiveTest, OlderClassVersionsKeepDefaults)
{
    // The number after the key is class version 0, and the nested condition is IntEqualTo with the
    // operand 3. Such an archive has no count mode, so loading must leave the default 2 in place.
    const auto hydrogens = loadArchive<AtomConstraint>(
        "22 serialization::archive 18 0 1 1 23 HydrogenCountConstraint 1 0\n"
        "0 0 0 0 1 4 10 IntEqualTo 1 0\n1 0 0 3\n");
    ASSERT_TRUE(hydrogens);
    // The cast to a reference throws if the archive produced another class, so no separate type
    // check is needed.
    EXPECT_EQ(dynamic_cast<HydrogenCountConstraint&>(*hydrogens).countMode(), 2);
    // The list is stored as count 1, a further 0 and the element 6. Nothing follows it, so the
    // mode and the hydrogen flag must keep 0 and false.
    const auto elements = loadArchive<AtomConstraint>(
        "22 serialization::archive 18 0 1 1 21 ElementTypeConstraint 1 0\n0 0 0 0 0 1 0 6\n");
    ASSERT_TRUE(elements);
    const auto& element = dynamic_cast<ElementTypeConstraint&>(*elements);
    EXPECT_EQ(element.elementTypes(), std::vector<ElementType>{Carbon});
    EXPECT_EQ(element.matchMode(), 0);
    EXPECT_FALSE(element.hydrogenIsotopesAsHydrogen());
    // A class version newer than the program's is refused.
    EXPECT_THROW(loadArchive<AtomConstraint>(
                     "22 serialization::archive 18 0 1 1 21 ElementTypeConstraint 1 3\n"
                     "0 0 0 0 0 1 0 6 0 0\n"),
                 boost::archive::archive_exception);
}

TEST(BondConstraintTest, MatchesAsItsTableSays)
{
    TestMolecule t;
    // Changes the bond object in place, so edges taken earlier stay valid and see the new type.
    auto setType = [&](Bond::Type type) {
        corvane::graphEdge(t.molecule, t.ringBond)->setType(type);
    };
    const auto& ring = t.ringBond;
    auto aromatic = boost::make_shared<BondTypeConstraint>(Bond::Aromatic);
    auto notAromatic = boost::make_shared<BondTypeConstraint>(Bond::Aromatic);
    notAromatic->setMatchMode(1);
    auto emptyNegated = boost::make_shared<BondTypeConstraint>();
    emptyNegated->setMatchMode(1);
    // A listed Aromatic also covers AromaticDouble, and in mode 1 it therefore excludes it. A list
    // with only Single does not match.
    setType(Bond::AromaticDouble);
    EXPECT_TRUE(aromatic->matches(ring, t.molecule));
    EXPECT_FALSE(notAromatic->matches(ring, t.molecule));
    // An empty list sets no restriction, and negating it must not turn that into a rejection of
    // all bonds.
    EXPECT_TRUE(emptyNegated->matches(ring, t.molecule));
    EXPECT_FALSE(BondTypeConstraint(Bond::Single).matches(ring, t.molecule));
    // AromaticSingle is kept as an entry of its own and is not merged into the Aromatic already
    // listed.
    aromatic->addBondType(Bond::AromaticSingle);
    EXPECT_EQ(aromatic->bondTypes().size(), 2u);

    // Value 0 asks for a ring bond and 1 for a chain bond. Where the bond's ring mark is
    // undecided, neither request rejects it, as the hydrogen bond shows.
    EXPECT_TRUE(BondCyclicityConstraint(0).matches(ring, t.molecule));
    EXPECT_FALSE(BondCyclicityConstraint(1).matches(ring, t.molecule));
    EXPECT_TRUE(BondCyclicityConstraint(1).matches(t.chainBond, t.molecule));
    EXPECT_FALSE(BondCyclicityConstraint(0).matches(t.chainBond, t.molecule));
    EXPECT_TRUE(BondCyclicityConstraint(0).matches(t.wedgedH, t.molecule)); // indeterminate
    EXPECT_TRUE(BondCyclicityConstraint(1).matches(t.wedgedH, t.molecule));

    // Wedge type 0 means no wedge, so it accepts the ring bond and rejects the hydrogen bond,
    // whose wedge is 3.
    EXPECT_TRUE(BondWedgeTypeConstraint(0).matches(ring, t.molecule));
    EXPECT_FALSE(BondWedgeTypeConstraint(0).matches(t.wedgedH, t.molecule));
    EXPECT_FALSE(AnyBondConstraint(1).matches(ring, t.molecule));

    using Labels = std::vector<corvane::EZStereoChemistry>;
    // With bit 0x200 alone only the given label is listed. Adding 0x2000 also allows NoEZStereo
    // and StereoEither.
    EXPECT_EQ(BondStereoCIPConstraint(corvane::StereoE, 0x2200).stereoValues(),
              (Labels{corvane::StereoE, corvane::NoEZStereo, corvane::StereoEither}));
    EXPECT_EQ(BondStereoCIPConstraint(corvane::StereoE, 0x200).stereoValues(),
              (Labels{corvane::StereoE}));
    // StereoEither as the requested label gives an empty list even though both bits are set.
    EXPECT_TRUE(BondStereoCIPConstraint(corvane::StereoEither, 0x2200).stereoValues().empty());
    EXPECT_FALSE(BondStereoCIPConstraint(corvane::StereoZ, 0x200).matches(ring, t.molecule));
}

TEST(BondConstraintTest, InvariantsGiveTheAnswersOfTheBondObjects)
{
    // A star of one bond per kind around vertex 0, an edge without a bond object, and a second
    // edge to vertex 1 that findEdge never gives.
    Molecule molecule;
    const auto centre = molecule.addAtom(boost::make_shared<Atom>(Carbon));
    // Each call adds a new leaf atom, so the bonds made this way share only the centre. The leaf's
    // vertex is returned for the two checks that need a particular one.
    auto bondTo = [&](const corvane::BondPtr& bond) {
        const auto leaf = molecule.addAtom(boost::make_shared<Atom>(Nitrogen));
        molecule.addBond(centre, leaf, bond);
        return leaf;
    };
    // Sets all four bond properties at once, so that a row can combine values that the constraints
    // test separately.
    auto made = [](Bond::Type type, boost::logic::tribool inRing, int wedge,
                   corvane::EZStereoChemistry stereo) {
        auto bond = boost::make_shared<Bond>(type);
        bond->setInRing(inRing);
        bond->setWedge(wedge);
        bond->setDoubleBondStereo(stereo);
        return bond;
    };
    const auto first = bondTo(made(Bond::Single, false, 0, corvane::NoEZStereo));
    bondTo(made(Bond::Double, true, 0, corvane::StereoE));
    bondTo(made(Bond::Triple, boost::logic::indeterminate, 3, corvane::NoEZStereo));
    bondTo(made(Bond::Quadruple, false, 4, corvane::StereoZ));
    bondTo(made(Bond::Aromatic, true, 0, corvane::NoEZStereo));
    bondTo(made(Bond::AromaticSingle, true, 2, corvane::StereoEither));
    bondTo(made(Bond::AromaticDouble, true, 0, corvane::StereoZ));
    bondTo(made(Bond::NoType, false, 5, corvane::NoEZStereo));
    const auto bondless = molecule.addAtom(boost::make_shared<Atom>(Nitrogen));
    // Goes to the graph directly to store a null bond pointer on the edge. The constraints must
    // then give the same answer by both routes although there is no bond object to ask.
    boost::add_edge(centre, bondless, corvane::BondPtr(), molecule.graph());
    // Differs from the first bond to this leaf in type, ring mark, wedge and stereo, so using the
    // wrong one of the two edges changes the answers of several constraints.
    molecule.addBond(centre, first, made(Bond::Double, true, 3, corvane::StereoE));

    auto types = [](std::vector<Bond::Type> listed, int mode) {
        auto constraint = boost::make_shared<BondTypeConstraint>();
        for (const auto type : listed)
            constraint->addBondType(type);
        constraint->setMatchMode(mode);
        return constraint;
    };
    // Includes empty lists, single and double entries and both modes, because the precomputed
    // route has to treat listed types, negation and the aromatic group just as the direct route
    // does.
    const std::vector<BondConstraintPtr> constraints = {
        types({}, 0),
        types({}, 1),
        types({Bond::Single}, 0),
        types({Bond::Single}, 1),
        types({Bond::Double, Bond::Triple}, 0),
        types({Bond::Aromatic}, 0),
        types({Bond::Aromatic}, 1),
        types({Bond::AromaticSingle}, 0),
        types({Bond::AromaticDouble, Bond::Single}, 1),
        types({Bond::NoType}, 0),
        boost::make_shared<BondCyclicityConstraint>(0),
        boost::make_shared<BondCyclicityConstraint>(1),
        boost::make_shared<AnyBondConstraint>(0),
        boost::make_shared<AnyBondConstraint>(1),
        boost::make_shared<BondWedgeTypeConstraint>(0),
        boost::make_shared<BondWedgeTypeConstraint>(3),
        boost::make_shared<BondStereoCIPConstraint>(corvane::StereoE, 0x200),
        boost::make_shared<BondStereoCIPConstraint>(corvane::StereoZ, 0x2200),
        boost::make_shared<BondStereoCIPConstraint>(corvane::StereoEither, 0x2200),
    };

    // Built once the graph is complete. Later checks compare addresses of edge properties, so the
    // graph must not change from here on.
    const MoleculeInvariants invariants(molecule);
    const auto& graph = molecule.graph();
    for (std::size_t vertex = 0; vertex < corvane::vertexCount(molecule); ++vertex) {
        SCOPED_TRACE("vertex " + std::to_string(vertex));
        const auto outEdges = invariants.outEdges(vertex);
        // Parallel edges count separately: the centre has ten out-edges, eight leaf bonds, the
        // edge without a bond and the second edge to the first leaf.
        ASSERT_EQ(outEdges.size(), corvane::vertexDegree(molecule, vertex));
        std::size_t slot = 0;
        for (const auto& edge : corvane::outEdgeRange(molecule, vertex)) {
            SCOPED_TRACE("out-edge " + std::to_string(slot));
            // The slot advances with the graph's own edge loop, so the entries must also be in the
            // same order as the graph's out-edges.
            const auto& entry = outEdges[slot++];
            const std::size_t neighbour = boost::target(edge, graph);
            ASSERT_EQ(entry.neighbour, neighbour);
            // Every entry stands for the edge that findEdge gives, as the search tests it.
            const auto [found, exists] = corvane::findEdge(molecule, vertex, neighbour);
            ASSERT_TRUE(exists);
            // Compares addresses and not contents. For the doubled edge both entries must
            // therefore point to the property of the one edge that findEdge returns.
            EXPECT_EQ(entry.edgeProperty, found.get_property());
            EXPECT_EQ(invariants.findOutEdge(vertex, neighbour)->edgeProperty,
                      found.get_property());
            // Hands over the precomputed bond data of this entry, so all constraints are tried on
            // each edge from both of its ends.
            for (std::size_t c = 0; c < constraints.size(); ++c)
                EXPECT_EQ(constraints[c]->matchesUsing(found, molecule, entry.bond),
                          constraints[c]->matches(found, molecule))
                    << "constraint " << c;
        }
    }
    // Both are leaves joined only to the centre, so there is no edge between them and the lookup
    // gives a null pointer.
    EXPECT_EQ(invariants.findOutEdge(first, bondless), nullptr);
    // The star has eight leaves with bonds and one without, which makes nine nitrogens around one
    // carbon. An element that does not occur counts as 0.
    EXPECT_EQ(invariants.atomCountOf(Nitrogen), 9u);
    EXPECT_EQ(invariants.atomCountOf(Carbon), 1u);
    EXPECT_EQ(invariants.atomCountOf(corvane::Hydrogen), 0u);
}

namespace {
// Implements one constraint interface besides the general base, which makes it a visitor that most
// constraint classes cannot hand themselves to.
struct ElementOnlyVisitor : corvane::Visitor, ElementTypeConstraintVisitor
{
    void visit(const ElementTypeConstraint&) override { ++visits; }
    int visits = 0;
};
} // namespace

// Accepting a visitor without the matching interface must do nothing, without an error. Four
// constraints are offered and only the ElementTypeConstraint is counted.
TEST(ConstraintVisitorTest, AcceptHandsOnlyToImplementedInterfaces)
{
    ElementOnlyVisitor visitor;
    ElementTypeConstraint().accept(visitor);
    AnyAtomConstraint().accept(visitor);
    RingCountConstraint().accept(visitor);
    BondWedgeTypeConstraint().accept(visitor);
    EXPECT_EQ(visitor.visits, 1);
}
