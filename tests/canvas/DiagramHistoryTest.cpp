// Undo and redo, copy, cut and paste on a diagram view.

#include "CanvasTestSupport.h"
#include "DiagramViewTestSupport.h"
#include "snapshot/SnapshotRecordDifferences.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/DiagramClipboard.h"
#include "canvas/DiagramHistory.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"
#include "canvas/snapshot/CompactSnapshots.h"
#include "chemistry/Atom.h"
#include "molfiles/MolfileRecord.h"
#include "molfiles/MolfileWriter.h"
#include "molfiles/QueryMolfileWriter.h"
#include "molfiles/ToolkitConversion.h"
#include "query/Conditions.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include <QClipboard>
#include <QDataStream>
#include <QGraphicsScene>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using viewtest::drawnSmiles;
using viewtest::heavyAtomItemCount;
using viewtest::ShownView;

/// One edit as a tool makes it: snapshot, a new oxygen atom, structureEdited.
void addOxygen(ChemicalDiagramWidget& view, QPointF point)
{
    view.takeSnapshot(2);
    canvastest::addAtomAt(view.graphicsMolecule(), 8, point);
    view.structureEdited();
}

struct PasteFailure
{
    bool shown = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

/// Pastes with the view's Ctrl+V and reads the message box, if one opens.
PasteFailure pasteAndReadFailure(ShownView& shown)
{
    PasteFailure failure;
    viewtest::PopupDriver driver([&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box)
            return;
        failure.shown = true;
        failure.title = box->windowTitle();
        failure.text = box->text();
        failure.format = box->textFormat();
    });
    QTest::keyClick(shown.view.get(), Qt::Key_V, Qt::ControlModifier);
    return failure;
}

class DiagramHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        viewtest::setClipboardText(QStringLiteral("CCO"));
        shown.view->setShowPasteErrors(false);
        shown.view->paste();
        ASSERT_EQ(heavyAtomItemCount(*shown.view), 3);
        shown.view->setShowPasteErrors(true);
    }
    ShownView shown;
};

TEST_F(DiagramHistoryTest, UndoAndRedoWalkTheStoredDiagrams)
{
    ChemicalDiagramWidget& view = *shown.view;
    const int start = view.historySize();
    QSignalSpy snapshots(&view, &ChemicalDiagramWidget::snapshotTaken);
    QSignalSpy changed(&view, &ChemicalDiagramWidget::structureChanged);

    view.redo();
    addOxygen(view, QPointF(80, 80));
    view.redo();
    EXPECT_EQ(heavyAtomItemCount(view), 4) << "redo right after an edit changes nothing";

    QTest::qWait(20);
    changed.clear();
    view.undo();
    EXPECT_EQ(heavyAtomItemCount(view), 3);
    EXPECT_EQ(view.historySize(), start + 2) << "the edited diagram was stored";
    QTest::qWait(20);
    EXPECT_EQ(changed.count(), 1) << "a restore announces a change";
    view.redo();
    EXPECT_EQ(heavyAtomItemCount(view), 4);
    view.redo();
    EXPECT_EQ(heavyAtomItemCount(view), 4);
    QTest::qWait(20);
    EXPECT_EQ(changed.count(), 2) << "once per return to the event loop";

    // Edit A (above), undo, edit B, then three undo steps.
    view.undo();
    addOxygen(view, QPointF(-80, 80));
    addOxygen(view, QPointF(-80, -80));
    ASSERT_EQ(heavyAtomItemCount(view), 5);
    view.undo();
    EXPECT_EQ(heavyAtomItemCount(view), 4) << "before the last edit";
    view.undo();
    EXPECT_EQ(heavyAtomItemCount(view), 3) << "before B";
    view.undo();
    EXPECT_EQ(heavyAtomItemCount(view), 4) << "after A";
    view.undo();
    EXPECT_EQ(heavyAtomItemCount(view), 3) << "before A";
    EXPECT_EQ(snapshots.count(), 3) << "only pushes announce snapshots";

    for (int i = 0; i < view.historySize() + 2; ++i)
        view.undo();
    EXPECT_EQ(view.historyIndex(), 0);
    EXPECT_EQ(heavyAtomItemCount(view), 0) << "the oldest entry, the empty diagram, stays shown";
}

TEST(DiagramHistoryEmptyTest, UndoWithoutHistoryDoesNothing)
{
    ChemicalDiagramWidget view;
    canvastest::addAtomAt(view.graphicsMolecule(), 6, QPointF(0, 0));
    view.undo();
    view.redo();
    EXPECT_EQ(heavyAtomItemCount(view), 1);
    EXPECT_EQ(view.historySize(), 0);
}

TEST_F(DiagramHistoryTest, CutRemovesDeletableSelectedItemsOnly)
{
    ChemicalDiagramWidget& view = *shown.view;
    const int start = view.historySize();
    QGuiApplication::clipboard()->clear();
    view.cutSelection();
    EXPECT_TRUE(clipboardHasMoleculeSnapshot()) << "an empty selection is copied all the same";
    EXPECT_EQ(view.historySize(), start);

    QList<GraphicsAtom*> heavy;
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        if (atom->atom()->elementType() != 1)
            heavy.append(atom);
    ASSERT_EQ(heavy.size(), 3);
    GraphicsAtom* kept = heavy.at(1);
    kept->setItemFlag(Deletable, false);
    for (GraphicsAtom* atom : heavy)
        atom->setSelected(true);
    GraphicsBond* bond = kept->bondTo(heavy.at(2));
    ASSERT_NE(bond, nullptr);
    bond->setSelected(true);
    view.cutSelection();
    EXPECT_EQ(view.historySize(), start + 1);
    ASSERT_EQ(heavyAtomItemCount(view), 1);
    EXPECT_EQ(drawnSmiles(view), "C") << "the protected atom survives, with fresh hydrogens";

    view.undo();
    EXPECT_EQ(drawnSmiles(view), "CCO");
}

TEST_F(DiagramHistoryTest, PastingTextThatIsNoMoleculeChangesNothing)
{
    ChemicalDiagramWidget& view = *shown.view;
    const int start = view.historySize();
    const QString longText = QString(600, QLatin1Char('x'));
    for (const QString& text : {longText, QStringLiteral("<b>not a molecule</b>"),
                                QStringLiteral("  \n  "), QStringLiteral("()")}) {
        SCOPED_TRACE(text.left(30).toStdString());
        viewtest::setClipboardText(text);
        const PasteFailure failure = pasteAndReadFailure(shown);
        ASSERT_TRUE(failure.shown);
        EXPECT_EQ(failure.title, QStringLiteral("Paste Failed"));
        EXPECT_EQ(failure.format, Qt::PlainText);
        const QString clipped = text.size() > 500 ? text.left(497) + "..." : text;
        // In lines of at most 72 characters, so that the box shows all of the quote.
        QStringList lines;
        for (const QString& line : clipped.split('\n'))
            for (qsizetype start = 0; start == 0 || start < line.size(); start += 72)
                lines.append(line.mid(start, 72));
        EXPECT_EQ(failure.text, QStringLiteral("The string:\n\n%1\n\ncould not be converted to "
                                               "a molecule")
                                    .arg(lines.join('\n')));
        EXPECT_EQ(drawnSmiles(view), "CCO");
        EXPECT_EQ(view.historySize(), start);
    }
    view.setShowPasteErrors(false);
    EXPECT_FALSE(pasteAndReadFailure(shown).shown);
}

TEST_F(DiagramHistoryTest, PastedTextReplacesTheDrawing)
{
    ChemicalDiagramWidget& view = *shown.view;
    const char* molfile = "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                          "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "    1.5000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
                          "  1  2  2  0\nM  END\n";
    for (const auto& [text, smiles] :
         {std::pair{"c1ccccc1", "c1ccccc1"}, std::pair{molfile, "N=N"}}) {
        SCOPED_TRACE(smiles);
        const int start = view.historySize();
        viewtest::setClipboardText(QString::fromLatin1(text));
        EXPECT_FALSE(pasteAndReadFailure(shown).shown);
        EXPECT_EQ(drawnSmiles(view), smiles);
        EXPECT_EQ(view.historySize(), start + 1);
        EXPECT_TRUE(view.pasteHandled());
    }

    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(smilesClipboardMimeType), QByteArray("C#N\0junk", 8));
    QGuiApplication::clipboard()->setMimeData(data);
    view.paste();
    EXPECT_EQ(drawnSmiles(view), "C#N") << "the SMILES format is read when there is no text";

    view.setOption(MoleculePaste, false);
    viewtest::setClipboardText(QStringLiteral("CCCC"));
    view.paste();
    EXPECT_EQ(drawnSmiles(view), "C#N");
    EXPECT_FALSE(view.pasteHandled());
}

