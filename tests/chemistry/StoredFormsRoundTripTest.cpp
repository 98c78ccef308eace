// What a molecule's stored forms write, they read back: the byte-stream record and the text
// archive, for values at the edges of what the model holds.

#include "../ArchiveText.h"

#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/RingPerception.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace corvane;

namespace {

constexpr float infiniteFloat = std::numeric_limits<float>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Atom number index sits at (index, 0.5), so each atom has a defined 2D position of its own that a
// check can name: the second one is at (1, 0.5). No bonds and no 3D positions are set.
MoleculePtr carbons(int count)
{
    auto molecule = boost::make_shared<Molecule>();
    for (int index = 0; index < count; ++index) {
        auto atom = boost::make_shared<Atom>(ElementType(6));
        atom->setPosition({float(index), 0.5f});
        molecule->addAtom(atom);
    }
    return molecule;
}

/// Seven carbons with the first removed (ids 1 to 6 left), a ring over the six, rings perceived.
MoleculePtr ringWithIdGap()
{
    // Bonds are added by index, not by id. Once the first atom is gone the other six hold indexes
    // 0 to 5 while keeping ids 1 to 6, and the last pass joins 5 to (5 + 1) % 6 = 0, which closes
    // the ring.
    auto molecule = carbons(7);
    molecule->removeAtomAt(0);
    for (std::size_t index = 0; index < 6; ++index)
        molecule->addBondOfType(index, (index + 1) % 6, Bond::Single);
    perceiveRings(*molecule, true);
    return molecule;
}

/// The molecule decoded from a snapshot, quietly.
MoleculePtr decoded(const MoleculeText& snapshot)
{
    // A refused snapshot is reported on standard output, as the second test's check of the printed
    // text shows, so the output is captured and must stay empty.
    testing::internal::CaptureStdout();
    MoleculePtr molecule = MoleculeText::toMolecule(snapshot);
    const std::string printed = testing::internal::GetCapturedStdout();
    // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void. Callers therefore test the returned pointer themselves before using it.
    EXPECT_EQ(printed, "") << "decoding refused what was written";
    return molecule;
}

/// Equal, NaN included.
bool same(double a, double b)
{
    // NaN is unequal even to itself, so it needs its own test. Infinities go through ==, which
    // still tells -inf from +inf.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The ids are listed in index order, so comparing two of these lists checks the order of the atoms
// as well as their ids.
std::vector<int> atomIds(const Molecule& molecule)
{
    std::vector<int> ids;
    for (const AtomPtr& atom : molecule.atoms())
        ids.push_back(atom->id());
    return ids;
}

} // namespace

// Every case is written in both forms and read back: nothing written fails to read, the atoms
// and bonds come back, and an atom added after the read takes an id no atom has and no ring
// holds.
TEST(StoredFormsRoundTrip, WhatIsWrittenReadsBack)
{
    struct Case
    {
        const char* name;
        // Called once per stored form, so the archive pass starts from a new molecule and not from
        // the one the byte-stream pass used.
        std::function<MoleculePtr()> make;
        /// Extra checks of the molecule read back against the one written.
        std::function<void(const Molecule& back, const Molecule& written, bool archive)> check;
    };
    const std::vector<Case> cases = {
        {"NaN partial charge",
         [] {
             auto m = carbons(2);
             m->atoms()[1]->setPartialCharge(notANumber);
             // An ordinary value on the same atom, checked in both forms: the NaN beside it must
             // not cost the atom its other fields.
             m->atoms()[1]->setFormalCharge(1);
             return m;
         },
         [](const Molecule& back, const Molecule&, bool archive) {
             // The archive body has no partial charge.
             EXPECT_TRUE(archive || std::isnan(back.atoms()[1]->partialCharge()));
             EXPECT_EQ(back.atoms()[1]->formalCharge(), 1);
         }},
        {"infinite partial charges",
         [] {
             auto m = carbons(2);
             m->atoms()[0]->setPartialCharge(-std::numeric_limits<double>::infinity());
             m->atoms()[1]->setPartialCharge(std::numeric_limits<double>::infinity());
             return m;
         },
         [](const Molecule& back, const Molecule& written, bool archive) {
             // In the archive pass the first operand is already true, so the charges are compared
             // for the byte stream alone.
             for (std::size_t index = 0; index < 2; ++index)
                 EXPECT_TRUE(archive || same(back.atoms()[index]->partialCharge(),
                                             written.atoms()[index]->partialCharge()));
         }},
        {"infinite 2D coordinate",
         [] {
             auto m = carbons(2);
             // One infinite coordinate is enough to lose the whole 2D position, although y is a
             // plain 1.0. The 3D position set on the same atom has to survive.
             m->atoms()[0]->setPosition({infiniteFloat, 1.0f});
             m->atoms()[0]->setPosition3D({1.0f, 2.0f, 3.0f});
             return m;
         },
         [](const Molecule& back, const Molecule&, bool) {
             // No position at all is what a non-finite one means; the rest of the atom stays.
             EXPECT_FALSE(back.atoms()[0]->position().isDefined());
             EXPECT_EQ(back.atoms()[0]->position3D(), XYZCoordinate(1.0f, 2.0f, 3.0f));
             EXPECT_EQ(back.atoms()[1]->position(), XYCoordinate(1.0f, 0.5f));
         }},
        {"NaN and infinite 3D coordinates",
         [] {
             auto m = carbons(2);
             // One bad component of three spoils the position: a NaN y on the first atom, an
             // infinite z on the second. Both atoms keep the 2D position that carbons() gave them.
             m->atoms()[0]->setPosition3D({1.0f, float(notANumber), 3.0f});
             m->atoms()[1]->setPosition3D({1.0f, 2.0f, -infiniteFloat});
             return m;
         },
         [](const Molecule& back, const Molecule&, bool) {
             for (const AtomPtr& atom : back.atoms()) {
                 EXPECT_TRUE(atom->position3D().isUnset());
                 EXPECT_TRUE(atom->position().isDefined());
             }
         }},
        {"bond from an atom to itself",
         [] {
             auto m = carbons(2);
             m->addBondOfType(0, 1, Bond::Single);
             m->addBondOfType(1, 1, Bond::Double);
             return m;
         },
         [](const Molecule& back, const Molecule&, bool) {
             // Fatal because bonds()[1] is read below. Inside a lambda it leaves only the lambda,
             // so the test body carries on after it.
             ASSERT_EQ(back.bondCount(), 2u);
             // The bond 0-1 adds one and the self-loop two, which makes 3.
             EXPECT_EQ(back.degreeOf(back.atoms()[1]), 3u) << "a self-loop counts twice";
             EXPECT_EQ(back.bondSourceAtom(back.bonds()[1]), back.atoms()[1]);
             EXPECT_EQ(back.bondTargetAtom(back.bonds()[1]), back.atoms()[1]);
         }},
        {"ids with a gap, in a ring", ringWithIdGap,
         [](const Molecule& back, const Molecule&, bool) {
             EXPECT_EQ(atomIds(back), (std::vector<int>{1, 2, 3, 4, 5, 6}));
             // Six atoms are dense when they use the ids 0 to 5. Here 0 is missing and 6 is in
             // use.
             EXPECT_FALSE(back.atomIdsDense());
         }},
        {"ids dense out of order",
         [] {
             auto m = carbons(3);
             // Swapping the first and last ids gives 2, 1, 0. Each id below the atom count is
             // still used once, so the ids count as dense whatever their order.
             m->atoms()[0]->setId(2);
             m->atoms()[2]->setId(0);
             return m;
         },
         [](const Molecule& back, const Molecule&, bool) {
             EXPECT_EQ(atomIds(back), (std::vector<int>{2, 1, 0}));
             EXPECT_TRUE(back.atomIdsDense());
         }},
        {"repeated ids",
         [] {
             auto m = carbons(3);
             // The ids become 0, 0, 2: one repeated and 1 unused, so three atoms do not make the
             // ids dense.
             m->atoms()[1]->setId(0);
             return m;
         },
         [](const Molecule& back, const Molecule&, bool) {
             EXPECT_FALSE(back.atomIdsDense());
         }},
    };
    for (const Case& c : cases) {
        for (const bool archive : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (archive ? ", text archive" : ", byte stream"));
            const MoleculePtr written = c.make();
            // Both forms end up as a MoleculeText, so the same decoded() call and the same checks
            // serve for either.
            const MoleculeText snapshot =
                archive ? MoleculeText(varnextest::moleculeSnapshot(*written), 0)
                        : MoleculeText::fromMolecule(*written);
            const MoleculePtr back = decoded(snapshot);
            // These are fatal because the case checks dereference the molecule and index its atoms
            // and bonds. A failure ends the whole test, the later cases included.
            ASSERT_TRUE(back);
            ASSERT_EQ(back->atomCount(), written->atomCount());
            ASSERT_EQ(back->bondCount(), written->bondCount());
            EXPECT_EQ(atomIds(*back), atomIds(*written));
            c.check(*back, *written, archive);

            // The flags follow the ids read: a new atom repeats none of them.
            const std::vector<int> before = atomIds(*back);
            const std::set<int> used(before.begin(), before.end());
            const auto oxygen = boost::make_shared<Atom>(ElementType(8));
            back->addAtom(oxygen);
            EXPECT_EQ(used.count(oxygen->id()), 0u) << "id " << oxygen->id() << " repeated";
            // The new atom must fill the lowest gap, not follow the highest id. Ids 1 to 6 give 0,
            // ids 0, 0, 2 give 1, and ids 2, 1, 0 have no gap and give 3.
            int smallestFree = 0;
            while (used.count(smallestFree) != 0)
                ++smallestFree;
            EXPECT_EQ(oxygen->id(), smallestFree);
            EXPECT_FALSE(back->ringMembership().isInRing(oxygen));
            const auto bond = boost::make_shared<Bond>(Bond::Single);
            // The added oxygen is the last atom, so its index is atomCount() - 1. The new bond's
            // id must differ from those read, which the set below shows: insert() reports false
            // for an id it already holds.
            back->addBond(0, back->atomCount() - 1, bond);
            std::set<int> bondIds;
            for (const BondPtr& each : back->bonds())
                EXPECT_TRUE(bondIds.insert(each->id()).second) << "bond id " << each->id();

            // Read back once more, it is the same again.
            const MoleculePtr again = decoded(MoleculeText::fromMolecule(*back));
            // This second trip uses the byte stream in both passes, so a molecule read from the
            // archive and then extended is also shown to fit the record.
            ASSERT_TRUE(again);
            EXPECT_EQ(atomIds(*again), atomIds(*back));
            EXPECT_EQ(again->bondCount(), back->bondCount());
        }
    }
}

