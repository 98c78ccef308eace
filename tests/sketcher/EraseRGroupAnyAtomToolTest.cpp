/*
 * Drives the erase, R group and any-atom tools with clicks on a bare diagram widget, without the
 * sketcher around it. Each test shows a molecule, installs a tool on the view, clicks atoms, bonds
 * or empty space, and then reads the scene, the labels and the length of the undo history. The
 * fixture owns the view that the tools point to, and its lookup helpers count atoms in scene
 * order. A tool has to be installed after the molecule is shown, since show() replaces the view
 * and leaves the select tool active.
 */
#include "SketcherToolTestSupport.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "sketcher/ChemistrySketcherAnyAtomTool.h"
#include "sketcher/ChemistrySketcherEraseTool.h"
#include "sketcher/ChemistrySketcherRGroupTool.h"
#include "sketcher/ChemistrySketcherSelectTool.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

using namespace sketchertest;

namespace {

struct ToolSession : ::testing::Test
{
    /// Shows the molecule and lets the select tool mark every item as a sketcher would.
    void show(const std::string& smiles)
    {
        view = shownView();
        // The molecule comes before the select tool, because the tool marks the items that exist
        // when it is installed.
        view->setMolecule(moleculeFromSmiles(smiles));
        view->setTool(boost::make_shared<ChemistrySketcherSelectTool>(view.get()));
    }
    // The view and the caller share the tool. The caller gets its own type back, so that a test
    // can ask it directly for the label it would give next.
    template <class Tool> boost::shared_ptr<Tool> install()
    {
        auto tool = boost::make_shared<Tool>(view.get());
        view->setTool(tool);
        return tool;
    }
    GraphicsMolecule* scene() const { return view->graphicsMolecule(); }
    // Hydrogens and terminal any-atoms such as R groups are passed over before the counter moves,
    // so adding them does not shift the index of the other atoms. An index past the last atom
    // gives null.
    GraphicsAtom* heavyAtom(int index) const
    {
        int seen = 0;
        for (GraphicsAtom* atom : scene()->atoms())
            if (!isHydrogenAtomItem(atom) && !isTerminalAnyAtom(atom) && seen++ == index)
                return atom;
        return nullptr;
    }
    void clickAtom(const GraphicsAtom* atom) { click(*view, viewPointOf(*view, atom)); }
    QStringList terminalLabels() const
    {
        QStringList labels;
        for (const GraphicsAtom* atom : scene()->atoms())
            if (isTerminalAnyAtom(atom))
                labels.append(QString::fromStdString(atom->queryAtom()->label()));
        // Sorted, so that a test compares the set of labels and not the order in which the scene
        // holds them.
        labels.sort();
        return labels;
    }
    int atomCount() const { return int(scene()->atoms().size()); }
    /// structureEdited leaves PendingChange set until the scene reports its change.
    bool edited(const QSignalSpy& spy) const
    {
        // Either sign is enough: the signal may not have been sent yet when a test asks straight
        // after a click, and the option is cleared once it has.
        return spy.count() > 0 || (view->options() & PendingChange);
    }

