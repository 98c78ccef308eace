/*
 * Drives a complete ChemistrySketcherWidget through mouse, keyboard, menus and buttons, and judges
 * a drawing mainly by the SMILES of the molecule it returns. The SketcherSession fixture shows the
 * widget and supplies the gestures from which the two drawing tests build a structure, following
 * individual atoms by pointer from step to step. Each gesture that changes the drawing records the
 * new SMILES in a shared list, and the undo check walks back through that list, so one recorded
 * entry must match one undo step. The other tests load a molecule or operate the controls directly
 * to check stereo groups, button states, coupling, reset and rotation.
 */
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/SketcherSelection.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineF>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace sketchertest;

namespace {

// Expected and drawn molecules are written with the same flags, so that they can be compared as
// strings.
constexpr unsigned smilesFlags = 0x01 | 0x20 | 0x40;

// Sends the expected SMILES through the same reader and writer as the drawing, so a test may spell
// the structure in any atom order.
std::string canonical(const std::string& smiles)
{
    return moleculeToSmiles(moleculeFromSmiles(smiles), smilesFlags);
}

struct SketcherSession : ::testing::Test
{
    void SetUp() override
    {
        sketcher = std::make_unique<ChemistrySketcherWidget>();
        sketcher->resize(560, 440);
        sketcher->show();
        // Later gestures aim at pixel positions, so the window must really be on screen. A fatal
        // failure in SetUp() makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sketcher.get()));
        view = sketcher->diagramWidget();
    }

    template <typename T> T* child(const char* name) const
    {
        T* found = sketcher->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::string smiles() const
    {
        const corvane::MoleculePtr drawn = sketcher->molecule();
        // No molecule gives an empty string, which is also the first entry in states, so undoing
        // back to an empty drawing compares equal.
        return drawn ? moleculeToSmiles(drawn, smilesFlags) : std::string();
    }

    QList<GraphicsAtom*> heavyAtoms() const
    {
        QList<GraphicsAtom*> atoms;
        if (view->graphicsMolecule())
            for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
                if (atom->atom() && atom->atom()->atomicNumber() != 1)
                    atoms.append(atom);
        return atoms;
    }

    /// The heavy atom whose view point lies furthest along the direction.
    GraphicsAtom* extremeAtom(QPointF direction) const
    {
        GraphicsAtom* best = nullptr;
        double bestScore = 0;
        for (GraphicsAtom* atom : heavyAtoms()) {
            const QPointF p = viewPointOf(*view, atom);
            // The dot product with the direction serves as the score. For (-1, 0), atoms at x =
            // 200 and x = 300 score -200 and -300, so the left one wins.
            const double score = p.x() * direction.x() + p.y() * direction.y();
            // The test for null lets the first atom in even when its score is negative; comparing
            // with the initial 0 alone would find nothing towards the left. On a tie the earlier
            // atom stays.
            if (!best || score > bestScore) {
                best = atom;
                bestScore = score;
            }
        }
        return best;
    }

    void chooseBenzeneTemplate()
    {
        auto* button = child<ChemistrySketcherTemplateButton>("template_button_");
        ASSERT_TRUE(button && button->menu());
        const QList<QAction*> actions = button->menu()->actions();
        // The template is picked by position, so a change in the number of entries has to stop
        // here before index 3 is used.
        ASSERT_EQ(actions.size(), 4);
        actions.at(3)->trigger();
    }

    /// Draws a bond from the atom along the angle (degrees, y up on screen), 60 pixels long,
    /// records the step and returns the atom the bond ends at.
    GraphicsAtom* drawBondFrom(GraphicsAtom* atom, double degrees)
    {
        EXPECT_NE(atom, nullptr);
        // A null atom is passed on as a null result, so one failed bond in a chain is reported at
        // each later call instead of being dereferenced.
        if (!atom)
            return nullptr;
        const QList<GraphicsAtom*> before = heavyAtoms();
        const QPoint from = viewPointOf(*view, atom);
        const double radians = degrees * M_PI / 180.0;
        // At 30 degrees the pointer moves by (52, -30): the sine is negated because view y grows
        // downwards.
        drag(*view, from,
             from + QPoint(int(std::lround(60 * std::cos(radians))),
                           int(std::lround(-60 * std::sin(radians)))));
        record("bond");
        GraphicsAtom* added = nullptr;
        // The new atom is the one whose pointer was not in the list before the drag, which relies
        // on the existing atoms keeping their objects when a bond is added.
        for (GraphicsAtom* candidate : heavyAtoms())
            if (!before.contains(candidate))
                added = candidate;
        EXPECT_NE(added, nullptr) << "no atom at " << degrees;
        return added;
    }

    /// Places a benzene ring with the template tool and switches to the draw tool.
    void drawBenzene()
    {
        chooseBenzeneTemplate();
        // Brings the pointer over the drop point before the press, as a real mouse would.
        QTest::mouseMove(view->viewport(), QPoint(250, 220));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(250, 220));
        EXPECT_EQ(heavyAtoms().size(), 6);
        record("benzene");
        // Changing tools does not alter the drawing, so it is not recorded; record() would reject
        // it as an unchanged state.
        clickButton("draw_button_");
    }

