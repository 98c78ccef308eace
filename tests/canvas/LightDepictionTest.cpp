/*
 * Checks what the light depiction of a molecule or query computes: label texts, colours, bond
 * lines, wedge paths, bounds and what reaches the painter. The tests build small molecules by hand
 * or from SMILES or SMARTS, hand them to a depiction that lays them out, then read its atom and
 * bond records or paint it onto a recording device. Model positions have y up and scene positions
 * y down, and a drawing with a bond between heavy atoms is rescaled to the bond length of the
 * settings. Expected lengths are therefore written relative to that setting, not as fixed numbers.
 * Records reflect the last layout, so a test that changes the molecule, settings or a record lays
 * out again before it looks.
 */
#include "CanvasTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/LightGraphicsMolecule.h"
#include "canvas/MoleculeImageRenderer.h"
#include "chemistry/Atom.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/Molecule.h"
#include "molfiles/ToolkitConversion.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"

#include <QPainter>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

using corvane::Bond;
using corvane::MoleculePtr;

// One atom in model units with y up. The charge comes last and defaults to 0, so neutral atoms are
// written as three values, such as {6, 1.5, 0}.
struct AtomEntry
{
    int element;
    double x;
    double y;
    int charge = 0;
};

/// A molecule of the atoms at the model positions, bonded as listed (atom indices, type).
MoleculePtr makeMolecule(const std::vector<AtomEntry>& atoms,
                         const std::vector<std::array<int, 3>>& bonds)
{
    // Atoms are added in list order, so an index in the bond list is also the atom's index in the
    // molecule and, when no atom is left out, in the depiction. The tests rely on this when they
    // address atoms and bonds by number.
    auto molecule = boost::make_shared<corvane::Molecule>();
    for (const AtomEntry& entry : atoms) {
        auto atom = boost::make_shared<corvane::Atom>(corvane::ElementType(entry.element));
        atom->setPosition(corvane::XYCoordinate(float(entry.x), float(entry.y)));
        atom->setFormalCharge(entry.charge);
        molecule->addAtom(atom);
    }
    // All atoms must be in place before this loop, as the bonds name them by index. The third
    // number is the bond type: 1, 2 and 3 for single, double and triple.
    for (const auto& [u, v, type] : bonds)
        molecule->addBondOfType(std::size_t(u), std::size_t(v), type);
    return molecule;
}

/// A regular hexagon of carbons with alternating single and double bonds.
MoleculePtr kekuleBenzene()
{
    std::vector<AtomEntry> atoms;
    // The side of a regular hexagon equals its radius, so every bond here is 1.5 long.
    for (int i = 0; i < 6; ++i)
        atoms.push_back({6, 1.5 * std::cos(i * M_PI / 3.0), 1.5 * std::sin(i * M_PI / 3.0)});
    std::vector<std::array<int, 3>> bonds;
    // Bonds with even i are double: 0-1, 2-3 and 4-5. The modulo closes the ring with the single
    // bond 5-0.
    for (int i = 0; i < 6; ++i)
        bonds.push_back({i, (i + 1) % 6, i % 2 == 0 ? 2 : 1});
    return makeMolecule(atoms, bonds);
}

// Lays out a molecule in a fresh depiction. The scale is set before the molecule so that the
// layout already runs at it, which the label tests at 0.3 and 0.31 depend on. An empty fragment
// pointer depicts the molecule without singling out a part.
std::unique_ptr<LightGraphicsMolecule> depict(const MoleculePtr& molecule,
                                              const corvane::MolecularFragmentPtr& fragment = {},
                                              int option = 0, double scale = 1.0)
{
    auto depiction = std::make_unique<LightGraphicsMolecule>();
    depiction->setScale(scale);
    depiction->setFragment(molecule, fragment, option);
    return depiction;
}

