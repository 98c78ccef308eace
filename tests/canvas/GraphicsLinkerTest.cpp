/*
 * Checks the text, outline and highlight of a linker item drawn between two atoms, mostly by
 * painting it into a recording device and reading back the texts and paths it received. The
 * fixture holds one diagram and builds a linker of length 2 to 5 with the label L1; tests then
 * change options on the view, the linker or an atom. Each painting goes to a new device, so that
 * recordings from different states never mix. The zigzag test needs no item and calls the path
 * function directly.
 */
#include "CanvasTestSupport.h"

#include "canvas/CanvasGeometry.h"

#include <QGraphicsPathItem>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

namespace {

using canvastest::addAtomAt;

class GraphicsLinkerTest : public ::testing::Test
{
protected:
    GraphicsLinker* linkerBetween(QPointF p, QPointF q)
    {
        GraphicsAtom* a = addAtomAt(diagram.molecule(), 6, p);
        GraphicsAtom* b = addAtomAt(diagram.molecule(), 6, q);
        // Without labels the line runs to the atom centres, so positions in the tests follow from
        // p and q alone. The highlight test turns one label on again to see the difference.
        a->setLabelOption(0);
        b->setLabelOption(0);
        GraphicsLinker* linker = createLinkerItem(a, b, diagram.molecule());
        linker->setLengthCondition(boost::make_shared<Conditions::InclusiveRange<int>>(2, 5));
        linker->setLabel(QStringLiteral("L1"));
        return linker;
    }

    canvastest::Diagram diagram;
};

TEST_F(GraphicsLinkerTest, LengthTextInQueryModeAndLabelOtherwise)
{
    GraphicsLinker* linker = linkerBetween({0, 0}, {100, 0});
    EXPECT_EQ(linker->lengthText(), "2-5");
    diagram.view->setOption(QueryMode, true);
    canvastest::RecordingDevice query;
    canvastest::recordPaint(linker, query);
    ASSERT_EQ(query.engine.texts.size(), 1);
    EXPECT_EQ(query.engine.texts.front().text, QStringLiteral("2-5"));
    EXPECT_LT(query.engine.texts.front().position.y(), -10.0) << "17 beside, on the normal side";

    diagram.view->setOption(QueryMode, false);
    canvastest::RecordingDevice plain;
    canvastest::recordPaint(linker, plain);
    ASSERT_EQ(plain.engine.texts.size(), 1);
    EXPECT_EQ(plain.engine.texts.front().text, QStringLiteral("L1"));
    EXPECT_EQ(plain.engine.texts.front().font.pixelSize(), 16);

    // A condition that is not a range gives an empty length text, even with the option to always
    // show the length.
    linker->setLengthCondition(boost::make_shared<Conditions::EqualTo<int>>(3));
    linker->setOption(LinkerAlwaysShowsLength, true);
    EXPECT_EQ(linker->lengthText(), "");

    linker->setSelected(true);
    canvastest::RecordingDevice selected;
    canvastest::recordPaint(linker, selected);
    ASSERT_FALSE(selected.engine.paths.isEmpty());
    EXPECT_TRUE(selected.engine.texts.isEmpty() ||
                selected.engine.texts.front().pen.color() ==
                    diagram.molecule()->settings().selectionColour());
}

TEST_F(GraphicsLinkerTest, ZigzagTeethSitOverTheMiddle)
{
    struct Case
    {
        double length;
        double from;
        // On a line of 100 the teeth lie from 38 to 62; on one of 20 they take a larger share,
        // from 4 to 16.
        double to;
    } cases[] = {{100, 0.38, 0.62}, {20, 0.2, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const QLineF line(0, 0, c.length, 0);
        const QPainterPath path = linkerZigzagPath(line);
        ASSERT_EQ(path.elementCount(), 11);
        EXPECT_NEAR(path.elementAt(1).x, c.from * c.length, 1e-6);
        EXPECT_NEAR(path.elementAt(9).x, c.to * c.length, 1e-6);
        EXPECT_NEAR(path.boundingRect().height(), 12.0, 1e-6);
    }
}

TEST_F(GraphicsLinkerTest, LinkerNeedsTwoAtomItems)
{
    GraphicsAtom* a = addAtomAt(diagram.molecule(), 6, {0, 0});
    EXPECT_EQ(createLinkerItem(a, nullptr, diagram.molecule()), nullptr);
    EXPECT_EQ(createLinkerItem(nullptr, a, diagram.molecule()), nullptr);
    EXPECT_TRUE(diagram.molecule()->linkers().isEmpty());

    // A linker without atoms has no line: its bounds are null, its shape is empty and painting it
    // draws no path.
    GraphicsLinker bare(diagram.molecule());
    EXPECT_TRUE(bare.boundingRect().isNull());
    EXPECT_TRUE(bare.shape().isEmpty());
    canvastest::RecordingDevice device;
    canvastest::recordPaint(&bare, device);
    EXPECT_TRUE(device.engine.paths.isEmpty());
}

TEST_F(GraphicsLinkerTest, HighlightFollowsTheDrawnLine)
{
    GraphicsLinker* linker = linkerBetween({0, 0}, {100, 0});
    linker->firstAtom()->setLabelOption(1);
    QSignalSpy highlighted(diagram.view.get(), &ChemicalDiagramWidget::linkerHighlighted);
    linker->setHighlighted(true);
    EXPECT_EQ(highlighted.count(), 1);
    const QRectF outline = linker->highlightItem()->path().boundingRect();
    EXPECT_GT(outline.left(), -5.0 + 1.0) << "half circle at the label edge, not the centre";
    // The second atom has no label, so its half circle of radius 5 stands around the centre at 100
    // and ends at 105.
    EXPECT_NEAR(outline.right(), 105.0, 1e-6);
}

} // namespace
