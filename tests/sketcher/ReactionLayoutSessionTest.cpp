// Layout actions in the reaction sketcher (Clean, the arrow tool, fit, the wheel) move drawings
// but keep every component's side and every map; undo brings the maps of its step back exactly;
// a reaction read into the empty sketcher is a step; the mapping menu leaves the keys on the
// drawing.

#include "ReactionSketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Atom.h"
#include "molfiles/GenericReaction.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/GenericReactionSketcherWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsItem>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace reactiontest;
using namespace sketchertest;

namespace {

const std::string acidAndAmine = "[C:1](=[O:2])O.[N:3]>>[C:1](=[O:2])[N:3]";

struct ReactionLayoutSession : ReactionSketcherSession
{
    void pasteRxnOf(const std::string& smarts)
    {
        QGuiApplication::clipboard()->setText(QString::fromStdString(rdkitRxnBlock(smarts)));
        chooseFromBackgroundMenu(QStringLiteral("Paste RXN"));
    }

    void pressButton(const char* name)
    {
        QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton);
        settle();
    }

    void placeArrowAt(QPoint at)
    {
        pressButton("reactionArrowButton_");
        hover(*view, at);
        click(*view, at);
        settle();
    }

    /// The one shown atom of the element on that side.
    GraphicsAtom* onlyAtom(bool reactantSide, int element)
    {
        const QList<GraphicsAtom*> atoms = atomsOf(reactantSide, element);
        EXPECT_EQ(atoms.size(), 1) << element;
        return atoms.isEmpty() ? nullptr : atoms.front();
    }

    /// The carbon bonded to the oxygen on that side.
    GraphicsAtom* carbonOnOxygen(bool reactantSide)
    {
        for (GraphicsAtom* atom : atomsOf(reactantSide, 6))
            if (!atom->neighboursOfElement(8).isEmpty())
                return atom;
        return nullptr;
    }

    void wheelNotch(QPoint at)
    {
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        settle();
    }

    QPointF arrowPosition() const { return sketcher->controller().arrowItem()->pos(); }
};

} // namespace

// The arrow tool moves the arrow: clicked over a reactant it stays between the sides, at the
// height of the click, and no map is lost.
TEST_F(ReactionLayoutSession, AnArrowClickedUnderAReactantKeepsEverySideAndMap)
{
    pasteRxnOf(acidAndAmine);
    const std::string before = copiedSmirks();
    ASSERT_NE(before.find(":3]"), std::string::npos) << before;
    GraphicsAtom* amine = onlyAtom(true, 7);
    ASSERT_NE(amine, nullptr);
    const QPoint below = viewPointOf(*view, amine) + QPoint(0, 40);
    const int historySize = view->historySize();

    placeArrowAt(below);
    EXPECT_EQ(copiedSmirks(), before);
    EXPECT_EQ(mapNumber(amine), 3);
    EXPECT_EQ(view->historySize(), historySize + 1);
    EXPECT_NEAR(view->mapFromScene(arrowPosition()).y(), below.y(), 1.0)
        << "the arrow goes to the height of the click";
    saveScreenshot(*view, QStringLiteral("reaction-arrow-under-amine.png"));

    pressWithControl(Qt::Key_Z);
    EXPECT_EQ(copiedSmirks(), before);
}

// With one side empty the arrow decides the sides, as it did when first placed.
TEST_F(ReactionLayoutSession, AnArrowPlacedWhileOneSideIsEmptySplitsByPosition)
{
    pasteRxnOf(acidAndAmine);
    const QPoint rightOfAll = view->mapFromScene(
        view->graphicsMolecule()->sceneBoundingRect().topRight() + QPointF(30, 0));
    sketcher->controller().setArrowPosition(view->mapToScene(rightOfAll), true);
    ASSERT_TRUE(reaction()->products().empty());

    GraphicsAtom* amine = nullptr;
    for (GraphicsAtom* nitrogen : atomsOf(true, 7))
        if (nitrogen->neighboursOfElement(6).isEmpty())
            amine = nitrogen;
    ASSERT_NE(amine, nullptr);
    placeArrowAt(viewPointOf(*view, amine) - QPoint(30, 0));
    EXPECT_EQ(reaction()->reactants().size(), 1u);
    EXPECT_EQ(reaction()->products().size(), 2u);
}