// One text per atom in atom order, with an empty string for an unlabelled atom, so that a
// comparison also catches a label on the wrong atom.
QStringList labelTexts(const LightGraphicsMolecule& depiction)
{
    QStringList texts;
    for (const LightAtom* atom : depiction.atoms())
        texts.append(atom->labelText());
    return texts;
}

/// Inner lines of ring double bonds: the second line of every two-line bond lies nearer to the
/// centroid of the atoms than the first.
int innerRingLines(const LightGraphicsMolecule& depiction)
{
    // Sums from the origin and then divides by the number of atoms, so the depiction must have at
    // least one. The centroid serves as the ring's middle, which holds only when the drawing is a
    // single ring.
    QPointF centre;
    for (const LightAtom* atom : depiction.atoms())
        centre += atom->toPointF();
    centre /= depiction.atoms().size();
    int inner = 0;
    for (const LightBond* bond : depiction.bonds()) {
        const QList<QLineF>& lines = bond->lines(true);
        // Only the order of the two distances matters, and equal distances do not count. A pair
        // whose second line lay outside the ring would fail the comparison and lower the count.
        if (lines.size() == 2 &&
            QLineF(lines[1].center(), centre).length() < QLineF(lines[0].center(), centre).length())
            ++inner;
    }
    return inner;
}

// Paints at the given level of detail, set through the painter's scale and not the depiction's
// own, and returns the recorded texts. The optional count covers paths, lines and polygons but not
// texts.
QList<canvastest::DrawnText> paintedTexts(LightGraphicsMolecule& depiction, double lod,
                                          int* pathCount = nullptr)
{
    canvastest::RecordingDevice device;
    {
        // The inner scope ends the painter before the recording is read, so nothing is still
        // pending on the device.
        QPainter painter(&device);
        painter.scale(lod, lod);
        depiction.paint(&painter, nullptr, nullptr);
    }
    if (pathCount)
        *pathCount = int(device.engine.paths.size() + device.engine.lines.size() +
                         device.engine.polygons.size());
    return device.engine.texts;
}

} // namespace

