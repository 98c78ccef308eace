// SMIRKS pasted into the reaction sketcher keeps its atom maps, with heteroatom hydrogens shown
// or not, and the copied SMIRKS runs in RDKit as the pasted one does.

#include "ReactionSketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "../TestSettingsScope.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "molfiles/GenericReaction.h"
#include "sketcher/HostDisplaySettings.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace reactiontest;
using namespace sketchertest;

// RDKit reads the untouched SMIRKS first, and its map pairs and outcomes serve as the reference
// for both passes. The two checks that the references are not empty matter, because two empty
// results would compare equal and prove nothing.
TEST(SmirksPaste, MapsSurviveAndTheCopyRunsAsThePasteWithHydrogensShownOrNot)
{
    const struct
    {
        const char* smirks;
        std::vector<std::string> reactants;
        const char* screenshot;
    } rows[] = {
        {"[C:1](=[O:2])Cl.[O:3]>>[C:1](=[O:2])[O:3]",
         {"CC(=O)Cl", "O"},
         "smirks-paste-acyl-chloride"},
        {"[CH3:1][OH:2]>>[CH3:1][Cl:2]", {"CO"}, "smirks-paste-methanol"},
        {"[C:1](=[O:2])O.[N:3]>>[C:1](=[O:2])[N:3]", {"CC(=O)O", "CN"}, "smirks-paste-amide"},
        {"[c:1]1ccccc1>>[c:1]1ccccc1Cl", {"c1ccccc1"}, "smirks-paste-benzene"},
        {"[C;H3:1][O:2]>>[C:1][N:2]", {"COC"}, "smirks-paste-smarts-only"},
    };
    for (const auto& row : rows) {
        const std::string original = row.smirks;
        SCOPED_TRACE(original);
        const MapPairs maps = rdkitMapPairs(original);
        ASSERT_FALSE(maps.empty());
        const std::multiset<std::string> expected = rdkitOutcomes(original, row.reactants);
        ASSERT_FALSE(expected.empty()) << "RDKit runs the original";
        std::string copied[2];
        // The flag doubles as an index: the hidden pass fills copied[0] and the shown pass
        // copied[1], which the comparison after the loop needs.
        for (const bool shown : {false, true}) {
            SCOPED_TRACE(shown ? "heteroatom hydrogens shown" : "heteroatom hydrogens hidden");
            const varnextest::ScopedTestSettings settings;
            // The key is written before the session is set up, and the assertion on the view's
            // flags confirms that the new view took it up.
            QSettings().setValue(showHeteroHydrogensKey, shown);
            // The empty TestBody makes the googletest fixture a concrete type, so a fresh session
            // can be built inside the loop. The framework does not run this object, hence the
            // direct call to SetUp.
            struct : ReactionSketcherSession
            {
                void TestBody() override {}
            } session;
            session.SetUp();
            ASSERT_EQ((session.view->settings().flags() & ShowHeteroHydrogens) != 0, shown);
            session.pasteWithKeys(QString::fromStdString(original));
            ASSERT_FALSE(session.reaction()->products().empty());
            copied[shown] = session.copiedSmirks();
            // A hydrogen shown in a label must not turn into an atom of its own, spelled [H] or
            // [#1]. A count inside a heavy atom such as [OH:2] passes, since the bracket is
            // followed by O.
            EXPECT_EQ(copied[shown].find("[H"), std::string::npos) << copied[shown];
            EXPECT_EQ(copied[shown].find("#1]"), std::string::npos) << copied[shown];
            EXPECT_EQ(rdkitMapPairs(copied[shown]), maps) << copied[shown];
            EXPECT_EQ(rdkitOutcomes(copied[shown], row.reactants), expected) << copied[shown];
            if (shown)
                EXPECT_FALSE(
                    saveScreenshot(*session.view, QString::fromLatin1(row.screenshot) + ".png")
                        .isEmpty());
        }
        EXPECT_EQ(copied[true], copied[false]);
    }
}