TEST_F(DiagramHistoryTest, CopiedSelectionIsPastedAtTheCursorAndSelected)
{
    ChemicalDiagramWidget& view = *shown.view;
    GraphicsAtom* oxygen = nullptr;
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        if (atom->atom()->elementType() == 8)
            oxygen = atom;
    ASSERT_NE(oxygen, nullptr);
    oxygen->setSelected(true);
    QTest::keyClick(shown.view.get(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(clipboardHasMoleculeSnapshot());

    const QPoint cursor = shown.viewport()->rect().topLeft() + QPoint(60, 50);
    QCursor::setPos(shown.viewport()->mapToGlobal(cursor));
    const int start = view.historySize();
    EXPECT_FALSE(pasteAndReadFailure(shown).shown);
    EXPECT_EQ(view.historySize(), start + 1);
    EXPECT_EQ(heavyAtomItemCount(view), 4);
    EXPECT_EQ(drawnSmiles(view), "CCO.O");
    QList<GraphicsAtom*> selected = view.graphicsMolecule()->selectedAtoms(true);
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_FALSE(selected.contains(oxygen));
    if (QCursor::pos() == shown.viewport()->mapToGlobal(cursor)) {
        const QPointF target = view.graphicsMolecule()->mapFromScene(view.mapToScene(cursor));
        for (GraphicsAtom* atom : selected)
            EXPECT_LT(QLineF(atom->centre(), target).length(), 20.0);
    }
}

TEST_F(DiagramHistoryTest, ASnapshotWithAFontQtCannotWriteIsRefusedAndUndoAndCopyStillWork)
{
    // An empty scene as the library writes it, its label font's family list emptied.
    QByteArray hostile;
    {
        QDataStream stream(&hostile, QIODevice::WriteOnly);
        stream << qint32(0) << qint32(0) << qint32(0);
        const QByteArray settings = canvastest::settingsBlockWithLabelFont(
            canvastest::fontBytesWithoutFamilies(ChemicalDiagramSettings().labelFont()));
        stream.writeRawData(settings.constData(), int(settings.size()));
        stream << QPointF(0, 0);
    }
    ChemicalDiagramWidget& view = *shown.view;
    addOxygen(view, QPointF(40, 40));
    const int start = view.historySize();
    copySnapshotToClipboard(hostile);
    const PasteFailure failure = pasteAndReadFailure(shown);
    EXPECT_TRUE(failure.shown);
    EXPECT_EQ(failure.title, QStringLiteral("Paste Failed"));
    EXPECT_EQ(view.historySize(), start) << "a refused paste records no step";
    EXPECT_EQ(drawnSmiles(view), "CCO.O");

    // The next undo and copy write the scene; both work on the drawing as it was.
    QTest::keyClick(shown.view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(drawnSmiles(view), "CCO");
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        atom->setSelected(true);
    QTest::keyClick(shown.view.get(), Qt::Key_C, Qt::ControlModifier);
    QByteArray copied;
    snapshotFromClipboard(copied);
    QList<GraphicsAtom*> newAtoms;
    QList<GraphicsBond*> newBonds;
    GraphicsMolecule reader;
    EXPECT_TRUE(reader.pasteSnapshot(copied, newAtoms, newBonds));
    canvastest::saveSceneImage(shown.view.get(), QStringLiteral("refused-font-paste.png"));
}

} // namespace

namespace {

struct ShownLabel
{
    QString text;
    QFont font;
    QPointF centre;
};

QList<ShownLabel> shownLabels(const GraphicsMolecule& molecule)
{
    QList<ShownLabel> labels;
    for (const GraphicsAtom* atom : molecule.atoms())
        labels.append({atom->toPlainText(), atom->font(), atom->centre()});
    return labels;
}

} // namespace

// Labels of restored items are laid out once, after their bonds: each must still end with the
// text and centre it had, and with its own font unless its text is one chosen only once bonded
// (a bare carbon's), which takes the settings' font.
TEST(DiagramHistoryLabelTest, UndoBringsBackEachLabelsTextFontAndCentre)
{
    const struct
    {
        const char* smiles;
        int oddFontAtom;
        bool keepsFont;
    } cases[] = {
        {"CC(=O)[O-]", 0, false}, // a carbon: bare label alone, none once bonded
        {"CC(=O)[O-]", 2, true},  // an oxygen: the same label either way
        {"C*.[NH4+]", 1, true},   // the star keeps its text
        {"C*.[NH4+]", 2, true},   {"C1CCC2CCCC2C1", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        ChemicalDiagramWidget view;
        view.setMolecule(moleculeFromSmiles(c.smiles));
        view.clean();
        GraphicsMolecule* molecule = view.graphicsMolecule();
        ASSERT_GT(molecule->atoms().size(), c.oddFontAtom);
        molecule->atoms().at(c.oddFontAtom)->setFont(QFont(QStringLiteral("Sans"), 17));
        QList<ShownLabel> before = shownLabels(*molecule);
        if (!c.keepsFont)
            before[c.oddFontAtom].font = molecule->settings().labelFont();
        view.takeSnapshot(2);
        canvastest::addAtomAt(molecule, 8, QPointF(200, 200));
        view.structureEdited();
        view.undo();
        const QList<ShownLabel> after = shownLabels(*view.graphicsMolecule());
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after[i].text, before[i].text);
            EXPECT_EQ(after[i].font, before[i].font);
            EXPECT_NEAR(after[i].centre.x(), before[i].centre.x(), 1e-9);
            EXPECT_NEAR(after[i].centre.y(), before[i].centre.y(), 1e-9);
        }
    }
}

namespace {

/// What a person sees of a diagram, item by item, and its snapshot.
struct DrawnState
{
    QByteArray snapshot;
    QImage image;
    QStringList atoms;
    QStringList bonds;
    /// The scene bond length the atoms' 2D positions follow from.
    double bondLength = 0;
    /// For a fresh read, the bytes read.
    QByteArray read;
};

DrawnState drawnState(ChemicalDiagramWidget& view)
{
    DrawnState state;
    GraphicsMolecule* molecule = view.graphicsMolecule();
    state.snapshot = molecule->snapshot(0);
    state.bondLength = molecule->bondLength();
    state.image = view.toImage(400);
    const QList<GraphicsAtom*> atoms = molecule->atoms();
    for (const GraphicsAtom* atom : atoms) {
        QStringList neighbours;
        for (const GraphicsAtom* neighbour : atom->neighbours())
            neighbours.append(QString::number(atoms.indexOf(neighbour)));
        state.atoms.append(
            QStringLiteral("%1 %2 %3 (%4, %5) visible %6 selected %7 flags %8 [%9] %10")
                .arg(atom->toPlainText(), atom->font().toString(), atom->defaultTextColor().name())
                .arg(atom->centre().x(), 0, 'f', 6)
                .arg(atom->centre().y(), 0, 'f', 6)
                .arg(atom->isVisible())
                .arg(atom->isSelected())
                .arg(int(atom->flags()))
                .arg(neighbours.join(QLatin1Char(' ')), atom->document()->toHtml()));
    }
    const QList<GraphicsBond*> bonds = molecule->bonds();
    for (const GraphicsBond* bond : bonds)
        state.bonds.append(QStringLiteral("%1-%2 type %3 visible %4 style %5 flags %6")
                               .arg(atoms.indexOf(bond->beginAtom()))
                               .arg(atoms.indexOf(bond->endAtom()))
                               .arg(int(bond->bond()->type()))
                               .arg(bond->isVisible())
                               .arg(bond->drawingStyle())
                               .arg(int(bond->flags())));
    return state;
}

/// The SMILES shown in the mode, cleaned as after an edit.
void showCleaned(ChemicalDiagramWidget& view, const std::string& smiles, bool queryMode)
{
    view.setOption(QueryMode, queryMode);
    view.setMolecule(moleculeFromSmiles(smiles));
    view.clean();
    view.structureEdited();
}

/// The drawing every restore session starts from, read as a molecule or as a query and cleaned.
void showSessionStart(ChemicalDiagramWidget& view, bool queryMode)
{
    view.setOption(QueryMode, queryMode);
    const corvane::MoleculePtr start = moleculeFromSmiles("CC(=O)[O-].c1ccc(N)cc1Cl");
    if (queryMode) {
        using namespace QueryBuildOption;
        view.setQuery(boost::make_shared<SubstructureSearchQuery>(*start, ElementType), 0);
    } else {
        view.setMolecule(start);
    }
    view.clean();
}

/// The snapshot with each atom's 2D position as a read gives it: from the record's centre and
/// the bond length it reads under (a molecule just made has the settings'), without a 3D
/// position. No read takes the positions
/// an archive holds, and the atoms of a drawing no restore has made may hold them in another
/// scale (a Clean gives the toolkit's) or not at all (an atom added without one).
/// With `read`, the centres are those of the bytes that were read into the snapshot's drawing.
QByteArray withPositionsAsARead(const QByteArray& snapshot,
                                double bondLength = ChemicalDiagramSettings().bondLength(),
                                const QByteArray& read = {})
{
    SceneSnapshotRecords records;
    SceneSnapshotRecords source;
    if (!decodeSceneSnapshot(snapshot, records) ||
        !decodeSceneSnapshot(read.isEmpty() ? snapshot : read, source) ||
        source.atoms.size() != records.atoms.size())
        return {};
    for (qsizetype i = 0; i < records.atoms.size(); ++i) {
        SnapshotAtomRecord& record = records.atoms[i];
        if (!record.hasAtom)
            continue;
        corvane::Atom atom;
        if (!atomFromArchive(record.atomArchive.toStdString(), atom))
            return {};
        atom.setPosition(modelPosition(source.atoms[i].centre, bondLength));
        atom.setPosition3D(corvane::XYZCoordinate());
        record.atomArchive = atomArchiveText(atom);
    }
    return encodedSceneSnapshot(records);
}

/// The snapshot a read of the same bytes under the bond length gives, from a fresh read's.
template <class State> QByteArray readUnder(const State& fresh, double bondLength)
{
    return bondLength == fresh.bondLength
               ? fresh.snapshot
               : withPositionsAsARead(fresh.snapshot, bondLength, fresh.read);
}

/// A restore reads under the scale of its step; a fresh view, under a new molecule's.
void expectSameDrawing(const DrawnState& restored, const DrawnState& fresh)
{
    EXPECT_EQ(restored.atoms, fresh.atoms);
    EXPECT_EQ(restored.bonds, fresh.bonds);
    EXPECT_EQ(restored.snapshot, readUnder(fresh, restored.bondLength));
    EXPECT_TRUE(restored.image == fresh.image) << "the two views draw differently";
}

/// The drawing a view that has never shown anything makes of the snapshot.
DrawnState freshlyRestored(const QByteArray& snapshot, bool queryMode)
{
    ChemicalDiagramWidget view;
    view.setOption(QueryMode, queryMode);
    view.restoreSnapshot(snapshot);
    DrawnState state = drawnState(view);
    state.read = snapshot;
    return state;
}

/// Makes the first bond of the given type single as one undo step and lays the drawing out; the
/// carbon at its end gains a hydrogen. False when no bond has the type.
bool makeABondSingle(ChemicalDiagramWidget& view, int type)
{
    for (GraphicsBond* bond : view.graphicsMolecule()->bonds())
        if (int(bond->bond()->type()) == type) {
            view.takeSnapshot(2);
            bond->bond()->setType(corvane::Bond::Single);
            bond->setQueryBond(boost::make_shared<QueryBond>(corvane::Bond::Single));
            view.structureEdited();
            return true;
        }
    return false;
}

} // namespace

// Undo and redo keep the items an edit left alone and make the rest over: the drawing must be
// the one a view that reads the stored diagram anew draws, whatever the edit was.
TEST(DiagramHistoryRestoreTest, UndoAndRedoDrawWhatAFreshViewDrawsOfTheStoredDiagram)
{
    using Edit = std::function<void(ChemicalDiagramWidget&, GraphicsMolecule*)>;
    const struct
    {
        const char* name;
        bool queryMode;
        Edit edit;
    } cases[] = {
        {"add an atom", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m) {
             canvastest::addAtomAt(m, 8, QPointF(200, 200));
         }},
        {"delete an atom in the middle", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m) {
             m->removeAtom(m->atoms().at(1));
         }},
        {"charge an atom", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m) {
             m->atoms().at(2)->setCharge(1);
             m->atoms().at(2)->updateLabel();
         }},
        {"raise a bond order", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m) {
             GraphicsBond* bond = m->bonds().at(0);
             bond->bond()->setType(corvane::Bond::Double);
             bond->setQueryBond(boost::make_shared<QueryBond>(corvane::Bond::Double));
             bond->beginAtom()->updateLabel();
             bond->endAtom()->updateLabel();
         }},
        {"move an atom and select another", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m) {
             GraphicsAtom* atom = m->atoms().at(0);
             atom->setCentre(atom->centre() + QPointF(13, -7));
             m->atoms().at(3)->setFlag(QGraphicsItem::ItemIsSelectable, true);
             m->atoms().at(3)->setSelected(true);
         }},
        {"bond two atoms", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m) {
             canvastest::addBondBetween(m->atoms().at(0), m->atoms().at(5), corvane::Bond::Single);
             canvastest::refreshItems(m);
         }},
        {"clean", false,
         [](ChemicalDiagramWidget& view, GraphicsMolecule*) {
             view.clean();
         }},
        {"turn the drawing", false,
         [](ChemicalDiagramWidget& view, GraphicsMolecule*) {
             view.rotateMolecule(90);
         }},
        {"link two query atoms", true,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m) {
             m->addLinker(m->atoms().front(), m->atoms().back());
         }},
        {"add a query atom", true,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m) {
             canvastest::addQueryAtomAt(m, boost::make_shared<QueryAtom>(corvane::ElementType(7)),
                                        QPointF(-150, 90));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChemicalDiagramWidget view;
        showSessionStart(view, c.queryMode);
        const QList<GraphicsAtom*> itemsBefore = view.graphicsMolecule()->atoms();
        const QByteArray before = view.graphicsMolecule()->snapshot(0);
        view.takeSnapshot(2);
        c.edit(view, view.graphicsMolecule());
        view.structureEdited();
        const QByteArray after = view.graphicsMolecule()->snapshot(0);
        ASSERT_NE(before, after);

        view.undo();
        expectSameDrawing(drawnState(view), freshlyRestored(before, c.queryMode));
        EXPECT_EQ(view.graphicsMolecule()->atoms().front(), itemsBefore.front())
            << "the items are kept";
        view.redo();
        expectSameDrawing(drawnState(view), freshlyRestored(after, c.queryMode));
    }
}