TEST(LightDepictionTest, LabelTextsFollowElementChargeAndNeighbours)
{
    // The expected list has one entry per atom. A carbon with a neighbour and no charge stays
    // blank, while a lone or charged one is written out; a charge of -2 gives two minus signs, not
    // a number.
    struct Case
    {
        const char* name;
        MoleculePtr molecule;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"ethane", makeMolecule({{6, 0, 0}, {6, 1.5, 0}}, {{0, 1, 1}}), {"", ""}},
        {"lone carbon", makeMolecule({{6, 0, 0}}, {}), {"C"}},
        {"carbocation", makeMolecule({{6, 0, 0, 1}}, {}), {"C+"}},
        {"oxide", makeMolecule({{8, 0, 0, -2}}, {}), {"O--"}},
        {"dication", makeMolecule({{7, 0, 0, 2}, {6, 1.5, 0}}, {{0, 1, 1}}), {"N++", ""}},
        {"charged ring carbon", makeMolecule({{6, 0, 0, 1}, {6, 1.5, 0}}, {{0, 1, 1}}), {"C+", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary depiction lives until the end of this statement, and the label texts are
        // returned by value, so nothing dangles.
        EXPECT_EQ(labelTexts(*depict(c.molecule)), c.expected);
    }
}

TEST(LightDepictionTest, RescalesToTheSettingsBondLengthWithYFlipped)
{
    // The bond runs from (0, 0) to (2, 1) and is √5, about 2.236, long in the model. The expected
    // model scale is therefore the bond length divided by √5.
    const auto depiction = depict(makeMolecule({{6, 0, 0}, {8, 2, 1}}, {{0, 1, 1}}));
    const double bondLength = depiction->settings()->bondLength();
    const QList<LightAtom*> atoms = depiction->atoms();
    ASSERT_EQ(atoms.size(), 2);
    EXPECT_NEAR(QLineF(atoms[0]->toPointF(), atoms[1]->toPointF()).length(), bondLength, 1e-3);
    EXPECT_LT(atoms[1]->toPointF().y(), atoms[0]->toPointF().y()) << "model y up, scene y down";
    EXPECT_NEAR(depiction->modelScale(), bondLength / std::sqrt(5.0), 1e-3);

    // Without a bond between two heavy atoms nothing is rescaled: 28 per model unit.
    const auto single = depict(makeMolecule({{8, 1, 2}}, {}));
    // The position (1, 2) becomes (28, -56): 1 × 28, and 2 × 28 with the sign turned. The atom is
    // not moved to the origin either.
    EXPECT_NEAR(single->atoms()[0]->toPointF().x(), 28.0, 1e-3);
    EXPECT_NEAR(single->atoms()[0]->toPointF().y(), -56.0, 1e-3);
}

TEST(LightDepictionTest, FragmentOptionsColourHideAndMarkAttachments)
{
    // F-C#C-F: fragment C1-C2 (atoms 1 and 2, their bond).
    const MoleculePtr molecule = makeMolecule({{9, 0, 0}, {6, 1.5, 0}, {6, 3, 0}, {9, 4.5, 0}},
                                              {{0, 1, 1}, {1, 2, 3}, {2, 3, 1}});
    const auto atoms = molecule->atoms();
    // The outer fluorines, atoms 0 and 3, stay outside the fragment but are bonded to it through
    // bonds 0 and 2. They are the atoms that the options below treat differently.
    auto fragment = boost::make_shared<corvane::MolecularFragment>(
        molecule, std::vector<corvane::AtomPtr>{atoms[1], atoms[2]},
        std::vector<corvane::BondPtr>{molecule->bonds()[1]});

    // Option 3 colours the atoms of the fragment blue and those outside it grey.
    const auto highlighted = depict(molecule, fragment, 3);
    const QList<LightAtom*> h = highlighted->atoms();
    EXPECT_EQ(h[1]->colour(), QColor(0, 120, 215));
    EXPECT_EQ(h[0]->colour(), QColor(Qt::gray));
    EXPECT_EQ(h[3]->colour(), QColor(Qt::gray));

    // Options 0 and 4 differ only in the marker. It replaces the F of each outer atom as a forced
    // label, and the atom stays displayed to show where the fragment is attached.
    for (const auto& [option, marker] : {std::pair{0, "*"}, std::pair{4, "R"}}) {
        SCOPED_TRACE(option);
        const auto marked = depict(molecule, fragment, option);
        const QList<LightAtom*> m = marked->atoms();
        EXPECT_EQ(m[0]->labelText(), QString(marker));
        EXPECT_TRUE(m[0]->hasForcedLabel());
        EXPECT_TRUE(m[0]->isDisplayed());
        EXPECT_TRUE(m[1]->isDisplayed());
        EXPECT_EQ(m[3]->labelText(), QString(marker));
    }

    // Option 1 keeps everything but disables what lies outside. Bond 0 has one end in the fragment
    // and is still disabled, since it is not itself part of it.
    const auto greyed = depict(molecule, fragment, 1);
    EXPECT_FALSE(greyed->bonds()[0]->enabled);
    EXPECT_TRUE(greyed->bonds()[1]->enabled);
    EXPECT_FALSE(greyed->atoms()[0]->isEnabled());

    // Option 2 takes the outer atom out of the display, and the bond leading to it goes too, so no
    // line ends in empty space.
    const auto hidden = depict(molecule, fragment, 2);
    EXPECT_FALSE(hidden->atoms()[0]->isDisplayed());
    EXPECT_FALSE(hidden->bonds()[0]->isDisplayed());
}

TEST(LightDepictionTest, ValenceErrorsShowMagentaUnlessGreyed)
{
    // A five-bonded carbon.
    std::vector<AtomEntry> atoms{{6, 0, 0}};
    std::vector<std::array<int, 3>> bonds;
    for (int i = 0; i < 5; ++i) {
        // 1.2566 radians is a fifth of a turn, so the five fluorines are spread evenly around the
        // carbon.
        atoms.push_back({9, 1.5 * std::cos(i * 1.2566), 1.5 * std::sin(i * 1.2566)});
        bonds.push_back({0, i + 1, 1});
    }
    const auto depiction = depict(makeMolecule(atoms, bonds));
    EXPECT_TRUE(depiction->atoms()[0]->valenceError);
    EXPECT_EQ(depiction->atoms()[0]->colour(), QColor(Qt::magenta));
    // A fluorine with its single bond is within its valence, so the error marks the carbon alone
    // and not its neighbours.
    EXPECT_FALSE(depiction->atoms()[1]->valenceError);
}

TEST(LightDepictionTest, HydrogensFollowTheSettings)
{
    // Ammonia with two unpositioned hydrogens and one drawn hydrogen.
    const MoleculePtr molecule =
        makeMolecule({{7, 0, 0}, {6, 1.5, 0}, {1, -1, 0.5}}, {{0, 1, 1}, {0, 2, 1}});
    molecule->addHydrogenTo(0);
    // The hydrogen just added is taken to be the last atom, and a default coordinate makes it
    // unpositioned. The molecule now has four atoms, of which three get records; the fourth
    // appears only as the "H" in the nitrogen's hydrogen text.
    molecule->atoms().back()->setPosition(corvane::XYCoordinate());
    auto settings = boost::make_shared<ChemicalDiagramSettings>();
    settings->setFlag(ShowHeteroHydrogens, true);
    LightGraphicsMolecule depiction;
    depiction.setSettings(settings);
    depiction.setFragment(molecule, {}, 0);
    ASSERT_EQ(depiction.atoms().size(), 3) << "the unpositioned hydrogen gets no record";
    EXPECT_EQ(depiction.atoms()[0]->hydrogenText, QString("H"));
    EXPECT_TRUE(depiction.atoms()[2]->isDisplayed()) << "hetero hydrogens shown";

    // The depiction holds the same settings object, so changing the flag needs no new setSettings,
    // but the fragment is set again to rebuild the records. The flag governs both the drawn
    // hydrogen and the hydrogen text.
    settings->setFlag(ShowHeteroHydrogens, false);
    depiction.setFragment(molecule, {}, 0);
    EXPECT_FALSE(depiction.atoms()[2]->isDisplayed());
    EXPECT_TRUE(depiction.atoms()[0]->hydrogenText.isEmpty());

    // Without hydrogens the drawn one loses its record and its bond as well, which leaves
    // nitrogen, carbon and the bond between them. Above, it kept its record and was merely not
    // displayed.
    depiction.setIncludeHydrogens(false);
    depiction.setFragment(molecule, {}, 0);
    EXPECT_EQ(depiction.atoms().size(), 2);
    EXPECT_EQ(depiction.bonds().size(), 1);
}

TEST(LightDepictionTest, LevelOfDetailDecidesWhatIsLaidOutAndDrawn)
{
    const MoleculePtr ethanol =
        makeMolecule({{6, 0, 0}, {6, 1.3, 0.75}, {8, 2.6, 0}}, {{0, 1, 1}, {1, 2, 1}});
    // The limit is strict: at a scale of exactly 0.3 the oxygen's label is not laid out, just
    // above it is.
    EXPECT_FALSE(depict(ethanol, {}, 0, 0.3)->atoms()[2]->labelsShown);
    EXPECT_TRUE(depict(ethanol, {}, 0, 0.31)->atoms()[2]->labelsShown);

    // Laid out at scale 1, so the labels exist. What is missing in the paintings below is left out
    // by the painter's level of detail alone.
    const auto depiction = depict(ethanol);
    int drawn = 0;
    paintedTexts(*depiction, 0.05, &drawn);
    EXPECT_EQ(drawn, 0) << "lod 0.05 draws nothing";
    paintedTexts(*depiction, 0.3, &drawn);
    const int bondsOnly = drawn;
    EXPECT_GT(bondsOnly, 0);
    paintedTexts(*depiction, 1.0, &drawn);
    // Texts are not in the count, so the rise over the bonds-only painting has to come from
    // further paths, lines or polygons.
    EXPECT_GT(drawn, bondsOnly) << "above 0.3 the O label is drawn too";
}

TEST(LightDepictionTest, StereoLabelsForCentresButNotForPlainAmines)
{
    const MoleculePtr alanine = moleculeFromSmiles("C[C@@H](C(=O)O)N");
    ASSERT_TRUE(alanine);
    const auto depiction = depict(alanine);
    QStringList texts;
    for (const auto& text : paintedTexts(*depiction, 1.0))
        texts.append(text.text);
    EXPECT_TRUE(texts.contains("S")) << texts.join(",").toStdString();

    // A nitrogen with three single bonds and an R label gets no mark; with a double bond it does.
    for (const auto& [type, marked] : {std::pair{1, false}, std::pair{2, true}}) {
        SCOPED_TRACE(type);
        const MoleculePtr amine =
            makeMolecule({{7, 0, 0}, {6, 1.5, 0}, {6, -0.75, 1.3}, {6, -0.75, -1.3}},
                         {{0, 1, type}, {0, 2, 1}, {0, 3, 1}});
        // The label is set by hand, so the case tests whether the depiction shows a given label,
        // not how one is worked out. Only the type of the first bond differs between the two runs.
        amine->atoms()[0]->setCipLabel(corvane::CipR);
        const auto d = depict(amine);
        bool sawR = false;
        for (const auto& text : paintedTexts(*d, 1.0))
            sawR = sawR || text.text == "R";
        EXPECT_EQ(sawR, marked);
    }
}

TEST(LightDepictionTest, DoubleAndTripleBondGeometry)
{
    // Ring double bonds: full line plus an inner line inside the ring, 16 % to 84 %.
    const auto benzene = depict(kekuleBenzene());
    EXPECT_EQ(innerRingLines(*benzene), 3);
    const LightBond* ringDouble = benzene->bonds()[0];
    const QList<QLineF> lines = ringDouble->lines(true);
    ASSERT_EQ(lines.size(), 2);
    // The inner line runs from 16 % to 84 % of the bond, and 0.84 - 0.16 = 0.68.
    EXPECT_NEAR(lines[1].length(), 0.68 * lines[0].length(), 1e-3);

    // A terminal double bond: two centred lines 3 to either side, shortened by 5 % at each end.
    const auto ethene = depict(makeMolecule({{6, 0, 0}, {6, 1.5, 0}}, {{0, 1, 2}}));
    const QList<QLineF> centred = ethene->bonds()[0]->lines(true);
    ASSERT_EQ(centred.size(), 2);
    const double length = ethene->settings()->bondLength();
    // Losing 5 % at both ends leaves 0.9 of the length. The bond is horizontal, so the gap between
    // the lines is the difference in y of their starts: 3 + 3 = 6.
    EXPECT_NEAR(centred[0].length(), 0.9 * length, 1e-3);
    EXPECT_NEAR(std::abs(centred[0].p1().y() - centred[1].p1().y()), 6.0, 1e-3);

    // The same bond with either stereo: the pair crossed.
    LightBond* either = ethene->bonds()[0];
    // Setting the flag on the record does not change its stored lines; updateGeometry has to
    // follow.
    either->eitherStereo = true;
    either->updateGeometry();
    const QList<QLineF> crossed = either->lines(true);
    QPointF crossing;
    // A bounded intersection means that the two lines meet within their own length, not merely
    // when extended.
    EXPECT_EQ(crossed[0].intersects(crossed[1], &crossing), QLineF::BoundedIntersection);

    // Triple bond: three lines 4 apart, all as long as the middle one.
    const auto ethyne = depict(makeMolecule({{6, 0, 0}, {6, 1.5, 0}}, {{0, 1, 3}}));
    const QList<QLineF> triple = ethyne->bonds()[0]->lines(true);
    ASSERT_EQ(triple.size(), 3);
    EXPECT_NEAR(std::abs(triple[1].p1().y() - triple[0].p1().y()), 4.0, 1e-3);
    EXPECT_NEAR(triple[1].length(), triple[0].length(), 1e-6);

    // Two overlapping labels leave no bond line.
    const auto squeezed = depict(
        makeMolecule({{8, 0, 0}, {8, 0.2, 0}, {6, 5, 0}, {6, 6.5, 0}}, {{0, 1, 1}, {2, 3, 1}}));
    // Alone, the short O-O bond would be rescaled to the full bond length. The second bond, 1.5
    // long, holds the scale down, so the oxygens stay close enough for their labels to cover the
    // line between them.
    EXPECT_TRUE(squeezed->bonds()[0]->line(true).isNull());
}

TEST(LightDepictionTest, HashedWedgesShrinkTheirSpacing)
{
    const MoleculePtr molecule = makeMolecule({{6, 0, 0}, {6, 1.5, 0}}, {{0, 1, 1}});
    molecule->bonds()[0]->setWedge(Bond::HashedNarrowAtSource);
    const auto depiction = depict(molecule);
    const QList<QPainterPath> hashes = depiction->bonds()[0]->paths(0, 1, true);
    // One path per hash, at a nominal spacing of 6 with the quotient cut to a whole number: a
    // length of 40 would give 6 hashes, not 6.67.
    EXPECT_EQ(hashes.size(), int(depiction->settings()->bondLength() / 6.0));
    molecule->bonds()[0]->setWedge(Bond::SolidNarrowAtTarget);
    // The wedge was changed on the molecule's bond, not on the depiction's record, so the layout
    // must run again to pick it up. A solid wedge is a single path.
    depiction->updateLayout();
    EXPECT_EQ(depiction->bonds()[0]->paths(0, 1, true).size(), 1);
}

TEST(LightDepictionTest, QueryDepictionPerceivesAromaticRingsAndStereo)
{
    const SubstructureSearchQueryPtr benzene = parseSmartsQuery("c1:c:c:c:c:c:1");
    ASSERT_TRUE(benzene);
    // The query's atoms are placed by hand on a hexagon of radius 1, which gives the ring a shape
    // to lay out and bonds of length 1 to rescale.
    for (int i = 0; i < 6; ++i)
        benzene->graph()[std::size_t(i)]->setPosition(corvane::XYCoordinate(
            float(std::cos(i * M_PI / 3.0)), float(std::sin(i * M_PI / 3.0))));
    LightGraphicsMolecule depiction;
    depiction.setQuery(*benzene);
    EXPECT_TRUE(depiction.isQuery());
    QList<int> types;
    for (const LightBond* bond : depiction.bonds())
        types.append(bond->bond->type());
    // Counts are compared, not positions, because the alternation of the six bonds may start at
    // either kind.
    EXPECT_EQ(types.count(Bond::AromaticDouble), 3);
    EXPECT_EQ(types.count(Bond::AromaticSingle), 3);
    EXPECT_EQ(innerRingLines(depiction), 3);
    EXPECT_NEAR(depiction.bonds()[0]->line(false).length(), depiction.settings()->bondLength(),
                1e-3);
}

TEST(LightDepictionTest, EmptyDepictionBoundsAndOrientation)
{
    LightGraphicsMolecule empty;
    // With no atoms the bounds are still a real rectangle: a square centred on the origin that
    // reaches margin + 2 to each side.
    const double grow = empty.settings()->margin() + 2.0;
    EXPECT_EQ(empty.boundingRect(), QRectF(-grow, -grow, 2 * grow, 2 * grow));

    // A chain 1.2 times (and more) as wide as high turns for portrait, not for landscape.
    const MoleculePtr chain = makeMolecule({{6, 0, 0}, {6, 1.3, 0.75}, {6, 2.6, 0}, {6, 3.9, 0.75}},
                                           {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
    MoleculeImageRenderer renderer;
    for (const auto& [orientation, turned] :
         {std::pair{0, false}, std::pair{1, true}, std::pair{2, false}}) {
        SCOPED_TRACE(orientation);
        // The renderer is reused, so the orientation is set before each molecule is created. 0 and
        // 2 leave the chain, 3.9 wide and 0.75 high, lying; 1 turns it upright, which brings the
        // aspect ratio below 1.
        renderer.setOrientation(orientation);
        // The renderer hands over a raw pointer that the caller has to delete, hence the
        // unique_ptr.
        std::unique_ptr<LightGraphicsMolecule> d(renderer.createLightMolecule(chain, 1.0, true));
        EXPECT_EQ(aspectRatio(d->boundingRect()) < 1.0, turned);
    }
}

TEST(LightDepictionTest, FittingHelpers)
{
    struct Case
    {
        double ratio;
        QRectF expected;
    };
    // The rectangle shrinks in place about its centre and never grows. For ratio 2 the width stays
    // 100, the height becomes 100 / 2 = 50, and (100 - 50) / 2 = 25 is left above and below.
    for (const Case& c :
         {Case{2.0, {0, 25, 100, 50}}, Case{0.5, {25, 0, 50, 100}}, Case{1.0, {0, 0, 100, 100}}}) {
        SCOPED_TRACE(c.ratio);
        QRectF rect(0, 0, 100, 100);
        fitRectToAspect(rect, c.ratio);
        EXPECT_EQ(rect, c.expected);
    }
    // A height of zero gives 0 instead of a division by zero.
    EXPECT_EQ(aspectRatio(QRectF(0, 0, 10, 0)), 0.0);

    // A source twice as wide as high fills the middle half of a square target.
    QImage image(100, 100, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        // The smaller of 100 / 40 and 100 / 20 wins, so the scale is 2.5. The height becomes 20 ×
        // 2.5 = 50, centred with 25 above, and (50, 30) lands on (100, 75).
        fitPainterTransform(&painter, QRectF(10, 10, 40, 20), QRectF(0, 0, 100, 100));
        EXPECT_EQ(painter.worldTransform().map(QPointF(10, 10)), QPointF(0, 25));
        EXPECT_EQ(painter.worldTransform().map(QPointF(50, 30)), QPointF(100, 75));
        // Qt reports the clip in the painter's own coordinates, so it is mapped back to the
        // device. It covers the fitted source, not the whole target.
        EXPECT_EQ(painter.worldTransform().mapRect(painter.clipBoundingRect()),
                  QRectF(0, 25, 100, 50));
    }
    // A null painter must be accepted; the call passes by returning.
    fitPainterTransform(nullptr, QRectF(0, 0, 1, 1), QRectF(0, 0, 1, 1));

    // 90 degrees maps (dx, dy) about the centroid to (dy, -dx).
    LightGraphicsMolecule depiction;
    depiction.setFragment(makeMolecule({{6, 0, 0}, {8, 3, 0}}, {{0, 1, 1}}), {}, 0);
    const QList<LightAtom*> atoms = depiction.atoms();
    // Taken by value before the rotation, which moves the atoms in place. The right-hand atom has
    // d = (dx, 0) and ends straight above the centroid, as scene y points down.
    const QPointF before = atoms[1]->toPointF();
    const QPointF centre = (atoms[0]->toPointF() + before) / 2.0;
    rotateLightAtoms(atoms, 90.0);
    const QPointF d = before - centre;
    EXPECT_NEAR(atoms[1]->toPointF().x(), centre.x() + d.y(), 1e-3);
    EXPECT_NEAR(atoms[1]->toPointF().y(), centre.y() - d.x(), 1e-3);
    // An empty list has no centroid, and the call must simply return.
    rotateLightAtoms({}, 90.0);
}
