// Every gesture does what it shows, tried as a chemist makes it on the shown sketchers: a bond
// started just off an atom starts from that atom, one drawing writes one query however it was
// made, Clean changes coordinates only, each gesture is one undo step, a new drawing is shown at
// the normal bond length, a move cancelled mid-drag leaves the next one alone, no highlight
// outlives its gesture and an atom is drawn as what its query atom is.
#include "QuerySketcherTestSupport.h"
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "../LargeStructures.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLineF>
#include <QMenu>
#include <QPen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace sketchertest;

namespace {

/// The shortest distance on screen between two heavy atoms, in viewport pixels.
double closestHeavyAtoms(const ChemicalDiagramWidget& view)
{
    double closest = 1e9;
    const QList<GraphicsAtom*> atoms = view.graphicsMolecule()->atoms();
    for (int i = 0; i < atoms.size(); ++i)
        for (int j = i + 1; j < atoms.size(); ++j)
            if (!isHydrogenAtomItem(atoms[i]) && !isHydrogenAtomItem(atoms[j]))
                closest = std::min(
                    closest,
                    QLineF(viewPointOf(view, atoms[i]), viewPointOf(view, atoms[j])).length());
    return closest;
}

/// The mean length of the heavy bonds on screen, in viewport pixels.
double shownBondLength(const ChemicalDiagramWidget& view)
{
    const QList<GraphicsBond*> bonds = heavyBonds(view);
    double sum = 0;
    for (const GraphicsBond* bond : bonds)
        sum += QLineF(viewPointOf(view, bond->beginAtom()), viewPointOf(view, bond->endAtom()))
                   .length();
    return bonds.isEmpty() ? 0 : sum / bonds.size();
}

/// Highlight rings of atoms and highlight outlines of bonds shown in the scene.
int shownMarks(const ChemicalDiagramWidget& view)
{
    int shown = 0;
    for (const QGraphicsItem* item : view.scene()->items())
        if (item->isVisible() && (item->type() == QGraphicsEllipseItem::Type ||
                                  (item->type() == QGraphicsPathItem::Type &&
                                   item->parentItem() == view.graphicsMolecule())))
            ++shown;
    return shown;
}

int heavyBondCount(const GraphicsAtom* atom)
{
    int count = 0;
    for (const GraphicsBond* bond : atom->bonds())
        count += !isHydrogenAtomItem(bond->otherAtom(atom));
    return count;
}

bool rdkitReadsSmarts(const std::string& smarts)
{
    const std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(smarts));
    return pattern != nullptr;
}

/// The SMARTS read by RDKit and written as canonical SMILES: two queries of plain elements and
/// bond types give the same text when they are the same graph, whatever their atom order.
std::string canonicalQueryGraph(const std::string& smarts)
{
    const std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(smarts));
    return pattern ? RDKit::MolToSmiles(*pattern) : "unread " + smarts;
}

/// The SMILES read by RDKit and written canonically with its stereo.
std::string rdkitCanonicalSmiles(const std::string& smiles)
{
    const std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
    return mol ? RDKit::MolToSmiles(*mol) : "unread " + smiles;
}

const QPoint emptySpot(60, 60);

} // namespace

