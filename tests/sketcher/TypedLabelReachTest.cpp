// Labels typed on a hovered atom as a person types them in each sketcher: the keys go to the
// widget that holds the keyboard focus after a click on a toolbar button, and what the label
// says (an element, an isotope, hydrogens, a charge) is what the written text says, read by
// RDKit; text that is no label is refused where the user sees it.
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Atom.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineF>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace sketchertest;

namespace {

/// A sketcher of the kind holding ethane (in the reaction sketcher as a reactant).
struct EthaneSketch : Sketch
{
    // The paste happens in the constructor, so a test can take atoms from the sketch as soon as it
    // has one.
    explicit EthaneSketch(Kind kind) : Sketch(kind)
    {
        // The reaction text has CC before the arrows and CO after them, so this sketch holds four
        // heavy atoms where the other kinds hold two.
        paste(kind == Kind::Reaction ? "CC>>CO" : "CC");
        // Anything the paste left on the event loop runs here, before a test asks where an atom
        // lies or moves the pointer to it.
        QApplication::processEvents();
    }

    /// The first heavy atom drawn, in child order.
    GraphicsAtom* endAtom() const { return heavyAtomAt(*view, 0); }

    /// The pointer comes from empty space to rest on the atom, as a hand moves it.
    void restPointerOn(const GraphicsAtom* atom) const
    {
        // The first move parks the pointer six pixels inside the bottom-left corner, so that the
        // second one enters the atom even if the pointer already lay on it. Without it a repeated
        // call might bring no new hover.
        QTest::mouseMove(view->viewport(), QPoint(6, view->viewport()->height() - 6));
        QTest::mouseMove(view->viewport(), viewPointOf(*view, atom));
        QApplication::processEvents();
    }
};

/// Types the text on whatever widget holds the keyboard focus, as a keyboard does, and waits
/// for the commit.
void typeOnFocus(const QString& text)
{
    for (const QChar c : text) {
        // The focus is looked up for each character because a key may move it: if the first letter
        // opens an editor, the next must go to that editor and not to the widget that had the
        // focus before.
        QWidget* focus = QApplication::focusWidget();
        // A failed assertion returns from this function only: the remaining keys and the wait are
        // skipped, while the calling test goes on to its own checks.
        ASSERT_NE(focus, nullptr) << "no widget takes the typed keys";
        // Only capitals take Shift. In "NH4+" the N and H are typed with it, while 4 and + go as
        // plain clicks, since isUpper() is false for digits and signs. toLatin1() gives 0 for
        // characters outside Latin-1, so the text must stay within it.
        if (c.isUpper()) {
            QTest::keyPress(focus, Qt::Key_Shift);
            QTest::keyClick(focus, c.toLatin1(), Qt::ShiftModifier);
            QTest::keyRelease(focus, Qt::Key_Shift, Qt::ShiftModifier);
        } else {
            QTest::keyClick(focus, c.toLatin1());
        }
    }
    // One wait after the whole text, not one per key, so that "13C" is typed without a pause in
    // which "1" or "13" could be committed alone.
    waitForCommit();
}

/// RDKit's canonical SMILES of the text, read with its valence checks; empty when it refuses it.
std::string canonicalByRdkit(const std::string& smiles)
{
    // RDKit refuses in two ways: a null pointer for text it cannot parse, an exception for a
    // molecule that fails its checks. Both come back as an empty string, so a caller cannot tell
    // them apart.
    try {
        // SmilesToMol hands over a raw pointer that the caller owns; the unique_ptr frees it also
        // when writing the SMILES throws.
        const std::unique_ptr<RDKit::RWMol> read(RDKit::SmilesToMol(smiles));
        return read ? RDKit::MolToSmiles(*read) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// Three sketchers with four buttons make twelve runs, each on a fresh sketch, so that no hover,
// tool or label carries over from the run before.
TEST(TypedLabelReach, LetterTypedOnAHoveredAtomAfterAToolbarClickRenamesIt)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query, Kind::Reaction})
        for (const char* button : {"draw", "wedge", "template", "select"}) {
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + button + " clicked");
            EthaneSketch sketch(kind);
            GraphicsAtom* atom = sketch.endAtom();
            ASSERT_NE(atom, nullptr);
            // The toolbar click comes before the hover: if the button kept the keyboard focus, the
            // letter would go to it and the atom would still be a carbon (6) at the first check.
            sketch.clickTool(button);
            sketch.restPointerOn(atom);
            typeOnFocus(QStringLiteral("n"));
            // The keys are lower case, yet n must give nitrogen (7) and p phosphorus (15), so a
            // single letter has to be read whatever its case.
            EXPECT_EQ(atom->atom()->atomicNumber(), 7) << "typed on the hovered atom";
            // Retyped at once, the pointer still on it.
            typeOnFocus(QStringLiteral("p"));
            // The same item pointer is read after both edits, so typing a label must change the
            // atom in place and not replace its graphics item.
            EXPECT_EQ(atom->atom()->atomicNumber(), 15) << "retyped on the atom just typed";
            saveScreenshot(
                *sketch.widget,
                QStringLiteral("typed-after-%1-%2.png")
                    .arg(QLatin1String(button), QString::fromLatin1(kindName(kind)).split(' ')[0]));
        }
}

