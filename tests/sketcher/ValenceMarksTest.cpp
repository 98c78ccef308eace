// The valence-error marks after an edit mark only what the edit's layout worked on: after every
// edit of a table the marks, labels and their colours are those a whole pass over the drawing
// gives, and the work of one edit's marks does not grow with the drawing.

#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramLayout.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "canvas/LayoutWork.h"
#include "chemistry/Atom.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace sketchertest;

namespace {

/// What the marks leave on an atom item: the mark, the label and its colour, where it lies.
struct ItemMarks
{
    bool marked = false;
    QString text;
    QRgb colour = 0;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    bool operator==(const ItemMarks&) const = default;
};

std::vector<ItemMarks> marksOf(const GraphicsMolecule& molecule)
{
    std::vector<ItemMarks> marks;
    for (const GraphicsAtom* item : molecule.atoms())
        marks.push_back({(item->itemFlags() & ValenceErrorLabel) != 0, item->toPlainText(),
                         item->defaultTextColor().rgba(),
                         std::bit_cast<std::uint64_t>(item->pos().x()),
                         std::bit_cast<std::uint64_t>(item->pos().y())});
    return marks;
}

/// The marks as they are equal those a whole pass gives, and so do the snapshot bytes (the
/// atoms' ids and positions, which the whole pass reads the drawing for).
void expectMarksOfAWholePass(ChemicalDiagramWidget& view)
{
    GraphicsMolecule& molecule = *view.graphicsMolecule();
    const std::vector<ItemMarks> kept = marksOf(molecule);
    const QByteArray keptBytes = molecule.snapshot(0);
    markValenceErrors(&molecule);
    const std::vector<ItemMarks> whole = marksOf(molecule);
    ASSERT_EQ(kept.size(), whole.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE("atom item " + std::to_string(i));
        EXPECT_EQ(kept[i].marked, whole[i].marked);
        EXPECT_EQ(kept[i].text, whole[i].text);
        EXPECT_EQ(kept[i].colour, whole[i].colour);
        EXPECT_EQ(kept[i].x, whole[i].x);
        EXPECT_EQ(kept[i].y, whole[i].y);
    }
    EXPECT_EQ(keptBytes, molecule.snapshot(0));
}

int markedCount(const ChemicalDiagramWidget& view)
{
    int marked = 0;
    for (const GraphicsAtom* item : view.graphicsMolecule()->atoms())
        marked += (item->itemFlags() & ValenceErrorLabel) != 0;
    return marked;
}

struct EditCase
{
    const char* name;
    std::function<void(Sketch&)> edit;
    /// Atoms marked after the edit in the molecule sketcher.
    int marked;
};

QPoint pointOfHeavyAtom(const Sketch& sketch, int index)
{
    return viewPointOf(*sketch.view, heavyAtomAt(*sketch.view, index));
}

void dragBond(Sketch& sketch, int from, QPoint direction)
{
    sketch.clickTool(SketcherTool::Draw);
    drag(*sketch.view, pointOfHeavyAtom(sketch, from), pointOfHeavyAtom(sketch, from) + direction);
}

void typeLabel(Sketch& sketch, int atom, const char* label)
{
    sketch.clickTool(SketcherTool::Draw);
    retype(*sketch.view, heavyAtomAt(*sketch.view, atom), QString::fromLatin1(label));
}

/// A benzene ring clicked on empty space at the top left of the view.
void placeRing(Sketch& sketch)
{
    sketch.clickTool(SketcherTool::Template);
    click(*sketch.view, QPoint(25, 25));
}

/// Neopentane's centre (heavy atom 1), ethanol (5 to 7), a quaternary ammonium (8 to 12), in
/// parts of their own.
const char* drawing = "CC(C)(C)C.CCO.C[N+](C)(C)C";

const std::vector<EditCase>& editCases()
{
    static const std::vector<EditCase> cases{
        {"a fifth bond on neopentane's centre",
         [](Sketch& s) {
             dragBond(s, 1, {0, -45});
         },
         1},
        {"undone", [](Sketch& s) { s.keys(Qt::Key_Z); }, 0},
        {"redone", [](Sketch& s) { s.keys(Qt::Key_Y); }, 1},
        {"ethanol's oxygen typed as F, a valence mended elsewhere stays",
         [](Sketch& s) { typeLabel(s, 7, "F"); }, 1},
        {"ethanol's middle carbon typed as F: two bonds too many",
         [](Sketch& s) { typeLabel(s, 6, "F"); }, 2},
        {"the charge of the ammonium taken away", [](Sketch& s) { typeLabel(s, 9, "N"); }, 3},
        {"hydrogens typed on ethanol's first carbon", [](Sketch& s) { typeLabel(s, 5, "NH3+"); },
         3},
        {"the marked centre selected, then a bond drawn elsewhere",
         [](Sketch& s) {
             s.clickTool(SketcherTool::Select);
             click(*s.view, pointOfHeavyAtom(s, 1));
             QApplication::processEvents();
             dragBond(s, 8, {45, 0});
         },
         3},
        {"undone twice",
         [](Sketch& s) {
             s.keys(Qt::Key_Z);
             QApplication::processEvents();
             s.keys(Qt::Key_Z);
         },
         3},
        {"the fifth bond erased",
         [](Sketch& s) {
             s.clickTool(SketcherTool::Erase);
             click(*s.view, pointOfHeavyAtom(s, heavyAtomCount(*s.view) - 1));
         },
         2},
        {"a ring placed beside the drawing", placeRing, 2},
        {"undone", [](Sketch& s) { s.keys(Qt::Key_Z); }, 2},
        {"the same ring placed again, which the layout takes for the one it kept", placeRing, 2},
        {"a bond drawn on the ring",
         [](Sketch& s) {
             dragBond(s, heavyAtomCount(*s.view) - 1, {30, 30});
         },
         2},
    };
    return cases;
}

TEST(ValenceMarks, AfterEveryEditTheMarksAndLabelsAreThoseOfAWholePass)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kindName(kind));
        Sketch sketch(kind);
        // The query sketcher marks nothing of its own; with the marks on it marks every atom.
        sketch.view->setOption(MarkValenceErrors, true);
        sketch.paste(drawing);
        QApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(expectMarksOfAWholePass(*sketch.view));
        for (const EditCase& row : editCases()) {
            SCOPED_TRACE(row.name);
            row.edit(sketch);
            QApplication::processEvents();
            if (kind == Kind::Molecule) {
                EXPECT_EQ(markedCount(*sketch.view), row.marked);
            }
            expectMarksOfAWholePass(*sketch.view);
        }
    }
}

