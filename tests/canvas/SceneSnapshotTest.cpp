// Scene snapshots: every field round-trips for the whole scene and for selections, the clipboard
// carries them, damaged or hostile bytes paste nothing, and real molecules and queries survive
// scene → snapshot → scene with the same canonical SMILES.

#include "CanvasTestSupport.h"
#include "chemistry/ArchivePointerOwnership.h"

#include "canvas/snapshot/SceneSnapshotRecords.h"
#include "chemistry/CheckedTextArchive.h"
#include "chemistry/MoleculeGraph.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/ToolkitConversion.h"
#include "query/AtomConstraints.h"
#include "query/Conditions.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"

#include <QBuffer>
#include <QClipboard>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>

namespace {

using corvane::Atom;
using corvane::Bond;
using corvane::MoleculePtr;

const char nciFile[] = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";
// The clipboard test compares this with the full list of formats offered, so a second format
// beside it fails as well as a changed name.
const QString snapshotType = QStringLiteral("application/x-brisvane-graphics-molecule-snapshot");

// If the file cannot be opened the stream is false at once and the list comes back empty without
// an error. The callers therefore check how much they got: 200 molecules in one test, more than
// 1000 query atoms in the other.
std::vector<MoleculePtr> nciMolecules()
{
    std::ifstream input(nciFile);
    MolfileReader reader;
    std::vector<MoleculePtr> molecules;
    while (input) {
        // Made anew in each round, so a read that finds nothing cannot hand over the previous
        // round's molecule again.
        MolfileRecord record;
        reader.readRecord(record, input);
        // The loop learns of the end of the file only after a read, so the last round may bring no
        // molecule.
        if (record.molecule())
            molecules.push_back(record.molecule());
    }
    return molecules;
}

QString fixtureFolder()
{
    // The macro has to be a plain string literal, since it is joined to the folder name at compile
    // time.
    return QStringLiteral(VARNEX_TEST_DATA "/snapshots");
}

// Takes ownership of the raw pointer, so a restored scene and its items go when the test's
// variable does. Item pointers taken from it must not outlive that variable.
std::unique_ptr<GraphicsMolecule> fromBytes(const QByteArray& bytes)
{
    return std::unique_ptr<GraphicsMolecule>(GraphicsMolecule::fromSnapshot(bytes));
}

// Turns annotations into bytes so that two sets can be compared whole, values included, and not
// just by their keys.
QByteArray annotationBytes(const QAnnotations& annotations)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << annotations;
    return bytes;
}

/// A query scene with every kind of item state: query atoms, a hidden hydrogen, a linker with a
/// label, bond annotations and styles, flags, fonts, selection and a moved molecule.
class SceneSnapshotTest : public ::testing::Test
{
protected:
    // Gives the items states that differ from one another, so that a field lost or written to the
    // wrong item shows up in a comparison. The tests rely on these exact indexes: atom 1 is
    // selected, atom 0 is disabled, and the linker joins atoms 0 and 2.
    void SetUp() override
    {
        GraphicsMolecule* molecule = diagram.molecule();
        // The toolkit's molecule carries explicit hydrogens; those on carbon are hidden.
        molecule->setMolecule(moleculeFromSmiles("OC(N)C=C"), true);
        atoms = molecule->atoms();
        bonds = molecule->bonds();
        // The lines below index up to atom 3 and one test goes up to atom 5. A fatal failure here
        // keeps the test body from running.
        ASSERT_GE(atoms.size(), 6);
        for (GraphicsAtom* atom : atoms)
            atom->setFlag(QGraphicsItem::ItemIsSelectable, true); // as the selection tools do
        linker = molecule->addLinker(atoms[0], atoms[2]);
        linker->setLabel(QStringLiteral("L7"));
        // The bounds come back as the text "2-6" in the round-trip test.
        linker->setLengthCondition(boost::make_shared<Conditions::InclusiveRange<int>>(2, 6));
        atoms[1]->setSelected(true);
        atoms[0]->setEnabled(false);
        atoms[0]->setToolFlag(1);
        atoms[2]->setItemFlag(FramedLabel, true);
        // Two families, absolute letter spacing and italics make the font comparison cover more
        // than a name and a size.
        QFont font(QStringLiteral("Serif"), 11);
        font.setFamilies({QStringLiteral("Serif"), QStringLiteral("DejaVu Serif")});
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        font.setItalic(true);
        atoms[2]->setFont(font);
        // Replaces the query atom while the model atom stays as it was, so the two have to be
        // stored separately to come back right.
        atoms[3]->setQueryAtom(boost::make_shared<QueryAtom>(corvane::ElementType(7)));
        // One bool and one string, so that the comparison covers values of two kinds.
        bonds[0]->annotations().setValue(QStringLiteral("MatchUnspecifiedChirality"), true);
        bonds[0]->annotations().setValue(QStringLiteral("Note"), QStringLiteral("kept"));
        bonds[1]->setDrawingStyle(7);
        bonds[1]->setToolFlag(1);
        bonds[2]->setEnabled(false);
        // The settings are changed in a copy, which has no effect on the molecule until it is set
        // again.
        ChemicalDiagramSettings settings = molecule->settings();
        settings.setFlag(ShowCarbonHydrogens, true);
        settings.setLineWidth(3.25);
        molecule->setSettings(settings);
        molecule->setPos(12.5, -7.0);
    }

