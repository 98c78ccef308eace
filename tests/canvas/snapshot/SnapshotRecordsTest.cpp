#include "canvas/snapshot/SceneSnapshotRecords.h"

#include "chemistry/ByteStream.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

QByteArray fixtureBytes(const char* name)
{
    QFile file(QStringLiteral(VARNEX_SNAPSHOT_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray encoded(const SceneSnapshotRecords& records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    encodeSceneSnapshot(stream, records);
    return bytes;
}

/// The eight bytes of a stored double set to 7f ff ff ff ff ff ff ff, a NaN.
constexpr double patchedNaN = std::bit_cast<double>(std::uint64_t(0x7fffffffffffffff));
constexpr double infinity = std::numeric_limits<double>::infinity();

/// The big-endian double at `offset` replaced by `value`.
QByteArray withDoubleAt(QByteArray bytes, qsizetype offset, double value)
{
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << value;
    return bytes.replace(offset, 8, field);
}

/// Offset of the point size in a font's encoding: behind the family and style-name texts.
qsizetype fontPointSizeOffset(const QByteArray& font)
{
    QDataStream stream(font);
    qsizetype offset = 0;
    for (int text = 0; text < 2; ++text) {
        quint32 length = 0;
        stream >> length;
        offset += 4;
        if (length != 0xffffffffu) {
            stream.skipRawData(int(length));
            offset += length;
        }
    }
    return offset;
}

// A settings block of version 4 ends with the three sizes, the opaque switch, three colours of
// 11 bytes and the halo switch.
constexpr qsizetype bondLengthFromEnd = 1 + 3 * 11 + 1 + 8;

} // namespace

TEST(SnapshotRecords, NanAndInfinitiesAreRefusedWhereverTheSnapshotStoresANumber)
{
    const QByteArray good = fixtureBytes("ethanol.snapshot");
    SceneSnapshotRecords fixture;
    ASSERT_TRUE(decodeSceneSnapshot(good, fixture));
    ASSERT_FALSE(fixture.atoms.isEmpty());
    const auto edited = [&fixture](const std::function<void(SceneSnapshotRecords&)>& edit) {
        SceneSnapshotRecords records = fixture;
        edit(records);
        return encoded(records);
    };
    const qsizetype settingsSize = fixture.settings.size();
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"a NaN atom centre (the pasted reproducer)",
         edited([](auto& r) { r.atoms[1].centre.setX(patchedNaN); }),
         "the atom centre is not a finite number"},
        {"an infinite atom centre", edited([](auto& r) { r.atoms[0].centre.setY(-infinity); }),
         "the atom centre is not a finite number"},
        {"a NaN molecule position", edited([](auto& r) { r.position.setY(patchedNaN); }),
         "the position is not a finite number"},
        {"an infinite bond length in the settings", edited([&](auto& r) {
             r.settings = withDoubleAt(r.settings, settingsSize - bondLengthFromEnd, infinity);
         }),
         "the settings bond length is not a finite number"},
        {"a NaN line width in the settings", edited([&](auto& r) {
             r.settings =
                 withDoubleAt(r.settings, settingsSize - bondLengthFromEnd - 16, patchedNaN);
         }),
         "the settings line width is not a finite number"},
        {"a NaN point size in an atom's font", edited([](auto& r) {
             r.atoms[0].font =
                 withDoubleAt(r.atoms[0].font, fontPointSizeOffset(r.atoms[0].font), patchedNaN);
         }),
         "the font point size is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneSnapshotRecords records;
        QString error;
        EXPECT_FALSE(decodeSceneSnapshot(c.bytes, records, &error));
        EXPECT_EQ(error.toStdString(), c.error);
    }
    // The edits themselves are sound: the same edits with finite numbers decode.
    SceneSnapshotRecords records;
    EXPECT_TRUE(decodeSceneSnapshot(
        edited([&](auto& r) {
            r.atoms[1].centre.setX(1e6);
            r.settings = withDoubleAt(r.settings, settingsSize - bondLengthFromEnd, 50.0);
            r.atoms[0].font =
                withDoubleAt(r.atoms[0].font, fontPointSizeOffset(r.atoms[0].font), 12.0);
        }),
        records));
}

TEST(SnapshotRecords, ASettingsStreamWithANonFiniteSizeIsRefused)
{
    SceneSnapshotRecords fixture;
    ASSERT_TRUE(decodeSceneSnapshot(fixtureBytes("ethanol.snapshot"), fixture));
    const qsizetype size = fixture.settings.size();
    const struct
    {
        const char* name;
        qsizetype offset;
        double value;
        bool sound;
    } cases[] = {
        {"as written", size - bondLengthFromEnd, 34.0, true},
        {"NaN margin", size - bondLengthFromEnd - 8, patchedNaN, false},
        {"infinite bond length", size - bondLengthFromEnd, -infinity, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray block = withDoubleAt(fixture.settings, c.offset, c.value);
        QDataStream stream(block);
        QString error;
        EXPECT_EQ(checkSettingsBlock(stream, &error), c.sound) << error.toStdString();
    }
}

namespace {

/// The archive texts of models, index by index, as a snapshot of them would carry them.
struct ModelTexts
{
    std::vector<QString> atoms, queryAtoms, bonds, queryBonds;
};

ModelTexts textsOf(const SnapshotModels& models)
{
    ModelTexts texts;
    for (const corvane::AtomPtr& atom : models.atoms)
        texts.atoms.push_back(atomArchiveText(*atom));
    for (const auto& queryAtom : models.queryAtoms)
        texts.queryAtoms.push_back(queryAtom ? queryAtomArchiveText(*queryAtom) : QString());
    for (const corvane::BondPtr& bond : models.bonds)
        texts.bonds.push_back(bondArchiveText(*bond));
    for (const auto& queryBond : models.queryBonds)
        texts.queryBonds.push_back(queryBond ? queryBondArchiveText(*queryBond) : QString());
    return texts;
}

} // namespace

// Objects held since an earlier load stand in for a new one only while they still write the
// text the records carry: one changed since (as by an edit that took no undo step) is read anew.
TEST(SnapshotRecords, KnownModelsStandInOnlyForTheTextTheyWriteNow)
{
    using Change = std::function<void(SnapshotModels&)>;
    const struct
    {
        const char* name;
        const char* fixture;
        Change change;
        /// The index of the changed object, in its kind, and the kind.
        std::size_t changed;
        const char* kind;
    } cases[] = {
        {"atom charge", "ethanol.snapshot",
         [](SnapshotModels& m) { m.atoms[1]->setFormalCharge(1); }, 1, "atom"},
        {"bond type", "ethanol.snapshot",
         [](SnapshotModels& m) { m.bonds[0]->setType(corvane::Bond::Double); }, 0, "bond"},
        {"query atom label", "pyridine_query.snapshot",
         [](SnapshotModels& m) { m.queryAtoms[2]->setLabel("Q"); }, 2, "query atom"},
        {"query bond cyclicity", "butene_query.snapshot",
         [](SnapshotModels& m) { m.queryBonds[0]->setBondCyclicity(1); }, 0, "query bond"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneSnapshotRecords records;
        ASSERT_TRUE(decodeSceneSnapshot(fixtureBytes(c.fixture), records));
        SnapshotModels held;
        ASSERT_TRUE(loadSnapshotModels(records, held));
        SnapshotModels fresh;
        ASSERT_TRUE(loadSnapshotModels(records, fresh));
        const ModelTexts wanted = textsOf(fresh);
        c.change(held);
        const SnapshotModels before = held;

        KnownSnapshotModels known = knownSnapshotModels(held);
        // The texts a scene has just written stand for writing the objects again.
        SceneSnapshotRecords written = records;
        for (qsizetype i = 0; i < written.atoms.size(); ++i) {
            written.atoms[i].atomArchive = atomArchiveText(*held.atoms[std::size_t(i)]);
            if (written.atoms[i].hasQueryAtom)
                written.atoms[i].queryAtomArchive =
                    queryAtomArchiveText(*held.queryAtoms[std::size_t(i)]);
        }
        for (qsizetype i = 0; i < written.bonds.size(); ++i) {
            written.bonds[i].bondArchive = bondArchiveText(*held.bonds[std::size_t(i)]);
            if (written.bonds[i].hasQueryBond)
                written.bonds[i].queryBondArchive =
                    queryBondArchiveText(*held.queryBonds[std::size_t(i)]);
        }
        const KnownSnapshotModels fromTexts = knownSnapshotModels(held, written);
        EXPECT_TRUE(fromTexts.atoms == known.atoms);
        EXPECT_TRUE(fromTexts.queryAtoms == known.queryAtoms);
        EXPECT_TRUE(fromTexts.bonds == known.bonds);
        EXPECT_TRUE(fromTexts.queryBonds == known.queryBonds);
        SnapshotModels loaded;
        ASSERT_TRUE(loadSnapshotModels(records, loaded, nullptr, &known));
        const ModelTexts got = textsOf(loaded);
        EXPECT_EQ(got.atoms, wanted.atoms);
        EXPECT_EQ(got.queryAtoms, wanted.queryAtoms);
        EXPECT_EQ(got.bonds, wanted.bonds);
        EXPECT_EQ(got.queryBonds, wanted.queryBonds);

        // Records of equal texts may take equal objects in another order; every unchanged
        // object is taken, the changed one is not.
        const auto expectKept = [&c](const auto& was, const auto& now, const char* kind) {
            for (std::size_t i = 0; i < was.size(); ++i) {
                SCOPED_TRACE(testing::Message() << kind << " " << i);
                if (!was[i])
                    continue;
                const bool changed = std::string(kind) == c.kind && i == c.changed;
                const bool taken = std::find(now.begin(), now.end(), was[i]) != now.end();
                EXPECT_EQ(taken, !changed);
            }
        };
        expectKept(before.atoms, loaded.atoms, "atom");
        expectKept(before.queryAtoms, loaded.queryAtoms, "query atom");
        expectKept(before.bonds, loaded.bonds, "bond");
        expectKept(before.queryBonds, loaded.queryBonds, "query bond");
    }
}

// An object held twice stands in once: the second record of its text gets an object of its own.
TEST(SnapshotRecords, AKnownObjectHeldTwiceStandsInOnce)
{
    SceneSnapshotRecords records;
    ASSERT_TRUE(decodeSceneSnapshot(fixtureBytes("ethanol.snapshot"), records));
    ASSERT_GE(records.atoms.size(), 2);
    records.atoms[1] = records.atoms[0];
    SnapshotModels held;
    ASSERT_TRUE(loadSnapshotModels(records, held));
    held.atoms[1] = held.atoms[0];
    KnownSnapshotModels known = knownSnapshotModels(held);
    SnapshotModels loaded;
    ASSERT_TRUE(loadSnapshotModels(records, loaded, nullptr, &known));
    EXPECT_NE(loaded.atoms[0], loaded.atoms[1]);
    EXPECT_TRUE(loaded.atoms[0] == held.atoms[0] || loaded.atoms[1] == held.atoms[0]);
    EXPECT_EQ(atomArchiveText(*loaded.atoms[0]), atomArchiveText(*loaded.atoms[1]));
}

// A restore that keeps most items reads only the records it makes over: the others get no
// objects, the chosen ones the objects a whole load gives; a text that does not load is refused
// only when it is chosen.
TEST(SnapshotRecords, ALoadOfChosenRecordsReadsOnlyThose)
{
    for (const char* fixture : {"ethanol.snapshot", "pyridine_query.snapshot"}) {
        SCOPED_TRACE(fixture);
        SceneSnapshotRecords records;
        ASSERT_TRUE(decodeSceneSnapshot(fixtureBytes(fixture), records));
        ASSERT_GE(records.atoms.size(), 2);
        ASSERT_GE(records.bonds.size(), 1);
        SnapshotModels whole;
        ASSERT_TRUE(loadSnapshotModels(records, whole));
        SnapshotModelSelection only;
        only.atoms.assign(std::size_t(records.atoms.size()), false);
        only.atoms[1] = true;
        only.bonds.assign(std::size_t(records.bonds.size()), false);
        only.bonds[0] = true;
        // A damaged text where nothing is read stops nothing.
        records.atoms[0].atomArchive = QStringLiteral("22 serialization::archive 18 garbage");
        SnapshotModels chosen;
        ASSERT_TRUE(loadSnapshotModels(records, chosen, nullptr, nullptr, &only));
        ASSERT_EQ(chosen.atoms.size(), whole.atoms.size());
        ASSERT_EQ(chosen.bonds.size(), whole.bonds.size());
        for (std::size_t i = 0; i < chosen.atoms.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bool(chosen.atoms[i]), i == 1);
            EXPECT_EQ(bool(chosen.queryAtoms[i]), i == 1 && bool(whole.queryAtoms[i]));
        }
        EXPECT_EQ(atomArchiveText(*chosen.atoms[1]), atomArchiveText(*whole.atoms[1]));
        if (whole.queryAtoms[1]) {
            EXPECT_EQ(queryAtomArchiveText(*chosen.queryAtoms[1]),
                      queryAtomArchiveText(*whole.queryAtoms[1]));
        }
        EXPECT_EQ(bondArchiveText(*chosen.bonds[0]), bondArchiveText(*whole.bonds[0]));
        for (std::size_t i = 1; i < chosen.bonds.size(); ++i)
            EXPECT_FALSE(chosen.bonds[i]);

        only.atoms[0] = true;
        QString error;
        EXPECT_FALSE(loadSnapshotModels(records, chosen, &error, nullptr, &only));
        EXPECT_TRUE(error.contains(QStringLiteral("atom archive"))) << error.toStdString();
    }
}

// Two records are the same only when a snapshot writes the same bytes for them: a centre of -0
// is not one of 0, and every field counts.
TEST(SnapshotRecords, RecordsAreTheSameOnlyValueForValue)
{
    SceneSnapshotRecords records;
    ASSERT_TRUE(decodeSceneSnapshot(fixtureBytes("ethanol.snapshot"), records));
    const SnapshotAtomRecord atom = records.atoms[0];
    const SnapshotBondRecord bond = records.bonds[0];
    EXPECT_TRUE(sameAtomRecord(atom, atom));
    EXPECT_TRUE(sameBondRecord(bond, bond));
    using AtomChange = std::function<void(SnapshotAtomRecord&)>;
    const std::pair<const char*, AtomChange> atomChanges[] = {
        {"centre last bit",
         [](SnapshotAtomRecord& r) {
             r.centre.setX(std::nextafter(r.centre.x(), std::numeric_limits<double>::infinity()));
         }},
        {"archive",
         [](SnapshotAtomRecord& r) {
             r.atomArchive += QLatin1Char(' ');
         }},
        {"selected",
         [](SnapshotAtomRecord& r) {
             r.selected = !r.selected;
         }},
        {"visible",
         [](SnapshotAtomRecord& r) {
             r.visible = !r.visible;
         }},
        {"enabled",
         [](SnapshotAtomRecord& r) {
             r.enabled = !r.enabled;
         }},
        {"flags",
         [](SnapshotAtomRecord& r) {
             r.itemFlags ^= 0x4;
         }},
        {"tool flag",
         [](SnapshotAtomRecord& r) {
             r.toolFlag = !r.toolFlag;
         }},
        {"font",
         [](SnapshotAtomRecord& r) {
             r.font.append('\0');
         }},
        {"query atom",
         [](SnapshotAtomRecord& r) {
             r.hasQueryAtom = !r.hasQueryAtom;
         }},
    };
    for (const auto& [name, change] : atomChanges) {
        SCOPED_TRACE(name);
        SnapshotAtomRecord other = atom;
        change(other);
        EXPECT_FALSE(sameAtomRecord(atom, other));
    }
    SnapshotAtomRecord positiveZero = atom;
    positiveZero.centre = QPointF(0.0, 0.0);
    SnapshotAtomRecord negativeZero = atom;
    negativeZero.centre = QPointF(-0.0, 0.0);
    EXPECT_FALSE(sameAtomRecord(positiveZero, negativeZero));
    using BondChange = std::function<void(SnapshotBondRecord&)>;
    const std::pair<const char*, BondChange> bondChanges[] = {
        {"first atom",
         [](SnapshotBondRecord& r) {
             r.firstAtom += 1;
         }},
        {"archive",
         [](SnapshotBondRecord& r) {
             r.bondArchive += QLatin1Char(' ');
         }},
        {"annotations",
         [](SnapshotBondRecord& r) {
             r.annotations.append('\0');
         }},
        {"style",
         [](SnapshotBondRecord& r) {
             r.style += 1;
         }},
        {"enabled",
         [](SnapshotBondRecord& r) {
             r.enabled = !r.enabled;
         }},
    };
    for (const auto& [name, change] : bondChanges) {
        SCOPED_TRACE(name);
        SnapshotBondRecord other = bond;
        change(other);
        EXPECT_FALSE(sameBondRecord(bond, other));
    }
}

namespace {

/// The archive text the writer makes of the value now, past any text kept from before.
template <class T> QString freshArchiveText(const T& value)
{
    std::ostringstream text;
    {
        boost::archive::text_oarchive archive(text, boost::archive::no_codecvt);
        archive << value;
    }
    return QString::fromStdString(text.str());
}

template <class T> struct ObjectChange
{
    const char* name;
    std::function<void(T&)> change;
};

/// A change to an atom through each public path.
const std::vector<ObjectChange<corvane::Atom>>& atomObjectChanges()
{
    static const std::vector<ObjectChange<corvane::Atom>> changes = {
        {"element",
         [](corvane::Atom& a) {
             a.setElementType(corvane::ElementType(7));
         }},
        {"isotope",
         [](corvane::Atom& a) {
             a.setIsotope({corvane::ElementType(6), 13});
         }},
        {"name",
         [](corvane::Atom& a) {
             a.setName("C7");
         }},
        {"charge",
         [](corvane::Atom& a) {
             a.setFormalCharge(-1);
         }},
        {"position",
         [](corvane::Atom& a) {
             a.setPosition({1.25f, -3.5f});
         }},
        {"position in place",
         [](corvane::Atom& a) {
             a.position().x() += 1e-6f;
         }},
        {"position to minus zero",
         [](corvane::Atom& a) {
             a.setPosition({-0.0f, 0.0f});
         }},
        {"3D position",
         [](corvane::Atom& a) {
             a.setPosition3D({1, 2, 3});
         }},
        {"CIP label",
         [](corvane::Atom& a) {
             a.setCipLabel(corvane::RSStereoChemistry(1));
         }},
        {"id",
         [](corvane::Atom& a) {
             a.setId(41);
         }},
        {"stereo group",
         [](corvane::Atom& a) {
             a.setStereoGroup({2, 3});
         }},
        {"stereo group in place",
         [](corvane::Atom& a) {
             a.stereoGroup().number = 5;
         }},
        {"annotation",
         [](corvane::Atom& a) {
             a.setValue("MapID", "3");
         }},
        {"annotation value",
         [](corvane::Atom& a) {
             a.setValue("LinkIDS", "1 2");
         }},
        {"annotation removed",
         [](corvane::Atom& a) {
             a.remove("MapID");
         }},
        {"assigned",
         [](corvane::Atom& a) {
             a = corvane::Atom(corvane::ElementType(8));
         }},
    };
    return changes;
}

} // namespace

// The texts of atoms and bonds are kept by the values they hold: after a change through each
// public path, on the object, on a copy and on an object assigned from it, the text is the one
// the archive writer makes of the object anew.
TEST(SnapshotRecords, KeptAtomAndBondTextsAreTheWrittenOnesAfterEveryChange)
{
    using corvane::Atom;
    using corvane::Bond;
    const std::vector<ObjectChange<Atom>>& atomChanges = atomObjectChanges();
    const ObjectChange<Bond> bondChanges[] = {
        {"type",
         [](Bond& b) {
             b.setType(Bond::Double);
         }},
        {"wedge",
         [](Bond& b) {
             b.setWedge(Bond::SolidNarrowAtSource);
         }},
        {"wedge flipped",
         [](Bond& b) {
             b.flipWedge();
         }},
        {"in ring",
         [](Bond& b) {
             b.setInRing(true);
         }},
        {"id",
         [](Bond& b) {
             b.setId(12);
         }},
        {"double-bond stereo",
         [](Bond& b) {
             b.setDoubleBondStereo(corvane::EZStereoChemistry(2));
         }},
        {"annotation",
         [](Bond& b) {
             b.setValue("ReactionMapID", "2");
         }},
        {"assigned",
         [](Bond& b) {
             b = Bond(Bond::Triple);
         }},
    };
    const auto check = [](auto& object, auto text) {
        const QString kept = text(object);
        EXPECT_EQ(kept, freshArchiveText(object));
        auto copy = object;
        EXPECT_EQ(text(copy), freshArchiveText(copy));
    };
    Atom atom(corvane::ElementType(6));
    atom.setPosition({0.5f, 0.25f});
    Bond bond(Bond::Single);
    // Every change is made on the object whose text was kept just before, and taken back once
    // the next change is made, so that both the new values and returns to old ones are met.
    for (const auto& c : atomChanges) {
        SCOPED_TRACE(c.name);
        check(atom, atomArchiveText);
        c.change(atom);
        check(atom, atomArchiveText);
        Atom other(corvane::ElementType(6));
        check(other, atomArchiveText);
        other = atom;
        check(other, atomArchiveText);
    }
    for (const auto& c : bondChanges) {
        SCOPED_TRACE(c.name);
        check(bond, bondArchiveText);
        c.change(bond);
        check(bond, bondArchiveText);
    }
    // Kept or not, each text counts as made; the writer wrote it only when its values were new.
    const Atom same = atom;
    const std::uint64_t made = archiveTextsWritten();
    const std::uint64_t serialised = archiveTextsSerialised();
    EXPECT_EQ(atomArchiveText(same), atomArchiveText(atom));
    EXPECT_EQ(archiveTextsWritten() - made, 2u);
    EXPECT_EQ(archiveTextsSerialised() - serialised, 0u);
}

// The ids of atoms and bonds follow the order of the items: an atom added or removed early in a
// drawing gives every later one a new id. An atom or a bond that differs from one written before
// only in its id takes that text with its own id, without the archive writer, and the text is the
// one the writer makes anew: for ids of every length, and for objects whose last values and
// annotations end as an id might.
TEST(SnapshotRecords, AnObjectThatDiffersOnlyInItsIdTakesTheTextWrittenBefore)
{
    const int ids[] = {0, 9, 10, 99, 100, 1234, 65535, 7};
    const auto check = [&ids](const auto& object) {
        (void)atomArchiveText(corvane::Atom());
        const auto text = [](const auto& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, corvane::Atom>)
                return atomArchiveText(value);
            else
                return bondArchiveText(value);
        };
        EXPECT_EQ(text(object), freshArchiveText(object));
        const std::uint64_t serialised = archiveTextsSerialised();
        for (const int id : ids) {
            SCOPED_TRACE(id);
            auto renumbered = object;
            renumbered.setId(id);
            EXPECT_EQ(text(renumbered), freshArchiveText(renumbered));
        }
        EXPECT_EQ(archiveTextsSerialised(), serialised);
    };
    corvane::Atom carbon(corvane::ElementType(6));
    carbon.setPosition({1.5f, -2.25f});
    carbon.setId(3);
    check(carbon);
    corvane::Atom annotated = carbon;
    annotated.setName("C 12");
    annotated.setValue("LinkIDS", "1 2 3");
    annotated.setStereoGroup({2, 11});
    annotated.setFormalCharge(-1);
    check(annotated);
    corvane::Bond bond(corvane::Bond::Double);
    bond.setId(5);
    bond.setDoubleBondStereo(corvane::EZStereoChemistry(2));
    check(bond);
    corvane::Bond mapped(corvane::Bond::Single);
    mapped.setValue("ReactionMapID", "12");
    mapped.setWedge(corvane::Bond::SolidNarrowAtSource);
    check(mapped);
}

namespace {

boost::shared_ptr<ElementTypeConstraint> elementConstraint(const QueryAtom& atom)
{
    return findAtomConstraints<ElementTypeConstraint>(atom).front();
}

boost::shared_ptr<CombinedAtomConstraint> combinedConstraint(const QueryAtom& atom)
{
    return findAtomConstraints<CombinedAtomConstraint>(atom).front();
}

/// A query atom holding constraints of several classes, one of them a group with a child.
QueryAtom variedQueryAtom()
{
    QueryAtom atom(corvane::ElementType(6));
    atom.addConstraint(boost::make_shared<HydrogenCountConstraint>(
        boost::make_shared<Conditions::InclusiveRange<int>>(1, 2)));
    atom.addConstraint(boost::make_shared<BondCountConstraint>());
    atom.addConstraint(boost::make_shared<IsotopeConstraint>());
    auto group = boost::make_shared<CombinedAtomConstraint>();
    group->addConstraint(boost::make_shared<ElementTypeConstraint>(corvane::ElementType(7)));
    atom.addConstraintWithOperator(chemistry::Or, group);
    atom.setPosition({0.5f, 0.25f});
    return atom;
}

template <class T> std::string byteRecord(const T& object)
{
    std::string bytes;
    corvane::ByteStreamWriter writer(bytes);
    object.write(writer);
    return bytes;
}

/// A change to a query atom through each public path, also to its constraints in place.
const std::vector<ObjectChange<QueryAtom>>& queryAtomObjectChanges()
{
    static const std::string otherAtomRecord = byteRecord(QueryAtom(corvane::ElementType(8)));
    static const std::vector<ObjectChange<QueryAtom>> changes = {
        {"constraint added",
         [](QueryAtom& a) {
             a.addConstraint(boost::make_shared<AnyAtomConstraint>(1));
         }},
        {"constraint set",
         [](QueryAtom& a) {
             a.setConstraint(boost::make_shared<ElementTypeConstraint>(corvane::ElementType(16)));
         }},
        {"constraint removed",
         [](QueryAtom& a) {
             a.removeConstraint(a.constraints().back());
         }},
        {"constraints cleared",
         [](QueryAtom& a) {
             a.clearConstraints();
         }},
        {"label",
         [](QueryAtom& a) {
             a.setLabel("R1");
         }},
        {"label in place",
         [](QueryAtom& a) {
             a.label() += "x";
         }},
        {"position",
         [](QueryAtom& a) {
             a.setPosition({2.0f, -1.0f});
         }},
        {"annotation",
         [](QueryAtom& a) {
             a.setValue("MapID", "4");
         }},
        {"annotation removed",
         [](QueryAtom& a) {
             a.remove("MapID");
         }},
        {"element added in place",
         [](QueryAtom& a) {
             elementConstraint(a)->addElementType(corvane::ElementType(15));
         }},
        {"element match mode in place",
         [](QueryAtom& a) {
             elementConstraint(a)->setMatchMode(1);
         }},
        {"element isotopes in place",
         [](QueryAtom& a) {
             elementConstraint(a)->setHydrogenIsotopesAsHydrogen(true);
         }},
        {"elements cleared in place",
         [](QueryAtom& a) {
             elementConstraint(a)->clear();
         }},
        {"hydrogen count mode in place",
         [](QueryAtom& a) {
             findAtomConstraints<HydrogenCountConstraint>(a).front()->setCountMode(1);
         }},
        {"bond count kind in place",
         [](QueryAtom& a) {
             findAtomConstraints<BondCountConstraint>(a).front()->setCountMode(2);
         }},
        {"bond count ring flag in place",
         [](QueryAtom& a) {
             findAtomConstraints<BondCountConstraint>(a).front()->setRingBondsOnly(1);
         }},
        {"isotope match mode in place",
         [](QueryAtom& a) {
             findAtomConstraints<IsotopeConstraint>(a).front()->setMatchMode(1);
         }},
        {"group child in place",
         [](QueryAtom& a) {
             boost::dynamic_pointer_cast<ElementTypeConstraint>(
                 combinedConstraint(a)->constraints().front())
                 ->addElementType(corvane::ElementType(8));
         }},
        {"group child added",
         [](QueryAtom& a) {
             combinedConstraint(a)->addConstraint(boost::make_shared<AtomAromaticityConstraint>(1));
         }},
        {"group child removed",
         [](QueryAtom& a) {
             combinedConstraint(a)->removeConstraint(combinedConstraint(a)->constraints().back());
         }},
        {"group match mode",
         [](QueryAtom& a) {
             combinedConstraint(a)->setMatchMode(1);
         }},
        {"assigned",
         [](QueryAtom& a) {
             a = QueryAtom(corvane::ElementType(9));
         }},
        {"read",
         [](QueryAtom& a) {
             corvane::ByteStreamReader reader(otherAtomRecord);
             a.read(reader);
         }},
    };
    return changes;
}

} // namespace

namespace {

/// A text read anew, its object's positions cleared and written again: two texts of objects
/// that differ only in where they lie give the same.
template <class T, class Load, class Clear>
QString freshTextButPlace(const QString& text, Load load, Clear clear)
{
    T object{};
    EXPECT_TRUE(load(text.toStdString(), object, nullptr));
    clear(object);
    return freshArchiveText(object);
}

QString freshAtomTextButPlace(const QString& text)
{
    return freshTextButPlace<corvane::Atom>(text, atomFromArchive, [](corvane::Atom& atom) {
        atom.setPosition(corvane::XYCoordinate());
        atom.setPosition3D(corvane::XYZCoordinate());
    });
}

QString freshQueryAtomTextButPlace(const QString& text)
{
    return freshTextButPlace<QueryAtom>(text, queryAtomFromArchive, [](QueryAtom& atom) {
        atom.setPosition(corvane::XYCoordinate());
    });
}

} // namespace

// Whether two atom or query atom texts differ only in the positions they hold is kept by text:
// after a change through each public path, on the object and on a copy moved elsewhere, the
// answer is the one a fresh read of both texts gives, with the positions cleared, and only a
// change of position leaves the texts the same but for place. Asked again, the kept answer is
// the same; a text that does not load is the same only as itself.
TEST(SnapshotRecords, TextsTheSameButForPlaceAreTheOnesAFreshReadFindsSo)
{
    // Each change on an object of its own: copies of a query atom share its constraints.
    const auto check = [](auto make, const auto& changes, auto text, auto same, auto fresh,
                          auto moveElsewhere) {
        for (const auto& c : changes) {
            SCOPED_TRACE(c.name);
            const auto unchanged = make();
            const QString before = text(unchanged);
            auto changed = make();
            c.change(changed);
            const QString after = text(changed);
            const bool placeOnly =
                after == before || std::string(c.name).find("position") != std::string::npos;
            EXPECT_EQ(same(before, after), fresh(before) == fresh(after));
            EXPECT_EQ(same(before, after), placeOnly);
            EXPECT_EQ(same(after, before), placeOnly);
            auto elsewhere = changed;
            moveElsewhere(elsewhere);
            EXPECT_EQ(same(before, text(elsewhere)), placeOnly);
            EXPECT_TRUE(same(after, text(elsewhere)));
        }
    };
    check(
        [] {
            corvane::Atom atom(corvane::ElementType(6));
            atom.setPosition({0.5f, 0.25f});
            return atom;
        },
        atomObjectChanges(), atomArchiveText, sameAtomArchiveButPosition, freshAtomTextButPlace,
        [](corvane::Atom& a) {
            a.setPosition({7.0f, -8.0f});
        });
    check(variedQueryAtom, queryAtomObjectChanges(), queryAtomArchiveText,
          sameQueryAtomArchiveButPosition, freshQueryAtomTextButPlace, [](QueryAtom& a) {
              a.setPosition({7.0f, -8.0f});
          });
    const QString unreadable = QStringLiteral("22 serialization::archive 19 not an atom");
    EXPECT_TRUE(sameAtomArchiveButPosition(unreadable, unreadable));
    EXPECT_FALSE(sameAtomArchiveButPosition(unreadable, unreadable + QLatin1Char(' ')));
    EXPECT_FALSE(sameQueryAtomArchiveButPosition(unreadable, unreadable + QLatin1Char(' ')));
}

// An atom record reads into the same item but for where it lies exactly when it differs from
// the other at most in its centre and in its objects' positions.
TEST(SnapshotRecords, RecordsTheSameButForPlaceDifferOnlyInWhereTheyLie)
{
    SnapshotAtomRecord record;
    record.hasAtom = true;
    corvane::Atom atom(corvane::ElementType(8));
    atom.setPosition({1.0f, 2.0f});
    record.atomArchive = atomArchiveText(atom);
    record.hasQueryAtom = true;
    QueryAtom queryAtom = variedQueryAtom();
    record.queryAtomArchive = queryAtomArchiveText(queryAtom);
    record.centre = QPointF(34, -68);
    record.font = QByteArray("font");
    using Change = std::function<void(SnapshotAtomRecord&)>;
    const struct
    {
        const char* name;
        Change change;
        bool samePlaceAside;
    } cases[] = {
        {"centre", [](SnapshotAtomRecord& r) { r.centre += QPointF(3, 4); }, true},
        {"atom position",
         [&atom](SnapshotAtomRecord& r) {
             corvane::Atom moved = atom;
             moved.setPosition({-5.0f, 6.5f});
             r.atomArchive = atomArchiveText(moved);
         },
         true},
        {"query atom position",
         [&queryAtom](SnapshotAtomRecord& r) {
             QueryAtom moved = queryAtom;
             moved.setPosition({-5.0f, 6.5f});
             r.queryAtomArchive = queryAtomArchiveText(moved);
         },
         true},
        {"atom charge",
         [&atom](SnapshotAtomRecord& r) {
             corvane::Atom charged = atom;
             charged.setFormalCharge(1);
             r.atomArchive = atomArchiveText(charged);
         },
         false},
        {"query atom label",
         [&queryAtom](SnapshotAtomRecord& r) {
             QueryAtom labelled = queryAtom;
             labelled.setLabel("R1");
             r.queryAtomArchive = queryAtomArchiveText(labelled);
         },
         false},
        {"no atom", [](SnapshotAtomRecord& r) { r.hasAtom = false; }, false},
        {"no query atom", [](SnapshotAtomRecord& r) { r.hasQueryAtom = false; }, false},
        {"selected", [](SnapshotAtomRecord& r) { r.selected = true; }, false},
        {"hidden", [](SnapshotAtomRecord& r) { r.visible = false; }, false},
        {"enabled", [](SnapshotAtomRecord& r) { r.enabled = true; }, false},
        {"flags", [](SnapshotAtomRecord& r) { r.itemFlags ^= 0x4; }, false},
        {"tool flag", [](SnapshotAtomRecord& r) { r.toolFlag = true; }, false},
        {"font", [](SnapshotAtomRecord& r) { r.font.append('\0'); }, false},
    };
    EXPECT_TRUE(sameAtomRecordButPlace(record, record));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotAtomRecord other = record;
        c.change(other);
        EXPECT_EQ(sameAtomRecordButPlace(record, other), c.samePlaceAside);
        EXPECT_EQ(sameAtomRecordButPlace(other, record), c.samePlaceAside);
    }
}