    /// A click with the draw tool on the bond between the atoms makes it double.
    void makeDouble(GraphicsAtom* a, GraphicsAtom* b)
    {
        // Both atoms and a bond between them must exist, since the click is aimed at that bond.
        ASSERT_TRUE(a && b && a->bondTo(b));
        click(*view, viewPointOf(*view, a->bondTo(b)));
        record("double bond");
    }

    void saveSketcherScreenshot(const QString& fileName)
    {
        // Parks the pointer in the corner so that no atom or bond is shown hovered in the picture.
        hover(*view, QPoint(5, 5));
        const QString folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR);
        ASSERT_TRUE(QDir().mkpath(folder));
        QApplication::processEvents();
        EXPECT_TRUE(sketcher->grab().save(QDir(folder).filePath(fileName)));
    }

    /// Types the element symbol onto the atom under the pointer, as with the draw tool.
    void typeLabel(GraphicsAtom* atom, const QString& symbol)
    {
        ASSERT_NE(atom, nullptr);
        // Leaving first makes the next hover a fresh entry into the atom, even if the pointer
        // already rested on it.
        hover(*view, QPoint(5, 5));
        hover(*view, viewPointOf(*view, atom));
        // The symbol arrives as key events, which need an active window and focus on the view.
        sketcher->activateWindow();
        view->setFocus();
        QTest::keyClicks(view, symbol);
        // The typed label is committed only after a delay. Recording earlier would see the old
        // SMILES and fail, so the wait is 200 ms longer than the delay.
        QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
        hover(*view, QPoint(5, 5));
        record("label");
    }

    void clickButton(const char* name)
    {
        if (auto* button = child<QAbstractButton>(name))
            QTest::mouseClick(button, Qt::LeftButton);
    }

    /// Records the drawing after a step; a step that changes nothing is a fault.
    void record(const char* step)
    {
        SCOPED_TRACE(step);
        const std::string now = smiles();
        // A failure here returns before the push, so the list never holds two equal neighbours,
        // which an undo could not tell apart.
        ASSERT_FALSE(!states.empty() && states.back() == now) << now;
        states.push_back(now);
    }

    /// Ctrl+Z once per recorded step: every earlier state comes back in turn, down to empty.
    void expectUndoWalksBack()
    {
        // The last entry is the current drawing, so the walk starts one before it. Paracetamol has
        // 11 entries, the empty start and ten steps, which makes ten undos. Converting the size to
        // int first lets a list of one give -1 and skip the loop.
        for (int i = int(states.size()) - 2; i >= 0; --i) {
            SCOPED_TRACE(i);
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(smiles(), states[size_t(i)]);
        }
    }

    std::unique_ptr<ChemistrySketcherWidget> sketcher;
    // Borrowed from the sketcher in SetUp(), so the fixture does not delete it.
    ChemicalDiagramWidget* view = nullptr;
    // Starts with the empty drawing, so the first step can be undone and compared like the others.
    std::vector<std::string> states{std::string()};
};

TEST_F(SketcherSession, PersonDrawsParacetamolAndUndoWalksBack)
{
    EXPECT_EQ(sketcher->molecule(), nullptr);
    drawBenzene();
    // The outermost atoms on the right and left lie opposite each other in the ring, which gives
    // the para pattern of the expected SMILES.
    GraphicsAtom* right = extremeAtom(QPointF(1, 0));
    GraphicsAtom* left = extremeAtom(QPointF(-1, 0));
    // The variables are named for what the atoms become; their element symbols are typed only once
    // the whole skeleton is drawn.
    GraphicsAtom* nitrogen = drawBondFrom(right, 0);
    GraphicsAtom* carbonyl = drawBondFrom(nitrogen, 30);
    GraphicsAtom* oxo = drawBondFrom(carbonyl, 90);
    drawBondFrom(carbonyl, -30);
    GraphicsAtom* hydroxy = drawBondFrom(left, 180);
    // Six ring atoms plus one for each of the five bonds drawn.
    ASSERT_EQ(heavyAtoms().size(), 11);
    makeDouble(carbonyl, oxo);

    // A fresh draw tool makes every atom's label editable.
    clickButton("draw_button_");
    typeLabel(nitrogen, QStringLiteral("N"));
    typeLabel(oxo, QStringLiteral("O"));
    typeLabel(hydroxy, QStringLiteral("O"));

    EXPECT_EQ(smiles(), canonical("CC(=O)Nc1ccc(O)cc1"));
    saveSketcherScreenshot(QStringLiteral("molecule-sketcher-paracetamol.png"));
    expectUndoWalksBack();
}

