/*
 * Drives a reaction sketcher widget as a chemist would, through mouse, keys, menus, clipboard and
 * files, and checks what comes out. Most tests take a fixture holding a live sketcher, put a
 * reaction in by file, paste or drawing, act on it, and then compare the drawing, the undo history
 * or the copied SMIRKS. Copied SMIRKS is mostly judged by reading it back with RDKit instead of
 * comparing text, so a change of spelling alone does not fail. The clipboard is shared by the
 * whole process, so it is cleared or overwritten before a copy is read. Events are let run with
 * settle() after most actions, before results are read.
 */
#include "ConstraintEditingTestSupport.h"
#include "ReactionSketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "../FileDialogAnswer.h"
#include "../TestSettingsScope.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Annotations.h"
#include "chemistry/Atom.h"
#include "molfiles/GenericReaction.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/ChemistrySketcherAtomMapTool.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/HostDisplaySettings.h"
#include "utilsqt/ToolButtonWithMenu.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/ChemReactions/ReactionParser.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace reactiontest;
using namespace sketchertest;

namespace {

// The macro must expand to a plain string literal, since the compiler joins it with the file name
// inside QStringLiteral.
const QString amideCouplingFile = QStringLiteral(VARNEX_TEST_DATA "/amide_coupling.rxn");

// Gives the atomic numbers in a form that ignores atom order but still counts repeats: acetic acid
// yields {6, 6, 8, 8}. Only atoms present in the RDKit graph count, so implicit hydrogens do not
// appear.
std::multiset<int> rdkitElements(const RDKit::ROMOL_SPTR& molecule)
{
    std::multiset<int> elements;
    for (const RDKit::Atom* atom : molecule->atoms())
        elements.insert(atom->getAtomicNum());
    return elements;
}

/// The elements of the reactants' atoms with charge +1.
std::multiset<int> positiveReactantElements(const RDKit::ChemicalReaction& reaction)
{
    // Repeats are kept, so one charged atom too many shows up: a second charged nitrogen would
    // turn {7, 8} into {7, 7, 8}. Atoms with any charge other than +1 are ignored.
    std::multiset<int> elements;
    for (const auto& reactant : reaction.getReactants())
        for (const RDKit::Atom* atom : reactant->atoms())
            if (atom->getFormalCharge() == 1)
                elements.insert(atom->getAtomicNum());
    return elements;
}

} // namespace

TEST_F(ReactionSketcherSession, StartsWithTheSelectToolAndMappingOff)
{
    for (const char* name :
         {"selectButton_", "drawButton_", "eraseButton_", "wedgeButton_", "reactionArrowButton_"}) {
        // Names the button in a failure message, as all five share the same expectations.
        SCOPED_TRACE(name);
        auto* button = child<QToolButton>(name);
        EXPECT_TRUE(button->isCheckable());
        EXPECT_FALSE(button->isChecked());
        EXPECT_EQ(button->size(), QSize(30, 30));
    }
    EXPECT_EQ(child<QToolButton>("reactionArrowButton_")->toolTip(),
              QStringLiteral("Use this tool to add a reaction arrow"));
    // The ampersand marks the keyboard mnemonic in Qt and is part of what text() returns.
    EXPECT_EQ(child<QPushButton>("cleanButton_")->text(), QStringLiteral("&Clean"));
    // With no reaction drawn there is nothing to map; the next test finds the same button enabled
    // after a load.
    EXPECT_FALSE(child<QToolButton>("mappingOptionsButton_")->isEnabled());
    EXPECT_EQ(view->objectName(), QStringLiteral("diagramWidget_"));
    EXPECT_EQ(view->settings().bondLength(), 38.0);

    // Copying SMIRKS from an empty diagram puts empty text on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
    chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
    // Had the copy left the clipboard alone, "stale" would still be there, so this tells an empty
    // copy from no copy.
    EXPECT_EQ(clipboardText(), QString());
}