// The texts of query atoms and bonds are kept by object and edit stamp: after a change through
// each public path, also to a constraint changed in place, to a constraint a copy shares, and
// to the object as a whole (assigned, read), the text is the one the archive writer makes of
// the object anew. An unchanged object is not written again.
TEST(SnapshotRecords, KeptQueryAtomAndBondTextsAreTheWrittenOnesAfterEveryChange)
{
    const std::vector<ObjectChange<QueryAtom>>& atomChanges = queryAtomObjectChanges();
    const std::string otherBondRecord = byteRecord(QueryBond(corvane::Bond::Triple));
    const ObjectChange<QueryBond> bondChanges[] = {
        {"constraint added",
         [](QueryBond& b) {
             b.addConstraintWithOperator(
                 chemistry::Or, boost::make_shared<BondTypeConstraint>(corvane::Bond::Double));
         }},
        {"constraint removed",
         [](QueryBond& b) {
             b.removeConstraint(b.constraints().back());
         }},
        {"type",
         [](QueryBond& b) {
             b.setBondType(corvane::Bond::Aromatic);
         }},
        {"cyclicity",
         [](QueryBond& b) {
             b.setBondCyclicity(1);
         }},
        {"type added in place",
         [](QueryBond& b) {
             findBondConstraints<BondTypeConstraint>(b).front()->addBondType(corvane::Bond::Double);
         }},
        {"type match mode in place",
         [](QueryBond& b) {
             findBondConstraints<BondTypeConstraint>(b).front()->setMatchMode(1);
         }},
        {"types cleared in place",
         [](QueryBond& b) {
             findBondConstraints<BondTypeConstraint>(b).front()->clear();
         }},
        {"constraints cleared",
         [](QueryBond& b) {
             b.clearConstraints();
         }},
        {"assigned",
         [](QueryBond& b) {
             b = QueryBond(corvane::Bond::Double);
         }},
        {"read",
         [&otherBondRecord](QueryBond& b) {
             corvane::ByteStreamReader reader(otherBondRecord);
             b.read(reader);
         }},
    };
    const auto check = [](const auto& object, auto text) {
        EXPECT_EQ(text(object).toStdString(), freshArchiveText(object).toStdString());
    };
    for (const auto& c : atomChanges) {
        SCOPED_TRACE(c.name);
        QueryAtom atom = variedQueryAtom();
        check(atom, queryAtomArchiveText);
        // A copy shares the constraints: a change in place through the original shows in it.
        const QueryAtom copy = atom;
        check(copy, queryAtomArchiveText);
        c.change(atom);
        check(atom, queryAtomArchiveText);
        check(copy, queryAtomArchiveText);
        QueryAtom assigned(corvane::ElementType(6));
        check(assigned, queryAtomArchiveText);
        assigned = atom;
        check(assigned, queryAtomArchiveText);
    }
    for (const auto& c : bondChanges) {
        SCOPED_TRACE(c.name);
        QueryBond bond(corvane::Bond::Single);
        bond.setBondCyclicity(2);
        check(bond, queryBondArchiveText);
        c.change(bond);
        check(bond, queryBondArchiveText);
        const QueryBond copy = bond;
        check(copy, queryBondArchiveText);
    }
    // Objects made where freed ones lay never take their texts.
    for (int element = 5; element < 12; ++element) {
        SCOPED_TRACE(element);
        const auto atom = boost::make_shared<QueryAtom>(corvane::ElementType(element));
        check(*atom, queryAtomArchiveText);
    }
    // A recursive constraint's query can change unseen: its atom is written every time.
    QueryAtom recursive;
    recursive.addConstraint(boost::make_shared<RecursiveAtomConstraint>());
    const QueryAtom unchanged = variedQueryAtom();
    const QueryBond unchangedBond(corvane::Bond::Double);
    queryAtomArchiveText(unchanged);
    queryBondArchiveText(unchangedBond);
    const std::uint64_t serialised = archiveTextsSerialised();
    check(unchanged, queryAtomArchiveText);
    check(unchangedBond, queryBondArchiveText);
    EXPECT_EQ(archiveTextsSerialised() - serialised, 0u);
    queryAtomArchiveText(recursive);
    queryAtomArchiveText(recursive);
    EXPECT_EQ(archiveTextsSerialised() - serialised, 2u);
}