TEST(TypedLabelReach, KeyThatCannotReachTheHoveredAtomIsShownNotLost)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query, Kind::Reaction}) {
        SCOPED_TRACE(kindName(kind));
        EthaneSketch sketch(kind);
        GraphicsAtom* atom = sketch.endAtom();
        ASSERT_NE(atom, nullptr);
        // Taken before the tool is changed, so the later comparison covers the click on the eraser
        // and the hover as well as the key.
        const std::string before = sketch.written();
        sketch.clickTool("erase");
        sketch.restPointerOn(atom);
        // A tip still up from before would satisfy the visibility check below, so it is hidden
        // right before the key is typed.
        QToolTip::hideText();
        typeOnFocus(QStringLiteral("n"));
        EXPECT_EQ(sketch.written(), before) << "the eraser types no label";
        EXPECT_TRUE(QToolTip::isVisible()) << "the key says where it went";
        // The search minds case, so the tip has to contain the key as it was typed, a small n.
        EXPECT_TRUE(QToolTip::text().contains(QLatin1String("n")))
            << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
}

TEST(TypedLabelReach, AtomLeftUnderAnotherToolTakesTheKeysWhenHoveredAgain)
{
    // The pointer leaves the first atom while the eraser is on; back with the pen, the second
    // atom is typed on, then the first one.
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(kindName(kind));
        EthaneSketch sketch(kind);
        GraphicsAtom* first = heavyAtomAt(*sketch.view, 0);
        GraphicsAtom* second = heavyAtomAt(*sketch.view, 1);
        ASSERT_TRUE(first && second);
        sketch.clickTool("draw");
        sketch.restPointerOn(first);
        // The eraser goes on while the first atom is still hovered, so the pointer's leaving
        // happens under the eraser and not under the pen. A pen that still held on to the first
        // atom would then send the n there instead of to the second.
        sketch.clickTool("erase");
        QTest::mouseMove(sketch.view->viewport(), QPoint(6, 6));
        sketch.clickTool("draw");
        sketch.restPointerOn(second);
        typeOnFocus(QStringLiteral("n"));
        sketch.restPointerOn(first);
        typeOnFocus(QStringLiteral("o"));
        // Both atoms are read only after both typings. Had the o gone to the second atom, that one
        // would be 8 and the first still 6, so a key sent to the wrong atom fails both checks.
        EXPECT_EQ(first->atom()->atomicNumber(), 8) << "typed on the hovered atom";
        EXPECT_EQ(second->atom()->atomicNumber(), 7) << "the atom typed before stays as typed";
    }
}