TEST_F(SketcherSession, PersonDrawsIbuprofenAndUndoWalksBack)
{
    drawBenzene();
    GraphicsAtom* right = extremeAtom(QPointF(1, 0));
    GraphicsAtom* left = extremeAtom(QPointF(-1, 0));
    GraphicsAtom* alpha = drawBondFrom(right, 0);
    // The ring lies at 180 degrees from this atom, so 60 and -60 spread its three bonds 120
    // degrees apart. The other branch points below follow the same pattern.
    drawBondFrom(alpha, 60);
    GraphicsAtom* carboxyl = drawBondFrom(alpha, -60);
    GraphicsAtom* hydroxy = drawBondFrom(carboxyl, 0);
    GraphicsAtom* oxo = drawBondFrom(carboxyl, -120);
    makeDouble(carboxyl, oxo);
    GraphicsAtom* methylene = drawBondFrom(left, 180);
    GraphicsAtom* methine = drawBondFrom(methylene, 240);
    drawBondFrom(methine, 180);
    drawBondFrom(methine, 300);
    // Six ring atoms plus the nine added by the bonds above.
    ASSERT_EQ(heavyAtoms().size(), 15);

    clickButton("draw_button_");
    typeLabel(hydroxy, QStringLiteral("O"));
    typeLabel(oxo, QStringLiteral("O"));

    EXPECT_EQ(smiles(), canonical("CC(C)Cc1ccc(cc1)C(C)C(=O)O"));
    saveSketcherScreenshot(QStringLiteral("molecule-sketcher-ibuprofen.png"));
    expectUndoWalksBack();
}

/// Right-clicks the atom and, when a menu opens, picks the entry of its stereo sub-menu; the
/// text of the entry picked, or empty when no menu opened.
QString chooseFromAtomMenu(ChemicalDiagramWidget& view, GraphicsAtom* atom, const QString& entry)
{
    // Shared with the timer callbacks, which run from the event loop and must not depend on this
    // function's locals.
    auto picked = std::make_shared<QString>();
    // Started before the event is sent, so that the choice is still made if the menu blocks
    // sendEvent() until it closes.
    QTimer::singleShot(50, [picked, entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A menu whose first entry has no sub-menu counts as no menu, and the result stays empty.
        if (!menu || menu->actions().isEmpty() || !menu->actions().first()->menu())
            return;
        // The result is first set to the entry's text behind a question mark, so a sub-menu that
        // lacks the wanted entry can be told from no menu at all.
        QAction* stereo = menu->actions().first();
        *picked = QStringLiteral("?") + stereo->text();
        menu->setActiveAction(stereo);
        // Gives the sub-menu time to open before its entry is activated and confirmed with Return.
        QTimer::singleShot(100, [picked, menu, stereo, entry] {
            QMenu* sub = stereo->menu();
            for (QAction* action : sub->actions())
                if (action->text() == entry) {
                    sub->setActiveAction(action);
                    QTest::keyClick(sub, Qt::Key_Return);
                    *picked = entry;
                    return;
                }
            menu->close();
        });
    });
    const QPoint at = viewPointOf(view, atom);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    // Long enough for both timers, 50 ms and then 100 ms, to fire before the result is read.
    QTest::qWait(300);
    // A popup left open would be taken for the menu of the next call.
    if (QWidget* stray = QApplication::activePopupWidget())
        stray->close();
    return *picked;
}

