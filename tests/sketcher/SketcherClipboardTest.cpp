// Clipboard text of the sketchers and SMIRKS text read into reactions of laid-out components.

#include "sketcher/SketcherClipboard.h"
#include "molfiles/GenericReaction.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsWriter.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void setClipboardText(const char* text)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
}

std::string componentSmarts(const SubstructureSearchQuery& component)
{
    SmartsWriter writer;
    return writer.querySmarts(component);
}

/// Every atom has a defined position, and the atoms of a component of several atoms are apart.
void expectLaidOut(const SubstructureSearchQuery& component)
{
    // ASSERT_FALSE returns from this helper only, so the calling test goes on with its next
    // component after an empty one.
    const std::vector<QueryAtomPtr> atoms = queryAtomList(component);
    ASSERT_FALSE(atoms.empty());
    for (const QueryAtomPtr& atom : atoms)
        EXPECT_TRUE(atom->position().isDefined());
    if (atoms.size() > 1) {
        // Width and height are added because a component laid out along one axis has almost no
        // extent in the other: a horizontal bond passes on its width alone. Atoms stacked on one
        // point give 0 and fail.
        const QueryRect bounds = queryBoundingRect(component);
        EXPECT_GT(bounds.width + bounds.height, 0.5);
    }
}

} // namespace

TEST(SketcherClipboard, ClipboardTextIsTheApplicationClipboardsText)
{
    // The bytes c3 a9 are one UTF-8 character outside ASCII, so the comparison also shows that the
    // text comes back encoded as UTF-8.
    setClipboardText("C[N+](C)(C)C \xc3\xa9");
    EXPECT_EQ(clipboardText(), "C[N+](C)(C)C \xc3\xa9");
    setClipboardText("");
    EXPECT_EQ(clipboardText(), "");
    EXPECT_EQ(pastedQueryOptions(), 966817u);
}

TEST(SketcherClipboard, PlainSmirksGivesOneLaidOutComponentPerSideBuiltFromMolecules)
{
    setClipboardText("CC>>CO");
    const std::shared_ptr<GenericReaction> reaction = pasteSmirksFromText();
    ASSERT_TRUE(reaction);
    ASSERT_EQ(reaction->reactants().size(), 1u);
    ASSERT_EQ(reaction->products().size(), 1u);
    for (const SubstructureSearchQuery* component : reaction->components()) {
        SCOPED_TRACE(componentSmarts(*component));
        expectLaidOut(*component);
        // A query built from a molecule keeps the plain element; one read as SMARTS says
        // aliphatic as well.
        EXPECT_EQ(componentSmarts(*component).find('C'), std::string::npos);
    }
    // The molecules' hydrogens are taken over as query atoms.
    EXPECT_EQ(componentSmarts(reaction->reactants()[0]),
              "[H]-[#6](-[H])(-[H])-[#6](-[H])(-[H])-[H]");
    // Methanol's oxygen carries one hydrogen and its carbon three, so the implicit hydrogens of
    // "CO" appear as four query atoms.
    EXPECT_EQ(componentSmarts(reaction->products()[0]), "[H]-[#8]-[#6](-[H])(-[H])-[H]");
}

TEST(SketcherClipboard, SmartsOnlyComponentsStayParsedQueries)
{
    const struct
    {
        const char* smirks;
        std::size_t reactants;
        std::size_t products;
        // Only the first reactant's text is compared. In the second row the dot splits the left
        // side, so "[$(CO)]C" is expected without the ".N", while the reactant count of 2 covers
        // the rest. The texts must come back as typed, atom map and element list included.
        const char* firstReactant;
    } cases[] = {
        {"[C,N]O>>CO", 1, 1, "[C,N]O"},
        {"[$(CO)]C.N>>CCN", 2, 1, "[$(CO)]C"},
        {"[CH2:1]=C>>[CH3:1]C", 1, 1, "[CH2:1]=C"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.smirks);
        const std::shared_ptr<GenericReaction> reaction = reactionFromSmirks(row.smirks);
        ASSERT_TRUE(reaction);
        ASSERT_EQ(reaction->reactants().size(), row.reactants);
        ASSERT_EQ(reaction->products().size(), row.products);
        EXPECT_EQ(componentSmarts(reaction->reactants()[0]), row.firstReactant);
        for (const SubstructureSearchQuery* component : reaction->components())
            expectLaidOut(*component);
    }
}

TEST(SketcherClipboard, UnreadableSmirksGivesNoReaction)
{
    // In order: empty text, no arrow, an empty product side, an empty reactant side, an open
    // branch, an open ring, an empty component between two dots, and a second arrow. A readable
    // half doesn't rescue the text, so "CC>>C1CC" gives no reaction although "CC" alone is fine.
    for (const char* text :
         {"", "CC", "CC>>", ">>CO", "C(C>>CO", "CC>>C1CC", "C..C>>CC", "CC>>CO>>CN"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(reactionFromSmirks(text));
    }
    setClipboardText("");
    EXPECT_FALSE(pasteSmirksFromText());
}