// A drag that starts a few pixels off an unlabelled carbon, inside its hover ring, grows the
// molecule from that carbon in every direction; it never leaves a second carbon on top of it.
TEST(DrawingFidelity, BondStartedJustOffAnAtomStartsFromIt)
{
    Sketch sketch(Kind::Molecule);
    sketch.paste("CC(C)Cc1ccc(cc1)C(C)C");
    sketch.clickTool("draw");
    const int atoms = heavyAtomCount(*sketch.view);
    ASSERT_EQ(atoms, 13);
    const double normal = sketch.view->settings().bondLength();
    // The methyl's bond points into the molecule; every drag goes the other way.
    GraphicsAtom* methyl = sketch.firstAtom();
    ASSERT_EQ(heavyBondCount(methyl), 1);
    GraphicsAtom* neighbour = nullptr;
    for (GraphicsBond* bond : methyl->bonds())
        if (!isHydrogenAtomItem(bond->otherAtom(methyl)))
            neighbour = bond->otherAtom(methyl);
    ASSERT_NE(neighbour, nullptr);
    const QLineF outward(viewPointOf(*sketch.view, neighbour), viewPointOf(*sketch.view, methyl));
    const QPointF away = (outward.p2() - outward.p1()) / outward.length();
    for (int direction = 0; direction < 8; ++direction) {
        SCOPED_TRACE("pressed 6 px off at " + std::to_string(direction * 45) + " degrees");
        const QPoint centre = viewPointOf(*sketch.view, sketch.firstAtom());
        const double angle = direction * M_PI / 4;
        const QPoint start = centre + (QPointF(std::cos(angle), -std::sin(angle)) * 6).toPoint();
        drag(*sketch.view, start, centre + (away * 50).toPoint());
        QApplication::processEvents();
        EXPECT_EQ(heavyAtomCount(*sketch.view), atoms + 1);
        EXPECT_EQ(sketch.written().find('.'), std::string::npos) << sketch.written();
        EXPECT_GT(closestHeavyAtoms(*sketch.view), 0.3 * normal);
        if (direction == 1)
            saveScreenshot(*sketch.widget, QStringLiteral("fidelity-bond-off-atom.png"));
        sketch.keys(Qt::Key_Z);
        ASSERT_EQ(heavyAtomCount(*sketch.view), atoms);
    }
    // A click just off the atom adds nothing either.
    const QPoint centre = viewPointOf(*sketch.view, sketch.firstAtom());
    click(*sketch.view, centre + QPoint(6, 0));
    QApplication::processEvents();
    EXPECT_EQ(heavyAtomCount(*sketch.view), atoms);
}

// The query of a drawing does not depend on how it was made: a middle bond made double by a
// click writes what the pasted alkene writes, RDKit reads it, and Clean leaves it as it is.
TEST(DrawingFidelity, ClickedDoubleBondWritesTheQueryOfThePastedOne)
{
    Sketch sketch(Kind::Query);
    sketch.paste("CC=CC");
    const std::string pasted = sketch.written();
    ASSERT_EQ(pasted, "[#6]-[#6]=[#6]-[#6]");

    sketch.paste("CCCC");
    sketch.clickTool("draw");
    const QList<GraphicsBond*> bonds = heavyBonds(*sketch.view);
    ASSERT_EQ(bonds.size(), 3);
    GraphicsBond* middle = nullptr;
    for (GraphicsBond* bond : bonds)
        if (heavyBondCount(bond->beginAtom()) == 2 && heavyBondCount(bond->endAtom()) == 2)
            middle = bond;
    ASSERT_NE(middle, nullptr);
    click(*sketch.view, viewPointOf(*sketch.view, middle));
    QApplication::processEvents();
    const std::string clicked = sketch.written();
    EXPECT_EQ(clicked, pasted);
    EXPECT_TRUE(rdkitReadsSmarts(clicked)) << clicked;
    saveScreenshot(*sketch.widget, QStringLiteral("fidelity-clicked-double-bond.png"));

    sketch.clean();
    EXPECT_EQ(sketch.written(), clicked) << "Clean changes coordinates only";
    sketch.paste("CC=CC");
    sketch.clean();
    EXPECT_EQ(sketch.written(), pasted) << "Clean changes coordinates only";
}

