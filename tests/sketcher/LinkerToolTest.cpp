// The linker tool on a shown query drawing: clicks on bonds convert them to labelled linkers,
// drags draw linkers of snapped lengths and directions, each gesture one undo step.

#include "SketcherToolTestSupport.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "sketcher/ChemistrySketcherLinkerTool.h"
#include "smarts/SmartsReader.h"

#include <QApplication>
#include <QLineF>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace sketchertest;

namespace {

// The tool is built on a raw pointer to the view. It is declared after the view, so the fixture
// lets go of its share of the tool before the view is destroyed.
class LinkerToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = shownView();
        view->setOption(QueryMode, true);
    }

    // Each call replaces the query and installs a new tool, so a test can call it again to start
    // over. A failed ASSERT leaves only this helper; the calling test runs on.
    void show(const std::string& smarts)
    {
        const auto query = parseSmartsQuery(smarts);
        ASSERT_TRUE(query) << smarts;
        view->setQuery(query, 0);
        tool = boost::make_shared<ChemistrySketcherLinkerTool>(view.get(), true);
        view->setTool(tool);
        // Handles pending events before a test takes its first view coordinates from the drawing.
        QApplication::processEvents();
    }

    GraphicsMolecule* scene() const { return view->graphicsMolecule(); }
    QList<GraphicsLinker*> linkers() const { return scene()->linkers(); }

    GraphicsAtom* heavyAtom(int index) const { return heavyAtomAt(*view, index); }

    static QPointF scenePointOf(const GraphicsAtom* atom)
    {
        return atom->mapToScene(atom->boundingRect().center());
    }

    std::unique_ptr<ChemicalDiagramWidget> view;
    boost::shared_ptr<ChemistrySketcherLinkerTool> tool;
};

TEST_F(LinkerToolTest, ClickOnBondReplacesItByTheNextFreeLinker)
{
    show("CCCCN");
    const QList<GraphicsBond*> bonds = heavyBonds(*view);
    ASSERT_EQ(bonds.size(), 4);
    GraphicsAtom* first = bonds[0]->beginAtom();
    GraphicsAtom* second = bonds[0]->endAtom();
    // Converting a bond must keep both end atoms: CCCCN starts with five heavy atoms and four
    // bonds and ends with five atoms, three bonds and one linker.
    const int atoms = heavyAtomCount(*view);

    click(*view, viewPointOf(*view, bonds[0]));
    ASSERT_EQ(linkers().size(), 1);
    GraphicsLinker* linker = linkers().front();
    EXPECT_EQ(linker->label(), "L1");
    EXPECT_EQ(linker->lengthText(), "1-3");
    EXPECT_EQ(linker->firstAtom(), first);
    EXPECT_EQ(linker->secondAtom(), second);
    EXPECT_TRUE(linker->options() & LinkerHoverHighlights);
    EXPECT_EQ(heavyBonds(*view).size(), 3);
    EXPECT_EQ(heavyAtomCount(*view), atoms);

    // Undo brings the bond back in one step; redo the linker.
    view->undo();
    EXPECT_TRUE(linkers().isEmpty());
    EXPECT_EQ(heavyBonds(*view).size(), 4);
    view->redo();
    ASSERT_EQ(linkers().size(), 1);

    // The next bonds give L2 and L3; with L1 gone the next one is L1 again.
    const QList<GraphicsBond*> rest = heavyBonds(*view);
    // The bonds are fetched anew because undo and redo have changed the scene since the first list
    // was taken.
    ASSERT_EQ(rest.size(), 3);
    // Clicking the second and third of the remaining bonds leaves the first one unconverted for
    // the last click of the test.
    click(*view, viewPointOf(*view, rest[1]));
    click(*view, viewPointOf(*view, rest[2]));
    QStringList labels;
    for (const GraphicsLinker* each : linkers())
        labels.append(each->label());
    EXPECT_EQ(labels, (QStringList{"L1", "L2", "L3"}));
    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("linker-tool-bonds.png")).isEmpty());
    // linkers() returns its list by value, so removing a linker from the scene does not disturb
    // this loop.
    for (GraphicsLinker* each : linkers())
        if (each->label() == "L1")
            scene()->removeLinker(each);
    click(*view, viewPointOf(*view, heavyBonds(*view).front()));
    labels.clear();
    for (const GraphicsLinker* each : linkers())
        labels.append(each->label());
    // The freed number is reused rather than counting on to L4, and the new L1 stands last because
    // the list runs in order of creation, not of label.
    EXPECT_EQ(labels, (QStringList{"L2", "L3", "L1"}));
}

TEST_F(LinkerToolTest, BondToAnRGroupIsNotConverted)
{
    show("CC*");
    const QList<GraphicsBond*> bonds = scene()->bonds();
    GraphicsBond* toAnyAtom = nullptr;
    for (GraphicsBond* bond : bonds)
        if (bondTouchesTerminalAnyAtom(bond))
            toAnyAtom = bond;
    // Without a bond to aim at, the checks below would hold for a click that hit nothing.
    ASSERT_NE(toAnyAtom, nullptr);
    click(*view, viewPointOf(*view, toAnyAtom));
    EXPECT_TRUE(linkers().isEmpty());
    EXPECT_TRUE(scene()->bonds().contains(toAnyAtom));
}