namespace {

/// A number from the environment, for a longer session by hand.
unsigned long environmentNumber(const char* variable, unsigned long otherwise)
{
    const char* value = std::getenv(variable);
    return value ? std::strtoul(value, nullptr, 10) : otherwise;
}

/// One edit of a person's session, as the tools make it: a step stored before, the change,
/// then the layout (an edit with `ownStep` takes its step itself).
struct SessionEdit
{
    const char* name;
    bool ownStep;
    std::function<void(ChemicalDiagramWidget&, GraphicsMolecule*, std::mt19937&)> make;
};

template <class T> T* pick(const QList<T*>& items, std::mt19937& random)
{
    return items.at(std::uniform_int_distribution<qsizetype>(0, items.size() - 1)(random));
}

const std::vector<SessionEdit>& sessionEdits()
{
    using Random = std::mt19937;
    static const std::vector<SessionEdit> edits = {
        {"move an atom", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m, Random& r) {
             GraphicsAtom* atom = pick(m->atoms(), r);
             atom->setCentre(atom->centre() +
                             QPointF(std::uniform_real_distribution(-20.0, 20.0)(r),
                                     std::uniform_real_distribution(-20.0, 20.0)(r)));
         }},
        {"add a bonded atom", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m, Random& r) {
             GraphicsAtom* anchor = pick(m->atoms(), r);
             GraphicsAtom* added =
                 canvastest::addAtomAt(m, r() % 2 ? 6 : 7, anchor->centre() + QPointF(30, 17));
             canvastest::addBondBetween(anchor, added, corvane::Bond::Single);
             canvastest::refreshItems(m);
         }},
        {"delete an atom", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m, Random& r) {
             if (m->atoms().size() > 4)
                 m->removeAtom(pick(m->atoms(), r));
         }},
        {"charge an atom", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m, Random& r) {
             GraphicsAtom* atom = pick(m->atoms(), r);
             atom->setCharge(int(r() % 3) - 1);
             atom->updateLabel();
         }},
        {"change a bond order", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m, Random& r) {
             if (m->bonds().isEmpty())
                 return;
             GraphicsBond* bond = pick(m->bonds(), r);
             const corvane::Bond::Type type = bond->bond()->type() == corvane::Bond::Single
                                                  ? corvane::Bond::Double
                                                  : corvane::Bond::Single;
             bond->bond()->setType(type);
             bond->setQueryBond(boost::make_shared<QueryBond>(type));
             bond->beginAtom()->updateLabel();
             bond->endAtom()->updateLabel();
         }},
        {"select an atom", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m, Random& r) {
             GraphicsAtom* atom = pick(m->atoms(), r);
             atom->setFlag(QGraphicsItem::ItemIsSelectable, true);
             atom->setSelected(!atom->isSelected());
         }},
        {"list an atom's elements", false,
         [](ChemicalDiagramWidget&, GraphicsMolecule* m, Random& r) {
             GraphicsAtom* atom = pick(m->atoms(), r);
             atom->setQueryAtom(parseSmartsAtomExpression("[N,O]"));
             atom->updateLabel();
         }},
        {"turn the drawing", true,
         [](ChemicalDiagramWidget& view, GraphicsMolecule*, Random&) {
             view.rotateMolecule(90);
         }},
        {"clean", false,
         [](ChemicalDiagramWidget& view, GraphicsMolecule*, Random&) {
             view.clean();
         }},
    };
    return edits;
}

/// One edit of the session table picked by the seeded stream, made as one undo step and named
/// in `done`.
void makeSessionEdit(ChemicalDiagramWidget& view, std::mt19937& random,
                     std::vector<std::string>& done)
{
    const std::vector<SessionEdit>& edits = sessionEdits();
    const SessionEdit& edit = edits[random() % edits.size()];
    done.push_back(edit.name);
    if (!edit.ownStep)
        view.takeSnapshot(2);
    edit.make(view, view.graphicsMolecule(), random);
    if (!edit.ownStep)
        view.structureEdited();
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : "; ") + name;
    return text;
}

} // namespace

// A seeded session of edits, undone all the way and redone all the way: after every step the
// view must draw what a view that reads the stored diagram anew draws. CI runs a short session;
// VARNEX_SESSION_SEED=... VARNEX_SESSION_LENGTH=200 runs a longer one by hand.
TEST(DiagramHistoryRestoreTest, ASessionUndoneAndRedoneAllTheWayDrawsWhatAFreshReadDraws)
{
    const unsigned seed = unsigned(environmentNumber("VARNEX_SESSION_SEED", 20261217));
    const int length = int(environmentNumber("VARNEX_SESSION_LENGTH", 10));
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        std::mt19937 random(seed + (queryMode ? 1 : 0));
        ChemicalDiagramWidget view;
        showSessionStart(view, queryMode);
        std::vector<QByteArray> states = {view.graphicsMolecule()->snapshot(0)};
        std::vector<std::string> done;
        for (int step = 0; step < length; ++step) {
            makeSessionEdit(view, random, done);
            states.push_back(view.graphicsMolecule()->snapshot(0));
        }
        const auto expectShown = [&](std::size_t state, const char* step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << step << " to state "
                                            << state << " after: " << joined(done));
            expectSameDrawing(drawnState(view), freshlyRestored(states[state], queryMode));
        };
        for (std::size_t state = states.size() - 1; state-- > 0;) {
            view.undo();
            expectShown(state, "undo");
        }
        for (std::size_t state = 1; state < states.size(); ++state) {
            view.redo();
            expectShown(state, "redo");
        }
    }
}