// Clean and undo change coordinates only, and the SMILES carries a direction mark only where it
// means cis or trans: a double bond that shares an atom with another double bond (C=C=N,
// C=C=C) is linear at that atom and gets none, however it is drawn.
TEST(DrawingFidelity, CleanKeepsTheSmilesAndNoMarkSitsAtACumulatedDoubleBond)
{
    struct Case
    {
        const char* pasted;
        const char* written;
    };
    const Case cases[] = {
        {"CC=C=N", "CC=C=N"},
        {"N=C=CC", "CC=C=N"},
        {"C=C=C(C)C1CCCCC1", "C=C=C(C)C1CCCCC1"},
        {"CC=C=C=CC", "CC=C=C=CC"},
        {"C/C=C/C", "C/C=C/C"},
        {"C/C=C/C=C=C", "C=C=C/C=C/C"},
    };
    Sketch sketch(Kind::Molecule);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        sketch.reset();
        sketch.paste(c.pasted);
        const std::string pasted = sketch.written();
        EXPECT_EQ(pasted, c.written);
        EXPECT_EQ(rdkitCanonicalSmiles(pasted), rdkitCanonicalSmiles(c.pasted));
        sketch.clean();
        EXPECT_EQ(sketch.written(), pasted) << "Clean changes coordinates only";
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(sketch.written(), pasted) << "undo of Clean gives the drawing back";
    }

    // Propene grown by hand into a bent allene in both molecular sketchers: a bond drawn from
    // the CH2 at a right angle, then made double by a click.
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kindName(kind));
        Sketch drawing(kind);
        drawing.paste("CC=C");
        drawing.clickTool("draw");
        GraphicsAtom* end = nullptr;
        for (GraphicsAtom* atom : drawing.view->graphicsMolecule()->atoms())
            for (const GraphicsBond* bond : atom->bonds())
                if (!isHydrogenAtomItem(atom) && heavyBondCount(atom) == 1 && bond->bond() &&
                    bond->bond()->type() == corvane::Bond::Double)
                    end = atom;
        ASSERT_NE(end, nullptr);
        GraphicsAtom* middle = nullptr;
        for (GraphicsAtom* neighbour : end->neighbours())
            if (!isHydrogenAtomItem(neighbour))
                middle = neighbour;
        ASSERT_NE(middle, nullptr);
        const QLineF along(viewPointOf(*drawing.view, middle), viewPointOf(*drawing.view, end));
        const QPointF across = QPointF(-along.dy(), along.dx()) / along.length();
        const QPoint from = viewPointOf(*drawing.view, end);
        drag(*drawing.view, from, from + (across * 50).toPoint());
        QApplication::processEvents();
        ASSERT_EQ(heavyAtomCount(*drawing.view), 4);
        GraphicsBond* drawn = heavyBonds(*drawing.view).back();
        click(*drawing.view, viewPointOf(*drawing.view, drawn));
        QApplication::processEvents();
        const std::string bent = drawing.written();
        EXPECT_EQ(bent.find_first_of("/\\"), std::string::npos) << bent;
        if (kind == Kind::Molecule)
            EXPECT_EQ(bent, "C=C=CC");
        hover(*drawing.view, emptySpot);
        const QString name =
            kind == Kind::Molecule ? QStringLiteral("molecule") : QStringLiteral("query");
        saveScreenshot(*drawing.widget, QStringLiteral("fidelity-bent-allene-%1.png").arg(name));
        drawing.clean();
        EXPECT_EQ(drawing.written(), bent) << "Clean changes coordinates only";
        if (kind == Kind::Molecule)
            EXPECT_EQ(rdkitCanonicalSmiles(drawing.written()), rdkitCanonicalSmiles(bent));
        hover(*drawing.view, emptySpot);
        saveScreenshot(*drawing.widget,
                       QStringLiteral("fidelity-bent-allene-%1-cleaned.png").arg(name));
    }
}

// A lone atom placed by a click is a step of its own: Ctrl+Z takes it back and keeps the bond
// drawn before it.
TEST(DrawingFidelity, LoneAtomIsAnUndoStepOfItsOwn)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kindName(kind));
        Sketch sketch(kind);
        sketch.clickTool("draw");
        drag(*sketch.view, emptySpot, emptySpot + QPoint(60, 0));
        ASSERT_EQ(heavyAtomCount(*sketch.view), 2);
        const int steps = sketch.view->historySize();
        click(*sketch.view, emptySpot + QPoint(30, 120));
        QApplication::processEvents();
        ASSERT_EQ(heavyAtomCount(*sketch.view), 3);
        EXPECT_EQ(sketch.view->historySize(), steps + 1);
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(heavyAtomCount(*sketch.view), 2) << "the bond drawn before stays";
        sketch.keys(Qt::Key_Y);
        EXPECT_EQ(heavyAtomCount(*sketch.view), 3);
    }
}

