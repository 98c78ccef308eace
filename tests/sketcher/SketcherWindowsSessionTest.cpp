// What the sketchers put on the screen besides the drawing: constraint dialogs opened beside a
// sketcher at the right edge of the screen, the box of a failed reaction paste, and the coupling
// scaffold's attachment labels.
#include "../TestSettingsScope.h"
#include "ConstraintEditingTestSupport.h"
#include "QuerySketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/HostDisplaySettings.h"
#include "sketcher/QuerySketcherWidget.h"
#include "utilsqt/HostSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sketchertest;

namespace {

// Searches all descendants. A missing child is recorded as a failure but still returned as null.
template <typename T> T* childOf(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QAction* menuAction(QWidget& sketcher, const QString& text)
{
    // Finds an entry without opening its menu, by comparing the whole text, trailing dots
    // included. The first match wins, and only actions that descend from the sketcher are
    // searched.
    for (QAction* action : sketcher.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

} // namespace

TEST(SketcherWindowsSession, ConstraintDialogsOpenInsideTheScreenOfTheirSketcher)
{
    querysketchertest::QuerySketcherDriver driver;
    driver.open();
    QuerySketcherWidget& sketcher = *driver.sketcher;
    ChemicalDiagramWidget& view = *driver.view;
    // QRect::right() is the last column inside the rectangle, hence the + 1 in the move below: on
    // a screen 1920 wide starting at 0, right() is 1919, and a frame 700 wide is placed at x =
    // 1220 so that it ends at 1919.
    const QRect available = sketcher.screen()->availableGeometry();
    // The sketcher stands at the right edge of the screen, as in a window docked there.
    sketcher.move(available.right() + 1 - sketcher.frameGeometry().width(), available.top() + 40);
    QApplication::processEvents();

    // The drag needs the draw tool; it leaves one bond whose two ends the cases below use.
    QTest::mouseClick(childOf<QAbstractButton>(sketcher, "draw_button_"), Qt::LeftButton);
    drag(view, QPoint(150, 150), QPoint(210, 150));
    QTest::mouseClick(childOf<QAbstractButton>(sketcher, "select_button_"), Qt::LeftButton);
    // Stops here if the drag drew something else, since the cases take the first atom and the
    // first bond without checking that they exist.
    ASSERT_EQ(heavyAtomCount(view), 2);

    struct Case
    {
        const char* entry;
        const char* screenshot;
        // A function rather than a pointer, so the item is looked up when its case runs, after any
        // earlier dialog has closed.
        std::function<QGraphicsItem*()> item;
    } cases[] = {
        {"Edit Atom Constraints...", "atom-constraints-dialog-on-screen.png",
         [&]() -> QGraphicsItem* {
             return heavyAtomAt(view, 0);
         }},
        {"Edit Bond Constraints...", "bond-constraints-dialog-on-screen.png",
         [&]() -> QGraphicsItem* {
             return heavyBonds(view).front();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Drops the previous case's item, so the entry acts on this one alone.
        view.scene()->clearSelection();
        c.item()->setSelected(true);
        QRect frame;
        // The driver is set up before the action is triggered, because its handler is what closes
        // the dialog. It records the frame while the dialog is still open and rejects it, so
        // nothing is accepted. The second function answers false for message boxes.
        const auto dialogDriver = std::make_unique<editingtest::ModalDriver>(
            [&frame, &c](QWidget* modal) {
                frame = modal->frameGeometry();
                saveScreenshot(*modal, QString::fromLatin1(c.screenshot));
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            },
            [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) == nullptr; });
        QAction* action = menuAction(sketcher, QString::fromLatin1(c.entry));
        ASSERT_NE(action, nullptr);
        action->trigger();
        // Checked before the frame, which stays an empty rectangle until the handler has run.
        ASSERT_TRUE(dialogDriver->ran());
        EXPECT_TRUE(available.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " on a screen " << available.width() << " wide";
        // Beside the sketcher's right edge as far as the screen allows.
        EXPECT_GE(frame.right(), available.right() - 40);
    }
    driver.close();
}

TEST(SketcherWindowsSession, FailedReactionPasteOfAnRxnTextFitsOnTheScreen)
{
    GenericReactionSketcherWidget sketcher;
    sketcher.resize(780, 360);
    sketcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sketcher));
    ChemicalDiagramWidget& view = *sketcher.diagramWidget();

    QFile file(QStringLiteral(VARNEX_TEST_DATA "/amide_coupling.rxn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString rxn = QString::fromUtf8(file.readAll());
    // The text must be longer than the 500 characters the box is expected to show, or the check
    // for a shortened text further down would prove nothing.
    ASSERT_GT(rxn.size(), 500);
    QGuiApplication::clipboard()->setText(rxn);

    QString title;
    QString text;
    QRect frame;
    // The handler copies what the checks need while the box exists, then presses Ok to close it.
    // An ASSERT inside leaves only the handler, so the test body goes on with empty strings and
    // fails there.
    editingtest::ModalDriver boxDriver([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        frame = box->frameGeometry();
        saveScreenshot(*box, QStringLiteral("reaction-paste-failed-box.png"));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(30);
    ASSERT_TRUE(boxDriver.ran());

    EXPECT_EQ(title, QStringLiteral("Paste Failed"));
    const QString head = QStringLiteral("The SMIRKS string:\n\n");
    const QString tail = QStringLiteral("\n\ncould not be converted to a reaction");
    ASSERT_TRUE(text.startsWith(head) && text.endsWith(tail)) << text.toStdString();
    // Cuts out the part between the fixed opening and ending, which the assertion above has
    // confirmed are present.
    const QString shown = text.mid(head.size(), text.size() - head.size() - tail.size());
    // 497 characters and three dots make 500 in all.
    EXPECT_EQ(shown, rxn.left(497) + QStringLiteral("..."));
    EXPECT_TRUE(sketcher.screen()->availableGeometry().contains(frame))
        << "box " << frame.width() << "x" << frame.height();
    EXPECT_TRUE(view.isEmpty()) << "the failed paste draws nothing";
}

TEST(SketcherWindowsSession, CouplingAttachmentLabelsStayBlue)
{
    ChemistrySketcherWidget sketcher;
    sketcher.resize(560, 440);
    sketcher.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sketcher));
    ChemicalDiagramWidget& view = *sketcher.diagramWidget();
    QTest::mouseClick(childOf<QCheckBox>(sketcher, "coupling_checkbox_"), Qt::LeftButton);
    QApplication::processEvents();

    QStringList labels;
    for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms()) {
        // Hidden atoms are left out of both the colour check and the list of labels.
        if (!atom->isVisible())
            continue;
        labels << atom->labelText();
        EXPECT_EQ(atom->labelColour(), QColor(Qt::blue)) << atom->labelText().toStdString();
    }
    labels.sort();
    // Sorting makes the atoms' order irrelevant, and comparing whole lists also proves that
    // exactly two atoms are visible.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("R1"), QStringLiteral("R2")}));
    // A later layout keeps the colour.
    view.layoutStructure();
    // The molecule and its atoms are asked for again, so the check does not lean on pointers taken
    // before the layout.
    for (const GraphicsAtom* atom : view.graphicsMolecule()->atoms()) {
        if (atom->isVisible()) {
            EXPECT_EQ(atom->labelColour(), QColor(Qt::blue)) << "after a layout";
        }
    }
    EXPECT_FALSE(saveScreenshot(sketcher, QStringLiteral("coupling-scaffold-blue.png")).isEmpty());
}

TEST(SketcherWindowsSession, HostSettingShowsHeteroatomHydrogens)
{
    // Declared first, so it is destroyed after the sketchers declared below it.
    const varnextest::ScopedTestSettings settingsScope;
    ASSERT_TRUE(settingsScope.isValid());
    const auto shown = [](const ChemicalDiagramWidget& view) {
        return (view.settings().flags() & ShowHeteroHydrogens) != 0;
    };
    {
        // This pair lives in its own block and is gone before the setting is written. Each later
        // step builds new sketchers too, so the test covers what a sketcher takes up when it is
        // created, not a change to one already open.
        ChemistrySketcherWidget molecule;
        QuerySketcherWidget query;
        EXPECT_FALSE(shown(*molecule.diagramWidget())) << "the library's default";
        EXPECT_FALSE(shown(*query.diagramWidget()));
    }

    // The demo host asks for them, as a chemist reads an alcohol or an amine.
    QSettings().setValue(showHeteroHydrogensKey, QStringLiteral("true"));
    ChemistrySketcherWidget molecule;
    QuerySketcherWidget query;
    GenericReactionSketcherWidget reaction;
    for (ChemicalDiagramWidget* view :
         {molecule.diagramWidget(), query.diagramWidget(), reaction.diagramWidget()})
        EXPECT_TRUE(shown(*view));
    molecule.resize(560, 440);
    molecule.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&molecule));
    molecule.setMolecule(moleculeFromSmiles("CC(=O)Nc1ccc(O)cc1"));
    QApplication::processEvents();
    EXPECT_FALSE(
        saveScreenshot(molecule, QStringLiteral("host-shows-hetero-hydrogens.png")).isEmpty());

    // A value the host set for its process only comes first and is never stored.
    qApp->setProperty(processSettingsProperty,
                      QVariantMap{{showHeteroHydrogensKey, QStringLiteral("false")}});
    // The unnamed sketcher lives until the end of the whole expression, so its diagram widget is
    // still valid inside shown().
    EXPECT_FALSE(shown(*QuerySketcherWidget().diagramWidget()));
    // Setting an invalid QVariant removes the dynamic property. Left in place, it would stay on
    // the application object for later tests in the same process.
    qApp->setProperty(processSettingsProperty, QVariant());
    // The stored value is still "true" although the process value was "false", so the override was
    // not written back, and the next new sketcher follows the stored value again.
    EXPECT_EQ(QSettings().value(showHeteroHydrogensKey).toString(), QStringLiteral("true"));
    EXPECT_TRUE(shown(*QuerySketcherWidget().diagramWidget()));
}