TEST_F(ReactionSketcherSession, AmideCouplingFromAnRdkitFileIsMappedAndCopiedAsSmirks)
{
    // The chemist loads the RXN file RDKit wrote.
    QSignalSpy metadata(sketcher.get(), &GenericReactionSketcherWidget::reactionMetaDataChanged);
    // The spy has to exist before the load, because it records only signals emitted after it was
    // connected.
    loadRxnFile(amideCouplingFile);
    std::shared_ptr<GenericReaction> loaded = reaction();
    ASSERT_EQ(loaded->reactants().size(), 2u);
    ASSERT_EQ(loaded->products().size(), 1u);
    EXPECT_EQ(metadata.count(), 0) << "the file's name line is empty";
    ASSERT_NE(sketcher->controller().arrowItem(), nullptr);
    // Two reactants need one plus sign between them, and a single product needs none, so the total
    // is one.
    EXPECT_EQ(sketcher->controller().plusSigns().size(), 1);
    auto* mapping = child<QToolButton>("mappingOptionsButton_");
    EXPECT_TRUE(mapping->isEnabled());
    const QString before = saveScreenshot(*view, QStringLiteral("reaction-sketcher-loaded.png"));
    EXPECT_FALSE(before.isEmpty());

    // Automatic mapping: the acetyl group and the whole benzylamine reach the amide.
    chooseMapping(QStringLiteral("Automatic"));
    // Collected by element: nine carbons, one nitrogen and one oxygen make the eleven heavy atoms
    // of the amide. The first argument of atomsOf picks the side, true for reactants and false for
    // products.
    QList<GraphicsAtom*> productAtoms;
    for (int element : {6, 7, 8})
        productAtoms += atomsOf(false, element);
    ASSERT_EQ(productAtoms.size(), 11);
    for (GraphicsAtom* atom : productAtoms)
        EXPECT_NE(mapNumber(atom), 0);

    // The chemist re-maps the product's carbonyl oxygen onto the acid's hydroxyl oxygen.
    const QList<GraphicsAtom*> acidOxygens = atomsOf(true, 8);
    ASSERT_EQ(acidOxygens.size(), 2);
    // The two acid oxygens are the same element, so the map number tells them apart. The one that
    // reached the amide has a number and is the carbonyl; the other left the molecule and has 0.
    // If both were mapped or both unmapped, one pointer would stay null and the assertion below
    // would stop the test.
    GraphicsAtom* hydroxyl = nullptr;
    GraphicsAtom* carbonyl = nullptr;
    for (GraphicsAtom* oxygen : acidOxygens)
        (mapNumber(oxygen) == 0 ? hydroxyl : carbonyl) = oxygen;
    ASSERT_TRUE(hydroxyl && carbonyl) << "one acid oxygen stays unmapped";
    const QList<GraphicsAtom*> amideOxygen = atomsOf(false, 8);
    ASSERT_EQ(amideOxygen.size(), 1);
    ASSERT_NE(mapNumber(amideOxygen.front()), 0);
    EXPECT_EQ(mapNumber(amideOxygen.front()), mapNumber(carbonyl));

    // The drag below only maps atoms while the view holds the atom map tool, so the tool's type is
    // checked before the mouse moves.
    chooseMapping(QStringLiteral("By hand"));
    ASSERT_TRUE(boost::dynamic_pointer_cast<ChemistrySketcherAtomMapTool>(view->tool()));
    drag(*view, viewPointOf(*view, hydroxyl), viewPointOf(*view, amideOxygen.front()));
    settle();
    // A number joins one reactant atom to one product atom. Pairing the amide oxygen with the
    // hydroxyl therefore has to free the carbonyl, which drops to 0 instead of sharing the number.
    EXPECT_EQ(mapNumber(carbonyl), 0);
    EXPECT_NE(mapNumber(hydroxyl), 0);
    EXPECT_EQ(mapNumber(hydroxyl), mapNumber(amideOxygen.front()));
    const QString after = saveScreenshot(*view, QStringLiteral("reaction-sketcher-mapped.png"));
    EXPECT_FALSE(after.isEmpty());

    // Copy SMIRKS: RDKit reads the same reaction with the same maps back.
    std::map<int, std::pair<int, int>> drawnPairs;
    // Builds map number to (reactant element, product element) from the drawing, for example {8,
    // 8} for the oxygen pair. A number found on one side only keeps the 0 that operator[] put in
    // the other half, which the last loop of this test then reports as unequal.
    for (bool reactantSide : {true, false})
        for (int element : {6, 7, 8})
            for (GraphicsAtom* atom : atomsOf(reactantSide, element))
                if (const int number = mapNumber(atom))
                    (reactantSide ? drawnPairs[number].first : drawnPairs[number].second) = element;
    // Cleared first, so that the text read afterwards can only come from this copy.
    QGuiApplication::clipboard()->clear();
    chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
    const std::string smirks = clipboardText().toStdString();
    ASSERT_FALSE(smirks.empty());
    // RDKit hands back a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<RDKit::ChemicalReaction> read(RDKit::RxnSmartsToChemicalReaction(smirks));
    ASSERT_TRUE(read) << smirks;
    ASSERT_EQ(read->getNumReactantTemplates(), 2u) << smirks;
    ASSERT_EQ(read->getNumProductTemplates(), 1u) << smirks;
    // The indexes rely on the copy keeping the order of the file: acid first, then the amine with
    // its nitrogen and seven carbons. The product holds eleven atoms, the fifteen minus... one
    // hydroxyl oxygen of the twelve drawn on the left.
    EXPECT_EQ(rdkitElements(read->getReactants()[0]), (std::multiset<int>{6, 6, 8, 8})) << smirks;
    EXPECT_EQ(rdkitElements(read->getReactants()[1]), (std::multiset<int>{7, 6, 6, 6, 6, 6, 6, 6}))
        << smirks;
    EXPECT_EQ(rdkitElements(read->getProducts()[0]),
              (std::multiset<int>{6, 6, 8, 7, 6, 6, 6, 6, 6, 6, 6}))
        << smirks;
    // Eleven pairs, one for each product atom; the freed carbonyl oxygen has no number and so adds
    // none.
    EXPECT_EQ(drawnPairs.size(), 11u);
    EXPECT_EQ(rdkitMapPairs(*read), drawnPairs) << smirks;
    for (const auto& [number, elements] : drawnPairs)
        EXPECT_EQ(elements.first, elements.second) << number;
}