// "Any Halogen" chosen from the atom menu is one step: one Ctrl+Z gives the atom back as it was.
TEST(DrawingFidelity, AnyHalogenFromTheAtomMenuIsOneStep)
{
    querysketchertest::QuerySketcherDriver driver;
    driver.open();
    driver.pasteWithKeys(QStringLiteral("c1ccccc1C"));
    const std::string before = driver.exportedSmarts();
    const int steps = driver.view->historySize();
    GraphicsAtom* methyl = nullptr;
    for (GraphicsAtom* atom : driver.heavyAtoms())
        if (heavyBondCount(atom) == 1)
            methyl = atom;
    ASSERT_NE(methyl, nullptr);
    driver.chooseAtomMenuPath(methyl, {QStringLiteral("Elements"), QStringLiteral("Any Halogen")});
    QApplication::processEvents();
    const std::string halogen = driver.exportedSmarts();
    ASSERT_NE(halogen, before);
    EXPECT_EQ(driver.view->historySize(), steps + 1);
    driver.saveScreenshot(QStringLiteral("fidelity-any-halogen.png"));
    driver.view->setFocus();
    QTest::keyClick(driver.view, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(driver.exportedSmarts(), before);
    QTest::keyClick(driver.view, Qt::Key_Y, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(driver.exportedSmarts(), halogen);
    driver.close();
}

// The eraser on a shown hydrogen: the hydrogen comes back with the next layout, so the click
// is no step, and the hydrogen under the pointer takes no typed text.
TEST(DrawingFidelity, EraserOnAShownHydrogenIsNoStep)
{
    Sketch sketch(Kind::Molecule);
    ChemicalDiagramSettings settings = sketch.view->settings();
    settings.setFlag(ShowHeteroHydrogens, true);
    sketch.view->setSettings(settings);
    sketch.paste("CCO");
    GraphicsAtom* hydrogen = nullptr;
    for (GraphicsAtom* atom : sketch.view->graphicsMolecule()->atoms())
        if (isHydrogenAtomItem(atom) && atom->isVisible())
            hydrogen = atom;
    ASSERT_NE(hydrogen, nullptr) << "the hydroxyl hydrogen is shown";
    const std::string before = sketch.written();
    const int steps = sketch.view->historySize();
    sketch.clickTool("erase");
    const QPoint at = viewPointOf(*sketch.view, hydrogen);
    hover(*sketch.view, at);
    click(*sketch.view, at);
    QApplication::processEvents();
    EXPECT_EQ(sketch.written(), before);
    EXPECT_EQ(sketch.view->historySize(), steps) << "no empty step";
    for (const GraphicsAtom* atom : sketch.view->graphicsMolecule()->atoms())
        EXPECT_EQ(atom->textInteractionFlags(), Qt::NoTextInteraction)
            << "no text cursor on " << atom->labelText().toStdString();
    saveScreenshot(*sketch.widget, QStringLiteral("fidelity-eraser-on-hydrogen.png"));
}

// After a large structure and Reset, a small molecule is shown at the normal bond length, and
// Clean fits a drawing shown zoomed out back to it.
TEST(DrawingFidelity, SmallDrawingAfterALargeOneIsShownAtTheNormalBondLength)
{
    for (const int units : {33, 221}) {
        for (const Kind kind : {Kind::Molecule, Kind::Query}) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + std::to_string(units * 9 + 1) +
                         " atoms");
            Sketch sketch(kind);
            const double normal = sketch.view->settings().bondLength();
            const std::string large = varnextest::benzamideChain(units);
            sketch.paste(large.c_str());
            ASSERT_GT(heavyAtomCount(*sketch.view), 250);
            ASSERT_LT(shownBondLength(*sketch.view), 0.8 * normal) << "zoomed out to fit";
            sketch.reset();
            sketch.paste("CCO");
            EXPECT_NEAR(shownBondLength(*sketch.view), normal, 0.1 * normal);
            if (units == 221)
                saveScreenshot(*sketch.widget,
                               QStringLiteral("fidelity-small-after-large-%1.png")
                                   .arg(kind == Kind::Molecule ? "molecule" : "query"));
            // Zoomed out by hand, Clean shows the drawing at the normal length again.
            for (int notch = 0; notch < 4; ++notch)
                sketch.keys(Qt::Key_Minus);
            ASSERT_LT(shownBondLength(*sketch.view), 0.8 * normal);
            sketch.clean();
            EXPECT_NEAR(shownBondLength(*sketch.view), normal, 0.1 * normal);
        }
    }
}

