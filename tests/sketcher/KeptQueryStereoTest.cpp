// The query sketcher perceives its drawing's stereo once for all the queries taken of it until
// the drawing changes: after each of a person's actions, the query, its SMARTS and query molfile,
// the atoms' CIP labels and the snapshot are those of a fresh perception, and a criterion's write
// (query, then SMARTS) perceives once at n and at 4n atoms.

#include "../../bench/canvas/NciDrawings.h"

#include "SketcherSessionSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/KeptStereoPerception.h"
#include "molfiles/QueryMolfileWriter.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace sketchertest;

namespace {

constexpr const char* stereoDrawing =
    "C/C=C/C[C@@H](O)[C@H](N)C1CC[C@@H](Cl)CC1.F/C=C\\C[C@](C)(Br)CC";

/// Everything a query of the drawing gives and leaves on the drawing's objects.
std::string queryOutcome(const Sketch& sketch)
{
    auto& sketcher = static_cast<QuerySketcherWidget&>(*sketch.widget);
    std::string outcome = sketch.written() + "\n";
    if (const auto query = sketcher.query())
        outcome += writeQueryMolfileV2000(*query);
    const GraphicsMolecule* scene = sketch.view->graphicsMolecule();
    for (const GraphicsAtom* item : scene->atoms())
        outcome += std::to_string(item->atom() ? int(item->atom()->cipLabel()) : -1);
    outcome += "\n";
    for (const GraphicsBond* item : scene->bonds())
        outcome += std::to_string(item->bond() ? int(item->bond()->doubleBondStereo()) : -1);
    outcome += "\n" + QCryptographicHash::hash(scene->snapshot(0), QCryptographicHash::Sha1)
                          .toHex()
                          .toStdString();
    return outcome;
}

GraphicsBond* firstWedgedBond(const Sketch& sketch)
{
    for (GraphicsBond* item : sketch.view->graphicsMolecule()->bonds())
        if (item->bond() && item->bond()->wedge() != corvane::Bond::PlainWedge)
            return item;
    return nullptr;
}

} // namespace

TEST(KeptQueryStereo, EveryQueryAfterAnActionIsWhatAFreshPerceptionGives)
{
    Sketch sketch(Kind::Query);
    sketch.paste(stereoDrawing);
    Sketch other(Kind::Query);
    other.paste(stereoDrawing);
    ASSERT_TRUE(firstWedgedBond(sketch));
    queryOutcome(sketch);
    struct Action
    {
        const char* name;
        std::function<void()> act;
        /// False for what leaves the drawing as it was.
        bool changes = true;
    };
    const Action actions[] = {
        {"nothing", [] {}, false},
        {"Clean",
         [&] {
             sketch.clean();
         }},
        {"an atom moved",
         [&] {
             GraphicsAtom* atom = sketch.firstAtom();
             atom->setCentre(atom->centre() + QPointF(9.0, -4.0));
         }},
        {"a wedge turned solid to hashed and back to solid",
         [&] {
             corvane::Bond& bond = *firstWedgedBond(sketch)->bond();
             const int wedge = bond.wedge();
             bond.setWedge(wedge == corvane::Bond::SolidNarrowAtSource
                               ? int(corvane::Bond::HashedNarrowAtSource)
                               : int(corvane::Bond::SolidNarrowAtSource));
         }},
        {"undo",
         [&] {
             sketch.keys(Qt::Key_Z);
         }},
        {"redo",
         [&] {
             sketch.keys(Qt::Key_Y);
         }},
        {"a turn of the drawing",
         [&] {
             sketch.view->rotateMolecule(90.0f);
         }},
        {"a flip of the drawing",
         [&] {
             sketch.view->flipMoleculeHorizontal();
         }},
        {"the other sketcher cleaned", [&] { other.clean(); }, false},
        {"Clean again",
         [&] {
             sketch.clean();
         }},
        {"a wedge removed",
         [&] {
             firstWedgedBond(sketch)->bond()->setWedge(0);
         }},
        {"an atom removed",
         [&] {
             GraphicsMolecule* scene = sketch.view->graphicsMolecule();
             scene->removeAtom(scene->atoms().back());
         }},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        action.act();
        std::uint64_t before = detail::keptStereoPerceptionsMade();
        const std::string kept = queryOutcome(sketch);
        EXPECT_EQ(detail::keptStereoPerceptionsMade() - before, action.changes ? 1u : 0u);
        before = detail::keptStereoPerceptionsMade();
        EXPECT_EQ(queryOutcome(sketch), kept);
        EXPECT_EQ(detail::keptStereoPerceptionsMade(), before)
            << "the drawing is perceived once until it changes";
        detail::forgetKeptStereoPerceptions();
        EXPECT_EQ(queryOutcome(sketch), kept) << "a fresh perception";
    }
}

// Writing a criterion takes the query, then its SMARTS (a second query): the drawing's stereo
// is perceived once; a Clean after it perceives nothing, and a Clean after a Clean only when the
// first moved the atoms; the same at n and at 4n heavy atoms.
TEST(KeptQueryStereo, ACriterionWriteAndACleanPerceiveTheDrawingOnceAtAnySize)
{
    for (const int atoms : {60, 240}) {
        SCOPED_TRACE(std::to_string(atoms) + " heavy atoms");
        Sketch sketch(Kind::Query);
        sketch.paste(benchdata::drawingSmiles(atoms).c_str());
        auto& sketcher = static_cast<QuerySketcherWidget&>(*sketch.widget);
        const auto perceptionsOf = [](const std::function<void()>& act) {
            const std::uint64_t before = detail::keptStereoPerceptionsMade();
            act();
            return detail::keptStereoPerceptionsMade() - before;
        };
        const auto write = [&] {
            ASSERT_TRUE(sketcher.query());
            ASSERT_FALSE(sketch.written().empty());
        };
        EXPECT_LE(perceptionsOf(write), 1u);
        EXPECT_EQ(perceptionsOf([&] { sketch.clean(); }), 0u)
            << "Clean finds the drawing perceived for the write before it";
        EXPECT_EQ(perceptionsOf([&] { sketch.clean(); }), 1u) << "the first Clean moved it";
        EXPECT_EQ(perceptionsOf([&] { sketch.clean(); }), 0u)
            << "the second Clean, fitted onto the first, drew what the first drew";
        EXPECT_EQ(perceptionsOf(write), 0u);
        sketch.firstAtom()->setCentre(sketch.firstAtom()->centre() + QPointF(5.0, 5.0));
        EXPECT_EQ(perceptionsOf(write), 1u) << "an atom moved";
    }
}
