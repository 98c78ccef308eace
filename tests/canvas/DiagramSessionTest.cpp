// A person's session on a shown diagram view: paste, zoom, select, copy, paste, undo, redo.

#include "DiagramViewTestSupport.h"

#include "canvas/DiagramClipboard.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using viewtest::drawnSmiles;

TEST(DiagramSessionTest, PasteZoomSelectCopyPasteUndoRedo)
{
    viewtest::ShownView shown(QSize(500, 400));
    ChemicalDiagramWidget& view = *shown.view;
    QSignalSpy changed(&view, &ChemicalDiagramWidget::structureChanged);
    // Waits 30 ms before reading the diagram so that work queued for the event loop can run. That
    // includes structureChanged, so a count read right after a step already includes that step's
    // signal.
    auto step = [&](const char* name, const std::string& expected) {
        SCOPED_TRACE(name);
        QTest::qWait(30);
        EXPECT_EQ(drawnSmiles(view), expected);
    };

    // The pasted text is a different spelling of the expected one, so the comparison depends on
    // the string drawnSmiles gives for the view, not on the clipboard text coming back.
    viewtest::setClipboardText(QStringLiteral("Oc1ccc(cc1)C(=O)N"));
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    step("paste SMILES", "NC(=O)c1ccc(O)cc1");
    EXPECT_EQ(changed.count(), 1);

    QTest::keyClick(&view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.transform().m11(), 1.15);

    GraphicsAtom* nitrogen = nullptr;
    // The last match would win, but the pasted molecule has a single nitrogen.
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        if (atom->atom()->elementType() == 7)
            nitrogen = atom;
    ASSERT_NE(nitrogen, nullptr);
    // Mapped after the zoom, because the click takes viewport pixels and the scale of 1.15 has
    // changed where the atom lies.
    const QPoint onNitrogen = view.mapFromScene(nitrogen->sceneBoundingRect().center());
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, onNitrogen);
    ASSERT_TRUE(nitrogen->isSelected());

    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(clipboardHasMoleculeSnapshot());
    QCursor::setPos(shown.viewport()->mapToGlobal(QPoint(70, 60)));
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    // The copied nitrogen arrives as a separate fragment, written before the dot, and the old
    // molecule stays.
    step("paste the copied nitrogen", "N.NC(=O)c1ccc(O)cc1");
    EXPECT_EQ(changed.count(), 2);
    const QString screenshot = viewtest::saveViewScreenshot(&view, "diagram-session.png");
    EXPECT_FALSE(screenshot.isEmpty());

    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    step("undo the second paste", "NC(=O)c1ccc(O)cc1");
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    step("undo the first paste", "");
    // This third undo has no older entry to go to, so the diagram stays empty.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    step("undo at the oldest entry", "");
    QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
    step("redo the first paste", "NC(=O)c1ccc(O)cc1");
    QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
    step("redo the second paste", "N.NC(=O)c1ccc(O)cc1");
    // Two signals came from the pastes and five more from three undos and two redos, so the undo
    // that changed nothing is counted as well.
    EXPECT_EQ(changed.count(), 7);
    viewtest::saveViewScreenshot(&view, "diagram-session-redone.png");
}

// An edit right after a redo to the newest step is one undo step: the first Ctrl+Z shows the
// diagram before the edit, the next one the step before that, none of them the same diagram.
TEST(DiagramSessionTest, AnEditAfterRedoingToTheEndIsOneUndoStep)
{
    viewtest::ShownView shown(QSize(500, 400));
    ChemicalDiagramWidget& view = *shown.view;
    // Pasting SMILES text replaces the drawing instead of adding to it: after CCO and then
    // benzene, only c1ccccc1 is left.
    const auto paste = [&](const char* smiles) {
        viewtest::setClipboardText(QString::fromLatin1(smiles));
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        QTest::qWait(30);
    };
    const auto press = [&](Qt::Key key, const char* name, const std::string& expected) {
        SCOPED_TRACE(name);
        QTest::keyClick(&view, key, Qt::ControlModifier);
        QTest::qWait(30);
        EXPECT_EQ(drawnSmiles(view), expected);
    };

    paste("CCO");
    paste("c1ccccc1");
    press(Qt::Key_Z, "undo the benzene", "CCO");
    press(Qt::Key_Y, "redo the benzene", "c1ccccc1");
    // The history now runs empty, CCO, benzene, amine. The undo and redo before this paste must
    // not leave a second benzene entry, or the second Ctrl+Z below would show benzene again
    // instead of CCO.
    paste("CCN");
    viewtest::saveViewScreenshot(&view, "diagram-edit-after-redo.png");
    press(Qt::Key_Z, "undo the amine", "c1ccccc1");
    press(Qt::Key_Z, "undo once more", "CCO");
    press(Qt::Key_Y, "redo", "c1ccccc1");
    press(Qt::Key_Y, "redo to the amine", "CCN");
}

} // namespace