// Undo and redo back and forth over a seeded session, with the selection changed, atoms dragged
// off and back, and the drawing read as the sketchers read it between the steps: every state
// a restore shows must be the one a fresh view reading the stored diagram draws, and a redo
// before the first undo must leave the drawing as it is. A failure names the seed and the
// actions.
TEST(DiagramHistoryRestoreTest, UndoAndRedoBackAndForthDrawWhatAFreshReadDraws)
{
    const unsigned seed = unsigned(environmentNumber("VARNEX_SESSION_SEED", 20261218));
    const int length = int(environmentNumber("VARNEX_SESSION_LENGTH", 8));
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        std::mt19937 random(seed + (queryMode ? 1 : 0));
        ChemicalDiagramWidget view;
        showSessionStart(view, queryMode);
        std::vector<QByteArray> states = {view.graphicsMolecule()->snapshot(0)};
        std::vector<std::string> done;
        for (int step = 0; step < length; ++step) {
            makeSessionEdit(view, random, done);
            states.push_back(view.graphicsMolecule()->snapshot(0));
        }
        // The state shown, as the history walks: the live one is stored by the first undo, with
        // whatever was done to it until then.
        std::size_t shown = states.size() - 1;
        bool liveUnsaved = true;
        const auto liveChanged = [&] {
            if (liveUnsaved)
                states.back() = view.graphicsMolecule()->snapshot(0);
        };
        for (int action = 0; action < 6 * length; ++action) {
            std::optional<DrawnState> untouched;
            const int kind = int(random() % 5);
            if (kind == 0 || kind == 1) {
                liveUnsaved = false;
                view.undo();
                done.push_back("undo");
                shown = shown > 0 ? shown - 1 : 0;
            } else if (kind == 2) {
                // Before the first undo there is nothing to redo: the drawing, which no restore
                // has read, stays as it is.
                if (liveUnsaved)
                    untouched = drawnState(view);
                view.redo();
                done.push_back("redo");
                shown = std::min(shown + 1, states.size() - 1);
            } else if (kind == 3) {
                // A click selects without a step; the next restore brings the stored selection.
                GraphicsAtom* atom = pick(view.graphicsMolecule()->atoms(), random);
                atom->setFlag(QGraphicsItem::ItemIsSelectable, true);
                atom->setSelected(!atom->isSelected());
                done.push_back("click an atom");
                liveChanged();
                continue;
            } else {
                // What the sketchers read after each change perceives stereo on the atoms.
                const corvane::MoleculePtr read = view.molecule();
                ASSERT_TRUE(read);
                done.push_back("read the drawing");
                liveChanged();
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << ", state " << shown << " after: " << joined(done));
            expectSameDrawing(drawnState(view),
                              untouched ? *untouched : freshlyRestored(states[shown], queryMode));
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// A drawing's snapshot and the snapshot of its read differ in the atoms' 2D positions alone,
// which a read gives anew from the centres; reading or pasting either gives the same drawing.
TEST(DiagramHistoryRestoreTest, AReadGivesTheAtomsPositionsAnewAndKeepsAllElse)
{
    using Edit = std::function<void(ChemicalDiagramWidget&)>;
    const Edit lowerABondOrder = [](ChemicalDiagramWidget& view) {
        ASSERT_TRUE(makeABondSingle(view, corvane::Bond::Double));
    };
    const struct
    {
        const char* name;
        bool queryMode;
        Edit edit;
    } cases[] = {
        {"cleaned: positions in the toolkit's scale", false, nullptr},
        {"cleaned query", true, nullptr},
        {"a double bond made single", false, lowerABondOrder},
        {"the same in a query", true, lowerABondOrder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChemicalDiagramWidget view;
        showSessionStart(view, c.queryMode);
        if (c.edit)
            c.edit(view);
        const QByteArray live = view.graphicsMolecule()->snapshot(0);
        const QByteArray read = freshlyRestored(live, c.queryMode).snapshot;
        EXPECT_EQ(withPositionsAsARead(live), read);
        EXPECT_EQ(freshlyRestored(read, c.queryMode).snapshot, read);
        // A copy of either pastes the same items into a drawing of another scale.
        const auto pasted = [&](const QByteArray& bytes) {
            ChemicalDiagramWidget target;
            showSessionStart(target, c.queryMode);
            QList<GraphicsAtom*> atoms;
            QList<GraphicsBond*> bonds;
            EXPECT_TRUE(target.graphicsMolecule()->pasteSnapshot(bytes, atoms, bonds));
            return target.graphicsMolecule()->snapshot(0);
        };
        EXPECT_EQ(pasted(live), pasted(read));
    }
}

// A hydrogen the layout gives a carbon has a position, so that it shows when carbon hydrogens
// are shown whether an undo and a redo came first or not, and a restore draws it as a fresh read
// does: the toolkit's placement leaves carbons' hydrogens out, and a hydrogen without a position
// is never shown, while a read gives every atom one.
TEST(DiagramHistoryRestoreTest, AHydrogenTheLayoutAddsShowsAsARestoreShowsIt)
{
    const struct
    {
        const char* name;
        bool queryMode;
        int type;
    } cases[] = {
        {"the carbonyl made single", false, corvane::Bond::Double},
        {"a ring bond made single", false, corvane::Bond::AromaticDouble},
        {"the carbonyl of a query made single", true, corvane::Bond::Double},
        {"a ring bond of a query made single", true, corvane::Bond::AromaticDouble},
    };
    const auto showHydrogens = [](ChemicalDiagramWidget& view) {
        ChemicalDiagramSettings settings = view.settings();
        settings.setFlag(ShowCarbonHydrogens | ShowHeteroHydrogens, true);
        view.setSettings(settings);
        view.structureEdited();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChemicalDiagramWidget view;
        showSessionStart(view, c.queryMode);
        ASSERT_TRUE(makeABondSingle(view, c.type));
        for (const GraphicsAtom* item : view.graphicsMolecule()->atoms()) {
            if (item->atom()->elementType() != 1)
                continue;
            EXPECT_TRUE(item->atom()->position().isDefined()) << "a hydrogen without a place";
        }
        ChemicalDiagramWidget undoneAndRedone;
        showSessionStart(undoneAndRedone, c.queryMode);
        ASSERT_TRUE(makeABondSingle(undoneAndRedone, c.type));
        undoneAndRedone.undo();
        undoneAndRedone.redo();
        showHydrogens(undoneAndRedone);
        showHydrogens(view);
        // The two lay out positions of different scales, whose centres differ in the last bits.
        const auto shownAtoms = [](ChemicalDiagramWidget& v) {
            int shown = 0;
            for (const GraphicsAtom* item : v.graphicsMolecule()->atoms())
                shown += item->isVisible();
            return shown;
        };
        EXPECT_EQ(shownAtoms(view), shownAtoms(undoneAndRedone));
        EXPECT_TRUE(view.toImage(400) == undoneAndRedone.toImage(400))
            << "the two views draw differently";
        view.undo();
        view.redo();
        const DrawnState restored = drawnState(view);
        expectSameDrawing(restored, freshlyRestored(restored.snapshot, c.queryMode));
    }
}

// A hidden hydrogen is never selectable, whatever asks it to be: a click on it as the session
// makes one, a hidden atom made selectable, a selectable one hidden, and undo and redo after
// them leave its flags as a fresh read of the shown state leaves them.
TEST(DiagramHistoryRestoreTest, AHiddenAtomIsNeverSelectable)
{
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        ChemicalDiagramWidget view;
        showSessionStart(view, queryMode);
        view.structureEdited();
        GraphicsAtom* hidden = nullptr;
        GraphicsAtom* shown = nullptr;
        for (GraphicsAtom* atom : view.graphicsMolecule()->atoms()) {
            if (!atom->isVisible() && !hidden)
                hidden = atom;
            if (atom->isVisible() && !shown)
                shown = atom;
        }
        ASSERT_TRUE(hidden && shown);
        hidden->setFlag(QGraphicsItem::ItemIsSelectable, true);
        hidden->setSelected(true);
        EXPECT_FALSE(hidden->flags() & QGraphicsItem::ItemIsSelectable);
        shown->setFlag(QGraphicsItem::ItemIsSelectable, true);
        shown->setVisible(false);
        EXPECT_FALSE(shown->flags() & QGraphicsItem::ItemIsSelectable);
        shown->setVisible(true);
        EXPECT_FALSE(shown->flags() & QGraphicsItem::ItemIsSelectable);
        view.takeSnapshot(2);
        shown->setCentre(shown->centre() + QPointF(4, 4));
        view.structureEdited();
        view.undo();
        view.redo();
        for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            if (!atom->isVisible()) {
                atom->setFlag(QGraphicsItem::ItemIsSelectable, true);
                atom->setSelected(true);
            }
        // A redo with nothing to redo shows what it showed.
        view.redo();
        expectSameDrawing(drawnState(view),
                          freshlyRestored(view.graphicsMolecule()->snapshot(0), queryMode));
    }
}

// A label may follow the atoms around it: a restore that moves a carbon to the other side of its
// oxygen makes the oxygen over too, and draws what a fresh read draws.
TEST(DiagramHistoryRestoreTest, ACarbonMovedAcrossItsOxygenDrawsAsAFreshReadDoes)
{
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        ChemicalDiagramWidget view;
        showCleaned(view, "CCO", queryMode);
        GraphicsAtom* oxygen = nullptr;
        for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            if (atom->atom()->elementType() == 8)
                oxygen = atom;
        ASSERT_TRUE(oxygen);
        GraphicsAtom* carbon = oxygen->neighboursOfElement(6).value(0);
        ASSERT_TRUE(carbon);
        // Two steps, so that the undo and the redo between them restore from restored items.
        view.takeSnapshot(2);
        carbon->setCentre(carbon->centre() + QPointF(0.5, 0.5));
        view.structureEdited();
        const QByteArray nudged = view.graphicsMolecule()->snapshot(0);
        view.takeSnapshot(2);
        carbon->setCentre(2 * oxygen->centre() - carbon->centre());
        view.structureEdited();
        const QByteArray across = view.graphicsMolecule()->snapshot(0);
        view.undo();
        expectSameDrawing(drawnState(view), freshlyRestored(nudged, queryMode));
        view.redo();
        expectSameDrawing(drawnState(view), freshlyRestored(across, queryMode));
        view.undo();
        expectSameDrawing(drawnState(view), freshlyRestored(nudged, queryMode));
        // The oxygen's label is placed beside it as it is painted: the carbon is moved, and
        // nothing is made over.
        EXPECT_EQ(view.graphicsMolecule()->lastRestoreWork().atomsRenewed, 0);
        EXPECT_GE(view.graphicsMolecule()->lastRestoreWork().atomsMoved, 1);
    }
}

// Guards the time an undo takes by the work it does: the first undo in a view writes each model
// object's archive once (for the entry redo comes back to and to know the objects it keeps), then
// the text of each item's atom or bond again for the items it made, which the next restore
// compares with (their query objects are the ones read and keep the texts read), and renews each
// item once, at n and at 4n atoms. The archive writer writes no text twice for the same values.
TEST(DiagramHistoryGrowthTest, AnUndoWritesEachObjectOnceAndRenewsEachItemOnce)
{
    struct Work
    {
        std::uint64_t archivesWritten = 0;
        std::uint64_t archivesSerialised = 0;
        std::uint64_t recordsWritten = 0;
        qsizetype objects = 0;
        qsizetype renewed = 0;
        qsizetype items = 0;
    };
    const auto undoWork = [](int units) {
        std::string smiles;
        for (int i = 0; i < units; ++i)
            smiles += "CCO";
        ChemicalDiagramWidget view;
        view.setMolecule(moleculeFromSmiles(smiles));
        view.clean();
        view.takeSnapshot(2);
        GraphicsAtom* moved = view.graphicsMolecule()->atoms().at(3 * units / 2);
        moved->setCentre(moved->centre() + QPointF(9, -5));
        view.structureEdited();
        const std::uint64_t before = archiveTextsWritten();
        const std::uint64_t serialisedBefore = archiveTextsSerialised();
        const std::uint64_t recordsBefore = snapshotItemRecordsWritten();
        view.undo();
        const GraphicsMolecule* molecule = view.graphicsMolecule();
        const GraphicsMolecule::RestoreWork& restore = molecule->lastRestoreWork();
        const qsizetype items = molecule->atoms().size() + molecule->bonds().size();
        // Each atom and bond item holds its model object and its query object.
        return Work{archiveTextsWritten() - before,
                    archiveTextsSerialised() - serialisedBefore,
                    snapshotItemRecordsWritten() - recordsBefore,
                    2 * items,
                    restore.atomsRenewed + restore.bondsRenewed,
                    items};
    };
    for (const int units : {20, 80}) {
        SCOPED_TRACE(units);
        const Work work = undoWork(units);
        // The live records of the items the edit left as they were are the ones kept.
        EXPECT_LE(work.recordsWritten, std::uint64_t(work.items));
        EXPECT_EQ(work.archivesWritten, 2 * work.recordsWritten + std::uint64_t(work.items));
        EXPECT_LE(work.archivesSerialised, std::uint64_t(work.objects));
        EXPECT_EQ(work.renewed, work.items);
    }
}

// An undo that makes over a charged atom and its neighbours (whose labels follow it) gives the
// neighbours back the model objects and query objects they hold: their records are the ones
// they wrote, so that the next snapshot writes only the charged atom's again. The drawing is
// what a fresh read of the stored diagram draws.
TEST(DiagramHistoryRestoreTest, AnUndoKeepsTheObjectsOfTheItemsItMakesOverUnchanged)
{
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        ChemicalDiagramWidget view;
        showCleaned(view, "CCOCCNCC", queryMode);
        // The first restore of a view makes over every item; the next ones keep what they may.
        view.takeSnapshot(2);
        GraphicsAtom* moved = view.graphicsMolecule()->atoms().at(1);
        moved->setCentre(moved->centre() + QPointF(9, -5));
        view.structureEdited();
        view.undo();
        view.redo();
        const QByteArray before = view.graphicsMolecule()->snapshot(0);
        view.takeSnapshot(2);
        GraphicsAtom* charged = view.graphicsMolecule()->atoms().at(2);
        charged->setCharge(1);
        charged->updateLabel();
        view.structureEdited();
        QSet<const void*> objects;
        for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            objects.unite({atom->atom().get(), atom->queryAtom().get()});
        view.undo();
        expectSameDrawing(drawnState(view), freshlyRestored(before, queryMode));
        const GraphicsMolecule* molecule = view.graphicsMolecule();
        ASSERT_GE(molecule->lastRestoreWork().atomsRenewed, 3);
        int newObjects = 0;
        for (const GraphicsAtom* atom : molecule->atoms())
            newObjects += int(!objects.contains(atom->atom().get())) +
                          int(atom->queryAtom() && !objects.contains(atom->queryAtom().get()));
        // The charged atom's atom and query atom.
        EXPECT_LE(newObjects, 2);
    }
}