    std::unique_ptr<ChemicalDiagramWidget> view;
};

TEST_F(ToolSession, ErasingAnAtomTakesItsHydrogensAndRGroupsInOneUndoStep)
{
    show("CCO");
    GraphicsAtom* centre = heavyAtom(1);
    ASSERT_NE(centre, nullptr);
    install<ChemistrySketcherRGroupTool>();
    clickAtom(centre);
    ASSERT_EQ(terminalLabels(), QStringList{"R1"});
    // The select tool goes in between so that it marks the new R group too, which did not exist
    // when show() installed it.
    install<ChemistrySketcherSelectTool>();
    install<ChemistrySketcherEraseTool>();

    ASSERT_FALSE(centre->neighboursOfElement(1).isEmpty());
    // Read after the R group is added, so that the difference counts the erase alone.
    const int history = view->historySize();
    clickAtom(centre);
    EXPECT_EQ(heavyAtomCount(*view), 2) << "the methyl and the oxygen stay";
    EXPECT_TRUE(terminalLabels().isEmpty());
    for (const GraphicsAtom* atom : scene()->atoms())
        EXPECT_FALSE(isHydrogenAtomItem(atom) && atom->bonds().isEmpty()) << "orphaned hydrogen";
    // Both bonds of the chain ended at the erased atom, so the methyl and the oxygen are left
    // apart.
    EXPECT_EQ(heavyBonds(*view).size(), 0);
    EXPECT_EQ(view->historySize(), history + 1);

    view->undo();
    // Three atoms of the chain and the R group, which heavyAtomCount takes in as well.
    EXPECT_EQ(heavyAtomCount(*view), 4);
    EXPECT_EQ(terminalLabels(), QStringList{"R1"});
}

TEST_F(ToolSession, ErasingABondKeepsBothAtomsInOneUndoStep)
{
    show("CCO");
    auto tool = install<ChemistrySketcherEraseTool>();
    const QList<GraphicsBond*> bonds = heavyBonds(*view);
    ASSERT_EQ(bonds.size(), 2);
    const int history = view->historySize();
    click(*view, viewPointOf(*view, bonds.front()));
    EXPECT_EQ(heavyAtomCount(*view), 3);
    EXPECT_EQ(heavyBonds(*view).size(), 1);
    // Erasing a bond is one history entry, so the single undo below brings it back.
    EXPECT_EQ(view->historySize(), history + 1);
    view->undo();
    EXPECT_EQ(heavyBonds(*view).size(), 2);
}

TEST_F(ToolSession, ErasingALinkerKeepsItsAtoms)
{
    // Bracket atoms carry no implicit hydrogens, and the dot keeps the two carbons unbonded, so
    // the linker is all that joins them.
    show("[C].[C]");
    heavyAtom(0)->setCentre(QPointF(-60, 0));
    heavyAtom(1)->setCentre(QPointF(60, 0));
    GraphicsLinker* linker = scene()->addLinker(heavyAtom(0), heavyAtom(1));
    ASSERT_NE(linker, nullptr);
    install<ChemistrySketcherEraseTool>();
    const QPointF middle =
        (heavyAtom(0)->sceneBoundingRect().center() + heavyAtom(1)->sceneBoundingRect().center()) /
        2;
    // The midpoint has to be free of atoms, or the click would erase an atom instead of the
    // linker.
    ASSERT_EQ(view->atomAt(view->mapFromScene(middle)), nullptr);
    const int history = view->historySize();
    click(*view, view->mapFromScene(middle));
    EXPECT_TRUE(scene()->linkers().isEmpty());
    EXPECT_EQ(heavyAtomCount(*view), 2);
    EXPECT_EQ(view->historySize(), history + 1);
}

TEST_F(ToolSession, EraserIgnoresProtectedAtomsAndEmptySpaceTakesNoSnapshot)
{
    show("CCO");
    auto tool = install<ChemistrySketcherEraseTool>();
    GraphicsAtom* oxygen = heavyAtom(2);
    oxygen->setItemFlag(Deletable, false);
    const int history = view->historySize();
    // The order matters: pending events are handled first, then the option is cleared, and the spy
    // is attached last. Otherwise traces of showing the molecule would count as an edit by the
    // click.
    QApplication::processEvents();
    view->setOption(PendingChange, false);
    QSignalSpy changed(view.get(), &ChemicalDiagramWidget::structureChanged);

    clickAtom(oxygen);
    EXPECT_EQ(heavyAtomCount(*view), 3);
    EXPECT_FALSE(edited(changed));

    click(*view, QPoint(5, 5));
    // A click on empty space does report an edit, yet the history and the atoms stay as they were.
    EXPECT_TRUE(edited(changed));
    EXPECT_EQ(view->historySize(), history);
    EXPECT_EQ(heavyAtomCount(*view), 3);
}

TEST_F(ToolSession, RGroupsTakeTheLowestFreeNumberUpToFivePerAtom)
{
    show("CC");
    auto tool = install<ChemistrySketcherRGroupTool>();
    GraphicsAtom* carbon = heavyAtom(0);
    for (int i = 0; i < 3; ++i)
        clickAtom(carbon);
    EXPECT_EQ(terminalLabels(), (QStringList{"R1", "R2", "R3"}));
    const int history = view->historySize();

    // Free "R2" and the next one takes it.
    for (GraphicsAtom* atom : scene()->atoms())
        if (isTerminalAnyAtom(atom) && atom->queryAtom()->label() == "R2")
            scene()->removeAtom(atom);
    // The lowest gap is taken, not the number after the highest: with R1 and R3 left the answer is
    // R2, not R4.
    EXPECT_EQ(tool->nextLabel(carbon), "R2");
    clickAtom(carbon);
    EXPECT_EQ(terminalLabels(), (QStringList{"R1", "R2", "R3"}));

    clickAtom(carbon);
    clickAtom(carbon);
    EXPECT_EQ(terminalAnyAtomNeighbours(carbon).size(), 5) << "a fifth is added, a sixth is not";
    EXPECT_EQ(view->historySize(), history);

    // A click on an R group adds nothing and focuses it.
    GraphicsAtom* rGroup = terminalAnyAtomNeighbours(carbon).front();
    // Counts hydrogens and R groups too, so an addition of whatever kind would show.
    const int before = atomCount();
    clickAtom(rGroup);
    EXPECT_EQ(atomCount(), before);
    EXPECT_TRUE(rGroup->hasFocus());

    // Activation: only any-atom items are selectable, nothing moves.
    install<ChemistrySketcherRGroupTool>();
    // The tool is installed anew because it sets the item flags on activation, and the R groups
    // were added after the first one.
    EXPECT_TRUE(rGroup->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(carbon->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_FALSE(rGroup->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_FALSE(heavyBonds(*view).front()->options() & BondHoverHighlights);
    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("rgroup-tool.png")).isEmpty());
}

TEST_F(ToolSession, AnyAtomsOfOneGroupShareTheirNameAndAnyBond)
{
    show("CCCCCC");
    auto tool = install<ChemistrySketcherAnyAtomTool>();
    GraphicsAtom* first = heavyAtom(1);
    GraphicsAtom* second = heavyAtom(2);
    // Atom 3 stays a plain carbon between the second and this one, so this any-atom touches no
    // other and starts a group of its own, x2.
    GraphicsAtom* apart = heavyAtom(4);
    EXPECT_EQ(tool->labelFor(first), "x1");
    clickAtom(first);
    clickAtom(second);
    clickAtom(apart);

    struct Case
    {
        GraphicsAtom* atom;
        std::string label;
    };
    for (const Case& expected : {Case{first, "x1"}, Case{second, "x1"}, Case{apart, "x2"}}) {
        SCOPED_TRACE(expected.label);
        ASSERT_TRUE(isAnyAtomItem(expected.atom));
        EXPECT_EQ(expected.atom->queryAtom()->label(), expected.label);
        EXPECT_EQ(expected.atom->queryAtom()->value("QueryType"), "XGroup");
        EXPECT_TRUE(expected.atom->itemFlags() & Deletable);
        EXPECT_EQ(expected.atom->labelColour(), QColor(Qt::blue));
    }
    GraphicsBond* shared = first->bondTo(second);
    ASSERT_NE(shared, nullptr);
    // No constraint means that the bond matches whatever bond type; the dotted pen shows this. The
    // bond from the first any-atom to the plain carbon stays solid, as one of its ends is no
    // any-atom.
    EXPECT_EQ(shared->queryBond()->constraintCount(), 0u);
    EXPECT_EQ(shared->penStyle(), int(Qt::DotLine));
    EXPECT_EQ(first->bondTo(heavyAtom(0))->penStyle(), int(Qt::SolidLine));

    EXPECT_FALSE(saveScreenshot(*view, QStringLiteral("any-atom-tool.png")).isEmpty());

    // An atom that already is an any-atom stays as it is.
    first->queryAtom()->setLabel("x7");
    clickAtom(first);
    EXPECT_EQ(first->queryAtom()->label(), "x7");
    EXPECT_EQ(view->historySize(), 0);
}

} // namespace
