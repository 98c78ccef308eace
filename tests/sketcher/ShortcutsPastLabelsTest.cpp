// The drawing's shortcuts belong to the drawing wherever the keys are: after a lasso and a move
// the atom let go under the pointer holds the label keys, yet Ctrl+V pastes the clipboard's
// structure as the sketcher reads it, and Ctrl+C copies, in all three sketchers; no label ever
// shows the clipboard's text.
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace sketchertest;

namespace {

/// A lasso around the whole drawing, then the first atom dragged by the offset with the select
/// tool, let go over the atom itself as a person's hand stops there.
void lassoAndMove(Sketch& sketch, QPoint by)
{
    sketch.clickTool("select");
    QWidget* viewport = sketch.view->viewport();
    const QRect box = viewport->rect().adjusted(6, 6, -6, -6);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, box.topLeft());
    for (const QPoint corner : {box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft()})
        QTest::mouseMove(viewport, corner);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, box.topLeft());
    const QPoint at = viewPointOf(*sketch.view, sketch.firstAtom());
    hover(*sketch.view, at);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, at + by * step / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at + by);
    QApplication::processEvents();
}

/// The label of every atom, joined: what a pasted text written into a label would change.
std::string labels(const Sketch& sketch)
{
    std::string text;
    for (const GraphicsAtom* atom : sketch.view->graphicsMolecule()->atoms())
        text += atom->labelText().toStdString() + "|";
    return text;
}

} // namespace

TEST(ShortcutsPastLabels, ControlVAfterALassoMovePastesTheStructureAndNoLabelTakesTheText)
{
    struct Case
    {
        Kind kind;
        const char* drawn;
        const char* pasted;
    } cases[] = {{Kind::Molecule, "CCO", "CCN"},
                 {Kind::Query, "CCO", "[#7]-[#6]=[#8]"},
                 {Kind::Reaction, "CCO>>CC=O", "CC>>CN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        // What the pasted text gives on a fresh sketcher of the kind.
        Sketch fresh(c.kind);
        fresh.paste(c.pasted);
        const std::string expected = fresh.written();
        ASSERT_FALSE(expected.empty());

        Sketch sketch(c.kind);
        sketch.paste(c.drawn);
        lassoAndMove(sketch, QPoint(30, 20));
        const std::string moved = sketch.written();
        const auto* held =
            qgraphicsitem_cast<const GraphicsAtom*>(sketch.view->scene()->focusItem());
        ASSERT_NE(held, nullptr) << "the atom let go under the pointer holds the label keys";
        ASSERT_NE(held->textInteractionFlags(), Qt::NoTextInteraction);

        // Ctrl+C copies and types nothing.
        const std::string before = labels(sketch);
        sketch.keys(Qt::Key_C);
        EXPECT_EQ(labels(sketch), before);
        EXPECT_EQ(sketch.written(), moved);

        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        const int steps = sketch.view->historySize();
        sketch.keys(Qt::Key_V);
        EXPECT_EQ(sketch.written(), expected) << "Ctrl+V pastes the clipboard's structure";
        EXPECT_EQ(labels(sketch).find(c.pasted), std::string::npos)
            << "no label shows the clipboard's text: " << labels(sketch);
        EXPECT_EQ(sketch.view->historySize(), steps + 1) << "the paste is one undo step";
        saveScreenshot(
            *sketch.widget,
            QStringLiteral("control-v-after-lasso-move-%1.png")
                .arg(QString::fromLatin1(kindName(c.kind)).split(QLatin1Char(' ')).front()));
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(sketch.written(), moved) << "undo gives back the moved drawing";
    }
}