TEST_F(ReactionSketcherSession, FailedReadsSayWhyAndKeepTheDrawing)
{
    // A good reaction comes first, so that the failing reads below have something they could
    // damage.
    QGuiApplication::clipboard()->setText(QStringLiteral("CC(=O)O.NC>>CC(=O)NC"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(reaction()->reactants().size(), 2u);
    ASSERT_EQ(reaction()->products().size(), 1u);
    // The three values taken here are the baseline for every case below: a failed read may neither
    // add an undo step, nor move the arrow, nor change the number of atoms.
    const int historySize = view->historySize();
    const QPointF arrowAt = sketcher->controller().arrowItem()->pos();
    const auto atomCount = view->graphicsMolecule()->atoms().size();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString broken = folder.filePath(QStringLiteral("broken.rxn"));
    {
        // The inner scope closes the file, so its content is on disk before the sketcher opens it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The header is complete, but the counts line has an "x" where the number of reactants
        // belongs, so reading fails before any molecule is reached.
        file.write("$RXN\n\n  RDKit\n\n  x  1\n");
    }
    // Two bonds join atoms 1 and 2 of the reactant.
    const QString twoBonds = QStringLiteral(
        "$RXN\n\n  RDKit\n\n  1  1\n$MOL\n\n  RDKit\n\n"
        "  2  2  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0\n  2  1  2  0\nM  END\n$MOL\n\n  RDKit\n\n"
        "  1  0  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n");
    // The same text is used as a file and from the clipboard, to show that both routes pass on the
    // same reason behind different titles and opening words.
    const QString twoBondsFile = folder.filePath(QStringLiteral("two_bonds.rxn"));
    {
        QFile file(twoBondsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(twoBonds.toUtf8());
    }
    // One failing read and the message it must show. The title is compared whole, the text only by
    // its beginning, so a reader may add detail after it.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        QString title;
        QString text;
    };
    // The actions capture local variables by reference, which holds because they run within this
    // function, while the folder and the texts still exist.
    const Case cases[] = {
        {"unreadable file", [&] { loadRxnFile(broken); }, QStringLiteral("Load Failed"),
         QStringLiteral("Unable to read RXN file : ")},
        {"file with two bonds between two atoms", [&] { loadRxnFile(twoBondsFile); },
         QStringLiteral("Load Failed"),
         QStringLiteral("Unable to read RXN file : Invalid specification for reactant 0")},
        {"clipboard RXN with two bonds between two atoms",
         [&] {
             QGuiApplication::clipboard()->setText(twoBonds);
             chooseFromBackgroundMenu(QStringLiteral("Paste RXN"));
         },
         QStringLiteral("Paste RXN Failed"),
         QStringLiteral("The RXN string could not be converted to a reaction : "
                        "Invalid specification for reactant 0")},
        {"clipboard text no RXN",
         [&] {
             // CCO is a valid molecule in SMILES but neither an RXN block nor a reaction, so it
             // serves for both this case and the next.
             QGuiApplication::clipboard()->setText(QStringLiteral("CCO"));
             chooseFromBackgroundMenu(QStringLiteral("Paste RXN"));
         },
         QStringLiteral("Paste RXN Failed"),
         QStringLiteral("The RXN string could not be converted to a reaction : Not a valid RXN "
                        "stream")},
        {"clipboard text no SMIRKS",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("CCO"));
             QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
         },
         QStringLiteral("Paste Failed"),
         QStringLiteral("The SMIRKS string:\n\nCCO\n\ncould not be converted to a reaction")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editingtest::ShownMessage message;
        // The driver is set up before the action, so that it is in place when the message box
        // opens.
        const auto driver = editingtest::answerMessageBox(message);
        c.act();
        settle();
        // Fails if no message box appeared, which would otherwise show only as an empty title and
        // text.
        EXPECT_TRUE(driver->ran());
        EXPECT_EQ(message.title, c.title);
        EXPECT_TRUE(message.text.startsWith(c.text)) << message.text.toStdString();
        // All cases share one sketcher, so a read that altered the drawing would also make the
        // cases after it fail.
        EXPECT_EQ(view->historySize(), historySize);
        EXPECT_EQ(sketcher->controller().arrowItem()->pos(), arrowAt);
        EXPECT_EQ(view->graphicsMolecule()->atoms().size(), atomCount);
    }
}

TEST_F(ReactionSketcherSession, PastedRxnReportsItsNameAndUndoStopsAtTheEnds)
{
    QFile file(amideCouplingFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    // In the RXN header the line after $RXN is the reaction's name and the fourth line is the
    // comment. Naming one and emptying the other makes the two arguments of the signal
    // predictable.
    lines[1] = QStringLiteral("Amide coupling");
    lines[3] = QString();
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));

    QSignalSpy metadata(sketcher.get(), &GenericReactionSketcherWidget::reactionMetaDataChanged);
    chooseFromBackgroundMenu(QStringLiteral("Paste RXN"));
    // An assertion, because front() below needs at least one recorded signal.
    ASSERT_EQ(metadata.count(), 1);
    EXPECT_EQ(metadata.front().at(0).toString(), QStringLiteral("Amide coupling"));
    EXPECT_EQ(metadata.front().at(1).toString(), QString());
    ASSERT_EQ(reaction()->products().size(), 1u);

    // Clearing maps that are not there changes no SMIRKS but is still reported.
    QGuiApplication::clipboard()->clear();
    chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
    const QString unmapped = clipboardText();
    QSignalSpy changed(sketcher.get(), &GenericReactionSketcherWidget::reactionChanged);
    chooseMapping(QStringLiteral("Clear"));
    EXPECT_GE(changed.count(), 1);
    chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
    EXPECT_EQ(clipboardText(), unmapped);
    // A map number is written after a colon, as in [C:1], so text without a colon carries no maps.
    EXPECT_FALSE(unmapped.contains(QLatin1Char(':'))) << unmapped.toStdString();

    // Two edits: automatic maps, then the arrow moved under the drawing; it keeps the sides.
    chooseMapping(QStringLiteral("Automatic"));
    // Kept to tell the last two history entries apart at the end: they differ in where the arrow
    // stands.
    const QPointF mappedArrow = sketcher->controller().arrowItem()->pos();
    // An arrow is already there, so this moves it. Scene y grows downwards, so +60 lands below the
    // old centre. The product has to stay a product although the arrow no longer stands beside it.
    sketcher->controller().addArrowSymbol(
        sketcher->controller().arrowItem()->sceneBoundingRect().center() + QPointF(0, 60));
    settle();
    EXPECT_EQ(reaction()->products().size(), 1u);
    EXPECT_TRUE(child<QToolButton>("mappingOptionsButton_")->isEnabled());

    // Undo past the first state, the empty sketcher before the paste, then redo past the last.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    settle();
    // Six presses outnumber the four actions taken (paste, Clear, Automatic, arrow move), so the
    // surplus must stop at entry 0 and not run past it.
    EXPECT_EQ(sketcher->controller().historyIndex(), 0);
    EXPECT_TRUE(view->graphicsMolecule()->atoms().isEmpty());
    EXPECT_EQ(sketcher->controller().arrowItem(), nullptr);
    // One redo brings back the paste alone. The automatic maps came later, so the atoms must show
    // no number yet.
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(reaction()->products().size(), 1u);
    for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
        EXPECT_EQ(mapNumber(atom), 0);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    settle();
    // The last valid index is the size minus one; the surplus redo presses must stop there.
    EXPECT_EQ(sketcher->controller().historyIndex(),
              int(sketcher->controller().arrowHistory().size()) - 1);
    // The newest entry is the one with the moved arrow; landing on the entry before it would give
    // the recorded position.
    EXPECT_NE(sketcher->controller().arrowItem()->pos(), mappedArrow);
    EXPECT_EQ(reaction()->products().size(), 1u);
}

