#include "../LargeStructures.h"
#include "../TestSettingsScope.h"
#include "QueryBuilderTestSupport.h"

#include "querybuilder/StructurePixmap.h"
#include "querybuilder/StructureQueryWidget.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using namespace CorvaneQuery;
using querybuildertest::criterion;

namespace {

struct OpenWork
{
    LayoutWork layout;
    std::size_t searches = 0;
    /// Atom items of the open sketcher with a label, shown and hidden.
    std::size_t labelsShown = 0;
    std::size_t labelsHidden = 0;
};

/// Counts the labelled atom items of the sketcher's drawing.
void countLabels(const ChemicalDiagramWidget* diagram, OpenWork& work)
{
    if (!diagram->graphicsMolecule())
        return;
    for (const GraphicsAtom* atom : diagram->graphicsMolecule()->atoms())
        if (!atom->labelText().isEmpty())
            ++(atom->isVisible() ? work.labelsShown : work.labelsHidden);
}

/// The work of building and showing the editor of a structure criterion holding the text.
OpenWork openWork(QueryOperator queryOperator, const QString& text)
{
    QueryItem item = criterion(STRUCTURE, "Structure", queryOperator, {text});
    layoutWork() = {};
    smartsFindsMoleculeSearches() = 0;
    OpenWork work;
    {
        QueryDisplay::StructureQueryWidget editor(&item, true, {}, {});
        editor.resize(640, 420);
        editor.show();
        QCoreApplication::processEvents();
        work.layout = layoutWork();
        work.searches = smartsFindsMoleculeSearches();
        countLabels(queryOperator == IN ? editor.querySketcher()->diagramWidget()
                                        : editor.moleculeSketcher()->diagramWidget(),
                    work);
    }
    return work;
}

} // namespace

// One open of a structure criterion's editor at n and 4n atoms, in both sketchers: the atom
// items and label documents it makes and the centres and distances its layout works out grow
// with the drawing, not with its square; an editor opened again on the same text makes no
// search to check it.
TEST(StructureEditorOpenWork, GrowsWithTheDrawingInBothSketchers)
{
    const varnextest::ScopedTestSettings settings;
    constexpr int units = 8;
    for (const QueryOperator queryOperator : {IN, EQ}) {
        SCOPED_TRACE(queryOperator == IN ? "query sketcher" : "molecule sketcher");
        OpenWork later[2];
        for (const int size : {0, 1}) {
            const QString text =
                QString::fromStdString(varnextest::benzamideChain(size ? 4 * units : units));
            const OpenWork first = openWork(queryOperator, text);
            later[size] = openWork(queryOperator, text);
            SCOPED_TRACE(text.toStdString());
            EXPECT_LE(first.searches, 1u);
            EXPECT_EQ(later[size].searches, 0u) << "the text's drawing keeps the answer";
            EXPECT_EQ(later[size].layout.atomItemsMade, first.layout.atomItemsMade);
            // Hidden hydrogens make no label document, so an open makes one per shown label.
            ASSERT_GT(later[size].labelsHidden, 0u);
            EXPECT_LE(later[size].layout.labelDocumentsMade, later[size].labelsShown)
                << later[size].labelsHidden << " labels hidden";
        }
        const LayoutWork& few = later[0].layout;
        const LayoutWork& many = later[1].layout;
        ASSERT_GT(few.atomItemsMade, 0u);
        ASSERT_GT(few.labelDocumentsMade, 0u);
        ASSERT_GT(few.centreComputations, 0u);
        // 4x the atoms: linear is 4x, the square of the drawing 16x.
        EXPECT_LE(many.atomItemsMade, 4.5 * few.atomItemsMade)
            << "atom items made at " << 9 * units + 1 << " atoms: " << few.atomItemsMade;
        EXPECT_LE(many.labelDocumentsMade, 4.5 * few.labelDocumentsMade)
            << "label documents made: " << few.labelDocumentsMade;
        EXPECT_LE(many.centreComputations, 5 * few.centreComputations)
            << "centres worked out: " << few.centreComputations;
        EXPECT_LE(many.distanceChecks, 6 * few.distanceChecks + 50)
            << "distances measured: " << few.distanceChecks;
        // The drawing's bounds, each a pass over all items, are worked out a few times per open
        // whatever its size (15 in the query sketcher, 11 in the molecule sketcher, at 73 atoms).
        EXPECT_GT(few.boundsUnions, 0u);
        EXPECT_LE(many.boundsUnions, few.boundsUnions + 2)
            << "bounds worked out at " << 9 * units + 1 << " atoms: " << few.boundsUnions;
        EXPECT_LE(few.boundsUnions, 16u);
    }
}