// A value that the byte-stream record cannot hold is refused by the text archive's reader, so a
// molecule read from an archive can always be written again; the writer refuses it as well.
TEST(StoredFormsRoundTrip, ArchiveValuesNoRecordHoldsAreRefused)
{
    struct Case
    {
        const char* name;
        // Changes a single value in an otherwise good molecule, so a refusal can only come from
        // that value.
        std::function<void(Molecule&)> spoil;
    };
    const std::vector<Case> cases = {
        {"mass number 100150",
         [](Molecule& m) {
             m.atoms()[0]->setIsotope({ElementType(6), 100150});
         }},
        {"mass number -2",
         [](Molecule& m) {
             m.atoms()[0]->setIsotope({ElementType(6), -2});
         }},
        {"element 2147483647",
         [](Molecule& m) {
             m.atoms()[1]->setElementType(ElementType(2147483647));
         }},
        {"atom id 70000",
         [](Molecule& m) {
             m.atoms()[1]->setId(70000);
         }},
        {"CIP label 300",
         [](Molecule& m) {
             m.atoms()[1]->setCipLabel(RSStereoChemistry(300));
         }},
        {"name of 70000 bytes",
         [](Molecule& m) {
             m.atoms()[0]->setName(std::string(70000, 'x'));
         }},
        {"E/Z code 65535",
         [](Molecule& m) {
             m.bonds()[0]->setDoubleBondStereo(EZStereoChemistry(65535));
         }},
        {"wedge code 9999",
         [](Molecule& m) {
             m.bonds()[0]->setWedge(9999);
         }},
        {"bond id -4",
         [](Molecule& m) {
             m.bonds()[0]->setId(-4);
         }},
        {"bond type 256",
         [](Molecule& m) {
             m.bonds()[0]->setType(Bond::Type(256));
         }},
    };
    // Two atoms and one bond are the least that the cases need: they reach for atoms()[0],
    // atoms()[1] and bonds()[0].
    const auto sound = [] {
        auto m = carbons(2);
        m->addBondOfType(0, 1, Bond::Double);
        return m;
    };
    // The unspoilt molecule reads back and writes again.
    const MoleculePtr back = decoded(MoleculeText(varnextest::moleculeSnapshot(*sound()), 0));
    // Without this control the refusals below would prove nothing, since a reader that turned down
    // every archive would pass them too.
    ASSERT_TRUE(back);
    EXPECT_NO_THROW(MoleculeText::fromMolecule(*back));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoleculePtr spoilt = sound();
        c.spoil(*spoilt);
        // The type of the exception is left open; what counts is that the writer throws and does
        // not store a changed value.
        EXPECT_ANY_THROW(MoleculeText::fromMolecule(*spoilt));
        // decoded() cannot be used here, as it expects silence and this read has to print a
        // message.
        testing::internal::CaptureStdout();
        const MoleculePtr read =
            MoleculeText::toMolecule(MoleculeText(varnextest::moleculeSnapshot(*spoilt), 0));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(read) << "read " << c.name;
        // rfind() with position 0 can match only at the start, so a result of 0 means that the
        // output begins with this prefix. The rest of the message is free to vary.
        EXPECT_EQ(printed.rfind("Caught archive exception: ", 0), 0u) << printed;
        if (read)
            EXPECT_NO_THROW(MoleculeText::fromMolecule(*read));
    }
}
