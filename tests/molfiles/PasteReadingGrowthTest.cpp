// Reading a pasted SMILES text (read, laid out, stereo read back from the drawing) counts its
// work: one CIP ranking for the layout whose work grows linearly with the text, and at most one
// perception of stereo from the drawing, shared by the layout's check and the reading after it.

#include "../../bench/sketcher/PasteShapes.h"
#include "molfiles/ToolkitConversion.h"
#include "toolkit/CipRanks.h"
#include "toolkit/ToolkitMolecule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using benchdata::Shape;

struct Counts
{
    std::uint64_t rankings = 0;
    std::uint64_t rankWork = 0;
    std::uint64_t perceptions = 0;
    std::uint64_t layouts = 0;
};

Counts countsNow()
{
    return {toolkit::detail::legacyCipRankings(), toolkit::detail::legacyCipRankWork(),
            toolkit::wedgePerceptionCount(), toolkit::depictionCount()};
}

Counts countsOfReading(const std::string& text)
{
    const Counts before = countsNow();
    EXPECT_TRUE(moleculeFromSmiles(text));
    const Counts after = countsNow();
    return {after.rankings - before.rankings, after.rankWork - before.rankWork,
            after.perceptions - before.perceptions, after.layouts - before.layouts};
}

TEST(PasteReadingGrowth, OneRankingLinearInTheTextAndOnePerceptionOfTheDrawing)
{
    // The shapes whose texts hold stereo that the drawing must show.
    const auto showsStereo = [](Shape shape) {
        return shape == Shape::Polyene;
    };
    for (const Shape shape : benchdata::shapes) {
        SCOPED_TRACE(benchdata::shapeName(shape));
        const Counts small = countsOfReading(benchdata::shapeText(shape, 100));
        const Counts large = countsOfReading(benchdata::shapeText(shape, 400));
        for (const Counts& counts : {small, large}) {
            EXPECT_EQ(counts.layouts, 1u);
            EXPECT_EQ(counts.rankings, 1u);
            EXPECT_EQ(counts.perceptions, showsStereo(shape) ? 1u : 0u);
        }
        EXPECT_GT(small.rankWork, 0u);
        EXPECT_LE(double(large.rankWork), 4.6 * double(small.rankWork))
            << small.rankWork << " -> " << large.rankWork;
    }
}

} // namespace
