/*
 * Turns test gestures into Qt events on a live query sketcher and reads the result back from its
 * scene and its SMARTS export. open() has to succeed first, because the gestures and atom queries
 * go through the view pointer it sets, which belongs to the sketcher. Menu gestures set up a
 * pop-up handler, send the right click, then check that the handler ran.
 */
#include "QuerySketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMessageBox>
#include <QTest>

namespace querysketchertest {

// The box is copied into shown before OK is clicked. The lambda holds shown by reference, so it
// must outlive the returned driver.
std::unique_ptr<editingtest::ModalDriver> recordMessageBox(ShownBox& shown)
{
    return std::make_unique<editingtest::ModalDriver>([&shown](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box";
        shown = {true, box->windowTitle(), box->text(), box->textFormat()};
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

void QuerySketcherDriver::open()
{
    sketcher = std::make_unique<QuerySketcherWidget>();
    sketcher->resize(600, 460);
    sketcher->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sketcher.get()));
    view = sketcher->diagramWidget();
}

void QuerySketcherDriver::close()
{
    // Closing one pop-up can leave another active, such as a submenu's parent, so this repeats
    // until none is left.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void QuerySketcherDriver::rightClick(QPoint at) const
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

void QuerySketcherDriver::chooseBackgroundMenuEntry(const QString& entry) const
{
    // The handler must exist before the right click: sendEvent delivers synchronously, and a menu
    // running its own event loop would otherwise wait for a choice.
    editingtest::PopupDriver driver(
        [&](QMenu* menu) { editingtest::chooseMenuPath(menu, {entry}); });
    rightClick(QPoint(8, view->viewport()->height() - 8));
    EXPECT_TRUE(driver.ran());
}

void QuerySketcherDriver::chooseAtomMenuPath(GraphicsAtom* atom, const QStringList& path) const
{
    editingtest::PopupDriver driver([&](QMenu* menu) { editingtest::chooseMenuPath(menu, path); });
    rightClick(sketchertest::viewPointOf(*view, atom));
    EXPECT_TRUE(driver.ran());
}

void QuerySketcherDriver::pasteWithKeys(const QString& text) const
{
    QGuiApplication::clipboard()->setText(text);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
}

std::string QuerySketcherDriver::exportedSmarts(bool reportAllowed) const
{
    std::string report;
    const std::string text = sketcher->smarts(report);
    if (!reportAllowed) {
        EXPECT_EQ(report, "");
    }
    return text;
}

QList<GraphicsAtom*> QuerySketcherDriver::heavyAtoms() const
{
    QList<GraphicsAtom*> atoms;
    if (GraphicsMolecule* scene = view->graphicsMolecule())
        for (GraphicsAtom* atom : scene->atoms())
            if (atom->isVisible() && (!atom->atom() || atom->atom()->atomicNumber() != 1))
                atoms.append(atom);
    return atoms;
}

QString QuerySketcherDriver::saveScreenshot(const QString& fileName) const
{
    // Scene changes reach the viewport through queued updates.
    view->viewport()->update();
    // Running the event loop for 30 ms lets the queued repaint happen before the picture is taken.
    QTest::qWait(30);
    return sketchertest::saveScreenshot(*sketcher, fileName);
}

} // namespace querysketchertest