// Ctrl+Z or Alt+R pressed while an atom is dragged cancels the move; the next move puts the
// atom where the pointer goes.
TEST(DrawingFidelity, CancelledMoveLeavesTheNextMoveAlone)
{
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "Alt+R" : "Ctrl+Z");
        Sketch sketch(Kind::Molecule);
        sketch.paste("CCCC");
        sketch.paste("CCCCC");
        QWidget* viewport = sketch.view->viewport();
        const QPoint from = viewPointOf(*sketch.view, sketch.firstAtom());
        hover(*sketch.view, from);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, from + QPoint(10, 10));
        QTest::mouseMove(viewport, from + QPoint(20, 30));
        // Alt+R is the Reset button's mnemonic: it clicks the button as the shortcut does.
        if (reset)
            sketch.button("reset_button_", "resetButton_")->animateClick();
        else
            QTest::keyClick(sketch.view, Qt::Key_Z, Qt::ControlModifier);
        QTest::qWait(reset ? 200 : 0);
        ASSERT_EQ(heavyAtomCount(*sketch.view), reset ? 0 : 4) << "the key took effect";
        QTest::mouseMove(viewport, from + QPoint(30, 40));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 40));
        QApplication::processEvents();
        sketch.paste("CCCC");
        GraphicsAtom* atom = sketch.firstAtom();
        const QPoint start = viewPointOf(*sketch.view, atom);
        const QPoint end = start + QPoint(76, 0);
        drag(*sketch.view, start, end);
        QApplication::processEvents();
        EXPECT_LT(QLineF(viewPointOf(*sketch.view, sketch.firstAtom()), end).length(), 3.0);
        saveScreenshot(
            *sketch.widget,
            QStringLiteral("fidelity-move-after-cancel-%1.png").arg(reset ? "reset" : "undo"));
    }
}

// Ctrl+Z, Ctrl+Y or Delete pressed while the template tool's button is down leaves no atom or
// bond marked once the pointer has left the drawing, in each sketcher.
TEST(DrawingFidelity, KeysDuringATemplateClickLeaveNoMarks)
{
    struct Key
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    const Key keys[] = {{Qt::Key_Z, Qt::ControlModifier, "undo"},
                        {Qt::Key_Y, Qt::ControlModifier, "redo"},
                        {Qt::Key_Delete, Qt::NoModifier, "delete"}};
    struct Drawing
    {
        Kind kind;
        const char* first;
        const char* second;
    };
    const Drawing drawings[] = {{Kind::Molecule, "C1CCCCC1", "CCCC"},
                                {Kind::Query, "C1CCCCC1", "CCCC"},
                                {Kind::Reaction, "C1CCCCC1>>C1CCCCC1O", "CCCC>>CCCN"}};
    for (const Key& key : keys) {
        for (const Drawing& drawing : drawings) {
            for (const bool draggedFirst : {false, true}) {
                SCOPED_TRACE(std::string(kindName(drawing.kind)) + ", " + key.name +
                             (draggedFirst ? " after a drag" : " at once"));
                Sketch sketch(drawing.kind);
                sketch.paste(drawing.first);
                sketch.paste(drawing.second);
                // The second paste is undone, so that there is a step to redo, except for undo,
                // which takes it back itself.
                if (key.key != Qt::Key_Z)
                    sketch.keys(Qt::Key_Z);
                QMenu* menu = sketch.buttonMenu("template");
                ASSERT_TRUE(menu && !menu->actions().isEmpty());
                menu->actions().front()->trigger();
                QWidget* viewport = sketch.view->viewport();
                const QPoint at = viewPointOf(*sketch.view, sketch.firstAtom());
                // The hand comes onto the drawing, presses on an atom, drags and lets go.
                QTest::mouseMove(viewport, at + QPoint(5, 5));
                QTest::mouseMove(viewport, at);
                QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
                if (draggedFirst)
                    QTest::mouseMove(viewport, at + QPoint(10, -12));
                QTest::keyClick(sketch.view, Qt::Key(key.key), key.modifiers);
                QTest::mouseMove(viewport, at + QPoint(2, 2));
                QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at + QPoint(2, 2));
                QApplication::processEvents();
                saveScreenshot(
                    *sketch.widget,
                    QStringLiteral("fidelity-template-keys-%1-%2.png")
                        .arg(QString::fromLatin1(key.name) + (draggedFirst ? "-dragged" : ""))
                        .arg(QString::fromLatin1(kindName(drawing.kind)).split(' ').front()));
                // The hand moves on to the toolbar: the preview's marks go with it.
                QTest::mouseMove(sketch.widget.get(), QPoint(sketch.widget->width() / 2, 2));
                // A display server tells the drawing of the leave in its own time.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !sketch.view->underMouse(); }));
                QApplication::processEvents();
                EXPECT_EQ(shownMarks(*sketch.view), 0) << "with the pointer off the drawing";
                saveScreenshot(
                    *sketch.widget,
                    QStringLiteral("fidelity-template-keys-%1-%2-pointer-gone.png")
                        .arg(QString::fromLatin1(key.name) + (draggedFirst ? "-dragged" : ""))
                        .arg(QString::fromLatin1(kindName(drawing.kind)).split(' ').front()));
                // Back on the drawing's empty corner, the ring there covers nothing.
                QTest::mouseMove(viewport, QPoint(3, 3));
                QApplication::processEvents();
                EXPECT_EQ(shownMarks(*sketch.view), 0) << "with the pointer on the empty corner";
            }
        }
    }
}