// Clean after a chemist's mixed session: the written reaction is the same before and after,
// sides and maps included.
TEST_F(ReactionLayoutSession, CleanAfterAMixedSessionKeepsTheWrittenReaction)
{
    struct Step
    {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"RXN pasted",
         [&] {
             pasteRxnOf(acidAndAmine);
         }},
        {"bond drawn from the amide N and made double",
         [&] {
             pressButton("drawButton_");
             const QPoint nitrogen = viewPointOf(*view, onlyAtom(false, 7));
             drag(*view, nitrogen, nitrogen + QPoint(0, 45));
             settle();
             GraphicsAtom* amideNitrogen = onlyAtom(false, 7);
             GraphicsBond* drawn = nullptr;
             for (GraphicsBond* bond : heavyBonds(*view)) {
                 GraphicsAtom* other = bond->beginAtom() == amideNitrogen ? bond->endAtom()
                                       : bond->endAtom() == amideNitrogen ? bond->beginAtom()
                                                                          : nullptr;
                 if (other && other->neighboursOfElement(8).isEmpty())
                     drawn = bond;
             }
             ASSERT_NE(drawn, nullptr);
             click(*view, viewPointOf(*view, drawn));
             settle();
         }},
        {"S typed on the acid's hydroxyl O",
         [&] {
             pressButton("selectButton_");
             for (GraphicsAtom* oxygen : atomsOf(true, 8))
                 if (mapNumber(oxygen) == 0)
                     retype(*view, oxygen, QStringLiteral("S"));
         }},
        {"cyclohexane placed below the acid",
         [&] {
             QMetaObject::invokeMethod(sketcher.get(), "onCyclohexaneTemplateClicked");
             const QPoint at = viewPointOf(*view, carbonOnOxygen(true)) + QPoint(0, 90);
             hover(*view, at);
             click(*view, at);
             settle();
         }},
        {"arrow placed by a click",
         [&] {
             placeArrowAt(view->mapFromScene(arrowPosition()) + QPoint(10, 10));
         }},
        {"maps cleared",
         [&] {
             chooseMapping(QStringLiteral("Clear"));
         }},
        {"one map drawn by hand",
         [&] {
             chooseMapping(QStringLiteral("By hand"));
             drag(*view, viewPointOf(*view, carbonOnOxygen(true)),
                  viewPointOf(*view, carbonOnOxygen(false)));
             settle();
         }},
        {"automatic mapping",
         [&] {
             chooseMapping(QStringLiteral("Automatic"));
         }},
        {"lasso move of the product",
         [&] {
             pressButton("selectButton_");
             QRectF product;
             for (int element : {6, 7, 8})
                 for (GraphicsAtom* atom : atomsOf(false, element))
                     product |= atom->sceneBoundingRect();
             const QRect lasso = view->mapFromScene(product.adjusted(-6, -6, 6, 6)).boundingRect();
             drag(*view, lasso.bottomRight(), lasso.topLeft());
             settle();
             drag(*view, viewPointOf(*view, onlyAtom(false, 7)),
                  viewPointOf(*view, onlyAtom(false, 7)) + QPoint(15, 10));
             settle();
         }},
        {"a wheel notch",
         [&] {
             wheelNotch(QPoint(200, 150));
         }},
        {"double click on the amide C=O",
         [&] {
             GraphicsAtom* carbon = carbonOnOxygen(false);
             ASSERT_NE(carbon, nullptr);
             GraphicsAtom* oxygen = carbon->neighboursOfElement(8).front();
             for (GraphicsBond* bond : heavyBonds(*view))
                 if ((bond->beginAtom() == carbon && bond->endAtom() == oxygen) ||
                     (bond->endAtom() == carbon && bond->beginAtom() == oxygen)) {
                     const QPoint at = viewPointOf(*view, bond);
                     hover(*view, at);
                     QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                 }
             settle();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
    }
    saveScreenshot(*view, QStringLiteral("reaction-mixed-session-before-clean.png"));
    const std::string before = copiedSmirks();
    ASSERT_NE(before.find(">>"), std::string::npos);
    pressButton("cleanButton_");
    saveScreenshot(*view, QStringLiteral("reaction-mixed-session-after-clean.png"));
    EXPECT_EQ(copiedSmirks(), before);
    pressWithControl(Qt::Key_Z);
    EXPECT_EQ(copiedSmirks(), before);
}

// Each undo step gives back the maps it kept, numbers and all; redo gives the later ones again.
TEST_F(ReactionLayoutSession, UndoAndRedoGiveBackTheMapsOfEveryStep)
{
    // Map 3 is free: automatic mapping numbers the amine's nitrogen 3, not 4.
    pasteRxnOf("[C:1](=[O:2])O.[N:4]>>[C:1](=[O:2])[N:4]");
    std::vector<std::string> states{copiedSmirks()};
    ASSERT_NE(states.back().find(":4]"), std::string::npos) << states.back();
    struct Edit
    {
        const char* what;
        std::function<void()> act;
    };
    const Edit edits[] = {
        {"Clean",
         [&] {
             pressButton("cleanButton_");
         }},
        {"automatic mapping",
         [&] {
             chooseMapping(QStringLiteral("Automatic"));
         }},
        {"the acid's hydroxyl O mapped by hand onto the amide O",
         [&] {
             chooseMapping(QStringLiteral("By hand"));
             GraphicsAtom* hydroxyl = nullptr;
             for (GraphicsAtom* oxygen : atomsOf(true, 8))
                 if (mapNumber(oxygen) == 0)
                     hydroxyl = oxygen;
             ASSERT_NE(hydroxyl, nullptr);
             drag(*view, viewPointOf(*view, hydroxyl), viewPointOf(*view, onlyAtom(false, 8)));
             settle();
         }},
        {"maps cleared",
         [&] {
             chooseMapping(QStringLiteral("Clear"));
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        edit.act();
        states.push_back(copiedSmirks());
    }
    EXPECT_EQ(states[1], states[0]) << "Clean keeps the maps";
    EXPECT_EQ(states[2].find(":4]"), std::string::npos) << states[2];
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        SCOPED_TRACE("Ctrl+Z back to state " + std::to_string(i));
        pressWithControl(Qt::Key_Z);
        EXPECT_EQ(copiedSmirks(), states[i]);
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE("Ctrl+Y on to state " + std::to_string(i));
        pressWithControl(Qt::Key_Y);
        EXPECT_EQ(copiedSmirks(), states[i]);
    }
    saveScreenshot(*view, QStringLiteral("reaction-undo-maps.png"));
}

// The first reaction read into the empty sketcher is an undo step like any later one.
TEST_F(ReactionLayoutSession, TheFirstReactionReadIntoTheEmptySketcherIsAStep)
{
    struct Read
    {
        const char* what;
        std::function<void()> act;
    };
    const Read reads[] = {
        {"RXN pasted from the menu",
         [&] {
             pasteRxnOf(acidAndAmine);
         }},
        {"SMIRKS pasted with Ctrl+V",
         [&] {
             pasteWithKeys(QString::fromStdString(acidAndAmine));
         }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.what);
        SetUp();
        ASSERT_TRUE(view->graphicsMolecule()->atoms().isEmpty());
        read.act();
        const std::string pasted = copiedSmirks();
        ASSERT_NE(pasted.find(">>"), std::string::npos);
        pressWithControl(Qt::Key_Z);
        EXPECT_TRUE(view->graphicsMolecule()->atoms().isEmpty());
        EXPECT_EQ(sketcher->controller().arrowItem(), nullptr);
        pressWithControl(Qt::Key_Y);
        EXPECT_EQ(copiedSmirks(), pasted);
        EXPECT_NE(sketcher->controller().arrowItem(), nullptr);
    }
}

// A choice in the mapping menu leaves the keys on the drawing, wherever they were before:
// Ctrl+Z, pressed where the focus is, takes the choice back.
TEST_F(ReactionLayoutSession, CtrlZAfterTheMappingMenuReachesTheDrawing)
{
    sketcher->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sketcher.get()));
    pasteRxnOf(acidAndAmine);
    const std::string pasted = copiedSmirks();
    for (const char* choice : {"By hand", "Clear"}) {
        SCOPED_TRACE(choice);
        // The keys were elsewhere, as after a tab to a tool button.
        child<QAbstractButton>("selectButton_")->setFocus(Qt::TabFocusReason);
        chooseMapping(QString::fromLatin1(choice));
        // The window's focus widget, which gets the keys once the window is active again (a
        // busy machine may delay that after the menu).
        EXPECT_TRUE(QTest::qWaitFor([&] { return sketcher->focusWidget() == view; }, 2000));
        if (QString::fromLatin1(choice) == QStringLiteral("By hand")) {
            // The acid's hydroxyl O takes map 2 from the carbonyl O.
            GraphicsAtom* hydroxyl = nullptr;
            for (GraphicsAtom* oxygen : atomsOf(true, 8))
                if (mapNumber(oxygen) == 0)
                    hydroxyl = oxygen;
            ASSERT_NE(hydroxyl, nullptr);
            drag(*view, viewPointOf(*view, hydroxyl), viewPointOf(*view, onlyAtom(false, 8)));
            settle();
            EXPECT_EQ(sketcher->focusWidget(), view);
        }
        ASSERT_NE(copiedSmirks(), pasted);
        QWidget* focused = sketcher->focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(copiedSmirks(), pasted);
    }
}