TEST_F(SketcherSession, EnhancedStereoMenuGroupsWedgedCentres)
{
    // Two wedged stereo centres, one selected; the menu on the other acts on both.
    sketcher->setMolecule(moleculeFromSmiles("C[C@H](N)[C@@H](O)C"));
    sketcher->molecule(); // perceives the centres' R and S labels
    QList<GraphicsAtom*> centres;
    GraphicsAtom* nitrogen = nullptr;
    for (GraphicsAtom* atom : heavyAtoms()) {
        if (isWedgeStereoCentre(atom))
            centres.append(atom);
        if (atom->atom()->atomicNumber() == 7)
            nitrogen = atom;
    }
    ASSERT_EQ(centres.size(), 2);
    ASSERT_NE(nitrogen, nullptr);

    // The nitrogen is not a stereo centre, so it must not offer the stereo sub-menu.
    EXPECT_TRUE(chooseFromAtomMenu(*view, nitrogen, QStringLiteral("Absolute")).isEmpty());

    const int history = view->historySize();
    centres[0]->setSelected(true);
    EXPECT_EQ(chooseFromAtomMenu(*view, centres[1], QStringLiteral("Mixture (And)")),
              QStringLiteral("Mixture (And)"));
    // Grouping two centres must count as one history entry, not one for each atom.
    EXPECT_EQ(view->historySize(), history + 1);
    EXPECT_TRUE(view->settings().flags() & ShowStereo);
    const corvane::StereoGroup first = centres[0]->atom()->stereoGroup();
    EXPECT_EQ(first.kind, corvane::StereoGroup::AndGroup);
    // Both centres have to share kind and number; the shared number is what puts them in the same
    // group.
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(centres[1]->atom()->stereoGroup().kind, first.kind);
    EXPECT_EQ(centres[1]->atom()->stereoGroup().number, first.number);

    // "None" clears the groups of the centres it acts on.
    centres[0]->setSelected(false);
    EXPECT_EQ(chooseFromAtomMenu(*view, centres[1], QStringLiteral("None")),
              QStringLiteral("None"));
    EXPECT_FALSE(centres[1]->atom()->hasStereoGroup());
    EXPECT_TRUE(centres[0]->atom()->hasStereoGroup());
}

TEST_F(SketcherSession, ToolbarCouplingAndEmptyDiagram)
{
    // The default toolbar: R-group, any-atom and the coupling box stay hidden.
    const struct
    {
        const char* name;
        bool visible;
    } buttons[] = {
        {"select_button_", true},   {"draw_button_", true},    {"erase_button_", true},
        {"wedge_button_", true},    {"rgroup_button_", false}, {"any_atom_button_", false},
        {"template_button_", true}, {"flip_button_", true},    {"coupling_checkbox_", false}};
    for (const auto& row : buttons) {
        SCOPED_TRACE(row.name);
        QWidget* widget = child<QWidget>(row.name);
        ASSERT_NE(widget, nullptr);
        // isVisible() is true only when the parents are shown as well, so this depends on SetUp()
        // having shown the sketcher.
        EXPECT_EQ(widget->isVisible(), row.visible);
    }
    EXPECT_EQ(sketcher->toolVisibility(), 0x4f);
    EXPECT_EQ(sketcher->molecule(), nullptr);

    // Coupling disables the toolbar and the diagram and shows the two-atom scaffold; turning it
    // off enables everything again and leaves the drawing.
    auto* coupling = child<QCheckBox>("coupling_checkbox_");
    // Set in code because the box is hidden in the default toolbar and cannot be clicked.
    coupling->setChecked(true);
    EXPECT_FALSE(view->isEnabled());
    EXPECT_FALSE(child<QWidget>("draw_button_")->isEnabled());
    EXPECT_FALSE(child<QWidget>("clean_button_")->isEnabled());
    // The diagram was empty until now, so both atoms come from the scaffold.
    EXPECT_EQ(heavyAtoms().size(), 2);
    const std::string scaffold = smiles();
    coupling->setChecked(false);
    EXPECT_TRUE(view->isEnabled());
    EXPECT_TRUE(child<QWidget>("reset_button_")->isEnabled());
    EXPECT_EQ(smiles(), scaffold);

    // Reset empties the drawing as one undo step.
    clickButton("reset_button_");
    EXPECT_TRUE(heavyAtoms().isEmpty());
    view->undo();
    EXPECT_EQ(smiles(), scaffold);
}

TEST_F(SketcherSession, RotateTurnsTheDrawingByNinetyDegrees)
{
    sketcher->setMolecule(moleculeFromSmiles("CC"));
    ASSERT_EQ(heavyAtoms().size(), 2);
    const auto angle = [this] {
        const QList<GraphicsAtom*> atoms = heavyAtoms();
        return QLineF(atoms[0]->centre(), atoms[1]->centre()).angle();
    };
    auto* flip = child<ChemistrySketcherFlipButton>("flip_button_");
    ASSERT_TRUE(flip && flip->menu());
    const QList<QAction*> actions = flip->menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    const double before = angle();
    actions.at(RotateAnticlockwise)->trigger();
    const double anticlockwise = angle();
    actions.at(RotateClockwise)->trigger();
    // Angles wrap at 360, so a quarter turn can appear as a difference of 270: from 300 to 30, for
    // instance. Taking it modulo 180 brings both 90 and 270 to 90.
    EXPECT_NEAR(std::fmod(std::abs(anticlockwise - before), 180.0), 90.0, 0.5);
    // The drawing should be back where it began. Adding 0.5 before the modulo keeps a tiny wrapped
    // difference near zero: 359.8 becomes 360.3 and then 0.3, where 359.8 alone would leave 179.8.
    EXPECT_NEAR(std::fmod(std::abs(angle() - before) + 0.5, 180.0), 0.5, 0.5);
}

} // namespace