namespace {

/// What one undo step brings back: every shown atom with its scene position, the arrow's position
/// and the split it makes.
std::string shownStep(ChemicalDiagramWidget& view,
                      ChemicalDiagramGenericReactionController& controller)
{
    std::vector<std::string> atoms;
    const GraphicsMolecule* molecule = view.graphicsMolecule();
    for (const GraphicsAtom* atom : molecule->atoms()) {
        if (!atom->isVisible())
            continue;
        // The centre is in the molecule item's own coordinates. Mapping it to the scene also
        // catches a step that shifts the whole item and leaves its atoms where they were inside
        // it.
        const QPointF at = molecule->mapToScene(atom->centre());
        atoms.push_back(std::to_string(atom->atom()->atomicNumber()) + "@" +
                        QString::number(at.x(), 'f', 1).toStdString() + "," +
                        QString::number(at.y(), 'f', 1).toStdString());
    }
    // Sorted, because a restored drawing may list the same atoms in another order.
    std::sort(atoms.begin(), atoms.end());
    std::string shown;
    for (const std::string& atom : atoms)
        shown += atom + " ";
    // Null while no arrow is drawn, which is a state of its own and is written as "no arrow".
    const QGraphicsItem* arrow = controller.arrowItem();
    shown += arrow ? "arrow@" + QString::number(arrow->pos().x(), 'f', 1).toStdString() + "," +
                         QString::number(arrow->pos().y(), 'f', 1).toStdString()
                   : std::string("no arrow");
    // The controller must give a reaction object for an empty diagram too, since the first state
    // is recorded before any edit.
    const std::shared_ptr<GenericReaction> reaction = controller.reaction();
    shown += " reactants " + std::to_string(reaction->reactants().size()) + " products " +
             std::to_string(reaction->products().size()) + " plus " +
             std::to_string(controller.plusSigns().size());
    return shown;
}

} // namespace