// A double bond read without cis/trans that gains atoms by drawing writes what the same
// drawing pasted writes, and Clean keeps that text.
TEST_F(ReactionLayoutSession, ADoubleBondThatGainsAtomsByDrawingWritesWhatItsPasteWrites)
{
    struct Case
    {
        const char* what;
        std::string read;
        /// The side and element of the atoms drawn on.
        bool reactantSide;
        int element;
    };
    const Case cases[] = {
        {"the amide's carbonyl O", acidAndAmine, false, 8},
        {"both ends of an alkene", "C=C>>CC", true, 6},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        SetUp();
        pasteWithKeys(QString::fromStdString(row.read));
        pressButton("drawButton_");
        for (GraphicsAtom* atom : atomsOf(row.reactantSide, row.element)) {
            const QPoint from = viewPointOf(*view, atom);
            drag(*view, from, from + QPoint(0, -45));
            settle();
        }
        const std::string drawn = copiedSmirks();
        EXPECT_EQ(drawn.find("/?"), std::string::npos) << drawn;
        pressButton("cleanButton_");
        EXPECT_EQ(copiedSmirks(), drawn) << "Clean keeps the text";
        pasteWithKeys(QString::fromStdString(drawn));
        EXPECT_EQ(copiedSmirks(), drawn) << "the paste of the drawing writes the same";
    }
}