// A drag with the select tool that brings the atom back where it was pressed changes nothing
// and takes no step; a lasso takes none either, and the drag of what it selected takes one.
TEST(DrawingFidelity, DragBackToItsStartTakesNoStepAndALassoedDragTakesOne)
{
    const std::pair<Kind, const char*> drawings[] = {
        {Kind::Molecule, "CCO"}, {Kind::Query, "CCO"}, {Kind::Reaction, "CCO>>CC=O"}};
    for (const auto& [kind, text] : drawings) {
        SCOPED_TRACE(kindName(kind));
        Sketch sketch(kind);
        sketch.paste(text);
        sketch.clickTool("select");
        QWidget* viewport = sketch.view->viewport();
        const std::string written = sketch.written();
        int steps = sketch.view->historySize();

        // Pressed on an atom, the pointer goes round a box and lets go where it started.
        const QPoint at = viewPointOf(*sketch.view, sketch.firstAtom());
        hover(*sketch.view, at);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        for (const QPoint corner : {QPoint(80, 0), QPoint(80, 60), QPoint(0, 60), QPoint(0, 0)})
            QTest::mouseMove(viewport, at + corner);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        EXPECT_EQ(sketch.view->historySize(), steps) << "a drag back to its start took a step";
        EXPECT_EQ(sketch.written(), written);

        // A lasso round the whole drawing from its empty corner, then a drag of an atom.
        const QRect box = viewport->rect().adjusted(6, 6, -6, -6);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, box.topLeft());
        for (const QPoint corner :
             {box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft()})
            QTest::mouseMove(viewport, corner);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, box.topLeft());
        QApplication::processEvents();
        ASSERT_FALSE(sketch.view->graphicsMolecule()->selectedAtoms(true).isEmpty());
        EXPECT_EQ(sketch.view->historySize(), steps) << "the lasso took a step";
        const QPoint from = viewPointOf(*sketch.view, sketch.firstAtom());
        drag(*sketch.view, from, from + QPoint(30, 24));
        QApplication::processEvents();
        EXPECT_EQ(sketch.view->historySize(), steps + 1);
        saveScreenshot(*sketch.widget, QStringLiteral("fidelity-lassoed-drag-%1.png")
                                           .arg(QString::fromLatin1(kindName(kind)).split(' ')[0]));
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(viewPointOf(*sketch.view, sketch.firstAtom()), from);
        EXPECT_EQ(sketch.written(), written);
    }
}

// A label typed on a query atom is one step when it changes the query, even when the atom is
// drawn as the same element (carbon typed on a "not hydrogen" atom), and none when it changes
// nothing; undo gives back the query before it.
TEST(DrawingFidelity, TypedLabelIsAStepExactlyWhenItChangesTheQuery)
{
    struct Row
    {
        const char* pasted;
        const char* typed;
        const char* written;
        int steps;
        /// The name of the screenshot of a row that takes a step.
        const char* picture;
    };
    const Row rows[] = {
        {"[!#1]", "C", "[#6]", 1, "carbon-on-not-hydrogen"},
        {"[#6]", "C", "[#6]", 0, nullptr},
        {"[#6]", "N", "[#7]", 1, "nitrogen-on-carbon"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.typed) + " typed on " + row.pasted);
        Sketch sketch(Kind::Query);
        sketch.paste(row.pasted);
        const std::string before = sketch.written();
        ASSERT_EQ(before, row.pasted);
        const int steps = sketch.view->historySize();
        sketch.clickTool("draw");
        retype(*sketch.view, sketch.firstAtom(), QString::fromLatin1(row.typed));
        QApplication::processEvents();
        EXPECT_EQ(sketch.written(), row.written);
        EXPECT_EQ(sketch.view->historySize(), steps + row.steps);
        if (row.steps == 1) {
            saveScreenshot(*sketch.widget, QStringLiteral("fidelity-typed-label-%1.png")
                                               .arg(QString::fromLatin1(row.picture)));
            sketch.keys(Qt::Key_Z);
            EXPECT_EQ(sketch.written(), before);
            sketch.keys(Qt::Key_Y);
            EXPECT_EQ(sketch.written(), row.written);
        }
    }
}