TEST_F(ReactionSketcherSession, UndoBringsTheArrowBackWithTheDrawingOfItsStep)
{
    ChemicalDiagramGenericReactionController& controller = sketcher->controller();
    // Both drawing helpers click their tool button every time, as the other one leaves its own
    // tool active. Each call must amount to exactly one undo step.
    const auto drawBond = [&](QPoint from) {
        QTest::mouseClick(child<QToolButton>("drawButton_"), Qt::LeftButton);
        drag(*view, from, from + QPoint(50, 0));
        settle();
    };
    const auto placeArrow = [&](QPoint at) {
        QTest::mouseClick(child<QToolButton>("reactionArrowButton_"), Qt::LeftButton);
        hover(*view, at);
        click(*view, at);
        settle();
    };
    // states[k]: the diagram after k edits, each edit one undo step.
    std::vector<std::string> states{shownStep(*view, controller)};
    const std::function<void()> edits[] = {
        [&] {
            drawBond({80, 150});
        }, // a reactant before any arrow
        [&] {
            placeArrow({250, 150});
        }, // the first arrow
        [&] {
            drawBond({380, 150});
        }, // a product
        [&] {
            placeArrow({560, 150});
        }, // the arrow clicked past the product, which keeps its side
        [&] {
            drawBond({620, 100});
        }, // a product again
    };
    // Records six states, index 0 for the empty diagram up to 5 after the last edit. Neighbours
    // must differ, or an undo that did nothing would go unnoticed in the walk below.
    for (const auto& edit : edits) {
        const int historySize = view->historySize();
        edit();
        states.push_back(shownStep(*view, controller));
        SCOPED_TRACE(states.back());
        EXPECT_NE(states.back(), states[states.size() - 2]);
        EXPECT_EQ(view->historySize(), historySize + 1);
    }

    const auto withControl = [&](Qt::Key key) {
        // The key is captured by value because the parameter is gone by the time the returned
        // function runs.
        return [&, key] {
            view->setFocus();
            QTest::keyClick(view, key, Qt::ControlModifier);
            settle();
        };
    };
    const auto ctrlZ = withControl(Qt::Key_Z);
    const auto ctrlY = withControl(Qt::Key_Y);
    // The view's own undo and redo, as an action of the host calls them, without any key.
    const auto called = [&](void (ChemicalDiagramWidget::*slot)()) {
        // The member pointer is captured by value for the same reason as the key above.
        return [&, slot] {
            (view->*slot)();
            settle();
        };
    };
    const auto undoCall = called(&ChemicalDiagramWidget::undo);
    const auto redoCall = called(&ChemicalDiagramWidget::redo);
    // One move through the history and the index in the recorded states that must be on screen
    // after it.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int shownState;
    };
    // The walk goes down to 0 and up to 5, pushing once past each end, then back to 3 for a new
    // edit. From there the expected order matches a list of states 0, 1, 2, 3, 4, 5, 3, 6: state 3
    // is stored again before the edit makes 6. Undo from 6 thus gives 3, 5, 4, and redo gives 5,
    // 3, 6.
    const Step steps[] = {
        {"first Ctrl+Z, storing the live state", ctrlZ, 4},
        {"Ctrl+Z over the arrow move", ctrlZ, 3},
        {"undo call", undoCall, 2},
        {"Ctrl+Z over the first arrow", ctrlZ, 1},
        {"Ctrl+Z to the oldest", ctrlZ, 0},
        {"Ctrl+Z at the oldest", ctrlZ, 0},
        {"Ctrl+Y", ctrlY, 1},
        {"redo call", redoCall, 2},
        {"Ctrl+Y", ctrlY, 3},
        {"Ctrl+Y", ctrlY, 4},
        {"Ctrl+Y to the live state", ctrlY, 5},
        {"Ctrl+Y at the newest", ctrlY, 5},
        {"undo call", undoCall, 4},
        {"Ctrl+Z", ctrlZ, 3},
        // An edit after undo is appended: undo walks back through it, then through the entries
        // undone before, in list order.
        {"edit after undo",
         [&] {
             saveScreenshot(*view, QStringLiteral("reaction-sketcher-undo-arrow.png"));
             placeArrow({300, 200});
             // Adds index 6, which the loop reads for this same step. The state must therefore be
             // looked up after the action has run.
             states.push_back(shownStep(*view, controller));
             EXPECT_NE(states.back(), states[3]);
         },
         6},
        {"first Ctrl+Z after the edit after undo", ctrlZ, 3},
        {"Ctrl+Z into the entries undone before", ctrlZ, 5},
        {"undo call", undoCall, 4},
        {"redo call", redoCall, 5},
        {"Ctrl+Y", ctrlY, 3},
        {"Ctrl+Y to the live state", ctrlY, 6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // A new spy for each step starts its count at zero.
        QSignalSpy changed(&controller, &ChemicalDiagramGenericReactionController::reactionChanged);
        step.act();
        EXPECT_EQ(shownStep(*view, controller), states[step.shownState]);
        // The signal is expected even for the presses at the oldest and newest entry, where the
        // picture does not change.
        EXPECT_GE(changed.count(), 1);
    }
}