// Once a restore has made the items what a fresh read makes them, the next undo or redo makes over
// only the items whose records differ and their neighbours, and moves the items that differ only
// in where they lie: one moved atom costs the same at n and at 4n atoms, and a step that moved
// every atom (a turn, a clean) moves every atom and makes nothing over.
TEST(DiagramHistoryGrowthTest, ARedoAndTheUndoAfterItRenewOnlyWhatDiffers)
{
    struct Work
    {
        GraphicsMolecule::RestoreWork redo;
        std::uint64_t redoArchives = 0;
        std::uint64_t redoRecords = 0;
        GraphicsMolecule::RestoreWork undo;
        GraphicsMolecule::RestoreWork turnedUndo;
        GraphicsMolecule::RestoreWork turnedRedo;
        GraphicsMolecule::RestoreWork cleanedUndo;
        GraphicsMolecule::RestoreWork cleanedRedo;
        qsizetype atoms = 0;
        qsizetype bonds = 0;
    };
    const auto restoreWork = [](int units) {
        std::string smiles;
        for (int i = 0; i < units; ++i)
            smiles += "CCO";
        ChemicalDiagramWidget view;
        view.setMolecule(moleculeFromSmiles(smiles));
        view.clean();
        // The layout after the clean places the hydrogens once; the edit then moves one carbon.
        view.structureEdited();
        view.takeSnapshot(2);
        GraphicsAtom* moved = view.graphicsMolecule()->atoms().at(3 * units / 2);
        moved->setCentre(moved->centre() + QPointF(9, -5));
        view.structureEdited();
        view.undo();
        Work work;
        const std::uint64_t before = archiveTextsWritten();
        const std::uint64_t recordsBefore = snapshotItemRecordsWritten();
        view.redo();
        work.redoArchives = archiveTextsWritten() - before;
        work.redoRecords = snapshotItemRecordsWritten() - recordsBefore;
        work.redo = view.graphicsMolecule()->lastRestoreWork();
        view.undo();
        work.undo = view.graphicsMolecule()->lastRestoreWork();
        view.rotateMolecule(90);
        view.structureEdited();
        view.undo();
        work.turnedUndo = view.graphicsMolecule()->lastRestoreWork();
        view.redo();
        work.turnedRedo = view.graphicsMolecule()->lastRestoreWork();
        // Clean lays a disordered drawing out anew: the atoms move, and not all by one turn.
        view.takeSnapshot(2);
        int shift = 0;
        for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            atom->setCentre(atom->centre() + QPointF(shift % 5 - 2, ++shift % 3 - 1));
        view.structureEdited();
        view.clean();
        view.structureEdited();
        view.undo();
        work.cleanedUndo = view.graphicsMolecule()->lastRestoreWork();
        view.redo();
        work.cleanedRedo = view.graphicsMolecule()->lastRestoreWork();
        work.atoms = view.graphicsMolecule()->atoms().size();
        work.bonds = view.graphicsMolecule()->bonds().size();
        return work;
    };
    const Work small = restoreWork(20);
    const Work large = restoreWork(80);
    for (const Work* work : {&small, &large}) {
        SCOPED_TRACE(work->atoms);
        // The moved carbon, and at most its neighbours and theirs, with their hydrogens and
        // bonds.
        EXPECT_GE(work->redo.atomsRenewed + work->redo.atomsMoved, 1);
        EXPECT_LT(work->redo.atomsRenewed, 20);
        EXPECT_LT(work->redo.bondsRenewed, 30);
        EXPECT_GE(work->undo.atomsRenewed + work->undo.atomsMoved, 1);
        EXPECT_LT(work->undo.atomsRenewed, 20);
        // The two model objects of each item whose record was written anew (the others' are
        // kept), and the renewed ones' atoms and bonds and the moved atoms again.
        EXPECT_EQ(work->redoArchives,
                  2 * work->redoRecords +
                      std::uint64_t(work->redo.atomsRenewed + work->redo.bondsRenewed +
                                    work->redo.atomsMoved));
        for (const auto& [name, restore] : {std::pair{"turned undo", &work->turnedUndo},
                                            {"turned redo", &work->turnedRedo},
                                            {"cleaned undo", &work->cleanedUndo},
                                            {"cleaned redo", &work->cleanedRedo}}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(restore->atomsRenewed, 0);
            EXPECT_EQ(restore->bondsRenewed, 0);
        }
        EXPECT_EQ(work->turnedUndo.atomsMoved, work->atoms);
        EXPECT_EQ(work->turnedRedo.atomsMoved, work->atoms);
        EXPECT_GE(work->cleanedUndo.atomsMoved, work->atoms / 3);
        EXPECT_EQ(work->cleanedRedo.atomsMoved, work->cleanedUndo.atomsMoved);
    }
    EXPECT_EQ(large.redo.atomsRenewed, small.redo.atomsRenewed);
    EXPECT_EQ(large.redo.bondsRenewed, small.redo.bondsRenewed);
    EXPECT_EQ(large.undo.atomsRenewed, small.undo.atomsRenewed);
}

namespace {

/// A chain of `units` CCO units, cleaned and laid out, in the given mode.
void showLaidOutChain(ChemicalDiagramWidget& view, int units, bool queryMode)
{
    std::string smiles;
    for (int i = 0; i < units; ++i)
        smiles += "CCO";
    view.setOption(QueryMode, queryMode);
    view.setMolecule(moleculeFromSmiles(smiles));
    view.clean();
    view.structureEdited();
}

/// The archive texts the writer wrote during the action.
std::uint64_t textsWritten(const std::function<void()>& action)
{
    const std::uint64_t before = archiveTextsSerialised();
    action();
    return archiveTextsSerialised() - before;
}

/// What `count` gives on laid-out chains of n and 4n units, in the mode.
std::vector<std::uint64_t>
onChainsOfTwoSizes(bool queryMode,
                   const std::function<std::uint64_t(ChemicalDiagramWidget&)>& count)
{
    std::vector<std::uint64_t> counts;
    for (const int units : {20, 80}) {
        SCOPED_TRACE(testing::Message() << (queryMode ? "query mode " : "") << units);
        ChemicalDiagramWidget view;
        showLaidOutChain(view, units, queryMode);
        counts.push_back(count(view));
    }
    return counts;
}

/// The same after one restore: the next ones know what the items stand for.
void showRestoredLaidOutChain(ChemicalDiagramWidget& view, int units, bool queryMode)
{
    showLaidOutChain(view, units, queryMode);
    view.takeSnapshot(2);
    view.undo();
}

/// Undoes and redoes in turn, `restores` times, from the step that led from `before` to `after`:
/// each restore makes nothing over, moves every atom and draws what a fresh read draws.
/// `afterEach` runs after each restore.
void expectEveryAtomMovedBackAndForth(ChemicalDiagramWidget& view, const QByteArray& before,
                                      const QByteArray& after, bool queryMode, int restores,
                                      const std::function<void()>& afterEach = {})
{
    const qsizetype atoms = view.graphicsMolecule()->atoms().size();
    for (int restore = 0; restore < restores; ++restore) {
        const bool undo = restore % 2 == 0;
        SCOPED_TRACE(undo ? "undo" : "redo");
        undo ? view.undo() : view.redo();
        const GraphicsMolecule::RestoreWork& work = view.graphicsMolecule()->lastRestoreWork();
        EXPECT_EQ(work.atomsRenewed, 0);
        EXPECT_EQ(work.bondsRenewed, 0);
        EXPECT_EQ(work.atomsMoved, atoms);
        expectSameDrawing(drawnState(view), freshlyRestored(undo ? before : after, queryMode));
        if (afterEach)
            afterEach();
    }
}

} // namespace

// The hydrogens an edit gives a carbon take their positions in work that does not grow with the
// drawing, at n and at 4n atoms.
TEST(DiagramHistoryGrowthTest, AHydrogenTheLayoutAddsTakesItsPositionAlone)
{
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        std::size_t positioned[2] = {};
        for (const int size : {0, 1}) {
            std::string smiles;
            for (int i = 0; i < (size ? 40 : 10); ++i)
                smiles += "CC(=O)";
            ChemicalDiagramWidget view;
            view.setOption(QueryMode, queryMode);
            view.setMolecule(moleculeFromSmiles(smiles));
            view.clean();
            view.structureEdited();
            layoutWork() = {};
            ASSERT_TRUE(makeABondSingle(view, corvane::Bond::Double));
            positioned[size] = layoutWork().hydrogensPositionedAtTheirItems;
        }
        EXPECT_GT(positioned[0], 0u);
        EXPECT_EQ(positioned[1], positioned[0]);
    }
}

// Items that differ from the records to restore only in their centres are moved, not made over:
// after every atom item was shifted, an undo and a redo renew nothing and move each atom, at n and
// at 4n atoms, and draw what a fresh read draws.
TEST(DiagramHistoryGrowthTest, AStepThatOnlyShiftedTheItemsMovesThemBack)
{
    for (const bool queryMode : {false, true})
        for (const int units : {20, 80}) {
            SCOPED_TRACE(testing::Message() << (queryMode ? "query mode " : "") << units);
            ChemicalDiagramWidget view;
            showRestoredLaidOutChain(view, units, queryMode);
            const QByteArray before = view.graphicsMolecule()->snapshot(0);
            view.takeSnapshot(2);
            for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
                atom->setCentre(atom->centre() + QPointF(9, -5));
            const QByteArray after = view.graphicsMolecule()->snapshot(0);
            ASSERT_NE(before, after);
            expectEveryAtomMovedBackAndForth(view, before, after, queryMode, 3);
        }
}

// An undo and a redo of one moved atom read as many query objects from their records, and keep
// as many texts, whatever the size of the drawing: the kept items' query objects write their
// texts already. At n and 4n atoms, in both modes.
TEST(DiagramHistoryGrowthTest, AnUndoOfOneMovedAtomReadsAsManyQueryObjectsAtAnySize)
{
    for (const bool queryMode : {false, true}) {
        std::vector<qsizetype> read;
        for (const int units : {20, 80}) {
            SCOPED_TRACE(testing::Message() << (queryMode ? "query mode " : "") << units);
            ChemicalDiagramWidget view;
            showRestoredLaidOutChain(view, units, queryMode);
            view.takeSnapshot(2);
            GraphicsAtom* atom = view.graphicsMolecule()->atoms().at(1);
            atom->setCentre(atom->centre() + QPointF(9, -5));
            view.structureEdited();
            qsizetype count = 0;
            for (int restore = 0; restore < 4; ++restore) {
                restore % 2 == 0 ? view.undo() : view.redo();
                count += view.graphicsMolecule()->lastRestoreWork().queryObjectsRead;
            }
            read.push_back(count);
        }
        EXPECT_EQ(read[1], read[0]) << (queryMode ? "query mode" : "molecule mode");
    }
}

// A turn moves every atom, and the query a sketcher reads after it gives every query atom its new
// position: an undo and a redo still make nothing over, move each atom, and draw what a fresh read
// draws, at n and at 4n atoms, in both modes.
TEST(DiagramHistoryGrowthTest, ATurnReadAsAQueryIsMovedBackAndForth)
{
    for (const bool queryMode : {false, true})
        for (const int units : {20, 80}) {
            SCOPED_TRACE(testing::Message() << (queryMode ? "query mode " : "") << units);
            ChemicalDiagramWidget view;
            showRestoredLaidOutChain(view, units, queryMode);
            ASSERT_TRUE(view.query(0));
            const QByteArray before = view.graphicsMolecule()->snapshot(0);
            view.rotateMolecule(90);
            view.structureEdited();
            ASSERT_TRUE(view.query(0));
            const QByteArray after = view.graphicsMolecule()->snapshot(0);
            expectEveryAtomMovedBackAndForth(view, before, after, queryMode, 4,
                                             [&view] { ASSERT_TRUE(view.query(0)); });
        }
}

