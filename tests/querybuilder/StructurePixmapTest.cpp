#include "querybuilder/StructurePixmap.h"
#include "../LargeStructures.h"

#include "canvas/MoleculeImageRenderer.h"
#include "molfiles/ToolkitConversion.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "smarts/SmartsReader.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

const QSize cell(140, 70);

QImage moleculePicture(const std::string& smiles)
{
    MoleculeImageRenderer renderer;
    renderer.setOrientation(2);
    return renderer.renderMolecule(moleculeFromSmiles(smiles), cell).toImage();
}

QImage queryPicture(const std::string& smarts)
{
    const auto query = parseSmartsQuery(smarts);
    QueryMoleculeConverter converter(query);
    converter.generateCoordinates();
    MoleculeImageRenderer renderer;
    renderer.setOrientation(2);
    return renderer.renderQuery(query, cell).toImage();
}

/// Pixels that are clearly not the white background.
int inkedPixels(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ++inked;
    return inked;
}

std::string rdkitMolBlock(const std::string& smiles)
{
    std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(smiles));
    return RDKit::MolToMolBlock(*molecule);
}

} // namespace

TEST(StructurePixmapTest, MoleculesQueriesAndMolfilesAreDrawn)
{
    struct Case
    {
        std::string text;
        QImage expected;
    };
    const Case cases[] = {
        {"c1ccccc1", moleculePicture("c1ccccc1")}, {"CCO", moleculePicture("CCO")},
        {"[C,N]", queryPicture("[C,N]")},          {"C1CC[C;R]CC1", queryPicture("C1CC[C;R]CC1")},
        {"[#6]~[#7]", queryPicture("[#6]~[#7]")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        const QPixmap picture = structurePixmap(QString::fromStdString(each.text), cell);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), cell);
        EXPECT_GT(inkedPixels(picture.toImage()), 20) << "nothing drawn";
        EXPECT_EQ(picture.toImage(), each.expected);
    }

    // A molfile (written by RDKit) is drawn as the molecule it holds.
    const QPixmap fromMolfile =
        structurePixmap(QString::fromStdString(rdkitMolBlock("CC(=O)Nc1ccc(O)cc1")), cell);
    ASSERT_FALSE(fromMolfile.isNull());
    EXPECT_EQ(fromMolfile.size(), cell);
    EXPECT_GT(inkedPixels(fromMolfile.toImage()), 40);
}

TEST(StructurePixmapTest, UnreadableTextGivesANullPicture)
{
    // The counts line promises three atoms; the table ends after one.
    const std::string truncated = "\n  test\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                                  "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0\n"
                                  "M  END\n";
    const char* texts[] = {
        "junk that is no structure",
        "c1cccc1", // reads as SMARTS and passes the SMILES check, but cannot be kekulised
        "C1CC",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(structurePixmap(QString::fromLatin1(text), cell).isNull());
    }
    SCOPED_TRACE("truncated molfile");
    EXPECT_TRUE(structurePixmap(QString::fromStdString(truncated), cell).isNull());
}

TEST(StructurePixmapTest, DrawingIsLaidOutOnceAndDrawnAtAnySize)
{
    for (const char* text : {"CC(=O)Nc1ccc(O)cc1", "[C,N]1CC[C;R]CC1"}) {
        SCOPED_TRACE(text);
        const std::uint64_t before = toolkit::depictionCount();
        const StructureDrawing drawing{QString::fromLatin1(text)};
        ASSERT_FALSE(drawing.isNull());
        EXPECT_EQ(toolkit::depictionCount() - before, 1u);
        for (const QSize size : {cell, QSize(300, 100), QSize(600, 200)}) {
            const QPixmap picture = drawing.pixmap(size);
            EXPECT_EQ(picture.size(), size);
            EXPECT_GT(inkedPixels(picture.toImage()), 20) << "nothing drawn";
            EXPECT_EQ(picture.toImage(),
                      structurePixmap(QString::fromLatin1(text), size).toImage());
        }
        EXPECT_EQ(toolkit::depictionCount() - before, 1u + 3u) << "only the comparisons lay out";
    }
}

TEST(StructurePixmapTest, LargestShownStructureIsDrawnAndLargerOnesAreNot)
{
    const std::string benzamides = varnextest::benzamideChain();
    const StructureDrawing drawing{QString::fromStdString(benzamides)};
    ASSERT_FALSE(drawing.isNull());
    for (const QSize size : {cell, QSize(1000, 400)}) {
        const QPixmap picture = drawing.pixmap(size);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), size);
        EXPECT_GT(inkedPixels(picture.toImage()), size.width() / 2) << "the bonds are drawn";
    }
    drawing.pixmap(QSize(1000, 400))
        .save(QStringLiteral(VARNEX_TEST_OUTPUT_DIR "/structure_pixmap_1999_atoms.png"));

    // The same chain as the query sketcher writes it, its amide hydrogens as atoms of their own.
    const std::string sketched = varnextest::repeated(
        "-[#7](-[H])-[#6](=[#8])-[#6]:1:[#6]:[#6]:[#6](:[#6]:[#6]:1)", 222, "");
    const StructureDrawing query{QString::fromStdString("[#6]" + sketched)};
    ASSERT_FALSE(query.isNull()) << "1,999 heavy atoms and 222 hydrogens";
    EXPECT_GT(inkedPixels(query.pixmap(cell).toImage()), cell.width() / 2);

    const std::uint64_t before = toolkit::depictionCount();
    EXPECT_TRUE(structurePixmap(QString(2001, QLatin1Char('C')), cell).isNull());
    EXPECT_TRUE(
        structurePixmap(QString(2001, QLatin1Char('C')) + QStringLiteral("[C,N]"), cell).isNull());
    EXPECT_EQ(toolkit::depictionCount(), before);
}