TEST_F(ReactionSketcherSession, ResetCleanAndAPasteAreEachAStepThatUndoTakesBack)
{
    ChemicalDiagramGenericReactionController& controller = sketcher->controller();
    QFile file(amideCouplingFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString rxn = QString::fromUtf8(file.readAll());
    // Refills the clipboard on each call, so it can be used both for the first drawing and as a
    // replacement later.
    const auto pasteRxn = [&] {
        QGuiApplication::clipboard()->setText(rxn);
        chooseFromBackgroundMenu(QStringLiteral("Paste RXN"));
        settle();
    };
    // Returns the click as a function to run later. The button's name is captured as a pointer,
    // which is fine for the string literals passed in.
    const auto press = [&](const char* button) {
        return [&, button] {
            QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
            settle();
        };
    };
    const auto withControl = [&](Qt::Key key) {
        view->setFocus();
        QTest::keyClick(view, key, Qt::ControlModifier);
        settle();
    };
    pasteRxn();
    // The arrow moved under the drawing, for Clean to put back between the sides.
    controller.addArrowSymbol(controller.arrowItem()->sceneBoundingRect().center() +
                              QPointF(0, 60));
    settle();
    struct Replacement
    {
        const char* what;
        std::function<void()> act;
    };
    // The order matters, as each replacement starts from what the redo of the one before left.
    // Clean comes first, while the arrow is still out of place and there is something to put
    // right; the paste then has to differ from what Reset left.
    const Replacement replacements[] = {
        {"Clean", press("cleanButton_")},
        {"Reset", press("resetButton_")},
        {"a pasted reaction over the drawing", pasteRxn},
    };
    for (const Replacement& replacement : replacements) {
        SCOPED_TRACE(replacement.what);
        const std::string before = shownStep(*view, controller);
        const int historySize = view->historySize();
        replacement.act();
        const std::string after = shownStep(*view, controller);
        EXPECT_NE(after, before);
        // However much a replacement changes, it must be one step, so that a single Ctrl+Z
        // restores the text taken before it and a single Ctrl+Y the text taken after it.
        EXPECT_EQ(view->historySize(), historySize + 1);
        withControl(Qt::Key_Z);
        EXPECT_EQ(shownStep(*view, controller), before);
        withControl(Qt::Key_Y);
        EXPECT_EQ(shownStep(*view, controller), after);
    }
    saveScreenshot(*view, QStringLiteral("reaction-sketcher-undo-replacements.png"));
}

TEST_F(ReactionSketcherSession, AtomMenuEditsTheAtomUnderItAndReportsTheChange)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("CC(=O)O.NC>>CC(=O)NC"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    settle();
    // value(0) gives a null pointer for an empty list, so a missing atom ends in the assertion
    // below and not in an invalid access.
    GraphicsAtom* nitrogen = atomsOf(true, 7).value(0);
    ASSERT_NE(nitrogen, nullptr);
    ASSERT_FALSE(nitrogen->isSelected());
    // A selected acid oxygen is edited together with the atom under the menu.
    GraphicsAtom* selectedOxygen = atomsOf(true, 8).value(0);
    ASSERT_NE(selectedOxygen, nullptr);
    selectedOxygen->setSelected(true);

    QSignalSpy changed(sketcher.get(), &GenericReactionSketcherWidget::reactionChanged);
    const std::string before = [this] {
        QGuiApplication::clipboard()->clear();
        chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
        return clipboardText().toStdString();
    }();
    // Drops whatever the copy may have reported, so that the count below belongs to the charge
    // edit.
    changed.clear();
    // Arranged before the event is sent, since the event is what opens the menu.
    pickFromNextMenu({QStringLiteral("Charge"), QStringLiteral("+1")});
    const QPoint at = viewPointOf(*view, nitrogen);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(view->viewport(), &event);
    settle();
    EXPECT_GE(changed.count(), 1);

    QGuiApplication::clipboard()->clear();
    chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
    const std::string after = clipboardText().toStdString();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("+"), std::string::npos) << after;
    std::unique_ptr<RDKit::ChemicalReaction> read(RDKit::RxnSmartsToChemicalReaction(after));
    ASSERT_TRUE(read) << after;
    const std::multiset<int> charged = positiveReactantElements(*read);
    // Nitrogen (7) from under the menu and the selected oxygen (8), with nothing else on the
    // reactant side. The loop below checks that the same elements in the product stayed neutral.
    EXPECT_EQ(charged, (std::multiset<int>{7, 8})) << after;
    for (const RDKit::Atom* atom : read->getProducts()[0]->atoms())
        EXPECT_EQ(atom->getFormalCharge(), 0) << after;
    // Deselected so that only the nitrogen is selected for the cancelled edit.
    selectedOxygen->setSelected(false);

    // A cancelled dialog changes nothing and reports nothing.
    nitrogen->setSelected(true);
    changed.clear();
    {
        const auto driver = editingtest::finishDialog(false);
        // Called by name through Qt's meta-object system, so a renamed slot still compiles and
        // fails only at run time, where the driver check below reports it.
        QMetaObject::invokeMethod(sketcher.get(), "onEditCharge");
        settle();
        EXPECT_TRUE(driver->ran());
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ReactionSketcherSession, AtomMenuEditLeavesOutTheAtomUnderItWhenItIsGone)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("CC(=O)O.NC>>CC(=O)NC"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    settle();
    GraphicsAtom* nitrogen = atomsOf(true, 7).value(0);
    GraphicsAtom* selectedOxygen = atomsOf(true, 8).value(0);
    ASSERT_TRUE(nitrogen && selectedOxygen);
    selectedOxygen->setSelected(true);

    // While the menu is open the atom under it goes (as a layout run from the menu may do).
    const QPointer<ChemicalDiagramWidget> diagram(view);
    // The timer fires while the menu is open. It removes the atom and only then picks the charge
    // entry, so the edit runs with its atom already gone. The guarded pointer turns null if the
    // widget is destroyed first, and without an open menu nothing is done.
    QTimer::singleShot(20, [diagram, nitrogen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !diagram)
            return;
        diagram->graphicsMolecule()->removeAtom(nitrogen);
        pickFromNextMenu({QStringLiteral("Charge"), QStringLiteral("+1")}, menu);
    });
    // The position has to be worked out now, because the atom must not be used again once the
    // timer has removed it.
    const QPoint at = viewPointOf(*view, nitrogen);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    settle();

    // Shows that the timer found the menu and removed the atom; otherwise the charge check below
    // would be testing an ordinary edit.
    ASSERT_TRUE(atomsOf(true, 7).isEmpty());
    QGuiApplication::clipboard()->clear();
    chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
    const std::string after = clipboardText().toStdString();
    std::unique_ptr<RDKit::ChemicalReaction> read(RDKit::RxnSmartsToChemicalReaction(after));
    ASSERT_TRUE(read) << after;
    const std::multiset<int> charged = positiveReactantElements(*read);
    EXPECT_EQ(charged, (std::multiset<int>{8})) << "only the selected oxygen: " << after;
}