// An element choice from the atom menu is drawn as what the query atom now is: the label says
// it, RDKit finds the written query in the drawn molecule, and the written query pasted into a
// fresh sketcher draws the same elements, whichever way the atom got its constraints.
TEST(DrawingFidelity, ElementChoiceFromTheAtomMenuIsDrawnAsTheQueryAtomIs)
{
    struct Row
    {
        const char* choice;
        const char* label;
    };
    const Row rows[] = {
        {"Any Heteroatom", "Q"},
        {"Any Halogen", "X"},
        {"Not Hydrogen", "!H"},
        {"Any", "A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.choice);
        querysketchertest::QuerySketcherDriver driver;
        driver.open();
        driver.pasteWithKeys(QStringLiteral("CCN"));
        GraphicsAtom* nitrogen = nullptr;
        for (GraphicsAtom* atom : driver.heavyAtoms())
            if (atom->atom()->elementType() == 7)
                nitrogen = atom;
        ASSERT_NE(nitrogen, nullptr);
        driver.chooseAtomMenuPath(nitrogen,
                                  {QStringLiteral("Elements"), QString::fromLatin1(row.choice)});
        QApplication::processEvents();
        EXPECT_EQ(nitrogen->labelText(), QString::fromLatin1(row.label));
        const std::string smarts = driver.exportedSmarts();
        const std::string drawn = moleculeToSmiles(driver.view->molecule(), 125);
        const std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(smarts));
        const std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(drawn));
        ASSERT_TRUE(pattern && molecule) << smarts << " " << drawn;
        RDKit::MatchVectType match;
        EXPECT_TRUE(RDKit::SubstructMatch(*molecule, *pattern, match))
            << "the SMARTS " << smarts << " does not find the drawn " << drawn;
        driver.saveScreenshot(QStringLiteral("fidelity-element-choice-%1.png")
                                  .arg(QString::fromLatin1(row.label).replace('!', "not-")));

        querysketchertest::QuerySketcherDriver twin;
        twin.open();
        twin.pasteWithKeys(QString::fromStdString(smarts));
        EXPECT_EQ(twin.exportedSmarts(), smarts);
        const auto elements = [](const querysketchertest::QuerySketcherDriver& sketcher) {
            std::vector<int> found;
            for (const GraphicsAtom* atom : sketcher.heavyAtoms())
                found.push_back(atom->atom()->elementType());
            return found;
        };
        EXPECT_EQ(elements(twin), elements(driver));
        twin.close();
        driver.close();
    }
}

// An element choice that changes the drawn element gives the atom the hydrogens of its new
// element: the drawn molecule is one RDKit reads with its own hydrogens, and Ctrl+Z gives back
// the atom with the hydrogens it had.
TEST(DrawingFidelity, ElementChoiceFromTheAtomMenuRecomputesTheDrawnHydrogens)
{
    struct Row
    {
        const char* pasted;
        int element;
        const char* choice;
        const char* drawn;
    };
    const Row rows[] = {
        {"CCN", 7, "Any Halogen", "CCF"},
        {"CCO", 8, "Any Halogen", "CCF"},
        {"Nc1ccccc1", 7, "Any Halogen", "Fc1ccccc1"},
        {"CCF", 9, "Any Heteroatom", "CCN"},
        {"CCF", 9, "Any", "CCC"},
        {"CCN", 7, "Not Hydrogen", "CCC"},
    };
    const auto canonical = [](const std::string& smiles) {
        const std::unique_ptr<RDKit::RWMol> read(RDKit::SmilesToMol(smiles));
        return read ? RDKit::MolToSmiles(*read) : "unreadable " + smiles;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pasted) + " " + row.choice);
        querysketchertest::QuerySketcherDriver driver;
        driver.open();
        driver.pasteWithKeys(QString::fromLatin1(row.pasted));
        const std::string drawnBefore = moleculeToSmiles(driver.view->molecule(), 125);
        GraphicsAtom* chosen = nullptr;
        for (GraphicsAtom* atom : driver.heavyAtoms())
            if (atom->atom()->elementType() == row.element)
                chosen = atom;
        ASSERT_NE(chosen, nullptr);
        driver.chooseAtomMenuPath(chosen,
                                  {QStringLiteral("Elements"), QString::fromLatin1(row.choice)});
        QApplication::processEvents();
        const std::string smarts = driver.exportedSmarts();
        EXPECT_EQ(canonical(moleculeToSmiles(driver.view->molecule(), 125)), canonical(row.drawn));
        driver.saveScreenshot(QStringLiteral("fidelity-element-choice-hydrogens-%1.png")
                                  .arg(QString::fromLatin1(row.drawn)));
        driver.view->setFocus();
        QTest::keyClick(driver.view, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(moleculeToSmiles(driver.view->molecule(), 125), drawnBefore);
        QTest::keyClick(driver.view, Qt::Key_Y, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(driver.exportedSmarts(), smarts);
        EXPECT_EQ(canonical(moleculeToSmiles(driver.view->molecule(), 125)), canonical(row.drawn));
        driver.close();
    }
}