TEST_F(LinkerToolTest, DragToEmptySpaceSnapsLengthAndDirection)
{
    // A drawing has to be on show before the scale is measured. The loop shows the same CC each
    // time and relies on the scale staying the same.
    show("CC");
    const double bondLength = view->settings().bondLength();
    // One unit is 1.6 bond lengths, measured in view pixels because the drags are given in pixels.
    const double unitPixels =
        QLineF(view->mapFromScene(QPointF(0, 0)), view->mapFromScene(QPointF(1.6 * bondLength, 0)))
            .length();
    struct Case
    {
        const char* name;
        double pointerDistanceInUnits;
        double degrees;
        double expectedBondLengths;
        double expectedDegrees;
    };
    // Lengths drop to the whole unit below: 2.6 units give 2, or 3.2 bond lengths, and 1.8 give 1,
    // or 1.6, where rounding would give 2. Directions go to the nearest multiple of 22.5 degrees:
    // 17 becomes 22.5, 100 becomes 90 and 250 becomes 247.5.
    const Case cases[] = {
        {"short drag", 1.2, 17, 1.6, 22.5},
        {"long drag", 2.6, 100, 3.2, 90},
        {"just inside twice", 1.8, 250, 1.6, 247.5},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        show("CC");
        GraphicsAtom* start = heavyAtom(0);
        ASSERT_NE(start, nullptr);
        const QPointF startScene = scenePointOf(start);
        const QPoint from = viewPointOf(*view, start);
        const double radians = entry.degrees * M_PI / 180.0;
        const double distance = entry.pointerDistanceInUnits * unitPixels;
        // View y grows downwards, so the sine is negated to make the angles run anticlockwise, as
        // QLineF::angle() reports them below.
        const QPoint to = from + QPoint(int(std::lround(distance * std::cos(radians))),
                                        int(std::lround(-distance * std::sin(radians))));
        const int atoms = heavyAtomCount(*view);
        drag(*view, from, to);

        ASSERT_EQ(linkers().size(), 1);
        GraphicsLinker* linker = linkers().front();
        EXPECT_EQ(linker->firstAtom(), start);
        EXPECT_EQ(heavyAtomCount(*view), atoms + 1);
        // Measured in scene coordinates from the start atom's position before the drag to the
        // newly added end atom, so a start atom that moved would show up as well.
        const QLineF drawn(startScene, scenePointOf(linker->secondAtom()));
        EXPECT_NEAR(drawn.length(), entry.expectedBondLengths * bondLength, 1.5);
        EXPECT_NEAR(drawn.angle(), entry.expectedDegrees, 1.0);
        if (entry.expectedBondLengths > 3) {
            EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("linker-tool-drag.png")).isEmpty());
        }

        // The linker and its new end atom must both go in a single undo.
        view->undo();
        EXPECT_TRUE(linkers().isEmpty());
        EXPECT_EQ(heavyAtomCount(*view), atoms);
    }
}

TEST_F(LinkerToolTest, DragOntoAnAtomJoinsItWhateverTheDistance)
{
    // Two separate fragments, so no bond lies between the atoms and the linker is their only
    // connection.
    show("C.N");
    GraphicsAtom* carbon = heavyAtom(0);
    GraphicsAtom* nitrogen = heavyAtom(1);
    ASSERT_TRUE(carbon && nitrogen);
    drag(*view, viewPointOf(*view, carbon), viewPointOf(*view, nitrogen));
    ASSERT_EQ(linkers().size(), 1);
    EXPECT_EQ(linkers().front()->firstAtom(), carbon);
    EXPECT_EQ(linkers().front()->secondAtom(), nitrogen);
    EXPECT_EQ(linkers().front()->label(), "L1");
    // The count of 2 shows that the drag ended on the existing nitrogen instead of adding an atom
    // beside it.
    EXPECT_EQ(heavyAtomCount(*view), 2);

    // A press that never leaves the start atom draws nothing and leaves no extra atom.
    const QPoint onCarbon = viewPointOf(*view, carbon);
    drag(*view, onCarbon, onCarbon + QPoint(2, 1));
    EXPECT_EQ(linkers().size(), 1);
    EXPECT_EQ(heavyAtomCount(*view), 2);
}

TEST_F(LinkerToolTest, PressOnALinkerStartsNothing)
{
    show("C.N");
    drag(*view, viewPointOf(*view, heavyAtom(0)), viewPointOf(*view, heavyAtom(1)));
    ASSERT_EQ(linkers().size(), 1);
    GraphicsLinker* linker = linkers().front();
    // The midpoint between the two atoms goes from linker to scene to view coordinates, because
    // mouse events need view pixels.
    const QPoint middle = view->mapFromScene(linker->mapToScene(
        QLineF(linker->firstAtom()->centre(), linker->secondAtom()->centre()).center()));
    // Makes sure that the press lands on the linker; a miss would start the drag on empty space
    // and prove nothing about linkers.
    ASSERT_EQ(view->linkerAt(middle), linker);
    drag(*view, middle, middle + QPoint(0, 60));
    EXPECT_EQ(linkers().size(), 1);
    EXPECT_EQ(heavyAtomCount(*view), 2);
}

} // namespace