TEST_F(ReactionSketcherSession, CopiedImageShowsTheWholeReaction)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("CCO.CN>>CCNC"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    settle();
    QGuiApplication::clipboard()->clear();
    chooseFromBackgroundMenu(QStringLiteral("Copy Image"));
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 1000);
    image.save(QDir(QStringLiteral(VARNEX_TEST_OUTPUT_DIR))
                   .filePath(QStringLiteral("reaction-sketcher-image.png")));
    // The arrow is drawn in black between the components.
    const int middleRow = image.height() / 2;
    // Counts pixels on the middle row with a grey value under 60 on the scale of 0 to 255; each
    // comparison adds 0 or 1. One dark pixel is enough, as the exact place of the arrow is not
    // fixed here.
    int dark = 0;
    for (int x = 0; x < image.width(); ++x)
        dark += qGray(image.pixel(x, middleRow)) < 60;
    EXPECT_GT(dark, 0);
}

// Mapped atoms are bracket atoms without hydrogens: pasted and copied back, aromatic rings must
// stay aromatic (so that the reaction still finds benzene rings) and a trans double bond trans.
TEST_F(ReactionSketcherSession, PastedMappedAtomsKeepAromaticityAndDoubleBondStereo)
{
    QGuiApplication::clipboard()->setText(
        QStringLiteral("[C:1]/[C:2]=[C:3]/[C:4]>>[C:1][C:2][C:3][C:4]"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(reaction()->reactants().size(), 1u);
    // Looks at the reaction itself, before any copy, so that stereo lost on pasting is told apart
    // from stereo lost on copying.
    EXPECT_EQ(
        findSubstructureConstraints<DoubleBondStereoConstraint>(reaction()->reactants()[0]).size(),
        1u);
    QGuiApplication::clipboard()->clear();
    chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
    // A slash is how SMILES and SMARTS write the direction of the bonds next to a double bond;
    // without one the trans form is lost.
    EXPECT_NE(clipboardText().indexOf(QLatin1Char('/')), -1) << clipboardText().toStdString();

    QGuiApplication::clipboard()->setText(QStringLiteral("[c:1]1ccccc1>>[c:1]1ccccc1Cl"));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(reaction()->reactants().size(), 1u);
    ASSERT_EQ(reaction()->products().size(), 1u);
    QGuiApplication::clipboard()->clear();
    chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
    const std::string smirks = clipboardText().toStdString();
    std::unique_ptr<RDKit::ChemicalReaction> read(RDKit::RxnSmartsToChemicalReaction(smirks));
    ASSERT_TRUE(read) << smirks;
    ASSERT_EQ(read->getNumReactantTemplates(), 1u) << smirks;
    // RDKit reads these rings as aromatic, so a copied template whose ring atoms were written as
    // aliphatic carbons would not match them.
    const std::unique_ptr<RDKit::RWMol> benzene(RDKit::SmilesToMol("c1ccccc1"));
    const std::unique_ptr<RDKit::RWMol> chlorobenzene(RDKit::SmilesToMol("Clc1ccccc1"));
    RDKit::MatchVectType match;
    EXPECT_TRUE(RDKit::SubstructMatch(*benzene, *read->getReactants()[0], match)) << smirks;
    EXPECT_TRUE(RDKit::SubstructMatch(*chlorobenzene, *read->getProducts()[0], match)) << smirks;
}

namespace {

/// What RDKit's RunReactants makes of acetic acid, with each amine where the reaction takes a
/// second reactant: per amine, the sorted SMILES of every outcome's products.
std::vector<std::multiset<std::string>> rdkitProducts(const std::string& smirks)
{
    // Parsed here only to count the reactant templates; the outcomes are computed from the text
    // itself.
    const std::unique_ptr<RDKit::ChemicalReaction> reaction(
        RDKit::RxnSmartsToChemicalReaction(smirks));
    // An empty result cannot equal the four entries of a readable reaction, so a copy that gives
    // no reaction fails the comparison.
    if (!reaction)
        return {};
    std::vector<std::multiset<std::string>> made;
    // Ammonia, a primary, a secondary and an aromatic amine differ in how many hydrogens the
    // nitrogen has, so a copy that wrongly fixed a hydrogen count would lose outcomes for some of
    // them. A reaction with one template runs on the acid alone and gives the same entry four
    // times.
    for (const char* amine : {"N", "CN", "CNC", "Nc1ccccc1"}) {
        std::vector<std::string> reactants{"CC(=O)O"};
        if (reaction->getNumReactantTemplates() == 2)
            reactants.push_back(amine);
        made.push_back(rdkitOutcomes(smirks, reactants));
    }
    return made;
}

} // namespace

// A reaction RDKit wrote, pasted as RXN and copied as SMIRKS, runs in RDKit as the original does,
// before and after automatic mapping, with the host showing heteroatom hydrogens or not; no
// hydrogen the sketcher added for the picture is written or mapped.
TEST(ReactionSketcherShownHydrogens, PastedRxnCopiedAsSmirksRunsAsTheOriginal)
{
    // The first row takes two reactants and maps the nitrogen; the second takes only the acid, and
    // its nitrogen is new and unmapped in the product.
    const struct
    {
        const char* smarts;
        const char* screenshot;
    } rows[] = {{"[C:1](=[O:2])O.[N:3]>>[C:1](=[O:2])[N:3]", "reaction-shown-hydrogens-amine"},
                {"[*:1]C(=O)O>>[*:1]C(=O)N", "reaction-shown-hydrogens-amide"}};
    for (const auto& row : rows) {
        const std::string original = row.smarts;
        SCOPED_TRACE(original);
        const std::vector<std::multiset<std::string>> expected = rdkitProducts(original);
        ASSERT_FALSE(expected.empty());
        // Without outcomes for every amine, a copy that does not react at all could compare equal
        // to the original.
        for (const auto& outcomes : expected)
            ASSERT_FALSE(outcomes.empty()) << "RDKit runs the original";
        const std::string block = rdkitRxnBlock(original);
        ASSERT_FALSE(block.empty());
        // Indexed by the loop's bool: 0 for hidden hydrogens, 1 for shown. Declared outside the
        // loop so that both results can be compared after it.
        std::string copied[2];
        std::string mapped[2];
        for (const bool shown : {false, true}) {
            SCOPED_TRACE(shown ? "heteroatom hydrogens shown" : "heteroatom hydrogens hidden");
            const varnextest::ScopedTestSettings settings;
            // Written before the sketcher is set up, so that it starts with this value; the flag
            // check below confirms that it did.
            QSettings().setValue(showHeteroHydrogensKey, shown);
            // Each pass needs a fresh sketcher inside one test, so the fixture is created by hand.
            // Google Test leaves TestBody pure virtual, hence the empty override, and does not
            // call SetUp for an object it did not make. Declared after the settings, the session
            // is destroyed before they are.
            struct : ReactionSketcherSession
            {
                void TestBody() override {}
            } session;
            session.SetUp();
            ASSERT_EQ((session.view->settings().flags() & ShowHeteroHydrogens) != 0, shown);
            QGuiApplication::clipboard()->setText(QString::fromStdString(block));
            session.chooseFromBackgroundMenu(QStringLiteral("Paste RXN"));
            ASSERT_FALSE(session.reaction()->products().empty());

            session.chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
            copied[shown] = session.clipboardText().toStdString();
            EXPECT_EQ(copied[shown].find("[H"), std::string::npos) << copied[shown];
            // Compares what the reactions do and not how they are written, since the copy may
            // spell the same reaction differently.
            EXPECT_EQ(rdkitProducts(copied[shown]), expected) << copied[shown];

            session.chooseMapping(QStringLiteral("Automatic"));
            // Hydrogens drawn for the picture are atoms of the diagram too, so automatic mapping
            // could number them; that would bring them into the SMIRKS.
            for (const GraphicsAtom* atom : session.view->graphicsMolecule()->atoms()) {
                if (atom->atom()->atomicNumber() == 1) {
                    EXPECT_EQ(mapNumber(atom), 0) << "a hydrogen the sketcher added is mapped";
                }
            }
            session.chooseFromBackgroundMenu(QStringLiteral("Copy SMIRKS"));
            mapped[shown] = session.clipboardText().toStdString();
            EXPECT_EQ(mapped[shown].find("[H"), std::string::npos) << mapped[shown];
            EXPECT_EQ(rdkitProducts(mapped[shown]), expected) << mapped[shown];
            if (shown) {
                EXPECT_FALSE(
                    saveScreenshot(*session.view, QString::fromLatin1(row.screenshot) + ".png")
                        .isEmpty());
            }
        }
        // Here the text itself must match: showing hydrogens is a matter of display and may not
        // alter a character of the copy, mapped or not.
        EXPECT_EQ(copied[true], copied[false]);
        EXPECT_EQ(mapped[true], mapped[false]);
    }
}
