/*
 * Simulates a person's pointer and keyboard on a diagram view and reads back what was drawn. Item
 * positions are first turned into viewport points, which hover, drag and click then send to the
 * viewport, while typed keys go to the view itself. Points go stale when the view scrolls or a
 * layout moves atoms, so take them just before use. The counting helpers accept a view without a
 * molecule and skip hydrogens and items that carry no chemical atom.
 */
#include "SketcherToolTestSupport.h"
#include "../QtApplicationEnvironment.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace sketchertest {

namespace {

// The call runs during static initialisation, so tests that link this file need no set-up call of
// their own; the variable exists only to trigger it.
[[maybe_unused]] const ::testing::Environment* const environment =
    varnextest::addApplicationEnvironment("sketcher_tests");

} // namespace

std::unique_ptr<ChemicalDiagramWidget> shownView()
{
    auto view = std::make_unique<ChemicalDiagramWidget>();
    view->resize(400, 300);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

QPoint viewPointOf(const ChemicalDiagramWidget& view, const GraphicsAtom* atom)
{
    return view.mapFromScene(atom->mapToScene(atom->boundingRect().center()));
}

QPoint viewPointOf(const ChemicalDiagramWidget& view, const GraphicsBond* bond)
{
    const QPointF middle = bond->centreLine().center();
    // The centre line is taken in the parent's coordinates, so a bond with a parent is mapped
    // through that parent, and one without is already in scene coordinates.
    return view.mapFromScene(bond->parentItem() ? bond->parentItem()->mapToScene(middle) : middle);
}

void hover(ChemicalDiagramWidget& view, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns and does not depend on where the real pointer
    // is.
    QApplication::sendEvent(view.viewport(), &move);
}

void typeAsKeyboard(ChemicalDiagramWidget& view, const QString& text)
{
    for (const QChar c : text) {
        // Characters outside Latin-1 become 0 here, so labels must keep to Latin-1.
        const char ascii = c.toLatin1();
        // "Cl" becomes Shift down, C with Shift, Shift up, then a plain l.
        if (c.isUpper()) {
            QTest::keyPress(&view, Qt::Key_Shift);
            QTest::keyClick(&view, ascii, Qt::ShiftModifier);
            QTest::keyRelease(&view, Qt::Key_Shift, Qt::ShiftModifier);
        } else {
            QTest::keyClick(&view, ascii);
        }
    }
}

void waitForCommit()
{
    // qWait keeps the event loop running, so the delayed commit can happen; the extra 200 ms is
    // slack beyond the delay.
    QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
}

void retype(ChemicalDiagramWidget& view, GraphicsAtom* atom, const QString& label)
{
    // The point (5, 5) has to be free of items: starting there makes the next move a fresh arrival
    // on the atom, and returning there leaves it.
    hover(view, QPoint(5, 5));
    hover(view, viewPointOf(view, atom));
    typeAsKeyboard(view, label);
    hover(view, QPoint(5, 5));
    waitForCommit();
}

void drag(ChemicalDiagramWidget& view, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QWidget* viewport = view.viewport();
    hover(view, from);
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
    constexpr int steps = 6;
    // Multiplying before dividing keeps rounding from adding up, and the last step lands exactly
    // on the target: from x = 150 to 210 the moves go to 160, 170 and so on up to 210.
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(viewport, from + (to - from) * step / steps);
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, to);
}

void click(ChemicalDiagramWidget& view, QPoint at)
{
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

int heavyAtomCount(const ChemicalDiagramWidget& view)
{
    int count = 0;
    if (view.graphicsMolecule())
        for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            count += atom->atom() && atom->atom()->atomicNumber() != 1;
    return count;
}

GraphicsAtom* heavyAtomAt(const ChemicalDiagramWidget& view, int index)
{
    // seen advances only on heavy atoms, because the earlier tests cut the condition short: for H,
    // C, O and index 1, C raises it to 1 and O is returned.
    int seen = 0;
    if (view.graphicsMolecule())
        for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
            if (atom->atom() && atom->atom()->atomicNumber() != 1 && seen++ == index)
                return atom;
    return nullptr;
}

QList<GraphicsBond*> heavyBonds(const ChemicalDiagramWidget& view)
{
    const auto heavy = [](const GraphicsAtom* atom) {
        return atom && atom->atom() && atom->atom()->atomicNumber() != 1;
    };
    QList<GraphicsBond*> bonds;
    if (view.graphicsMolecule())
        for (GraphicsBond* bond : view.graphicsMolecule()->bonds())
            if (heavy(bond->beginAtom()) && heavy(bond->endAtom()))
                bonds.append(bond);
    return bonds;
}

QString saveScreenshot(QWidget& view, const QString& fileName)
{
    const QString folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR);
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(fileName);
    QApplication::processEvents();
    return view.grab().save(path, "PNG") ? path : QString();
}

} // namespace sketchertest