namespace {

/// Positions a drawing gives its atoms, and the odd ones: signed zeros, the unset marker,
/// numbers of every size, and what no stored form holds (NaN, infinities).
const std::vector<corvane::XYCoordinate>& variedPositions()
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    static const std::vector<corvane::XYCoordinate> positions = {
        {1.5f, -2.25f},
        {0.0f, 0.0f},
        {-0.0f, 0.0f},
        {0.0f, -0.0f},
        {0.1f, -1.0f / 3.0f},
        {123456.789f, -9.87654e6f},
        {3.0e38f, -std::numeric_limits<float>::max()},
        {1.0e-30f, -std::numeric_limits<float>::denorm_min()},
        {std::numeric_limits<float>::min(), 2.0f},
        corvane::XYCoordinate(),
        {nan, 1.0f},
        {1.0f, -nan},
        {infinity, -infinity},
        {12.0f, 7.0f},
    };
    return positions;
}

} // namespace

// A drawing moves its atoms (a drag, a turn, a clean) and renumbers them: an atom that differs
// from one written before only in its positions, CIP label, id or stereo group, and a query atom
// that changed only in its position since its text was written, take the text written before
// with their own values written into it, without the archive writer. The text is the one the
// writer makes anew, for every position, after every other change, on copies and on objects
// assigned from them.
TEST(SnapshotRecords, AnObjectThatDiffersOnlyInWhereItLiesTakesTheTextWrittenBefore)
{
    const auto fresh = [](const auto& object) {
        return freshArchiveText(object).toStdString();
    };
    const auto atomText = [](const corvane::Atom& atom) {
        return atomArchiveText(atom).toStdString();
    };
    const auto queryAtomText = [](const QueryAtom& atom) {
        return queryAtomArchiveText(atom).toStdString();
    };
    // Every other change first, then each position in turn: no further text is serialised.
    for (const auto& c : atomObjectChanges()) {
        SCOPED_TRACE(c.name);
        corvane::Atom atom(corvane::ElementType(6));
        atom.setName("C 1.5 -2.25");
        c.change(atom);
        EXPECT_EQ(atomText(atom), fresh(atom));
        const std::uint64_t serialised = archiveTextsSerialised();
        int id = 0;
        for (const corvane::XYCoordinate& position : variedPositions()) {
            SCOPED_TRACE(testing::Message() << position.x() << ' ' << position.y());
            corvane::Atom moved = atom;
            moved.setPosition(position);
            EXPECT_EQ(atomText(moved), fresh(moved));
            moved.setPosition3D({position.y(), position.x(), 4.5f});
            moved.setId(id += 97);
            moved.setCipLabel(corvane::RSStereoChemistry(id % 3));
            moved.setStereoGroup({std::uint8_t(id % 4), id % 7});
            EXPECT_EQ(atomText(moved), fresh(moved));
            corvane::Atom assigned(corvane::ElementType(8));
            assigned = moved;
            EXPECT_EQ(atomText(assigned), fresh(assigned));
        }
        EXPECT_EQ(archiveTextsSerialised(), serialised);
    }
    for (const auto& c : queryAtomObjectChanges()) {
        SCOPED_TRACE(c.name);
        QueryAtom atom = variedQueryAtom();
        atom.setLabel("1.500000000e+00");
        c.change(atom);
        EXPECT_EQ(queryAtomText(atom), fresh(atom));
        const QueryAtom copy = atom;
        EXPECT_EQ(queryAtomText(copy), fresh(copy));
        const std::uint64_t serialised = archiveTextsSerialised();
        for (const corvane::XYCoordinate& position : variedPositions()) {
            SCOPED_TRACE(testing::Message() << position.x() << ' ' << position.y());
            atom.setPosition(position);
            EXPECT_EQ(queryAtomText(atom), fresh(atom));
            EXPECT_EQ(queryAtomText(copy), fresh(copy));
        }
        EXPECT_EQ(archiveTextsSerialised(), serialised);
        // A change besides the position after a move is written anew, and moves again after it.
        c.change(atom);
        atom.setLabel("R2");
        atom.setPosition({4.0f, 5.0f});
        EXPECT_EQ(queryAtomText(atom), fresh(atom));
        atom.setPosition({-4.0f, 5.0f});
        EXPECT_EQ(queryAtomText(atom), fresh(atom));
        QueryAtom assigned(corvane::ElementType(8));
        assigned = atom;
        EXPECT_EQ(queryAtomText(assigned), fresh(assigned));
        assigned.setPosition({6.0f, 5.0f});
        EXPECT_EQ(queryAtomText(assigned), fresh(assigned));
    }
    // A query atom whose text holds its position's text twice (in its label here) is written
    // anew at each move: its text stays exact.
    QueryAtom twice = variedQueryAtom();
    twice.setPosition({1.5f, 2.0f});
    twice.setLabel("1.500000000e+00 2.000000000e+00");
    EXPECT_EQ(queryAtomText(twice), fresh(twice));
    twice.setPosition({3.0f, 2.0f});
    EXPECT_EQ(queryAtomText(twice), fresh(twice));
    // A text handed over for a query atom read from it moves with it as well.
    QueryAtom read;
    const QString handed = queryAtomArchiveText(variedQueryAtom());
    ASSERT_TRUE(queryAtomFromArchive(handed.toStdString(), read));
    keepQueryAtomArchiveText(read, handed);
    const std::uint64_t serialised = archiveTextsSerialised();
    for (const corvane::XYCoordinate& position : variedPositions()) {
        read.setPosition(position);
        EXPECT_EQ(queryAtomText(read), fresh(read));
    }
    EXPECT_EQ(archiveTextsSerialised(), serialised);
}