// Clean keeps a shown arrow and every component's side, also with one side empty or with
// components that lie flat on one line.
TEST_F(ReactionLayoutSession, CleanKeepsTheArrowAndTheSidesWhenASideIsEmptyOrFlat)
{
    struct Case
    {
        const char* what;
        const char* read;
        /// Where the arrow goes before Clean: 1 right of everything, -1 left, 0 where it is.
        int arrowSide;
    };
    const Case cases[] = {
        {"reactants only", "CCO>>CC=O", 1},
        {"products only", "CCO>>CC=O", -1},
        {"flat components", "CC>>CC", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        SetUp();
        pasteWithKeys(QString::fromLatin1(row.read));
        if (row.arrowSide != 0) {
            const QRectF drawing = view->graphicsMolecule()->sceneBoundingRect();
            sketcher->controller().setArrowPosition(row.arrowSide > 0
                                                        ? drawing.topRight() + QPointF(30, 0)
                                                        : drawing.topLeft() - QPointF(30, 0),
                                                    true);
        }
        const std::shared_ptr<GenericReaction> before = reaction();
        ASSERT_NE(sketcher->controller().arrowItem(), nullptr);
        if (row.arrowSide == 0) {
            EXPECT_EQ(before->reactants().size(), 1u);
            EXPECT_EQ(before->products().size(), 1u) << "the read product stays a product";
        }
        const std::string smirks = copiedSmirks();

        pressButton("cleanButton_");
        ASSERT_NE(sketcher->controller().arrowItem(), nullptr);
        EXPECT_TRUE(sketcher->controller().arrowItem()->isVisible());
        const std::shared_ptr<GenericReaction> after = reaction();
        EXPECT_EQ(after->reactants().size(), before->reactants().size());
        EXPECT_EQ(after->products().size(), before->products().size());
        EXPECT_EQ(copiedSmirks(), smirks);
    }
    saveScreenshot(*view, QStringLiteral("reaction-clean-flat-components.png"));
}

// A ring placed with one corner just off a drawn atom fuses with that atom instead of lying
// on top of it.
TEST_F(ReactionLayoutSession, ARingPlacedJustOffAnAtomFusesWithIt)
{
    const QPoint at(300, 200);
    const auto heavyAtoms = [&] {
        QList<GraphicsAtom*> atoms;
        for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
            if (!isHydrogenAtomItem(atom))
                atoms.append(atom);
        return atoms;
    };
    const auto placeRing = [&] {
        QMetaObject::invokeMethod(sketcher.get(), "onCyclohexaneTemplateClicked");
        hover(*view, at);
        click(*view, at);
        settle();
    };
    placeRing();
    const QList<GraphicsAtom*> ring = heavyAtoms();
    ASSERT_EQ(ring.size(), 6);
    const QPointF corner = ring.front()->sceneBoundingRect().center();
    const QPointF centre = view->mapToScene(at);
    pressWithControl(Qt::Key_Z);
    ASSERT_TRUE(view->graphicsMolecule()->atoms().isEmpty());

    // A bond outwards from 6 px beside where the corner was.
    pressButton("drawButton_");
    const QPoint start = view->mapFromScene(corner) + QPoint(5, 3);
    const QLineF outwards = QLineF(centre, corner).unitVector();
    drag(*view, start, start + (QPointF(outwards.dx(), outwards.dy()) * 45).toPoint());
    settle();
    ASSERT_EQ(heavyAtoms().size(), 2);

    placeRing();
    const QList<GraphicsAtom*> atoms = heavyAtoms();
    EXPECT_EQ(atoms.size(), 7) << "one ring corner is the bond's atom";
    const double near = 0.25 * view->graphicsMolecule()->settings().bondLength();
    for (int i = 0; i < atoms.size(); ++i)
        for (int j = i + 1; j < atoms.size(); ++j)
            EXPECT_GE(QLineF(atoms[i]->centre(), atoms[j]->centre()).length(), near);
    saveScreenshot(*view, QStringLiteral("reaction-ring-fused-off-atom.png"));
}