    canvastest::Diagram diagram;
    // Unowned pointers in the scene's order. They go stale when an item is removed or added, so a
    // test that does so must fetch both lists again.
    QList<GraphicsAtom*> atoms;
    QList<GraphicsBond*> bonds;
    GraphicsLinker* linker = nullptr;
};

TEST_F(SceneSnapshotTest, AWholeSceneRoundTripsEveryField)
{
    GraphicsMolecule* source = diagram.molecule();
    // The argument 0 asks for the whole scene; 1, used further down, limits the snapshot to the
    // selection.
    const auto restored = fromBytes(source->snapshot(0));
    const QList<GraphicsAtom*> readAtoms = restored->atoms();
    ASSERT_EQ(readAtoms.size(), atoms.size());
    for (qsizetype i = 0; i < atoms.size(); ++i) {
        SCOPED_TRACE(i);
        const GraphicsAtom* a = atoms[i];
        const GraphicsAtom* b = readAtoms[i];
        EXPECT_EQ(b->atom()->elementType(), a->atom()->elementType());
        EXPECT_NE(b->atom(), a->atom()) << "restored scenes share no model object";
        EXPECT_EQ(bool(b->queryAtom()), bool(a->queryAtom()));
        EXPECT_EQ(representativeElement(*b->queryAtom()), representativeElement(*a->queryAtom()));
        EXPECT_NEAR(QLineF(b->centre(), a->centre()).length(), 0.0, 1e-6);
        EXPECT_EQ(b->isSelected(), a->isSelected());
        // Visibility is asked relative to the molecule, so the answer covers the item's own hidden
        // state and not whether something above the molecule hides it.
        EXPECT_EQ(b->isVisibleTo(restored.get()), a->isVisibleTo(source));
        EXPECT_EQ(b->isEnabled(), a->isEnabled());
        EXPECT_EQ(b->itemFlags(), a->itemFlags());
        EXPECT_EQ(b->toolFlag(), a->toolFlag());
        EXPECT_EQ(b->font(), a->font());
        // The model's position is in units of the bond length: a centre at x = 2 × bondLength()
        // has to give a model x of 2. The tolerance leaves room for rounding.
        EXPECT_NEAR(b->atom()->position().x(), a->centre().x() / restored->bondLength(), 1e-5);
    }
    const QList<GraphicsBond*> readBonds = restored->bonds();
    ASSERT_EQ(readBonds.size(), bonds.size());
    for (qsizetype i = 0; i < bonds.size(); ++i) {
        SCOPED_TRACE(i);
        // The two scenes share no items, so the ends are compared by their place in each scene's
        // atom list and not by pointer.
        EXPECT_EQ(readAtoms.indexOf(readBonds[i]->beginAtom()),
                  atoms.indexOf(bonds[i]->beginAtom()));
        EXPECT_EQ(readAtoms.indexOf(readBonds[i]->endAtom()), atoms.indexOf(bonds[i]->endAtom()));
        EXPECT_EQ(readBonds[i]->bond()->type(), bonds[i]->bond()->type());
        EXPECT_EQ(readBonds[i]->queryBond()->bondTypes(), bonds[i]->queryBond()->bondTypes());
        EXPECT_EQ(annotationBytes(readBonds[i]->annotations()),
                  annotationBytes(bonds[i]->annotations()));
        EXPECT_EQ(readBonds[i]->isEnabled(), bonds[i]->isEnabled());
        EXPECT_EQ(readBonds[i]->toolFlag(), bonds[i]->toolFlag());
        EXPECT_EQ(readBonds[i]->drawingStyle(), bonds[i]->drawingStyle());
        EXPECT_EQ(readBonds[i]->isVisible(), bonds[i]->isVisible());
    }
    ASSERT_EQ(restored->linkers().size(), 1);
    const GraphicsLinker* readLinker = restored->linkers().front();
    EXPECT_EQ(readLinker->label(), QStringLiteral("L7"));
    EXPECT_EQ(readLinker->lengthText(), "2-6");
    EXPECT_EQ(readAtoms.indexOf(readLinker->firstAtom()), 0);
    EXPECT_EQ(readAtoms.indexOf(readLinker->secondAtom()), 2);
    EXPECT_EQ(readLinker->options(), 0u);
    EXPECT_EQ(restored->settings().flags(), source->settings().flags());
    EXPECT_EQ(restored->settings().lineWidth(), 3.25);
    EXPECT_EQ(restored->settings().labelFont(), source->settings().labelFont());
    EXPECT_EQ(restored->pos(), QPointF(12.5, -7.0));
}