TEST(ValenceMarks, AQueryAtomOfSeveralElementsIsNeverMarked)
{
    Sketch sketch(Kind::Query);
    sketch.view->setOption(MarkValenceErrors, true);
    sketch.paste("[C,N](C)(C)(C)C.CC");
    QApplication::processEvents();
    dragBond(sketch, 0, {0, -45});
    QApplication::processEvents();
    expectMarksOfAWholePass(*sketch.view);
    EXPECT_EQ(markedCount(*sketch.view), 0);
    dragBond(sketch, 5, {0, -45});
    QApplication::processEvents();
    expectMarksOfAWholePass(*sketch.view);
}

/// The labels laid out again and the atoms checked by the marks of each edit on a drawing of that
/// many copies of one structure: a bond drawn out of the first heavy atom, a label typed on it,
/// another bond, and the undo of it.
std::vector<std::pair<std::size_t, std::size_t>> marksWorkOfEdits(int copies)
{
    Sketch sketch(Kind::Molecule);
    sketch.paste(copiesOfOneStructure(copies).c_str());
    QApplication::processEvents();
    const auto centreFirst = [&sketch] {
        sketch.view->centerOn(heavyAtomAt(*sketch.view, 0)->sceneBoundingRect().center());
        QApplication::processEvents();
    };
    const std::vector<std::function<void()>> edits{
        [&] {
            centreFirst();
            dragBond(sketch, 0, {30, 30});
        },
        [&] {
            centreFirst();
            typeLabel(sketch, 0, "O");
        },
        [&] {
            centreFirst();
            dragBond(sketch, 0, {-40, 0});
        },
        [&] { sketch.keys(Qt::Key_Z); },
    };
    // The first edit after the paste lays out the whole drawing.
    centreFirst();
    dragBond(sketch, 0, {0, 40});
    QApplication::processEvents();
    std::vector<std::pair<std::size_t, std::size_t>> work;
    for (const auto& edit : edits) {
        layoutWork() = {};
        edit();
        QApplication::processEvents();
        work.emplace_back(layoutWork().labelUpdates, layoutWork().valenceChecks);
    }
    return work;
}

TEST(ValenceMarkWork, AnEditMarksTheSameWhateverTheSizeOfTheDrawing)
{
    const auto small = marksWorkOfEdits(3);
    const auto large = marksWorkOfEdits(12);
    ASSERT_EQ(small.size(), large.size());
    for (std::size_t i = 0; i < small.size(); ++i) {
        SCOPED_TRACE("edit " + std::to_string(i));
        // The undo's restore lays out the labels of the items it renews; it marks nothing.
        // The pointer may rest on another atom's label, which the tool lays out too.
        if (i != 3) {
            EXPECT_LE(large[i].first, small[i].first + 2) << "labels laid out again";
        }
        EXPECT_EQ(small[i].second, large[i].second) << "atoms checked";
    }
    // The edits check the structure they changed; the undo checks nothing.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_GT(small[i].second, 10u);
    EXPECT_EQ(small[3].second, 0u);
}

} // namespace