// A tool that sets flags on every item after each restore, as a select tool does, sets them on a
// fresh read too: the next undo and redo still make over only the items whose records differ, at
// n and at 4n atoms, and draw what a fresh view with the same tool draws.
TEST(DiagramHistoryGrowthTest, UndoAndRedoUnderAToolRenewOnlyWhatDiffers)
{
    const auto freshWithTool = [](const QByteArray& snapshot) {
        ChemicalDiagramWidget view;
        view.setTool(boost::make_shared<viewtest::RecordingTool>(&view));
        view.restoreSnapshot(snapshot);
        return drawnState(view);
    };
    for (const int units : {20, 80}) {
        SCOPED_TRACE(units);
        std::string smiles;
        for (int i = 0; i < units; ++i)
            smiles += "CCO";
        ChemicalDiagramWidget view;
        view.setTool(boost::make_shared<viewtest::RecordingTool>(&view));
        view.setMolecule(moleculeFromSmiles(smiles));
        view.clean();
        view.structureEdited();
        const QByteArray before = view.graphicsMolecule()->snapshot(0);
        view.takeSnapshot(2);
        GraphicsAtom* moved = view.graphicsMolecule()->atoms().at(3 * units / 2);
        moved->setCentre(moved->centre() + QPointF(9, -5));
        view.structureEdited();
        const QByteArray after = view.graphicsMolecule()->snapshot(0);
        view.undo();
        view.redo();
        expectSameDrawing(drawnState(view), freshWithTool(after));
        view.undo();
        EXPECT_LT(view.graphicsMolecule()->lastRestoreWork().atomsRenewed, 20);
        expectSameDrawing(drawnState(view), freshWithTool(before));
        view.redo();
        EXPECT_LT(view.graphicsMolecule()->lastRestoreWork().atomsRenewed, 20);
        expectSameDrawing(drawnState(view), freshWithTool(after));
    }
}

// Guards the time of the frames a person waits on by the archive texts they make anew: after one
// atom moved, a press, the start of a typed label, an undo and a redo write the texts of the few
// objects that changed, the same number at n and at 4n atoms; after every atom moved, a step
// writes each atom's text once.
TEST(DiagramHistoryGrowthTest, APressALabelEditAnUndoAndARedoWriteOnlyWhatChanged)
{
    struct Work
    {
        std::uint64_t press = 0;
        std::uint64_t labelEdit = 0;
        std::uint64_t undo = 0;
        std::uint64_t redo = 0;
        std::uint64_t turnedStep = 0;
        qsizetype atoms = 0;
    };
    const auto work = [](int units, bool queryMode) {
        ChemicalDiagramWidget view;
        showLaidOutChain(view, units, queryMode);
        GraphicsAtom* moved = view.graphicsMolecule()->atoms().at(3 * units / 2);
        const auto moveIt = [&] {
            view.takeSnapshot(2);
            moved->setCentre(moved->centre() + QPointF(9, -5));
            view.structureEdited();
        };
        // Once through every path, so that the texts of the drawing are known.
        moveIt();
        view.undo();
        view.redo();
        moveIt();
        Work w;
        w.press = textsWritten([&] { view.takeSnapshot(0); });
        moved->setCentre(moved->centre() + QPointF(1, 1));
        w.labelEdit =
            textsWritten([&] { emit view.graphicsMolecule()->notifier()->labelEditStarted(); });
        view.structureEdited();
        view.undo();
        view.redo();
        moved = view.graphicsMolecule()->atoms().at(3 * units / 2);
        moveIt();
        w.undo = textsWritten([&] { view.undo(); });
        w.redo = textsWritten([&] { view.redo(); });
        view.rotateMolecule(90);
        w.turnedStep = textsWritten([&] { view.takeSnapshot(2); });
        w.atoms = view.graphicsMolecule()->atoms().size();
        return w;
    };
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        const Work small = work(20, queryMode);
        const Work large = work(80, queryMode);
        for (const Work* w : {&small, &large}) {
            SCOPED_TRACE(w->atoms);
            EXPECT_LE(w->press, 2u);
            EXPECT_LE(w->labelEdit, 2u);
            EXPECT_LE(w->undo, 40u);
            EXPECT_LE(w->redo, 40u);
            // Turned atoms hold new positions: each takes the text written before with its own.
            EXPECT_LE(w->turnedStep, 2u);
        }
        EXPECT_EQ(large.press, small.press);
        EXPECT_EQ(large.labelEdit, small.labelEdit);
        EXPECT_LE(large.undo, small.undo + 2);
        EXPECT_LE(large.redo, small.redo + 2);
        EXPECT_EQ(large.turnedStep, small.turnedStep);
    }
}

// The history takes the state an edit produced as it kept it: the press after the edit and the
// step a typed label pushes pack only the records that changed, as many at n as at 4n atoms, in
// both modes.
TEST(DiagramHistoryGrowthTest, APressAndALabelStepAfterAnEditPackOnlyWhatChanged)
{
    for (const bool queryMode : {false, true}) {
        const std::vector<std::uint64_t> packed = onChainsOfTwoSizes(queryMode, [](auto& view) {
            GraphicsMolecule* molecule = view.graphicsMolecule();
            GraphicsAtom* moved = molecule->atoms().at(molecule->atoms().size() / 2);
            const auto recordsPacked = [](const std::function<void()>& action) {
                const std::uint64_t before = compactRecordsPacked();
                action();
                return compactRecordsPacked() - before;
            };
            const auto drag = [&] {
                view.takeSnapshot(0);
                moved->setCentre(moved->centre() + QPointF(3, -2));
                view.takeSnapshot(1);
                view.structureEdited();
            };
            drag();
            drag();
            const std::uint64_t press = recordsPacked([&] { view.takeSnapshot(0); });
            moved->setCentre(moved->centre() + QPointF(3, -2));
            view.takeSnapshot(1);
            view.structureEdited();
            emit molecule->notifier()->labelEditStarted();
            moved->atom()->setFormalCharge(1);
            const std::uint64_t labelStep =
                recordsPacked([&] { emit molecule->notifier()->labelCommitted(); });
            EXPECT_GE(press, 1u);
            EXPECT_LE(press, 64u);
            EXPECT_GE(labelStep, 1u);
            EXPECT_LE(labelStep, 64u);
            return press + labelStep;
        });
        EXPECT_LE(packed[1], packed[0] + 64);
    }
}

// A step that moves every atom (a turn by a new angle, the query read after it, a clean) leaves
// the snapshot after it to write no text anew: each atom and query atom takes the text written
// before with its own position, at n and at 4n atoms, in both modes.
TEST(DiagramHistoryGrowthTest, ASnapshotAfterEveryAtomMovedWritesNoTextAnew)
{
    for (const bool queryMode : {false, true}) {
        const std::vector<std::uint64_t> written = onChainsOfTwoSizes(queryMode, [](auto& view) {
            view.recordStep();
            std::uint64_t all = 0;
            for (const float angle : {37.0f, -11.5f, 90.0f}) {
                SCOPED_TRACE(angle);
                view.rotateMolecule(angle);
                (void)view.query(0);
                const std::uint64_t turned = textsWritten([&] { view.recordStep(); });
                EXPECT_EQ(turned, 0u);
                all += turned;
            }
            view.clean();
            const std::uint64_t cleaned = textsWritten([&] { view.recordStep(); });
            EXPECT_LE(cleaned, 4u);
            return all + cleaned;
        });
        EXPECT_EQ(written[1], written[0]);
    }
}

// Ids follow the order of the items: an atom deleted early in the drawing gives every later atom
// and bond a new id in the layout after it. The press and the label edit after such an edit
// write the texts of the few objects that changed besides their ids, as many at n as at 4n atoms.
TEST(DiagramHistoryGrowthTest, APressAfterAnEditThatRenumberedTheAtomsWritesOnlyWhatChanged)
{
    for (const bool queryMode : {false, true}) {
        const std::vector<std::uint64_t> written = onChainsOfTwoSizes(queryMode, [](auto& view) {
            GraphicsMolecule* molecule = view.graphicsMolecule();
            const auto deleteAnEarlyAtom = [&] {
                view.takeSnapshot(2);
                molecule->removeAtom(molecule->atoms().at(1));
                view.structureEdited();
            };
            deleteAnEarlyAtom();
            deleteAnEarlyAtom();
            const std::uint64_t press = textsWritten([&] { view.takeSnapshot(0); });
            view.takeSnapshot(1);
            deleteAnEarlyAtom();
            const std::uint64_t labelEdit =
                textsWritten([&] { emit molecule->notifier()->labelEditStarted(); });
            EXPECT_LE(press, 20u);
            EXPECT_LE(labelEdit, 20u);
            return press + labelEdit;
        });
        EXPECT_LE(written[1], written[0] + 2);
    }
}

// A restore that makes many items over (the first, which knows no item) reads their query texts
// from the history, and one after an atom deleted early in the drawing, which shifts every later
// record, keeps the texts of the items it keeps: the press and the label edit after them write
// none of them again, at n and at 4n atoms, in both modes.
TEST(DiagramHistoryGrowthTest, APressAfterARestoreThatMadeItemsOverWritesNoTextAgain)
{
    for (const bool queryMode : {false, true})
        for (const int units : {20, 80}) {
            SCOPED_TRACE(testing::Message() << (queryMode ? "query mode " : "") << units);
            ChemicalDiagramWidget view;
            showLaidOutChain(view, units, queryMode);
            view.takeSnapshot(2);
            view.graphicsMolecule()->removeAtom(view.graphicsMolecule()->atoms().at(1));
            view.structureEdited();
            view.undo();
            ASSERT_GT(view.graphicsMolecule()->lastRestoreWork().atomsRenewed, units);
            view.redo();
            view.undo();
            EXPECT_EQ(textsWritten([&] { view.takeSnapshot(0); }), 0u);
            view.takeSnapshot(1);
            view.redo();
            view.undo();
            EXPECT_EQ(
                textsWritten([&] { emit view.graphicsMolecule()->notifier()->labelEditStarted(); }),
                0u);
        }
}

// Clean and a paste set the scene bond length that shows the drawing's coordinates at the
// settings' length. An undo and a redo give each step the length it had: the molfile and the
// snapshot written after them are the ones written at that step, in both modes, again and again.
TEST(DiagramHistoryRestoreTest, UndoAndRedoGiveBackTheBondLengthOfTheirStep)
{
    const auto written = [](ChemicalDiagramWidget& view, bool queryMode) {
        if (queryMode)
            return writeQueryMolfileV2000(*view.query(0));
        MolfileRecord record;
        record.setMolecule(view.molecule());
        std::ostringstream text;
        MolfileWriter().writeRecord(record, text, true);
        return text.str();
    };
    struct Step
    {
        double bondLength = 0;
        std::string molfile;
        QByteArray snapshot;
    };
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        ChemicalDiagramWidget view;
        showCleaned(view, "CC(=O)Nc1ccc(O)cc1.OCC", queryMode);
        const auto taken = [&] {
            Step step{view.graphicsMolecule()->bondLength(), written(view, queryMode), {}};
            step.snapshot = view.graphicsMolecule()->snapshot(0);
            return step;
        };
        const Step cleaned = taken();
        ASSERT_GT(std::abs(cleaned.bondLength - view.graphicsMolecule()->settings().bondLength()),
                  1.0);
        view.recordStep();
        GraphicsAtom* moved = view.graphicsMolecule()->atoms().at(2);
        moved->setCentre(moved->centre() + QPointF(9, -5));
        view.structureEdited();
        const Step edited = taken();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            for (const bool undo : {true, false}) {
                SCOPED_TRACE(undo ? "undo" : "redo");
                undo ? view.undo() : view.redo();
                const Step& expected = undo ? cleaned : edited;
                EXPECT_EQ(view.graphicsMolecule()->bondLength(), expected.bondLength);
                EXPECT_EQ(view.graphicsMolecule()->snapshot(0), expected.snapshot);
                EXPECT_EQ(written(view, queryMode), expected.molfile);
            }
        }
    }
}

