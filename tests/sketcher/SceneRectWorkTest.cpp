// The scroll work of an edit at two drawing sizes: once the view's rect holds the drawing, a
// bond drawn inside it moves no scroll bar and leaves the rect as it is, fitted or zoomed in,
// also after the person scrolled, however large the drawing. Each scroll replays the last mouse
// event over every item of the scene. A drawing pasted while the sketcher was hidden is framed
// again on every layout of the view only until the person's first press has returned to the
// event loop; were it framed after, each edit that brings or takes a scroll bar would refit it.

#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace sketchertest;

namespace {

/// What one edit did to the view: scroll bar moves, and what it shows afterwards.
struct ScrollWork
{
    int scrolls = 0;
    bool rectChanged = false;
    /// The drawing reached further than before.
    bool drawingGrew = false;
};

/// Control back in the event loop, objects deleted later included.
void returnToEventLoop()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// A pasted drawing of copies of one structure, zoomed in by that many steps, with the draw
/// tool. Pasted while the sketcher is hidden, the drawing is framed again each time the view is
/// laid out until the person works in it.
class ShownDrawing
{
public:
    ShownDrawing(Kind kind, int copies, int zoomSteps, bool pastedHidden) : m_sketch(kind)
    {
        if (pastedHidden)
            m_sketch.widget->hide();
        m_sketch.paste(copiesOfOneStructure(copies).c_str());
        if (pastedHidden) {
            m_sketch.widget->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_sketch.widget.get()));
        }
        returnToEventLoop();
        for (int step = 0; step < zoomSteps; ++step)
            m_sketch.keys(Qt::Key_Equal);
        returnToEventLoop();
        m_sketch.clickTool(SketcherTool::Draw);
        returnToEventLoop();
        for (QScrollBar* bar : {view().horizontalScrollBar(), view().verticalScrollBar()})
            QObject::connect(bar, &QScrollBar::valueChanged, bar, [this] { ++m_scrolls; });
    }
    ChemicalDiagramWidget& view() const { return *m_sketch.view; }

    bool hasScrollBars() const
    {
        return view().horizontalScrollBar()->isVisible() || view().verticalScrollBar()->isVisible();
    }

    /// A bond dragged out of the heavy atom nearest the middle of the view.
    ScrollWork drawBond(QPoint direction)
    {
        GraphicsAtom* start = middleAtom();
        EXPECT_NE(start, nullptr);
        const QPoint from = viewPointOf(view(), start);
        const QRectF rectBefore = view().sceneRect();
        const QRectF drawingBefore = view().graphicsMolecule()->sceneBoundingRect();
        m_scrolls = 0;
        // Each event comes from the event loop, as a person's do.
        QWidget* viewport = view().viewport();
        hover(view(), from);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        returnToEventLoop();
        constexpr int moves = 6;
        for (int move = 1; move <= moves; ++move) {
            QTest::mouseMove(viewport, from + direction * move / moves);
            returnToEventLoop();
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + direction);
        const ScrollWork work{
            m_scrolls, view().sceneRect() != rectBefore,
            !drawingBefore.contains(view().graphicsMolecule()->sceneBoundingRect())};
        returnToEventLoop();
        return work;
    }

    /// The scroll bars moved by the person, short of their ends: at an end the view may show a
    /// fraction of a pixel past the rect, which the next edit takes in.
    void scrollBy(int pixels) const
    {
        for (QScrollBar* bar : {view().horizontalScrollBar(), view().verticalScrollBar()}) {
            const int to = bar->value() - pixels > bar->minimum() ? bar->value() - pixels
                                                                  : bar->value() + pixels;
            if (to > bar->minimum() && to < bar->maximum())
                bar->setValue(to);
        }
        returnToEventLoop();
    }

private:
    GraphicsAtom* middleAtom() const
    {
        const QPointF middle = view().mapToScene(view().viewport()->rect().center());
        GraphicsAtom* nearest = nullptr;
        double best = 0;
        for (GraphicsAtom* atom : view().graphicsMolecule()->atoms()) {
            if (!atom->isVisible() || atom->atom()->atomicNumber() == 1)
                continue;
            const double distance =
                QLineF(atom->mapToScene(atom->boundingRect().center()), middle).length();
            if (!nearest || distance < best) {
                nearest = atom;
                best = distance;
            }
        }
        return nearest;
    }

    Sketch m_sketch;
    int m_scrolls = 0;
};

struct ViewCase
{
    const char* name;
    int zoomSteps;
    bool pastedHidden;
};

TEST(SceneRectWork, ABondDrawnInsideTheDrawingMovesNoScrollBarAtAnySize)
{
    const ViewCase cases[] = {{"fitted by the paste", 0, false},
                              {"zoomed in", 6, false},
                              {"pasted while hidden, fitted when shown", 0, true}};
    for (const ViewCase& row : cases)
        for (const Kind kind : {Kind::Molecule, Kind::Query})
            for (const int copies : {3, 12}) {
                SCOPED_TRACE(std::string(row.name) + ", " + kindName(kind) + ", " +
                             std::to_string(copies) + " copies");
                ShownDrawing drawing(kind, copies, row.zoomSteps, row.pastedHidden);
                // The first edit may bring scroll bars: the rect then holds the drawing and the
                // view.
                drawing.drawBond({30, -30});
                const ScrollWork inside = drawing.drawBond({-30, 30});
                ASSERT_FALSE(inside.drawingGrew);
                EXPECT_EQ(inside.scrolls, 0);
                EXPECT_FALSE(inside.rectChanged);
                const bool bars = drawing.hasScrollBars();
                EXPECT_EQ(bars, row.zoomSteps > 0 || copies > 3);
                if (!bars)
                    continue;
                drawing.scrollBy(25);
                const ScrollWork scrolled = drawing.drawBond({30, 30});
                ASSERT_FALSE(scrolled.drawingGrew);
                EXPECT_EQ(scrolled.scrolls, 0) << "after the person scrolled";
                EXPECT_FALSE(scrolled.rectChanged) << "after the person scrolled";
            }
}

} // namespace
