#include "querybuilder/StructurePixmap.h"
#include "../LargeStructures.h"
#include "PictureInk.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ItemHelpers.h"
#include "canvas/LightGraphicsMolecule.h"
#include "canvas/MoleculeImageRenderer.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"
#include "querybuilder/SmartsHierarchyFile.h"
#include "querybuilder/SmartsHierarchyTreeItem.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "smarts/SmartsReader.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QFontMetrics>
#include <QImage>
#include <QLineF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using querybuildertest::inkedBox;
using querybuildertest::inkedPixels;

namespace {

const QSize cell(140, 70);

QImage moleculePicture(const std::string& smiles)
{
    MoleculeImageRenderer renderer;
    renderer.setOrientation(2);
    renderer.setMaximumScale(1.0);
    return renderer.renderMolecule(moleculeFromSmiles(smiles), cell).toImage();
}

QImage queryPicture(const std::string& smarts)
{
    const auto query = parseSmartsQuery(smarts);
    QueryMoleculeConverter converter(query);
    converter.generateCoordinates();
    MoleculeImageRenderer renderer;
    renderer.setOrientation(2);
    renderer.setMaximumScale(1.0);
    return renderer.renderQuery(query, cell).toImage();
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

        // The picture kept for the last size is the one a fresh drawing makes, for the
        // drawing, a copy of it and one assigned from it.
        const QPixmap again = drawing.pixmap(cell);
        EXPECT_EQ(again.cacheKey(), drawing.pixmap(cell).cacheKey());
        EXPECT_EQ(again.toImage(), structurePixmap(QString::fromLatin1(text), cell).toImage());
        StructureDrawing copy(drawing);
        StructureDrawing assigned;
        assigned = drawing;
        for (const StructureDrawing* other : {&copy, &assigned}) {
            EXPECT_NE(other->pixmap(cell).cacheKey(), again.cacheKey()) << "drawn anew";
            EXPECT_EQ(other->pixmap(cell).toImage(), again.toImage());
        }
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

namespace {

/// The (name, SMARTS) entries of the demo library, depth first.
std::vector<std::pair<QString, std::string>> libraryEntries()
{
    std::vector<std::pair<QString, std::string>> entries;
    const std::unique_ptr<SmartsHierarchyTreeItem> top = readSmartsHierarchyFile(
        QStringLiteral(VARNEX_DEMO_HIERARCHY_DIR "/functional_groups.json"));
    std::vector<const SmartsHierarchyTreeItem*> pending{top.get()};
    while (!pending.empty()) {
        const SmartsHierarchyTreeItem* item = pending.back();
        pending.pop_back();
        if (!item)
            continue;
        if (item->type() == SmartsHierarchyTreeItem::Smart)
            entries.emplace_back(item->name(), item->smarts().toStdString());
        for (int row = item->childCount() - 1; row >= 0; --row)
            pending.push_back(item->child(row));
    }
    return entries;
}

/// The SMARTS of the demo library's entry of that name.
std::string librarySmarts(const char* name)
{
    for (const auto& [entry, smarts] : libraryEntries())
        if (entry == QLatin1String(name))
            return smarts;
    ADD_FAILURE() << "no entry " << name;
    return std::string();
}

/// The query's depiction as the picture of a row draws it.
std::unique_ptr<LightGraphicsMolecule> queryDepiction(const std::string& smarts)
{
    const auto query = parseSmartsQuery(smarts);
    if (!query)
        return {};
    QueryMoleculeConverter(query).generateCoordinates();
    auto depiction = std::make_unique<LightGraphicsMolecule>();
    depiction->setQuery(*query);
    return depiction;
}

/// The ring double bonds of the atom in the drawn Kekulé form.
int ringDoubleBondsAt(const LightGraphicsMolecule& depiction, const LightAtom* atom)
{
    int count = 0;
    for (const LightBond* bond : depiction.bonds())
        if ((bond->from == atom || bond->to == atom) && bond->bond &&
            bond->bond->type() == corvane::Bond::AromaticDouble)
            ++count;
    return count;
}

bool inAromaticRing(const LightGraphicsMolecule& depiction, const LightAtom* atom)
{
    for (const LightBond* bond : depiction.bonds())
        if ((bond->from == atom || bond->to == atom) && bond->bond &&
            (bond->bond->type() == corvane::Bond::AromaticSingle ||
             bond->bond->type() == corvane::Bond::AromaticDouble))
            return true;
    return false;
}

} // namespace

// A row's picture of a small structure shows it at the sketcher's size in the middle of the
// cell, not enlarged until one letter fills the row; larger ones are still fitted.
TEST(StructurePixmapTest, SmallStructuresKeepTheSketchersSize)
{
    const int labelHeight = QFontMetrics(ChemicalDiagramSettings().labelFont()).height();
    for (const char* text : {"C", "[SX2H1]", "O", "[NX4+;H0]", "CCO"}) {
        SCOPED_TRACE(text);
        const QImage picture = structurePixmap(QString::fromLatin1(text), cell).toImage();
        const QRect ink = inkedBox(picture);
        ASSERT_FALSE(ink.isEmpty()) << "nothing drawn";
        EXPECT_LE(ink.height(), 2 * labelHeight);
        EXPECT_NEAR(ink.center().x(), cell.width() / 2, 4);
        EXPECT_NEAR(ink.center().y(), cell.height() / 2, 4);
    }
    const QRect benzamide =
        inkedBox(structurePixmap(QStringLiteral("CC(=O)Nc1ccc(O)cc1"), cell).toImage());
    EXPECT_GE(benzamide.width(), cell.width() - 12) << "a larger drawing still fills the cell";
}

// Every entry of the demo library has a picture, and its aromatic rings are drawn in a Kekulé
// form of their chemistry: the NH (or N-substituted) nitrogen of a pyrrole, indole or
// benzimidazole takes no double bond, every ring carbon takes one, no atom two.
TEST(StructurePixmapTest, LibraryPicturesShowTheirChemistry)
{
    const auto entries = libraryEntries();
    ASSERT_GE(entries.size(), 40u);
    QImage gallery(cell.width() * 6, cell.height() * int((entries.size() + 5) / 6),
                   QImage::Format_RGB32);
    gallery.fill(Qt::white);
    QPainter painter(&gallery);
    int drawn = 0;
    for (const auto& [name, smarts] : entries) {
        SCOPED_TRACE(name.toStdString() + " " + smarts);
        const QPixmap picture = structurePixmap(QString::fromStdString(smarts), cell);
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(inkedPixels(picture.toImage()), 20);
        painter.drawPixmap((drawn % 6) * cell.width(), (drawn / 6) * cell.height(), picture);
        painter.drawText(
            QRect((drawn % 6) * cell.width(), (drawn / 6) * cell.height(), cell.width(), 12),
            Qt::AlignLeft, name);
        ++drawn;
        const auto depiction = queryDepiction(smarts);
        ASSERT_NE(depiction, nullptr);
        const auto query = parseSmartsQuery(smarts);
        for (int i = 0; i < depiction->atoms().size(); ++i) {
            const LightAtom* atom = depiction->atoms()[i];
            if (!inAromaticRing(*depiction, atom))
                continue;
            EXPECT_LE(ringDoubleBondsAt(*depiction, atom), 1) << "atom " << i;
            const QueryAtom& queryAtom = *corvane::graphVertex(query->graph(), std::size_t(i));
            const int neighbours = int(atom->bonds().size());
            if (givesLonePair(queryAtom, neighbours))
                EXPECT_EQ(ringDoubleBondsAt(*depiction, atom), 0) << "atom " << i;
            else if (atom->element == 6)
                EXPECT_EQ(ringDoubleBondsAt(*depiction, atom), 1) << "atom " << i;
        }
    }
    painter.end();
    gallery.save(QStringLiteral(VARNEX_TEST_OUTPUT_DIR "/library_pictures.png"));
}

// The pyrrole entry, as a person reads its picture: 1H-pyrrole, two C=C and the N single.
TEST(StructurePixmapTest, PyrroleIsDrawnAsOneHPyrrole)
{
    const auto depiction = queryDepiction("[nX3]1cccc1");
    ASSERT_NE(depiction, nullptr);
    int carbonCarbonDouble = 0;
    for (const LightBond* bond : depiction->bonds()) {
        ASSERT_TRUE(bond->bond);
        if (corvane::bondOrder(bond->bond->type()) != 2)
            continue;
        EXPECT_TRUE(bond->from->element == 6 && bond->to->element == 6);
        ++carbonCarbonDouble;
    }
    EXPECT_EQ(carbonCarbonDouble, 2);
}

// Azide and nitro as a row draws them: the azide straight, every bond of both groups visible
// between the charged labels.
TEST(StructurePixmapTest, AzideIsStraightAndChargedGroupsShowEveryBond)
{
    const auto azide = queryDepiction(librarySmarts("Azide"));
    ASSERT_NE(azide, nullptr);
    ASSERT_EQ(azide->atoms().size(), 3);
    const QPointF a = azide->atoms()[0]->toPointF();
    const QPointF b = azide->atoms()[1]->toPointF();
    const QPointF c = azide->atoms()[2]->toPointF();
    const double turn = std::abs(QLineF(b, a).angleTo(QLineF(b, c)) - 180.0);
    EXPECT_LT(turn, 5.0) << "bent by " << turn << " degrees";
    for (const char* name : {"Azide", "Nitro group"}) {
        SCOPED_TRACE(name);
        const auto depiction = queryDepiction(librarySmarts(name));
        ASSERT_NE(depiction, nullptr);
        const double bondLength = ChemicalDiagramSettings().bondLength();
        for (const LightBond* bond : depiction->bonds()) {
            const QList<QLineF>& lines = bond->lines(true);
            ASSERT_FALSE(lines.isEmpty());
            for (const QLineF& line : lines)
                EXPECT_GE(line.length(), 0.25 * bondLength);
        }
    }
}

// The bonds between charged labels as a picture shows them: each drawn line of a bond with a
// label at an end leaves ink outside every label box, so the atoms look joined.
TEST(StructurePixmapTest, BondsBetweenChargedLabelsShowOutsideTheLabels)
{
    const std::string texts[] = {librarySmarts("Azide"), librarySmarts("Nitro group"),
                                 "c1cc[n+]([O-])cc1",    "[O-][N+](=O)c1ccccc1",
                                 "[N-]=[N+]=NCC",        "C[S+]([O-])C",
                                 "[NH3+]CC(=O)[O-]"};
    const double bondLength = ChemicalDiagramSettings().bondLength();
    QImage strip(cell.width(), cell.height() * int(std::size(texts)), QImage::Format_RGB32);
    QPainter stripPainter(&strip);
    int row = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const QImage picture = structurePixmap(QString::fromStdString(text), cell).toImage();
        ASSERT_FALSE(picture.isNull());
        stripPainter.drawImage(0, cell.height() * row++, picture);
        // The depiction the picture was drawn from, and the picture's own transform.
        std::unique_ptr<LightGraphicsMolecule> depiction;
        MoleculeImageRenderer renderer;
        renderer.setOrientation(2);
        const corvane::MoleculePtr molecule =
            hasSmartsOnlyFeatures(text) ? corvane::MoleculePtr() : moleculeFromSmiles(text);
        if (molecule)
            depiction.reset(renderer.createLightMolecule(molecule, 1.0, true));
        else
            depiction = queryDepiction(text);
        ASSERT_NE(depiction, nullptr);
        ASSERT_FALSE(depiction->bonds().isEmpty());
        QImage scratch(cell, QImage::Format_RGB32);
        QPainter fit(&scratch);
        const QRectF source = depiction->boundingRect();
        fitPainterTransform(&fit, source,
                            limitedFitTarget(source, QRectF(QPointF(0, 0), cell), 1.0));
        const QTransform toPicture = fit.worldTransform();
        const double scale = std::sqrt(std::abs(toPicture.determinant()));
        QList<QRectF> boxes;
        for (const LightAtom* atom : depiction->atoms()) {
            if (!atom->labelText().isEmpty())
                boxes.append(toPicture.mapRect(atom->labelRect()));
            if (!atom->subLabelPath().isEmpty())
                boxes.append(toPicture.mapRect(atom->subLabelPath().boundingRect()));
        }
        const auto outsideBoxes = [&boxes](const QPointF& point) {
            for (const QRectF& box : boxes)
                if (box.contains(point))
                    return false;
            return true;
        };
        for (const LightBond* bond : depiction->bonds()) {
            if (bond->from->labelText().isEmpty() && bond->to->labelText().isEmpty())
                continue;
            SCOPED_TRACE(bond->from->labelText().toStdString() + " to " +
                         bond->to->labelText().toStdString());
            for (const QLineF& line : bond->lines(true)) {
                const QLineF drawn = toPicture.map(line);
                constexpr double step = 0.25;
                double shown = 0.0;
                for (double t = 0.0; t <= drawn.length(); t += step) {
                    const QPointF point =
                        drawn.pointAt(drawn.length() > 0 ? t / drawn.length() : 0);
                    const int x = int(point.x());
                    const int y = int(point.y());
                    if (x >= 0 && y >= 0 && x < picture.width() && y < picture.height() &&
                        outsideBoxes(point) && querybuildertest::inked(picture, x, y))
                        shown += step;
                }
                EXPECT_GE(shown, 0.2 * bondLength * scale) << "scale " << scale;
            }
        }
    }
    stripPainter.end();
    strip.save(QStringLiteral(VARNEX_TEST_OUTPUT_DIR "/charged_group_pictures.png"));
}

// The kept answer to "does the text, read as SMARTS, find the molecule drawn" against a fresh
// search of a fresh reading, and RDKit's reading of both: on the first ask, again, after a copy,
// an assignment from another text's drawing and other texts read in between.
TEST(StructurePixmapTest, KeptSmartsAnswerIsAFreshSearchsAnswer)
{
    struct Case
    {
        const char* text;
        bool finds;
    };
    const Case cases[] = {
        {"Oc1ccccc1", true},  {"OC1=CC=CC=C1", false}, {"CC(=O)[O-]", true},
        {"c1ccncc1", true},   {"C1CC1N", true},        {"O=C1C=CC(=O)C=C1", true},
        {"C1=CC=CN1", false}, {"N#N", true},           {"[NH4+]", true},
    };
    const auto fresh = [](const std::string& text) {
        const corvane::MoleculePtr read = moleculeFromSmiles(text);
        if (!read)
            return false;
        const corvane::MoleculePtr shown =
            corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(*read));
        return smartsFindsMolecule(text, *shown);
    };
    const auto rdkit = [](const std::string& text) {
        std::unique_ptr<RDKit::RWMol> molecule(RDKit::SmilesToMol(text));
        std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(text));
        RDKit::MatchVectType match;
        return molecule && pattern && RDKit::SubstructMatch(*molecule, *pattern, match);
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        const QString text = QString::fromLatin1(each.text);
        EXPECT_EQ(rdkit(each.text), each.finds);
        EXPECT_EQ(fresh(each.text), each.finds);
        const StructureDrawing drawing(text);
        ASSERT_TRUE(drawing.molecule());
        EXPECT_EQ(drawing.smartsFindsMolecule(), each.finds);
        EXPECT_EQ(drawing.smartsFindsMolecule(), each.finds) << "asked again";
        const StructureDrawing copy(drawing);
        EXPECT_EQ(copy.smartsFindsMolecule(), each.finds) << "a copy";
        // Assigned the drawing of a text with the other answer: the kept one goes.
        StructureDrawing assigned(QString::fromLatin1(each.finds ? "OC1=CC=CC=C1" : "Oc1ccccc1"));
        EXPECT_EQ(assigned.smartsFindsMolecule(), !each.finds);
        assigned = drawing;
        EXPECT_EQ(assigned.smartsFindsMolecule(), each.finds) << "assigned";
        EXPECT_EQ(recentStructureDrawing(text)->smartsFindsMolecule(), each.finds);
    }
    // Every text again through the store of recent drawings, after all the others were read.
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("recent: ") + each.text);
        EXPECT_EQ(recentStructureDrawing(QString::fromLatin1(each.text))->smartsFindsMolecule(),
                  each.finds);
    }
    // Drawn as a query or not at all: no molecule for the text to find.
    EXPECT_FALSE(StructureDrawing(QStringLiteral("[#6;R2]")).smartsFindsMolecule());
    EXPECT_FALSE(StructureDrawing(QStringLiteral("no structure")).smartsFindsMolecule());
}