// An element choice on a ring atom writes the query that its undo and redo give back: a ring
// that the new element leaves no longer aromatic is written as drawn at once, not only after a
// redo has laid the drawing out again.
TEST(DrawingFidelity, ElementChoiceOnARingAtomWritesWhatItsRedoGivesBack)
{
    struct Row
    {
        const char* pasted;
        int element;
        const char* choice;
    };
    const Row rows[] = {
        {"c1ccccc1", 6, "Any Halogen"},    {"c1ccncc1", 7, "Any Halogen"},
        {"c1ccccc1", 6, "Any Heteroatom"}, {"c1ccncc1", 7, "Not Hydrogen"},
        {"Cc1ccccc1", 6, "Any Halogen"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pasted) + " " + row.choice);
        querysketchertest::QuerySketcherDriver driver;
        driver.open();
        driver.pasteWithKeys(QString::fromLatin1(row.pasted));
        const std::string before = driver.exportedSmarts();
        GraphicsAtom* chosen = nullptr;
        for (GraphicsAtom* atom : driver.heavyAtoms())
            if (atom->atom()->elementType() == row.element && heavyBondCount(atom) == 2)
                chosen = atom;
        ASSERT_NE(chosen, nullptr);
        driver.chooseAtomMenuPath(chosen,
                                  {QStringLiteral("Elements"), QString::fromLatin1(row.choice)});
        QApplication::processEvents();
        const std::string after = driver.exportedSmarts();
        ASSERT_NE(after, before);
        driver.view->setFocus();
        QTest::keyClick(driver.view, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(driver.exportedSmarts(), before);
        QTest::keyClick(driver.view, Qt::Key_Y, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(driver.exportedSmarts(), after);
        driver.close();
    }
}

// A ring that stops being aromatic, by a click on a ring bond or by erasing one, writes the
// query of what is now drawn: the query that the drawn structure pasted writes.
TEST(DrawingFidelity, RingBrokenByAGestureWritesTheQueryOfTheDrawnStructure)
{
    const char* tools[] = {"draw", "erase"};
    for (const char* tool : tools) {
        SCOPED_TRACE(tool);
        Sketch sketch(Kind::Query);
        sketch.paste("c1ccncc1");
        ASSERT_EQ(sketch.written(), "[#6]:1:[#6]:[#6]:[#7]:[#6]:[#6]:1");
        sketch.clickTool(tool);
        const QList<GraphicsBond*> bonds = heavyBonds(*sketch.view);
        ASSERT_EQ(bonds.size(), 6);
        click(*sketch.view, viewPointOf(*sketch.view, bonds.front()));
        QApplication::processEvents();
        const std::string written = sketch.written();
        const std::string drawn = moleculeToSmiles(sketch.view->molecule(), 125);
        EXPECT_EQ(written.find(':'), std::string::npos) << written << " drawn " << drawn;
        saveScreenshot(*sketch.widget,
                       QStringLiteral("fidelity-ring-broken-by-%1.png").arg(QLatin1String(tool)));

        // A drawn double bond has no cis/trans of its own: the twin is pasted without marks.
        std::string plain = drawn;
        std::erase_if(plain, [](char c) { return c == '/' || c == '\\'; });
        Sketch twin(Kind::Query);
        twin.paste(plain.c_str());
        EXPECT_EQ(canonicalQueryGraph(written), canonicalQueryGraph(twin.written()))
            << written << " pasted " << twin.written();
    }
}
