// The work of a bond drag's release, counted at two drawing sizes: what the release looks up
// must not grow with the atoms it does not touch.

#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <QLineF>

#include "chemistry/Atom.h"

#include <string>

using namespace sketchertest;

namespace {

struct ReleaseWork
{
    std::size_t boundsUnions = 0;
    std::size_t distanceChecks = 0;
    int heavyAtoms = 0;
    int heavyBonds = 0;
};

/// A bond dragged out of the first heavy atom of that many copies of one structure; the work
/// of the release alone.
ReleaseWork workOfRelease(Kind kind, int copies, QPoint direction)
{
    Sketch sketch(kind);
    const QPoint from = readyToDrawFromFirstAtom(sketch, copies);
    QWidget* viewport = sketch.view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    constexpr int steps = 6;
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(viewport, from + direction * step / steps);
    layoutWork() = {};
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + direction);
    ReleaseWork work{layoutWork().boundsUnions, layoutWork().distanceChecks,
                     heavyAtomCount(*sketch.view),
                     static_cast<int>(heavyBonds(*sketch.view).size())};
    QApplication::processEvents();
    return work;
}

TEST(DrawReleaseWork, AReleaseWorksOutTheSameWhateverTheSizeOfTheDrawing)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kindName(kind));
        const ReleaseWork small = workOfRelease(kind, 3, {30, 30});
        const ReleaseWork large = workOfRelease(kind, 12, {30, 30});
        // The look-ups of the release work the scene molecule's bounds out once each, and the
        // drawing's size does not add any.
        EXPECT_LE(large.boundsUnions, small.boundsUnions);
        EXPECT_LE(small.boundsUnions, 12u);
        EXPECT_EQ(large.heavyAtoms - small.heavyAtoms, 9 * 15);
        EXPECT_EQ(large.heavyBonds - small.heavyBonds, 9 * 16);
    }
}

/// Where a dragged bond ends, from the first heavy atom of acetic acid (C, C, =O, O).
enum class End
{
    OnAtom,
    NearAtom,
    OnLabel,
    OnHiddenHydrogen,
    OffEverything,
};

struct EndCase
{
    const char* name;
    End end;
    int newAtoms;
};

TEST(DrawReleaseEnds, TheBondJoinsTheAtomUnderItsEndOrANewOne)
{
    const EndCase cases[] = {
        {"on an atom", End::OnAtom, 0},
        {"near an atom", End::NearAtom, 0},
        {"on a label", End::OnLabel, 0},
        {"on a hidden hydrogen", End::OnHiddenHydrogen, 1},
        {"off everything", End::OffEverything, 1},
    };
    for (const Kind kind : {Kind::Molecule, Kind::Query})
        for (const EndCase& row : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + row.name);
            Sketch sketch(kind);
            sketch.paste("CC(=O)O");
            QApplication::processEvents();
            sketch.clickTool(SketcherTool::Draw);
            ChemicalDiagramWidget& view = *sketch.view;
            GraphicsAtom* start = heavyAtomAt(view, 0);
            GraphicsAtom* target = heavyAtomAt(view, 3);
            ASSERT_TRUE(start && target);
            QPoint to = viewPointOf(view, target);
            switch (row.end) {
            case End::OnAtom:
                break;
            case End::NearAtom:
                to += QPoint(3, 3);
                break;
            case End::OnLabel: {
                // The right end of the label, away from the atom's centre.
                const QRectF label = target->sceneBoundingRect();
                to = view.mapFromScene(QPointF(label.right() - 2, label.center().y()));
                break;
            }
            case End::OnHiddenHydrogen: {
                const GraphicsAtom* hidden = nullptr;
                for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms())
                    if (!atom->isVisible() && atom->atom() && atom->atom()->atomicNumber() == 1 &&
                        !atom->neighbours().contains(start) &&
                        QLineF(atom->centre(), target->centre()).length() > 10)
                        hidden = atom;
                if (!hidden)
                    GTEST_SKIP() << "no hidden hydrogen away from the ends";
                to = view.mapFromScene(hidden->mapToScene(hidden->boundingRect().center()));
                break;
            }
            case End::OffEverything:
                to = viewPointOf(view, start) + QPoint(0, -60);
                break;
            }
            const int atomsBefore = heavyAtomCount(view);
            const qsizetype bondsBefore = heavyBonds(view).size();
            drag(view, viewPointOf(view, start), to);
            QApplication::processEvents();
            EXPECT_EQ(heavyAtomCount(view), atomsBefore + row.newAtoms);
            EXPECT_EQ(heavyBonds(view).size(), bondsBefore + 1);
            std::printf("drag end %s %s: %s\n", kindName(kind), row.name, sketch.written().c_str());
        }
}

} // namespace