namespace {

/// Types the label on the atom as a person does (the key on the hovered atom, then its commit):
/// one undo step, laid out after it.
void typeLabel(viewtest::ShownView& shown, GraphicsAtom* atom, const QString& keys)
{
    atom->setItemFlag(KeysEditLabel, true);
    atom->setEditing(true);
    QTest::keyClicks(shown.viewport(), keys);
    atom->finishEditing();
}

} // namespace

// Undo and redo find the items by themselves, not by their place in the list: a typed label that
// drops the hydrogens of an early carbon, or an atom deleted early in the drawing, shifts every
// later record, and undoing and redoing it still makes over only the items whose records differ,
// as many at n as at 4n atoms, in both modes; each restore draws what a fresh read draws.
TEST(DiagramHistoryGrowthTest, UndoAndRedoOfAnEarlyRemovalRenewOnlyWhatDiffers)
{
    using Edit = std::function<void(viewtest::ShownView&)>;
    const struct
    {
        const char* name;
        Edit edit;
    } cases[] = {
        {"a label that drops hydrogens",
         [](viewtest::ShownView& shown) {
             GraphicsAtom* carbon = shown.view->graphicsMolecule()->atoms().front();
             ASSERT_EQ(carbon->neighboursOfElement(corvane::Hydrogen).size(), 3);
             typeLabel(shown, carbon, QStringLiteral("o"));
             ASSERT_EQ(carbon->atom()->elementType(), 8);
         }},
        {"an early atom deleted",
         [](viewtest::ShownView& shown) {
             ChemicalDiagramWidget& view = *shown.view;
             view.takeSnapshot(2);
             view.graphicsMolecule()->removeAtom(view.graphicsMolecule()->atoms().at(1));
             view.structureEdited();
         }},
    };
    for (const bool queryMode : {false, true})
        for (const auto& c : cases) {
            std::vector<qsizetype> renewed[2];
            for (const int units : {10, 40}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << (queryMode ? ", query mode, " : ", ") << units);
                viewtest::ShownView shown;
                shown.tool->selects = false;
                ChemicalDiagramWidget& view = *shown.view;
                showLaidOutChain(view, units, queryMode);
                view.takeSnapshot(2);
                view.undo();
                const qsizetype atomsBefore = view.graphicsMolecule()->atoms().size();
                const QByteArray before = view.graphicsMolecule()->snapshot(0);
                c.edit(shown);
                const QByteArray after = view.graphicsMolecule()->snapshot(0);
                ASSERT_NE(view.graphicsMolecule()->atoms().size(), atomsBefore);
                for (int restore = 0; restore < 4; ++restore) {
                    const bool undo = restore % 2 == 0;
                    SCOPED_TRACE(undo ? "undo" : "redo");
                    undo ? view.undo() : view.redo();
                    const GraphicsMolecule::RestoreWork& work =
                        view.graphicsMolecule()->lastRestoreWork();
                    renewed[units == 40].push_back(work.atomsRenewed + work.bondsRenewed);
                    EXPECT_LT(work.atomsRenewed, 20);
                    expectSameDrawing(drawnState(view),
                                      freshlyRestored(undo ? before : after, queryMode));
                }
            }
            EXPECT_EQ(renewed[1], renewed[0]) << c.name << (queryMode ? ", query mode" : "");
        }
}

namespace {

enum class StepCall
{
    Begin,
    Commit,
    Record,
    AddOxygen
};

struct StepOutcome
{
    int steps = 0;
    int size = 0;
    int index = 0;
    int atomsAfterUndo = 0;
};

/// Runs the calls on a view holding one carbon, by name or by the int modes.
StepOutcome runStepCalls(const std::vector<StepCall>& calls, bool named)
{
    ChemicalDiagramWidget view;
    canvastest::addAtomAt(view.graphicsMolecule(), 6, QPointF(0, 0));
    QSignalSpy snapshots(&view, &ChemicalDiagramWidget::snapshotTaken);
    double x = 40;
    for (const StepCall call : calls) {
        switch (call) {
        case StepCall::Begin:
            named ? view.beginStep() : view.takeSnapshot(0);
            break;
        case StepCall::Commit:
            named ? view.commitStep() : view.takeSnapshot(1);
            break;
        case StepCall::Record:
            named ? view.recordStep() : view.takeSnapshot(2);
            break;
        case StepCall::AddOxygen:
            canvastest::addAtomAt(view.graphicsMolecule(), 8, QPointF(x, 0));
            x += 40;
            break;
        }
    }
    StepOutcome outcome;
    outcome.steps = static_cast<int>(snapshots.count());
    outcome.size = view.historySize();
    outcome.index = view.historyIndex();
    view.undo();
    outcome.atomsAfterUndo = heavyAtomItemCount(view);
    return outcome;
}

} // namespace

TEST(DiagramHistoryNamedStepTest, NamedStepsTakeTheStepsOfTheirModes)
{
    using enum StepCall;
    struct Case
    {
        const char* name;
        std::vector<StepCall> calls;
        int steps;
        int atomsAfterUndo;
    };
    const Case cases[] = {
        {"begin, edit, commit", {Begin, AddOxygen, Commit}, 1, 1},
        {"commit without begin", {AddOxygen, Commit}, 0, 2},
        {"double commit", {Begin, AddOxygen, Commit, Commit}, 1, 1},
        {"a later begin replaces the stored state",
         {Begin, AddOxygen, Begin, AddOxygen, Commit},
         1,
         2},
        {"record, edit", {Record, AddOxygen}, 1, 1},
        {"record twice", {Record, AddOxygen, Record, AddOxygen}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StepOutcome byName = runStepCalls(c.calls, true);
        const StepOutcome byMode = runStepCalls(c.calls, false);
        EXPECT_EQ(byName.steps, c.steps);
        EXPECT_EQ(byName.atomsAfterUndo, c.atomsAfterUndo);
        EXPECT_EQ(byName.steps, byMode.steps);
        EXPECT_EQ(byName.size, byMode.size);
        EXPECT_EQ(byName.index, byMode.index);
        EXPECT_EQ(byName.atomsAfterUndo, byMode.atomsAfterUndo);
    }
}

namespace {

/// What a molecule item holds and shows: its snapshot, its query as SMARTS, its molecule as
/// SMILES and its labels.
struct HeldState
{
    QByteArray snapshot;
    std::string smarts;
    std::string smiles;
    QStringList labels;
    double bondLength = 0;
    QByteArray read;
};

HeldState heldState(const GraphicsMolecule& molecule)
{
    HeldState state;
    state.snapshot = molecule.snapshot(0);
    state.bondLength = molecule.bondLength();
    SmartsWriter writer;
    state.smarts = writer.querySmarts(*molecule.query(0));
    state.smiles = moleculeToSmiles(molecule.molecule(), 0x01 | 0x20 | 0x40);
    for (const GraphicsAtom* atom : molecule.atoms())
        state.labels.append(atom->toPlainText() + QLatin1Char(' ') + atom->font().toString());
    return state;
}

/// A new molecule read from the bytes and then switched to the query mode.
HeldState newlyRead(const QByteArray& bytes, bool queryMode)
{
    std::unique_ptr<GraphicsMolecule> molecule(GraphicsMolecule::fromSnapshot(bytes));
    molecule->setQueryMode(queryMode);
    for (GraphicsAtom* atom : molecule->atoms())
        atom->updateLabel();
    HeldState state = heldState(*molecule);
    state.read = bytes;
    return state;
}

void expectSameHeldState(const HeldState& restored, const HeldState& read)
{
    EXPECT_EQ(restored.snapshot, readUnder(read, restored.bondLength));
    EXPECT_EQ(restored.smarts, read.smarts);
    EXPECT_EQ(restored.smiles, read.smiles);
    EXPECT_EQ(restored.labels, read.labels);
}

} // namespace

// Model objects changed outside the history (as the query sketcher marks aromatic bonds after a
// change) are read anew by the next restore, which must end as a new read of the same bytes,
// the labels in the query mode included.
TEST(DiagramHistoryRestoreTest, ARestoreAfterChangesOutsideTheHistoryEndsAsANewRead)
{
    const canvastest::ItemChange<GraphicsMolecule> cases[] = {
        {"an atom's charge",
         [](GraphicsMolecule* m) {
             m->atoms().at(2)->atom()->setFormalCharge(-1);
         }},
        {"a bond's type",
         [](GraphicsMolecule* m) {
             m->bonds().at(0)->bond()->setType(corvane::Bond::Double);
         }},
        {"a query atom's label",
         [](GraphicsMolecule* m) {
             m->atoms().at(1)->queryAtom()->setLabel("Q");
         }},
        {"an aromatic query bond",
         [](GraphicsMolecule* m) {
             m->bonds().at(1)->queryBond()->setAromaticBondType();
         }},
        {"a query atom's element list in place",
         [](GraphicsMolecule* m) {
             findAtomConstraints<ElementTypeConstraint>(*m->atoms().at(1)->queryAtom())
                 .front()
                 ->addElementType(corvane::ElementType(16));
         }},
        {"a query bond's type list in place",
         [](GraphicsMolecule* m) {
             findBondConstraints<BondTypeConstraint>(*m->bonds().at(0)->queryBond())
                 .front()
                 ->addBondType(corvane::Bond::Triple);
         }},
    };
    for (const bool queryMode : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (queryMode ? ", query mode" : ""));
            ChemicalDiagramWidget view;
            // A label font of its own, which labels that change on the way take.
            ChemicalDiagramSettings settings = view.settings();
            QFont font = settings.labelFont();
            font.setPointSizeF(font.pointSizeF() + 3);
            settings.setLabelFont(font);
            view.setSettings(settings);
            view.setOption(QueryMode, queryMode);
            using namespace QueryBuildOption;
            view.setQuery(
                boost::make_shared<SubstructureSearchQuery>(
                    *moleculeFromSmiles("CC(=O)[O-].c1ccc(N)cc1Cl"), ElementType | BondCount),
                0);
            view.clean();
            // A list atom: its query label differs from its plain one.
            GraphicsAtom* listAtom = view.graphicsMolecule()->atoms().at(3);
            listAtom->setQueryAtom(parseSmartsAtomExpression("[N,O]"));
            listAtom->updateLabel();
            const QByteArray before = view.graphicsMolecule()->snapshot(0);

            addOxygen(view, QPointF(200, 200));
            view.undo();
            c.change(view.graphicsMolecule());
            // The items stand for `before` but for the change.
            ASSERT_TRUE(view.graphicsMolecule()->restoreKeepingItems(before, queryMode));
            expectSameHeldState(heldState(*view.graphicsMolecule()), newlyRead(before, queryMode));

            c.change(view.graphicsMolecule());
            view.redo();
            c.change(view.graphicsMolecule());
            view.undo();
            expectSameHeldState(heldState(*view.graphicsMolecule()), newlyRead(before, queryMode));
        }
    }
}