TEST(TypedLabelReach, HydrogenIsotopeAndMassLabelsAreWrittenAsTyped)
{
    struct Case
    {
        const char* typed;
        // Expected with the label on one carbon of ethane: for "13C" the bond to the other carbon
        // leaves three hydrogens, hence [13CH3]C.
        const char* onEnd;
        // Expected for the same label on an atom with no neighbours, its valence filled by
        // hydrogens: four for "13C", one for "D", which gives [2H][H].
        const char* alone;
    } cases[] = {
        {"D", "[2H]C", "[2H][H]"},
        {"T", "[3H]C", "[3H][H]"},
        {"13C", "[13CH3]C", "[13CH4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EthaneSketch sketch(Kind::Molecule);
        sketch.clickTool("draw");
        GraphicsAtom* atom = sketch.endAtom();
        sketch.restPointerOn(atom);
        typeOnFocus(QString::fromLatin1(c.typed));
        // The label has to keep the typed D or T although the written atom is a hydrogen of mass 2
        // or 3, so label and text are checked apart.
        EXPECT_EQ(atom->labelText(), QString::fromLatin1(c.typed)) << "the label shows it";
        // Both sides go through RDKit, so only the structure counts: C[2H] and [2H]C come out the
        // same.
        EXPECT_EQ(canonicalByRdkit(sketch.written()), canonicalByRdkit(c.onEnd))
            << sketch.written();

        // A lone atom clicked on empty space and typed at once.
        sketch.reset();
        // No tool is chosen after the reset, so the click relies on the pen still being on. It
        // also leaves the pointer on the new atom, which is why no separate hover follows.
        click(*sketch.view, QPoint(200, 200));
        typeOnFocus(QString::fromLatin1(c.typed));
        EXPECT_EQ(canonicalByRdkit(sketch.written()), canonicalByRdkit(c.alone))
            << sketch.written();
    }
}

TEST(TypedLabelReach, LabelsWithHydrogensAndChargesAreRead)
{
    // Typed hydrogens are not a fixed count in a molecule: "NH4+" on the end of ethane is written
    // C[NH3+], as the bond takes one of the four places, and "OH-" becomes C[O-]. The query text
    // leaves them out and keeps element, charge and mass.
    struct Case
    {
        Kind kind;
        const char* typed;
        const char* written;
    } cases[] = {
        {Kind::Molecule, "NH4+", "C[NH3+]"}, {Kind::Molecule, "OH-", "C[O-]"},
        {Kind::Molecule, "NH2", "CN"},       {Kind::Molecule, "Na+", "C[Na+]"},
        {Kind::Query, "NH4+", "[#7+]-[#6]"}, {Kind::Query, "OH-", "[#8-]-[#6]"},
        {Kind::Query, "13C", "[13#6]-[#6]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kindName(c.kind)) + ": " + c.typed);
        EthaneSketch sketch(c.kind);
        sketch.clickTool("draw");
        sketch.restPointerOn(sketch.endAtom());
        typeOnFocus(QString::fromLatin1(c.typed));
        // A molecule is compared by structure through RDKit. A query is compared character by
        // character, so the order of its atoms and the written bond must match too.
        if (c.kind == Kind::Molecule)
            EXPECT_EQ(canonicalByRdkit(sketch.written()), canonicalByRdkit(c.written))
                << sketch.written();
        else
            EXPECT_EQ(sketch.written(), c.written);
    }
}

TEST(TypedLabelReach, TextThatIsNoLabelIsRefusedWhereTheUserSeesIt)
{
    // Four of the six pairs run: all three texts in the molecule sketcher, and only "Zz" in the
    // query sketcher.
    for (const Kind kind : {Kind::Molecule, Kind::Query})
        for (const char* typed : {"Zz", "Fe3+", "Q"}) {
            // A query reads "Q" as any heteroatom and "Fe3+" as iron with one plus.
            if (kind == Kind::Query && std::string(typed) != "Zz")
                continue;
            SCOPED_TRACE(std::string(kindName(kind)) + ": " + typed);
            EthaneSketch sketch(kind);
            const std::string before = sketch.written();
            sketch.clickTool("draw");
            GraphicsAtom* atom = sketch.endAtom();
            sketch.restPointerOn(atom);
            QToolTip::hideText();
            typeOnFocus(QString::fromLatin1(typed));
            EXPECT_EQ(sketch.written(), before) << "the atom keeps what it was";
            // The written text could be unchanged while the refused text still stands on the atom,
            // so the label is checked as well.
            EXPECT_NE(atom->labelText(), QString::fromLatin1(typed)) << "the label shows the model";
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_TRUE(QToolTip::text().contains(QString::fromLatin1(typed)))
                << QToolTip::text().toStdString();
            saveScreenshot(*sketch.widget,
                           QStringLiteral("refused-label-%1.png")
                               .arg(QString::fromLatin1(typed).remove(QLatin1Char('+'))));
            QToolTip::hideText();
        }
}

TEST(TypedLabelReach, ShownHydrogensOfATypedLabelStandApart)
{
    // A typed label shows several hydrogens of its atom at once, which must not stack, also
    // when the atom's hidden hydrogens were left together far away, as earlier edits leave them.
    const std::optional<QPointF> leftAt[] = {std::nullopt, QPointF(300, -200), QPointF(-300, 150),
                                             QPointF(40, 300)};
    // Two kinds, four places, two ends and two labels make 32 sketches. An empty place leaves the
    // hidden hydrogens where the paste put them.
    for (const Kind kind : {Kind::Molecule, Kind::Query})
        for (const std::optional<QPointF>& hidden : leftAt)
            for (const int end : {0, 1})
                for (const char* typed : {"NH4+", "NH2"}) {
                    SCOPED_TRACE(std::string(kindName(kind)) + ", end " + std::to_string(end) +
                                 ", " + typed +
                                 (hidden ? ", hidden hydrogens at (" +
                                               std::to_string(int(hidden->x())) + "," +
                                               std::to_string(int(hidden->y())) + ")"
                                         : std::string()));
                    EthaneSketch sketch(kind);
                    // The settings are changed in this local and handed back before the label is
                    // typed; the same local gives the bond length for the distance check below.
                    ChemicalDiagramSettings settings = sketch.view->settings();
                    settings.setFlag(ShowHeteroHydrogens, true);
                    sketch.view->setSettings(settings);
                    QApplication::processEvents();
                    GraphicsAtom* atom = heavyAtomAt(*sketch.view, end);
                    ASSERT_NE(atom, nullptr);
                    // All hidden hydrogens go to one single point, the hardest start: merely
                    // showing them there would leave them at distance 0 from each other.
                    if (hidden)
                        for (GraphicsAtom* hydrogen : atom->neighbours())
                            if (isHydrogenAtomItem(hydrogen) && !hydrogen->isVisible())
                                hydrogen->setCentre(*hidden);
                    // Taken after the hydrogens were moved, so a difference later comes from the
                    // typed label and not from the move.
                    const std::string before = sketch.written();
                    sketch.clickTool("wedge");
                    sketch.restPointerOn(atom);
                    typeOnFocus(QString::fromLatin1(typed));
                    EXPECT_NE(sketch.written(), before) << "the label is taken";
                    // Compared as std::string, because == on two const char pointers would compare
                    // addresses.
                    const bool charged = std::string(typed) == "NH4+";
                    if (kind == Kind::Query) {
                        const std::string nitrogen = charged ? "[#7+]" : "[#7]";
                        // The text keeps the order of the atoms: for "NH4+" end 0 gives [#7+]-[#6]
                        // and end 1 gives [#6]-[#7+].
                        EXPECT_EQ(sketch.written(),
                                  end == 0 ? nitrogen + "-[#6]" : "[#6]-" + nitrogen);
                    } else
                        EXPECT_EQ(canonicalByRdkit(sketch.written()),
                                  canonicalByRdkit(charged ? "C[NH3+]" : "CN"))
                            << sketch.written();
                    const QList<GraphicsAtom*> atoms = sketch.view->graphicsMolecule()->atoms();
                    // Half a bond is the least distance allowed: with a bond length of 40, two
                    // visible atoms must lie at least 20 apart.
                    const double near = 0.5 * settings.bondLength();
                    int shown = 0;
                    for (int i = 0; i < atoms.size(); ++i) {
                        shown += atoms[i]->isVisible();
                        // Starting at i + 1 takes each pair once and no atom with itself. Hidden
                        // atoms are exempt, as they may lie on one another.
                        for (int j = i + 1; j < atoms.size(); ++j)
                            if (atoms[i]->isVisible() && atoms[j]->isVisible())
                                EXPECT_GE(QLineF(atoms[i]->centre(), atoms[j]->centre()).length(),
                                          near)
                                    << atoms[i]->labelText().toStdString() << " and "
                                    << atoms[j]->labelText().toStdString()
                                    << " on top of each other";
                    }
                    // Two heavy atoms and at least two hydrogens make four. Without this check the
                    // distances would also pass if no hydrogen were shown.
                    EXPECT_GT(shown, 3) << "the hydrogens of the typed atom are shown";
                    // The file name reads the place out of the optional, so the runs without one
                    // must be left out here.
                    if (hidden && end == 0)
                        saveScreenshot(*sketch.widget,
                                       QStringLiteral("typed-%1-hydrogens-left-at-%2-%3-%4.png")
                                           .arg(QString::fromLatin1(typed).remove(QLatin1Char('+')))
                                           .arg(int(hidden->x()))
                                           .arg(int(hidden->y()))
                                           .arg(QString::fromLatin1(kindName(kind)).split(' ')[0]));
                }
}
