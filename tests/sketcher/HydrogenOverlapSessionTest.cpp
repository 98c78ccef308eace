// Shown hydrogens never lie on top of another atom after a gesture: a ring dropped over the shown
// hydrogen of a pasted stereo centre moves the hydrogen aside, on its own side of the centre so
// that the written stereo stays, and the hydrogens an atom shows once it becomes a heteroatom
// stand apart around it.

#include "../TestSettingsScope.h"
#include "ConstraintEditingTestSupport.h"
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "sketcher/HostDisplaySettings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineF>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sketchertest;

namespace {

QList<GraphicsAtom*> shownHeavyAtoms(const Sketch& sketch)
{
    QList<GraphicsAtom*> atoms;
    for (GraphicsAtom* atom : sketch.view->graphicsMolecule()->atoms())
        if (atom->isVisible() && !isHydrogenAtomItem(atom))
            atoms.append(atom);
    return atoms;
}

QList<GraphicsAtom*> shownHydrogens(const Sketch& sketch)
{
    QList<GraphicsAtom*> atoms;
    for (GraphicsAtom* atom : sketch.view->graphicsMolecule()->atoms())
        if (atom->isVisible() && isHydrogenAtomItem(atom))
            atoms.append(atom);
    return atoms;
}

/// The labels of two shown atoms nearer than a quarter bond length, or empty.
std::string atomsOnTopOfEachOther(const Sketch& sketch)
{
    const QList<GraphicsAtom*> atoms = sketch.view->graphicsMolecule()->atoms();
    const double near = 0.25 * sketch.view->settings().bondLength();
    for (int i = 0; i < atoms.size(); ++i)
        for (int j = i + 1; j < atoms.size(); ++j)
            if (atoms[i]->isVisible() && atoms[j]->isVisible() &&
                QLineF(atoms[i]->centre(), atoms[j]->centre()).length() < near)
                return "'" + atoms[i]->labelText().toStdString() + "' and '" +
                       atoms[j]->labelText().toStdString() + "'";
    return {};
}

std::vector<QPointF> hydrogenPlaces(const Sketch& sketch)
{
    std::vector<QPointF> places;
    for (const GraphicsAtom* hydrogen : shownHydrogens(sketch))
        places.push_back(hydrogen->centre());
    return places;
}

/// The ring of the template menu's entry, turned by wheel notches and dropped with a click at
/// the point, as a person does with the template button.
void dropRing(Sketch& sketch, int entry, QPoint at, int notches)
{
    QMenu* menu = sketch.buttonMenu("template");
    ASSERT_NE(menu, nullptr);
    ASSERT_LT(entry, menu->actions().size());
    menu->actions().at(entry)->trigger();
    hover(*sketch.view, at + QPoint(3, 3));
    QTest::mouseMove(sketch.view->viewport(), at);
    for (int notch = 0; notch < notches; ++notch) {
        QWheelEvent wheel(at, sketch.view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(sketch.view->viewport(), &wheel);
    }
    click(*sketch.view, at);
    QApplication::processEvents();
}

struct RingRow
{
    const char* name;
    Kind kind;
    /// The shown heavy atom, in the pasted SMILES' order, at which the ring is dropped.
    int atom;
    int notches;
    /// The written text, whose stereo mark is the one the hydrogen's first place gives.
    const char* written;
    const char* screenshot;
};

} // namespace

TEST(ShownHydrogenPlacementSession,
     ARingDroppedOverAShownStereoHydrogenMovesItAsideKeepingTheStereo)
{
    const varnextest::ScopedTestSettings settings;
    // The cyclopentane of the template menu, dropped on L-alanine; each drop puts a ring atom
    // where the stereo centre's shown hydrogen is.
    const RingRow rows[] = {
        {"query sketcher, fused at the stereo centre", Kind::Query, 1, 2,
         "[#8]=[#6](-[#8])-[#6@H]-1-[#7]-2-[#6]-[#6]-[#6]-1-[#6]-2",
         "shown-hydrogen-ring-at-stereo-centre.png"},
        {"query sketcher, beside the methyl", Kind::Query, 2, 1,
         "[#8]=[#6](-[#8])-[#6@@H](-[#7])-[#6].[#6]-1-[#6]-[#6]-[#6]-[#6]-1", nullptr},
        {"molecule sketcher, fused at the stereo centre", Kind::Molecule, 1, 2,
         "O=C(O)[C@@H]1C2CCN1C2", "shown-hydrogen-ring-at-stereo-centre-molecule.png"},
    };
    for (const RingRow& row : rows) {
        SCOPED_TRACE(row.name);
        Sketch sketch(row.kind);
        sketch.paste("N[C@@H](C)C(=O)O");
        const std::string pasted = sketch.written();
        const QList<GraphicsAtom*> atoms = shownHeavyAtoms(sketch);
        ASSERT_GT(atoms.size(), row.atom);
        dropRing(sketch, 0, viewPointOf(*sketch.view, atoms[row.atom]), row.notches);

        const std::string dropped = sketch.written();
        EXPECT_EQ(dropped, row.written);
        EXPECT_EQ(atomsOnTopOfEachOther(sketch), "");
        if (row.screenshot) {
            QTest::qWait(30);
            EXPECT_FALSE(
                saveScreenshot(*sketch.widget, QString::fromLatin1(row.screenshot)).isEmpty());
        }

        const std::vector<QPointF> places = hydrogenPlaces(sketch);
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(sketch.written(), pasted);
        sketch.keys(Qt::Key_Y);
        EXPECT_EQ(sketch.written(), dropped);
        EXPECT_EQ(hydrogenPlaces(sketch), places);
        EXPECT_EQ(atomsOnTopOfEachOther(sketch), "");
    }
}

TEST(ShownHydrogenPlacementSession, HydrogensShownByAnyHeteroatomStandApartAroundTheirAtom)
{
    const varnextest::ScopedTestSettings settings;
    QSettings().setValue(showHeteroHydrogensKey, true);
    struct Row
    {
        const char* name;
        /// The bonds drawn, each from the end of the one before.
        std::vector<QPoint> chain;
        /// The shown heavy atom that becomes any heteroatom; away from the middle of the view
        /// the items of its hidden hydrogens lie far from it.
        int atom;
        const char* written;
        const char* screenshot;
    };
    const Row rows[] = {
        {"the end of a bond",
         {{300, 230}, {345, 210}},
         0,
         "[!#1!#6]-[#6]",
         "shown-hydrogens-any-heteroatom.png"},
        {"the end of a bond far from the middle",
         {{540, 80}, {585, 60}},
         0,
         "[!#1!#6]-[#6]",
         nullptr},
        {"the middle of a chain of three far from the middle",
         {{60, 360}, {100, 335}, {140, 360}},
         1,
         "[#6]-[!#1!#6]-[#6]",
         "shown-hydrogens-any-heteroatom-one.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sketch sketch(Kind::Query);
        ASSERT_NE(sketch.view->settings().flags() & ShowHeteroHydrogens, 0u);
        sketch.clickTool("draw");
        for (std::size_t i = 1; i < row.chain.size(); ++i)
            drag(*sketch.view, row.chain[i - 1], row.chain[i]);
        // Undone and redone, the drawing comes back from its snapshot.
        sketch.keys(Qt::Key_Z);
        sketch.keys(Qt::Key_Y);
        ASSERT_TRUE(shownHydrogens(sketch).isEmpty());

        const QList<GraphicsAtom*> heavy = shownHeavyAtoms(sketch);
        ASSERT_GT(heavy.size(), row.atom);
        const QPoint at = viewPointOf(*sketch.view, heavy[row.atom]);
        {
            editingtest::PopupDriver driver([](QMenu* menu) {
                editingtest::chooseMenuPath(
                    menu, {QStringLiteral("Elements"), QStringLiteral("Any Heteroatom")});
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    sketch.view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(sketch.view->viewport(), &event);
            QApplication::processEvents();
        }
        ASSERT_EQ(sketch.written(), row.written);
        if (row.screenshot) {
            QTest::qWait(30);
            EXPECT_FALSE(
                saveScreenshot(*sketch.widget, QString::fromLatin1(row.screenshot)).isEmpty());
        }

        const QList<GraphicsAtom*> hydrogens = shownHydrogens(sketch);
        EXPECT_FALSE(hydrogens.isEmpty());
        EXPECT_EQ(atomsOnTopOfEachOther(sketch), "");
        const double bondLength = sketch.view->settings().bondLength();
        for (const GraphicsAtom* hydrogen : hydrogens) {
            ASSERT_EQ(hydrogen->neighbours().size(), 1);
            const double distance =
                QLineF(hydrogen->centre(), hydrogen->neighbours().front()->centre()).length();
            EXPECT_GT(distance, 0.5 * bondLength);
            EXPECT_LT(distance, 1.5 * bondLength);
        }
    }
}

TEST(ShownHydrogenPlacementSession, AShownHydrogenMovedByHandStaysWhereItIsPut)
{
    const varnextest::ScopedTestSettings settings;
    QSettings().setValue(showHeteroHydrogensKey, true);
    Sketch sketch(Kind::Query);
    sketch.paste("CCO");
    const QList<GraphicsAtom*> hydrogens = shownHydrogens(sketch);
    ASSERT_EQ(hydrogens.size(), 1);
    const QPointF start = hydrogens.front()->centre();
    sketch.clickTool("select");
    const QPoint from = viewPointOf(*sketch.view, hydrogens.front());
    const QPoint by(0, 100);
    drag(*sketch.view, from, from + by);
    const QList<GraphicsAtom*> moved = shownHydrogens(sketch);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_LT(QLineF(moved.front()->centre(), start + QPointF(by) / sketch.view->transform().m11())
                  .length(),
              2.0);
}