namespace {

/// Places the item at the centre, a few bits off the one it has, whichever its way there: setPos
/// ignores a move that small, so the item goes far first.
void moveByAHair(GraphicsAtom* atom)
{
    const QPointF centre = atom->centre();
    double y = centre.y();
    for (int bit = 0; bit < 4; ++bit)
        y = std::nextafter(y, y + 1);
    atom->setCentre(centre + QPointF(40, 40));
    atom->setCentre(QPointF(centre.x(), y));
}

/// The first carbon, whose label is empty.
GraphicsAtom* firstCarbon(GraphicsMolecule* molecule)
{
    for (GraphicsAtom* atom : molecule->atoms())
        if (atom->atom() && atom->atom()->elementType() == 6)
            return atom;
    return nullptr;
}

} // namespace

// An atom a hair's breadth from its record's centre, or from the centre its model position gives:
// QGraphicsItem::setPos takes a move that small for none, and a restore that keeps the item, or
// makes it over, must still place it where a fresh read places it.
TEST(DiagramHistoryRestoreTest, AnAtomAHairFromItsCentreIsRestoredWhereAFreshReadPlacesIt)
{
    using Edit = std::function<void(GraphicsAtom*)>;
    const Edit hair = moveByAHair;
    const Edit charge = [](GraphicsAtom* carbon) {
        carbon->setCharge(1);
        carbon->updateLabel();
    };
    const struct
    {
        const char* name;
        std::vector<Edit> steps;
    } cases[] = {
        {"kept and moved back", {hair}},
        {"made over where it was moved", {hair, charge}},
    };
    for (const bool queryMode : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (queryMode ? ", query mode" : ""));
            ChemicalDiagramWidget view;
            showSessionStart(view, queryMode);
            GraphicsAtom* carbon = firstCarbon(view.graphicsMolecule());
            ASSERT_TRUE(carbon);
            ASSERT_TRUE(carbon->toPlainText().isEmpty());
            std::vector<QByteArray> states = {view.graphicsMolecule()->snapshot(0)};
            for (const Edit& edit : c.steps) {
                view.takeSnapshot(2);
                edit(carbon);
                view.structureEdited();
                states.push_back(view.graphicsMolecule()->snapshot(0));
            }
            for (std::size_t state = states.size() - 1; state-- > 0;) {
                view.undo();
                expectSameDrawing(drawnState(view), freshlyRestored(states[state], queryMode));
            }
            for (std::size_t state = 1; state < states.size(); ++state) {
                view.redo();
                expectSameDrawing(drawnState(view), freshlyRestored(states[state], queryMode));
            }
        }
    }
}

// A restore keeps an item where a fresh read makes a new one: both are given the record's centre,
// and an item given a centre must lie where a new item given it lies, whatever its way there.
TEST(DiagramHistoryRestoreTest, AnAtomGivenACentreLiesWhereANewOneGivenItLies)
{
    using Way = std::function<void(GraphicsAtom*)>;
    const struct
    {
        const char* name;
        Way way;
    } cases[] = {{"moved in small steps",
                  [](GraphicsAtom* atom) {
                      for (int step = 0; step < 25; ++step)
                          atom->setCentre(atom->centre() + QPointF(0.1 * step, -0.37));
                  }},
                 {"moved far and back",
                  [](GraphicsAtom* atom) {
                      atom->setCentre(QPointF(1e5 / 3, -7e4 / 3));
                  }},
                 {"relabelled", [](GraphicsAtom* atom) {
                      atom->setCharge(1);
                      atom->updateLabel();
                      atom->setCentre(atom->centre() + QPointF(1.0 / 3, 2.0 / 7));
                      atom->setCharge(0);
                      atom->updateLabel();
                  }}};
    const QPointF centre(57.416010517718398, -121.9692660134651);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsMolecule molecule;
        GraphicsAtom* travelled = canvastest::addAtomAt(&molecule, 8, QPointF(3.3, 4.4));
        GraphicsAtom* fresh = canvastest::addAtomAt(&molecule, 8, centre);
        c.way(travelled);
        travelled->setCentre(centre);
        ASSERT_EQ(travelled->toPlainText(), fresh->toPlainText());
        EXPECT_TRUE(sameSnapshotPoint(travelled->pos(), fresh->pos()));
        EXPECT_TRUE(sameSnapshotPoint(travelled->centre(), fresh->centre()));
    }
}

// The records a restore keeps for the next one to compare with are what the items write right
// after it, the query objects' texts taken from the records read included: checked after every
// undo and redo of a seeded session, against a fresh write of the items.
TEST(DiagramHistoryRestoreTest, TheRecordsKeptByARestoreAreWhatTheItemsWrite)
{
    const unsigned seed = unsigned(environmentNumber("VARNEX_SESSION_SEED", 20261219));
    const int length = int(environmentNumber("VARNEX_SESSION_LENGTH", 8));
    for (const bool queryMode : {false, true}) {
        SCOPED_TRACE(queryMode ? "query mode" : "molecule mode");
        std::mt19937 random(seed + (queryMode ? 1 : 0));
        ChemicalDiagramWidget view;
        showSessionStart(view, queryMode);
        std::vector<std::string> done;
        for (int step = 0; step < length; ++step) {
            makeSessionEdit(view, random, done);
        }
        // The first action is an undo: a redo before it has nothing to restore.
        for (int action = 0; action < 4 * length; ++action) {
            const bool undo = action == 0 || random() % 3 != 0;
            undo ? view.undo() : view.redo();
            done.push_back(undo ? "undo" : "redo");
            SCOPED_TRACE(testing::Message() << "seed " << seed << " after: " << joined(done));
            const GraphicsMolecule* molecule = view.graphicsMolecule();
            const SceneSnapshotRecords* kept = molecule->recordsKeptAtLastRestore();
            ASSERT_TRUE(kept);
            const SceneSnapshotRecords fresh = molecule->freshSnapshotRecords();
            ASSERT_EQ(kept->atoms.size(), fresh.atoms.size());
            ASSERT_EQ(kept->bonds.size(), fresh.bonds.size());
            for (qsizetype i = 0; i < fresh.atoms.size(); ++i)
                EXPECT_TRUE(sameAtomRecord(kept->atoms[i], fresh.atoms[i])) << "atom " << i;
            for (qsizetype b = 0; b < fresh.bonds.size(); ++b)
                EXPECT_TRUE(sameBondRecord(kept->bonds[b], fresh.bonds[b])) << "bond " << b;
            if (testing::Test::HasFailure())
                return;
        }
    }
}

namespace {

/// NCI structures of rdkit-data joined into one SMILES of at least the given length.
std::string nciSmiles(std::size_t length)
{
    std::ifstream file("/usr/share/RDKit/Data/NCI/first_5k.tpsa.csv");
    std::string line;
    std::string joined;
    while (joined.size() < length && std::getline(file, line))
        if (!line.empty() && line[0] != '#')
            joined += (joined.empty() ? "" : ".") + line.substr(0, line.find(','));
    return joined;
}

/// A query drawing with what its records can carry: element lists and hydrogen counts, linkers
/// with labels beyond ASCII and length conditions, a selection, a bond style and annotations,
/// changed display settings and a moved molecule.
void showConstrainedQuery(ChemicalDiagramWidget& view, const std::string& smiles)
{
    using namespace QueryBuildOption;
    view.setOption(QueryMode, true);
    view.setQuery(boost::make_shared<SubstructureSearchQuery>(*moleculeFromSmiles(smiles),
                                                              ElementType | HydrogenCount),
                  0);
    view.clean();
    GraphicsMolecule* molecule = view.graphicsMolecule();
    const QList<GraphicsAtom*> atoms = molecule->atoms();
    for (GraphicsAtom* atom : atoms)
        if (const int element = atom->atom()->elementType(); element == 7 || element == 8) {
            atom->setQueryAtom(parseSmartsAtomExpression("[N,O;H0,H1]"));
            atom->updateLabel();
        }
    GraphicsLinker* linker = molecule->addLinker(atoms.at(0), atoms.at(atoms.size() / 2));
    linker->setLabel(QString::fromUtf8("Ł→7 \xF0\x9F\xA7\xAA"));
    linker->setLengthCondition(boost::make_shared<Conditions::InclusiveRange<int>>(2, 6));
    linker->setCyclicity(2);
    molecule->addLinker(atoms.at(1), atoms.at(3))->setLabel(QString());
    atoms.at(2)->setSelected(true);
    molecule->bonds().at(1)->setDrawingStyle(7);
    molecule->bonds().at(0)->annotations().setValue(QStringLiteral("Note"),
                                                    QString::fromUtf8("café"));
    ChemicalDiagramSettings settings = molecule->settings();
    settings.setFlag(ShowCarbonHydrogens, true);
    settings.setLineWidth(2.75);
    molecule->setSettings(settings);
    molecule->setPos(-0.0, 12.5);
}

} // namespace

// Real drawings go into the history as records and come back field for field; Ctrl+Z and Ctrl+Y
// on the view then draw what a view that reads the stored bytes anew draws.
TEST(DiagramHistoryStoredFormTest, RealDrawingsComeBackAsTheirSnapshotsReadAnew)
{
    const std::string nci = nciSmiles(900);
    std::string rings;
    for (int ring = 0; ring < 40; ++ring)
        rings += ring == 0 ? "C1CCC(CC1)" : "C2CCC(CC2)";
    rings += "N(C)C(=O)[O-]";
    const struct
    {
        const char* name;
        bool query;
        std::string smiles;
    } cases[] = {
        {"NCI molecules", false, nci},
        {"NCI query with constraints and linkers", true, nci},
        {"built ring chain", false, rings},
        {"built ring chain query", true, rings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChemicalDiagramWidget view;
        view.resize(500, 400);
        if (c.query) {
            showConstrainedQuery(view, c.smiles);
        } else {
            view.setMolecule(moleculeFromSmiles(c.smiles));
            view.clean();
        }
        GraphicsMolecule* molecule = view.graphicsMolecule();
        const SceneSnapshotRecords records = molecule->snapshotRecords(0);
        ASSERT_GT(records.atoms.size(), 100);

        DiagramHistory history;
        history.push(records);
        const auto back = history.undoRecords([&] { return records; });
        ASSERT_TRUE(back);
        EXPECT_EQ(recordDifferences(*back, records), "");
        EXPECT_LT(history.storedBytes(), encodedSceneSnapshot(records).size() / 2);

        const DrawnState before = drawnState(view);
        view.takeSnapshot(2);
        molecule->atoms().at(4)->setCentre(molecule->atoms().at(4)->centre() + QPointF(9, 4));
        canvastest::addAtomAt(molecule, 8, QPointF(30, 30));
        view.structureEdited();
        const QByteArray edited = view.graphicsMolecule()->snapshot(0);
        view.setOption(UndoRedoKeys, true);
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        expectSameDrawing(drawnState(view), freshlyRestored(before.snapshot, c.query));
        QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
        expectSameDrawing(drawnState(view), freshlyRestored(edited, c.query));
    }
}