// Records taken again for items that did not change are what a fresh write of every item gives,
// after a change of each value a record holds, made as the tools, the dialogs and the restore
// make it: on the item, or in place on its model objects.
TEST_F(SceneSnapshotTest, RecordsKeptForUnchangedItemsFollowEveryChangeOfWhatARecordHolds)
{
    GraphicsMolecule* molecule = diagram.molecule();
    struct Change
    {
        // Names the change in a failure message, as the loop runs the same comparison for each
        // entry.
        const char* what;
        std::function<void()> make;
    };
    // The changes add up: each one starts from the scene the earlier ones left, so their order
    // matters. The lambdas capture by reference and look up atoms and bonds when they run, which
    // lets them use the lists fetched again after the previous change.
    const std::vector<Change> changes{
        {"selection",
         [&] {
             // Atom 2 is not selected by the fixture, so this is a real change. Selecting atom 1
             // again would alter no byte and fail the check in the loop.
             atoms[2]->setSelected(true);
         }},
        {"visibility",
         [&] {
             atoms[4]->setVisible(false);
         }},
        {"enabled state",
         [&] {
             atoms[0]->setEnabled(true);
         }},
        {"display flags",
         [&] {
             atoms[1]->setItemFlag(FramedLabel, true);
         }},
        {"tool flag",
         [&] {
             atoms[3]->setToolFlag(1);
         }},
        {"font",
         [&] {
             atoms[1]->setFont(QFont(QStringLiteral("Serif"), 13));
         }},
        {"font changed in its copy",
         [&] {
             // The font is edited in a copy and handed back, so the item gets a font that differs
             // from its own only in weight.
             QFont font = atoms[2]->font();
             font.setBold(true);
             atoms[2]->setFont(font);
         }},
        {"centre",
         [&] {
             atoms[2]->setCentre(atoms[2]->centre() + QPointF(3.5, -1));
         }},
        {"atom charge in place",
         [&] {
             // This goes to the model object and past the item, so no setter of the item runs.
             // Kept records that relied on the item's setters alone to learn of changes would miss
             // it.
             atoms[1]->atom()->setFormalCharge(1);
         }},
        {"atom annotation in place",
         [&] {
             atoms[1]->atom()->setValue("note", "x");
         }},
        {"atom renumbered",
         [&] {
             atoms[0]->atom()->setId(77);
         }},
        {"atom position in place",
         [&] {
             atoms[2]->atom()->setPosition(corvane::XYCoordinate(4.25f, 1.5f));
         }},
        {"query atom constraint added in place",
         [&] {
             atoms[3]->queryAtom()->addConstraint(boost::make_shared<AtomAromaticityConstraint>(1));
         }},
        {"query atom label through its reference",
         [&] {
             // An assignment through the returned reference runs no setter at all, so the change
             // can be found only by looking at the label's present value.
             atoms[3]->queryAtom()->label() = "Q";
         }},
        {"query atom annotation in place",
         [&] {
             atoms[3]->queryAtom()->setValue("note", "y");
         }},
        {"query atom position in place",
         [&] {
             atoms[3]->queryAtom()->setPosition(corvane::XYCoordinate(2.5f, 0.5f));
         }},
        {"new query atom",
         [&] {
             atoms[4]->setQueryAtom(boost::make_shared<QueryAtom>(corvane::ElementType(8)));
         }},
        {"bond type in place",
         [&] {
             // Flips between the two types, so the type differs afterwards whatever the bond had
             // before.
             const Bond::Type type = bonds[3]->bond()->type();
             bonds[3]->bond()->setType(type == Bond::Double ? Bond::Single : Bond::Double);
         }},
        {"bond wedge in place",
         [&] {
             bonds[1]->bond()->setWedge(5);
         }},
        {"bond renumbered",
         [&] {
             bonds[0]->bond()->setId(55);
         }},
        {"query bond in place",
         [&] {
             bonds[0]->queryBond()->setBondType(Bond::Double);
         }},
        {"bond annotations",
         [&] {
             bonds[2]->annotations().setValue(QStringLiteral("Note"), 3);
         }},
        {"bond style",
         [&] {
             bonds[2]->setDrawingStyle(3);
         }},
        {"bond enabled state",
         [&] {
             // The fixture disabled this bond, so enabling it is the change.
             bonds[2]->setEnabled(true);
         }},
        {"bond tool flag",
         [&] {
             bonds[3]->setToolFlag(1);
         }},
        {"atom removed",
         [&] {
             // Removing an atom shifts those behind it, and the pointer in the list is no longer
             // usable. The loop fetches both lists again before the next entry runs.
             molecule->removeAtom(atoms[5]);
         }},
        {"atom added",
         [&] {
             molecule->addAtom(boost::make_shared<Atom>(corvane::ElementType(9)), QPointF(40, 40),
                               1);
         }},
        // A lone item, as the restore makes one over.
        {"new atom",
         [&] {
             // By now the list has been fetched again after the addition, so its last entry is
             // looked up in the current scene.
             atoms.back()->renew(boost::make_shared<Atom>(corvane::ElementType(16)));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Taking the records before the change matters: it fills the kept ones with the old state,
        // so one that is wrongly reused afterwards differs from the fresh write.
        const QByteArray before = encodedSceneSnapshot(molecule->snapshotRecords(0));
        change.make();
        const QByteArray fresh = encodedSceneSnapshot(molecule->freshSnapshotRecords());
        // Without this, an entry that changes nothing would pass the comparison below and prove
        // nothing.
        ASSERT_NE(fresh, before) << "the change shows in no record";
        EXPECT_EQ(encodedSceneSnapshot(molecule->snapshotRecords(0)), fresh);
        atoms = molecule->atoms();
        bonds = molecule->bonds();
    }
}

TEST_F(SceneSnapshotTest, ALinkerKeepsItsCyclicityThroughASnapshot)
{
    GraphicsMolecule* source = diagram.molecule();
    // With a cyclicity of 0 the snapshot ends at the position; the block for the modes is left
    // out.
    const QByteArray plain = source->snapshot(0);
    EXPECT_EQ(fromBytes(plain)->linkers().front()->cyclicity(), 0);

    linker->setCyclicity(2);
    const QByteArray withMode = source->snapshot(0);
    // The eight bytes are a four-byte count and one four-byte mode. They come after everything
    // else, so the bytes before them are the same as without a mode.
    EXPECT_EQ(withMode.size(), plain.size() + 8) << "linker count and one mode after the position";
    EXPECT_TRUE(withMode.startsWith(plain));
    EXPECT_EQ(fromBytes(withMode)->linkers().front()->cyclicity(), 2);

    // A trailing block that does not fit the linkers is ignored; the drawing still reads.
    for (const QByteArray& trailer :
         {withMode.left(withMode.size() - 2), plain + QByteArray::fromHex("00000005"
                                                                          "00000002")}) {
        // The first trailer has its count but just two of the mode's four bytes. The second
        // announces five modes where the scene has one linker. In both cases the linker falls back
        // to 0.
        const auto restored = fromBytes(trailer);
        ASSERT_NE(restored, nullptr);
        ASSERT_EQ(restored->linkers().size(), 1);
        EXPECT_EQ(restored->linkers().front()->cyclicity(), 0);
    }
}

TEST_F(SceneSnapshotTest, AnEmptySceneWritesThreeZeroCountsTheSettingsAndThePosition)
{
    GraphicsMolecule empty;
    empty.setPos(3, 4);
    // The expected bytes are put together by hand, which pins the layout itself. A round trip
    // alone would still pass if writer and reader changed together.
    QByteArray expected;
    QDataStream stream(&expected, QIODevice::WriteOnly);
    stream << qint32(0) << qint32(0) << qint32(0);
    writeChemicalDiagramSettings(stream, empty.settings());
    stream << QPointF(3, 4);
    EXPECT_EQ(empty.snapshot(0), expected);
    const auto restored = fromBytes(expected);
    EXPECT_TRUE(restored->childItems().isEmpty());
    EXPECT_EQ(restored->pos(), QPointF(3, 4));
}

TEST_F(SceneSnapshotTest, SelectionsCarryHiddenHydrogensAndOnlyWholeLinkers)
{
    GraphicsMolecule* source = diagram.molecule();
    // The selected carbon (atom 1) with its hidden hydrogen, and the C–H bond.
    SceneSnapshotRecords records;
    ASSERT_TRUE(decodeSceneSnapshot(source->snapshot(1), records));
    ASSERT_EQ(records.atoms.size(), 2);
    EXPECT_TRUE(records.atoms[0].selected);
    EXPECT_FALSE(records.atoms[1].visible);
    ASSERT_EQ(records.bonds.size(), 1);
    // The ends are numbered by place in this snapshot, not in the scene. The carbon and its
    // hydrogen are 0 and 1 in either direction, so the sum is 1; scene numbers would keep the
    // carbon at 1 and add the hydrogen's own place.
    EXPECT_EQ(records.bonds[0].firstAtom + records.bonds[0].secondAtom, 1);
    EXPECT_TRUE(records.linkers.isEmpty()) << "the linker's ends are not both selected";

    // Pasting that selection attaches no linker to the first atom read.
    QList<GraphicsAtom*> newAtoms;
    QList<GraphicsBond*> newBonds;
    // Counted beforehand because the paste goes into the source scene, which already holds the
    // fixture's linker.
    const qsizetype linkersBefore = source->linkers().size();
    ASSERT_TRUE(source->pasteSnapshot(source->snapshot(1), newAtoms, newBonds));
    EXPECT_EQ(newAtoms.size(), 2);
    EXPECT_EQ(newBonds.size(), 1);
    EXPECT_EQ(source->linkers().size(), linkersBefore);

    // Both ends selected: the linker goes with them.
    atoms[1]->setSelected(false);
    atoms[0]->setEnabled(true); // disabled items cannot be selected
    atoms[0]->setSelected(true);
    atoms[2]->setSelected(true);
    ASSERT_TRUE(decodeSceneSnapshot(source->snapshot(1), records));
    ASSERT_EQ(records.linkers.size(), 1);

    // One selected bond without its atoms: nothing at all.
    for (GraphicsAtom* atom : source->atoms())
        atom->setSelected(false);
    // A bond is written only along with both of its atoms, so a selection without atoms gives
    // empty records.
    bonds[0]->setSelected(true);
    ASSERT_TRUE(decodeSceneSnapshot(source->snapshot(1), records));
    EXPECT_TRUE(records.atoms.isEmpty());
    EXPECT_TRUE(records.bonds.isEmpty());
    EXPECT_TRUE(records.linkers.isEmpty());
    // The earlier paste filled these lists; they are emptied so that the checks below speak of the
    // second paste alone.
    newAtoms.clear();
    newBonds.clear();
    // A snapshot that holds no items is still readable, so the paste reports success. The damaged
    // bytes tested below have to report failure instead.
    EXPECT_TRUE(source->pasteSnapshot(source->snapshot(1), newAtoms, newBonds));
    EXPECT_TRUE(newAtoms.isEmpty());
    EXPECT_TRUE(newBonds.isEmpty());
}

TEST_F(SceneSnapshotTest, TheClipboardCarriesSnapshotsUnderTheirType)
{
    const QByteArray bytes = diagram.molecule()->snapshot(0);
    copySnapshotToClipboard(bytes);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList{snapshotType});
    QByteArray read;
    snapshotFromClipboard(read);
    EXPECT_EQ(read, bytes);

    // Setting text replaces the clipboard's whole content, so the snapshot type is gone for the
    // next read.
    QGuiApplication::clipboard()->setText(QStringLiteral("CCO"));
    // When no snapshot is on the clipboard the argument keeps what it held. A caller that has to
    // tell the two cases apart should pass in an empty array.
    QByteArray untouched("kept");
    snapshotFromClipboard(untouched);
    EXPECT_EQ(untouched, QByteArray("kept"));
}

/// Records of the fixture scene with one field changed, encoded again.
QByteArray editedSnapshot(const QByteArray& bytes,
                          const std::function<void(SceneSnapshotRecords&)>& edit)
{
    SceneSnapshotRecords records;
    // An EXPECT is used because the fatal ASSERT macros need a function that returns void. After a
    // failure the edit still runs on whatever was decoded.
    EXPECT_TRUE(decodeSceneSnapshot(bytes, records));
    edit(records);
    QByteArray edited;
    QDataStream stream(&edited, QIODevice::WriteOnly);
    encodeSceneSnapshot(stream, records);
    return edited;
}

// Overwrites four bytes in place, so the length and everything behind the field stay as they were.
// The array is taken by value, which leaves the caller's bytes alone. QDataStream writes
// big-endian by default: -1 becomes ff ff ff ff and 0x7fffffff becomes 7f ff ff ff.
QByteArray withCountAt(QByteArray bytes, qsizetype offset, qint32 count)
{
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << count;
    return bytes.replace(offset, 4, field);
}

TEST_F(SceneSnapshotTest, DamagedOrHostileBytesPasteNothing)
{
    const QByteArray good = diagram.molecule()->snapshot(0);
    SceneSnapshotRecords goodRecords;
    ASSERT_TRUE(decodeSceneSnapshot(good, goodRecords));
    // The first token after the archive header (a class id, tracking or version field) becomes
    // one that was never declared.
    QStringList tokens = goodRecords.atoms[0].atomArchive.split(QLatin1Char(' '));
    ASSERT_GT(tokens.size(), 4);
    tokens[3] = QStringLiteral("97");
    const QString tamperedArchive = tokens.join(QLatin1Char(' '));
    Atom untouched(corvane::ElementType(6));
    // Confirms that the reader itself refuses the text. Otherwise the case below could fail to
    // paste for some other reason and seem to prove the point.
    ASSERT_FALSE(atomFromArchive(tamperedArchive.toStdString(), untouched));
    EXPECT_EQ(untouched.elementType(), corvane::ElementType(6)) << "a refused text changes nothing";
    // Each case spoils one thing in a snapshot that is otherwise good. The cut of 20 bytes takes
    // the 16 of the position, two doubles, and 4 more from the settings before it. The edited
    // cases go through the records, so their surrounding lengths still agree and the reader gets
    // as far as the spoiled field.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated in the atoms", good.left(good.size() / 3)},
        {"truncated in the settings", good.left(good.size() - 20)},
        {"negative atom count", withCountAt(good, 0, -1)},
        {"huge atom count", withCountAt(good, 0, 0x7fffffff)},
        {"a count larger than its records", withCountAt(good, 0, qint32(atoms.size() + 1))},
        {"a tampered atom archive",
         editedSnapshot(good, [&](auto& r) { r.atoms[0].atomArchive = tamperedArchive; })},
        {"a string length past the text",
         editedSnapshot(good,
                        [](auto& r) {
                            // The string is announced as 17 characters, but from the name to the
                            // end of the text there are 16: twelve for IntInclusive and four for
                            // the two zeros with their spaces.
                            r.linkers[0].conditionArchive = QStringLiteral(
                                "22 serialization::archive 19 1 0\n0 17 IntInclusive 0 0");
                        })},
        {"a condition archive of another class",
         editedSnapshot(good,
                        [](auto& r) { r.linkers[0].conditionArchive = r.bonds[0].bondArchive; })},
        {"a font shorter than its encoding",
         editedSnapshot(good, [](auto& r) { r.atoms[0].font.chop(4); })},
        // Fonts that read, but that Qt's writer cannot write again: the next undo or copy
        // would crash on them.
        {"an atom font without a family",
         editedSnapshot(good,
                        [](auto& r) {
                            r.atoms[0].font = canvastest::fontBytesWithoutFamilies(
                                QFont(QStringLiteral("Serif")));
                        })},
        {"a label font without a family in the settings",
         editedSnapshot(good,
                        [](auto& r) {
                            r.settings = canvastest::settingsBlockWithLabelFont(
                                canvastest::fontBytesWithoutFamilies(
                                    ChemicalDiagramSettings().labelFont()));
                        })},
        {"a colour of no known spec in the settings",
         editedSnapshot(good, [](auto& r) { r.settings[8] = char(0x7f); })},
        // The bytes of a stored coordinate set to 7f ff ff ff ff ff ff ff: in the drawing the
        // NaN reached every hydrogen placed around the atom.
        {"a NaN atom centre", editedSnapshot(good,
                                             [](auto& r) {
                                                 // The bit pattern is cast so that exactly these
                                                 // bytes are stored: an exponent of all ones with a
                                                 // fraction that is not zero, which is a NaN.
                                                 r.atoms[0].centre.setX(std::bit_cast<double>(
                                                     std::uint64_t(0x7fffffffffffffff)));
                                             })},
        {"an infinite molecule position",
         editedSnapshot(good,
                        [](auto& r) { r.position.setX(std::numeric_limits<double>::infinity()); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each case, so that nothing left by one can hide or cause a failure in
        // the next.
        canvastest::Diagram target;
        target.molecule()->setMolecule(moleculeFromSmiles("CC"), false);
        // The comparison of whole snapshots also notices a changed setting or a half-built item,
        // which the empty list of new atoms would not show.
        const QByteArray before = target.molecule()->snapshot(0);
        QList<GraphicsAtom*> newAtoms;
        QList<GraphicsBond*> newBonds;
        EXPECT_FALSE(target.molecule()->pasteSnapshot(c.bytes, newAtoms, newBonds));
        EXPECT_TRUE(newAtoms.isEmpty());
        EXPECT_EQ(target.molecule()->snapshot(0), before) << "the scene is unchanged";
    }
}

TEST_F(SceneSnapshotTest, BondsAndLinkersNamingAMissingAtomAreDroppedAndTheRestIsRead)
{
    const QByteArray edited = editedSnapshot(diagram.molecule()->snapshot(0), [](auto& r) {
        // The number of atoms is one past the last valid index, -1 lies below the first, and 1000
        // is far beyond the end. Both sides of the range are covered, on either end of a bond.
        r.bonds[0].secondAtom = qint32(r.atoms.size());
        r.bonds[1].firstAtom = -1;
        r.linkers[0].firstAtom = 1000;
    });
    const auto restored = fromBytes(edited);
    EXPECT_EQ(restored->atoms().size(), atoms.size());
    // Unlike damaged bytes, a bad index costs just the item that holds it: two bonds and the
    // linker go, and the atoms stay.
    EXPECT_EQ(restored->bonds().size(), bonds.size() - 2);
    EXPECT_TRUE(restored->linkers().isEmpty());

    SceneSnapshotRecords noAtoms;
    SnapshotLinkerRecord orphan;
    // Index 0 would be valid if there were a single atom, so this shows that the range check also
    // holds for an empty list.
    orphan.firstAtom = 0;
    orphan.secondAtom = 0;
    noAtoms.linkers.append(orphan);
    SnapshotBondRecord bond;
    bond.firstAtom = 0;
    bond.secondAtom = 1;
    noAtoms.bonds.append(bond);
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        GraphicsMolecule empty;
        SceneSnapshotRecords emptyRecords;
        ASSERT_TRUE(decodeSceneSnapshot(empty.snapshot(0), emptyRecords));
        // The settings are borrowed from a real empty scene, so that the missing atoms are what is
        // wrong with these records and not an unreadable settings block.
        noAtoms.settings = emptyRecords.settings;
        encodeSceneSnapshot(stream, noAtoms);
    }
    const auto none = fromBytes(bytes);
    EXPECT_TRUE(none->childItems().isEmpty()) << "a snapshot without atoms makes nothing";
}

TEST(SceneSnapshotArchives, OurArchiveTextsOfRealMoleculesAndQueriesPassTheCheckedReader)
{
    std::size_t checked = 0;
    for (const MoleculePtr& molecule : nciMolecules()) {
        // Every option bit is set, so the query atoms and bonds are built with whatever the
        // options can add and the reader meets a wide range of archive texts.
        const SubstructureSearchQuery query(*molecule, QueryBuildOptions(0xffffffff));
        for (const auto vertex : corvane::vertexRange(query.graph())) {
            const QueryAtomPtr& queryAtom = corvane::graphVertex(query.graph(), vertex);
            QueryAtom loaded;
            std::string error;
            ASSERT_TRUE(queryAtomFromArchive(queryAtomArchiveText(*queryAtom).toStdString(), loaded,
                                             &error))
                << error;
            // Counts atoms only; bonds are checked without being counted.
            ++checked;
        }
        for (const auto& edge : corvane::edgeRange(query.graph())) {
            QueryBond loaded;
            std::string error;
            ASSERT_TRUE(queryBondFromArchive(
                queryBondArchiveText(*corvane::graphEdge(query.graph(), edge)).toStdString(),
                loaded, &error))
                << error;
        }
    }
    // Guards against a test that passes by doing nothing: with no molecules read, the loops above
    // would not run once.
    EXPECT_GT(checked, 1000u);
}

TEST(SceneSnapshotRoundTrip, EveryNciRecordKeepsItsCanonicalSmilesThroughASnapshot)
{
    const std::vector<MoleculePtr> molecules = nciMolecules();
    // The exact number also catches a record that was left out because it gave no molecule.
    ASSERT_EQ(molecules.size(), 200u);
    for (std::size_t index = 0; index < molecules.size(); ++index) {
        SCOPED_TRACE("record " + std::to_string(index + 1));
        // Taken before the scene receives the molecule, so the expected text does not depend on
        // what the scene does to the shared object. Both calls have to pass the same 125, or the
        // texts may differ for that reason alone.
        const std::string expected = moleculeToSmiles(molecules[index], 125);
        GraphicsMolecule scene;
        scene.setMolecule(molecules[index], true);
        SceneSnapshotRecords records;
        SnapshotModels models;
        QString error;
        const QByteArray bytes = scene.snapshot(0);
        // Decoding and loading are run separately first because they report an error text, which
        // fromBytes does not pass on.
        ASSERT_TRUE(decodeSceneSnapshot(bytes, records, &error)) << error.toStdString();
        ASSERT_TRUE(loadSnapshotModels(records, models, &error)) << error.toStdString();
        const auto restored = fromBytes(bytes);
        ASSERT_EQ(restored->atoms().size(), qsizetype(molecules[index]->atomCount()));
        EXPECT_EQ(moleculeToSmiles(restored->molecule(), 125), expected);
    }
}

TEST(SceneSnapshotFixtures, StoredSnapshotsStillRead)
{
    // VARNEX_WRITE_SNAPSHOT_FIXTURES=1 writes them anew from the scenes below.
    const struct
    {
        // The expected atom counts include the hydrogens: CCO gives 2 carbons, 1 oxygen and 6
        // hydrogens, which is 9, and pyridine gives 6 ring atoms and 5 hydrogens, which is 11.
        const char* file;
        const char* smiles;
        bool query;
        int selectionOnly;
        qsizetype atoms;
    } fixtures[] = {
        {"ethanol.snapshot", "CCO", false, 0, 9},
        {"alanine.snapshot", "C[C@H](N)C(=O)O", false, 0, 13},
        {"butene_query.snapshot", "C/C=C/C", true, 0, 12},
        {"pyridine_query.snapshot", "c1ccncc1", true, 0, 11},
    };
    // The variable only has to exist; setting it to 0 also turns writing on.
    const bool write = qEnvironmentVariableIsSet("VARNEX_WRITE_SNAPSHOT_FIXTURES");
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        const QString path = fixtureFolder() + QLatin1Char('/') + QLatin1String(fixture.file);
        // A run that writes goes on to read the files it has just made. It therefore says nothing
        // about whether the earlier files could still be read; that takes a run without the
        // variable.
        if (write) {
            canvastest::Diagram diagram;
            GraphicsMolecule* scene = diagram.molecule();
            const MoleculePtr molecule = moleculeFromSmiles(fixture.smiles);
            if (fixture.query) {
                using namespace QueryBuildOption;
                scene->setQuery(boost::make_shared<SubstructureSearchQuery>(
                                    *molecule, ElementType | TetrahedralStereo | EZLabel),
                                0);
                // The first and last atoms are joined so that the query files hold a linker too.
                if (scene->atoms().size() >= 2)
                    scene->addLinker(scene->atoms().front(), scene->atoms().back());
            } else {
                scene->setMolecule(molecule, true);
            }
            QDir().mkpath(fixtureFolder());
            // This file object ends with the block, which closes the file and flushes its data
            // before it is opened again for reading below.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(scene->snapshot(fixture.selectionOnly));
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto restored = fromBytes(file.readAll());
        // The check is loose on purpose of the stored bytes: it asks for the number of atoms and
        // for some bond, not for equality with a newly written snapshot.
        EXPECT_EQ(restored->atoms().size(), fixture.atoms);
        EXPECT_FALSE(restored->bonds().isEmpty());
    }
}

} // namespace
