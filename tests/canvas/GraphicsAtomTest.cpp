/*
 * Exercises the atom items of a diagram: label text and colour, charges on query atoms, the
 * highlight ring, hydrogen visibility, typing, and the label document that an item makes only when
 * it needs one. Most tests change the model atom or the item, ask for an update where one is
 * needed, and compare what the item then reads. The document tests take a LabelState before the
 * document exists and expect the same state afterwards, from the item and from a plain text item.
 * They also read the shared layoutWork() counter, so its value has to be taken just before the
 * step under test.
 */
#include "CanvasTestSupport.h"

#include "canvas/AtomLabelText.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/LayoutWork.h"
#include "query/Conditions.h"
#include "smarts/SmartsWriter.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using canvastest::addAtomAt;
using canvastest::addBondBetween;

// GoogleTest builds this fixture anew for each test, so every test starts with its own diagram and
// the atoms it adds do not reach the next one. Tests with several cases share one molecule between
// them and remove their atoms themselves where leftovers would matter.
class GraphicsAtomTest : public ::testing::Test
{
protected:
    GraphicsMolecule* molecule() const { return diagram.molecule(); }
    canvastest::Diagram diagram;
};

TEST_F(GraphicsAtomTest, LabelsShowSymbolsChargesNamesAndCarbonRules)
{
    GraphicsAtom* nitrogen = addAtomAt(molecule(), 7, {0, 0});
    // The charge goes to the model atom alone; the item's text follows at updateLabel(), which is
    // why each change here is paired with that call.
    nitrogen->atom()->setFormalCharge(1);
    nitrogen->updateLabel();
    EXPECT_EQ(nitrogen->labelText(), QStringLiteral("N+"));
    nitrogen->atom()->setFormalCharge(0);
    nitrogen->updateLabel();
    EXPECT_EQ(nitrogen->labelText(), QStringLiteral("N"));
    EXPECT_EQ(nitrogen->labelColour(), QColor(0, 40, 169));

    GraphicsAtom* carbon = addAtomAt(molecule(), 6, {34, 0});
    carbon->atom()->setFormalCharge(-2);
    carbon->updateLabel();
    EXPECT_EQ(carbon->labelText(), QStringLiteral("C--"));
    carbon->atom()->setFormalCharge(0);
    carbon->updateLabel();
    EXPECT_EQ(carbon->labelText(), QStringLiteral("C")) << "isolated carbon";
    // A carbon loses its symbol once it has a neighbour that counts. A hidden hydrogen does not
    // count, so the label stays "C" although the carbon now has a bond.
    GraphicsAtom* hydrogen = addAtomAt(molecule(), 1, {34, 34});
    addBondBetween(carbon, hydrogen, corvane::Bond::Single);
    hydrogen->hide();
    carbon->updateLabel();
    EXPECT_EQ(carbon->labelText(), QStringLiteral("C")) << "only a hidden hydrogen";
    addBondBetween(carbon, nitrogen, corvane::Bond::Single);
    carbon->updateLabel();
    EXPECT_EQ(carbon->labelText(), QString()) << "visible neighbour";
    // Hiding matters for hydrogens only: the bonded nitrogen still counts when hidden, so the
    // carbon stays without a symbol.
    nitrogen->hide();
    carbon->updateLabel();
    EXPECT_EQ(carbon->labelText(), QString()) << "hidden heavy neighbour";
    // The option overrides the neighbour rule and relabels by itself, with no updateLabel() call:
    // 1 shows the symbol on this bonded carbon, 0 empties the label again.
    carbon->setLabelOption(1);
    EXPECT_EQ(carbon->labelText(), QStringLiteral("C"));
    carbon->setLabelOption(0);
    EXPECT_EQ(carbon->labelText(), QString());

    GraphicsAtom* named = addAtomAt(molecule(), 6, {0, 100});
    named->atom()->setName("13C");
    named->setItemFlag(ShowsAtomName, true);
    named->updateLabel();
    EXPECT_EQ(named->labelText(), QStringLiteral("13C"));
}

TEST_F(GraphicsAtomTest, QueryModeShowsConstraintLabels)
{
    diagram.view->setOption(QueryMode, true);
    auto queryAtom = boost::make_shared<QueryAtom>(corvane::ElementType(6));
    GraphicsAtom* item = canvastest::addQueryAtomAt(molecule(), queryAtom, {0, 0});
    GraphicsAtom* other = addAtomAt(molecule(), 6, {34, 0});
    addBondBetween(item, other, corvane::Bond::Single);
    // With an element and nothing more, a bonded query carbon follows the rule for plain carbons
    // and shows no symbol. The hydrogen count added below gives it something to tell, and the
    // symbol appears.
    item->updateLabel();
    EXPECT_EQ(item->labelText(), QString());
    queryAtom->addConstraint(boost::make_shared<HydrogenCountConstraint>(
        boost::make_shared<Conditions::EqualTo<int>>(2)));
    item->updateLabel();
    EXPECT_EQ(item->labelText(), QStringLiteral("C"));

    auto listed = boost::make_shared<QueryAtom>();
    listed->addConstraint(boost::make_shared<ElementTypeConstraint>(
        std::vector<corvane::ElementType>{corvane::ElementType(7), corvane::ElementType(8)}));
    // The constraint is on the atom before the item is made, so the first label already lists both
    // elements. The colour is black, not the (0, 40, 169) that a single nitrogen gets.
    GraphicsAtom* listItem = canvastest::addQueryAtomAt(molecule(), listed, {0, 100});
    EXPECT_EQ(listItem->labelText(), QStringLiteral("N,O"));
    EXPECT_EQ(listItem->labelColour(), QColor(Qt::black));
    // In query mode a charge is kept as a constraint on the query atom, and a charge of 0 removes
    // that constraint instead of asking for a neutral atom.
    item->setCharge(1);
    EXPECT_EQ(findAtomConstraints<FormalChargeConstraint>(*queryAtom).size(), 1u);
    item->setCharge(0);
    EXPECT_TRUE(findAtomConstraints<FormalChargeConstraint>(*queryAtom).empty());
}

// A charge set on a query atom holds for the whole atom: after an OR it is joined by the
// low-precedence AND, so "C or N" becomes "C or N, charged", not "C, or N that is charged".
TEST_F(GraphicsAtomTest, ChargeOnAQueryAtomHoldsForEveryAlternative)
{
    diagram.view->setOption(QueryMode, true);
    const auto element = [](int number) {
        return boost::make_shared<ElementTypeConstraint>(corvane::ElementType(number));
    };
    struct Case
    {
        const char* name;
        std::function<void(QueryAtom&)> build;
        chemistry::AndOrOperatorType joinedBy;
        const char* smarts;
    };
    // Each case builds the atom's constraints, then names the operator expected before the added
    // charge and the SMARTS of the whole. In SMARTS "," binds tighter than ";", so "[#6,#7;+]"
    // reads as (#6 or #7) and charged. With a lone element there is no alternative to bracket off,
    // so the charge joins with the high-precedence AND and follows directly: "[#7+]". The last
    // case has a ";" part already, and the charge becomes one more: "[#6,#7;H;+]".
    const Case cases[] = {
        {"one element", [&](QueryAtom& atom) { atom.addConstraint(element(7)); },
         chemistry::HighPrecedenceAnd, "[#7+]"},
        {"two elements joined by OR",
         [&](QueryAtom& atom) {
             atom.addConstraint(element(6));
             atom.addConstraintWithOperator(chemistry::Or, element(7));
         },
         chemistry::LowPrecedenceAnd, "[#6,#7;+]"},
        {"an OR before a low-precedence AND",
         [&](QueryAtom& atom) {
             atom.addConstraint(element(6));
             atom.addConstraintWithOperator(chemistry::Or, element(7));
             atom.addConstraintWithOperator(
                 chemistry::LowPrecedenceAnd,
                 boost::make_shared<HydrogenCountConstraint>(Conditions::makeEqualTo(1)));
         },
         chemistry::LowPrecedenceAnd, "[#6,#7;H;+]"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto queryAtom = boost::make_shared<QueryAtom>();
        each.build(*queryAtom);
        GraphicsAtom* item = canvastest::addQueryAtomAt(molecule(), queryAtom, {0, 0});
        // Two calls in a row show that a charge replaces the one before it. If the second were
        // merely added, two charge constraints would be found and the SMARTS would carry both.
        item->setCharge(2);
        item->setCharge(1);
        const auto charges = findAtomConstraints<FormalChargeConstraint>(*queryAtom);
        // An ASSERT rather than an EXPECT, because front() below needs a list that is not empty.
        ASSERT_EQ(charges.size(), 1u) << "the second charge replaced the first";
        EXPECT_EQ(queryAtom->operatorBefore(charges.front()), each.joinedBy);
        SmartsWriter writer(0);
        EXPECT_EQ(writer.atomSmarts(*queryAtom, AtomSmartsFlags::BracketAtom, {}, true),
                  each.smarts);
    }
}

TEST(GraphicsAtomWithoutViewTest, QueryModeAndNotificationsNeedNoView)
{
    // A scene that no view shows: the items take the mode from their molecule and announce
    // through its notifier.
    QGraphicsScene scene;
    auto* molecule = new GraphicsMolecule;
    // The scene takes ownership of the molecule, and with it of the atom items, so nothing is
    // deleted by hand. The mode is set on the molecule because there is no view whose option could
    // be switched.
    scene.addItem(molecule);
    molecule->setQueryMode(true);
    auto queryAtom = boost::make_shared<QueryAtom>(corvane::ElementType(7));
    GraphicsAtom* item = canvastest::addQueryAtomAt(molecule, queryAtom, {0, 0});
    ASSERT_TRUE(scene.views().isEmpty());

    // In query mode the charge is written twice, to the model atom and as a constraint, and both
    // have to be seen here without a view.
    item->setCharge(-1);
    EXPECT_EQ(item->atom()->formalCharge(), -1);
    const auto charges = findAtomConstraints<FormalChargeConstraint>(*queryAtom);
    ASSERT_EQ(charges.size(), 1u);
    item->setCharge(0);
    EXPECT_TRUE(findAtomConstraints<FormalChargeConstraint>(*queryAtom).empty());

    molecule->setQueryMode(false);
    item->setCharge(2);
    EXPECT_TRUE(findAtomConstraints<FormalChargeConstraint>(*queryAtom).empty())
        << "outside query mode only the model atom changes";
    EXPECT_EQ(item->atom()->formalCharge(), 2);

    // QSignalSpy keeps signal arguments as QVariant values, so the pointer type is registered
    // before the spy is made; value<GraphicsAtom*>() below reads it back.
    qRegisterMetaType<GraphicsAtom*>();
    QSignalSpy highlights(molecule->notifier(), &DiagramNotifier::atomHighlighted);
    item->setHighlighted(true, 0);
    ASSERT_EQ(highlights.size(), 1);
    EXPECT_EQ(highlights.at(0).at(0).value<GraphicsAtom*>(), item);
    EXPECT_TRUE(highlights.at(0).at(1).toBool());
}

TEST_F(GraphicsAtomTest, GeometryAndHighlightRing)
{
    GraphicsAtom* carbon = addAtomAt(molecule(), 6, {40, 20});
    // Option 0 empties the label of this isolated carbon, which would otherwise read "C". The item
    // still keeps a 12 by 12 area, so an atom without text can be hit and drawn around.
    carbon->setLabelOption(0);
    EXPECT_EQ(carbon->boundingRect().size(), QSizeF(12, 12));
    EXPECT_EQ(carbon->boundingRect().center(), carbon->labelRect().center());
    EXPECT_EQ(carbon->centre(), QPointF(40, 20));
    // The argument is the colour index, and the ring's size depends on it: 19 units across for 1
    // and 13 for 0, both around the atom's centre.
    EXPECT_EQ(carbon->highlightRect(1).size(), QSizeF(19, 19));
    EXPECT_EQ(carbon->highlightRect(0).size(), QSizeF(13, 13));
    EXPECT_EQ(carbon->highlightRect(0).center(), QPointF(40, 20));

    QSignalSpy highlighted(diagram.view.get(), &ChemicalDiagramWidget::atomHighlighted);
    carbon->setHighlighted(true, 1);
    QGraphicsEllipseItem* ring = carbon->highlightItem();
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->pen().color(), QColor(Qt::blue));
    EXPECT_EQ(ring->zValue(), 1.5);
    EXPECT_EQ(ring->parentItem(), molecule());
    carbon->setItemFlag(FramedLabel, true);
    // The z value goes from 1.5 to 2.5 in the same call that hides the ring, so a hidden ring is
    // kept up to date too. Hiding also announces itself: together with the call that showed the
    // ring, the view's signal has come twice.
    carbon->setHighlighted(false, 0);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_EQ(ring->zValue(), 2.5);
    EXPECT_EQ(highlighted.count(), 2);

    carbon->setCentre({100, 100});
    EXPECT_EQ(carbon->highlightItem()->rect().center(), QPointF(100, 100));
}

TEST_F(GraphicsAtomTest, AHiddenRingHoldsTheRectOfItsAtomWhenHandedOutOrShown)
{
    GraphicsAtom* carbon = addAtomAt(molecule(), 6, {40, 20});
    GraphicsAtom* oxygen = addAtomAt(molecule(), 8, {80, 20});
    addBondBetween(carbon, oxygen, corvane::Bond::Single);
    // The pointer is kept for the whole test. The loop below checks that highlightItem() goes on
    // handing out this same item and does not make a new one after a change.
    QGraphicsEllipseItem* ring = carbon->highlightItem();
    ASSERT_FALSE(ring->isVisible());
    // Every way an atom's ring rect changes while the ring is hidden, then the ring as handed
    // out against the rect worked out afresh.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        int colourIndex;
    };
    // The cases run in order on one carbon, so each starts from the state the one before it left.
    // colourIndex is the index whose rect the ring must have afterwards. Moves expect 0 even when
    // the last highlight call used 1, as in "relabelled and moved", which follows "unhighlighted
    // in blue". The fifth case leaves the ring shown, and the last one hides it again.
    const std::vector<Case> cases{
        {"moved",
         [&] {
             carbon->setCentre({60, 70});
         },
         0},
        {"moved to its atom", [&] { carbon->updatePosition(); }, 0},
        {"unhighlighted in blue", [&] { carbon->setHighlighted(false, 1); }, 1},
        {"relabelled and moved",
         [&] {
             carbon->setLabelOption(1);
             carbon->setCentre({-30, 5});
         },
         0},
        {"highlighted and moved",
         [&] {
             carbon->setHighlighted(true, 0);
             carbon->setCentre({10, 10});
         },
         0},
        {"unhighlighted after a move", [&] { carbon->setHighlighted(false, 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Worked out before highlightItem() is called, so the expected rect does not depend on
        // anything that call may do to the ring.
        const QRectF expected = carbon->highlightRect(c.colourIndex);
        EXPECT_EQ(carbon->highlightItem(), ring);
        EXPECT_EQ(ring->rect(), expected);
    }
    // A ring shown takes the rect at once, and a shown ring follows its atom at once.
    carbon->setCentre({200, 150});
    carbon->setHighlighted(true, 1);
    EXPECT_EQ(ring->rect(), carbon->highlightRect(1));
    // Moving a ring shown with index 1 brings it to the rect of index 0, just as a move does while
    // it is hidden.
    carbon->setCentre({220, 140});
    EXPECT_EQ(ring->rect(), carbon->highlightRect(0));
    // A removed atom takes its ring along; a bond removed with it its outline.
    oxygen->setHighlighted(false, 0);
    // Counted after the highlight call, so that an item made by that call is included. Removing
    // the oxygen must then take three children away, that is two more than the atom item itself.
    const qsizetype children = molecule()->childItems().size();
    molecule()->removeAtom(oxygen);
    EXPECT_EQ(molecule()->childItems().size(), children - 3);
}

TEST_F(GraphicsAtomTest, HydrogensFollowTheDisplaySettings)
{
    GraphicsAtom* carbon = addAtomAt(molecule(), 6, {0, 0});
    GraphicsAtom* oxygen = addAtomAt(molecule(), 8, {100, 0});
    GraphicsAtom* onCarbon = addAtomAt(molecule(), 1, {0, 34});
    GraphicsAtom* onOxygen = addAtomAt(molecule(), 1, {100, 34});
    addBondBetween(carbon, onCarbon, corvane::Bond::Single);
    GraphicsBond* wedged = addBondBetween(oxygen, onOxygen, corvane::Bond::Single);
    // isDisplayed() works out from model and settings whether the hydrogen should be seen, so it
    // answers at once after a change. isVisible() is the item's actual state and is checked only
    // after updateVisibility() has applied the rule.
    EXPECT_FALSE(onCarbon->isDisplayed());
    EXPECT_FALSE(onOxygen->isDisplayed());
    carbon->atom()->setCipLabel(corvane::RSStereoChemistry(1));
    EXPECT_TRUE(onCarbon->isDisplayed()) << "chiral neighbour under the default flags";
    // A copy is changed here, so the molecule sees the new flag only through setSettings(). The
    // same copy is used again below, which keeps chiral hydrogens off for the rest of the test.
    ChemicalDiagramSettings settings = molecule()->settings();
    settings.setFlag(ShowChiralHydrogens, false);
    molecule()->setSettings(settings);
    EXPECT_FALSE(onCarbon->isDisplayed());
    // With chiral hydrogens off and no flag set for this one, the wedge on its bond is enough to
    // have the hydrogen displayed.
    wedged->bond()->setWedge(5);
    EXPECT_TRUE(onOxygen->isDisplayed());
    settings.setFlag(ShowCarbonHydrogens, true);
    molecule()->setSettings(settings);
    onCarbon->updateVisibility();
    EXPECT_TRUE(onCarbon->isVisible());

    // A default-constructed coordinate hides the hydrogen even though carbon hydrogens are now
    // switched on. Its bond is hidden with it, and the carbon counts it among its implicit
    // hydrogens, so the text for them becomes "H".
    onCarbon->atom()->setPosition(corvane::XYCoordinate());
    onCarbon->updateVisibility();
    EXPECT_FALSE(onCarbon->isVisible());
    EXPECT_FALSE(carbon->bonds().front()->isVisible());
    EXPECT_EQ(implicitHydrogenLabelText(carbon), QStringLiteral("H"));
}

/// Typing on a shown, interactive view, as a person retypes a label.
class AtomTypingTest : public GraphicsAtomTest
{
protected:
    // Key events reach a label only through a focused item in an active window, so the window is
    // shown, activated and waited for before the atom is made. The carbon is isolated and
    // therefore starts with the label "C", which the typing tests replace.
    void SetUp() override
    {
        diagram.view->setInteractive(true);
        diagram.view->resize(300, 300);
        diagram.view->show();
        diagram.view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(diagram.view.get()));
        atom = addAtomAt(molecule(), 6, {0, 0});
        atom->updateLabel();
        ASSERT_EQ(atom->labelText(), QStringLiteral("C"));
    }

    // Starts an edit, types into the viewport and returns once the label has been committed. The
    // caller has to end a previous edit first. The ASSERT inside leaves this helper only, so the
    // calling test goes on and reports its own checks.
    void typeAndWait(const QString& keys)
    {
        atom->setEditing(true);
        ASSERT_TRUE(atom->hasFocus());
        QTest::keyClicks(diagram.view->viewport(), keys);
        // The commit comes with the timer; a busy machine may deliver it late.
        QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !atom->labelCommitWaiting(); }, 10000));
    }

    GraphicsAtom* atom = nullptr;
};

TEST_F(AtomTypingTest, TypedLabelCommitsAfterTheTimerWithOneUndoStep)
{
    QSignalSpy snapshots(diagram.view.get(), &ChemicalDiagramWidget::snapshotTaken);
    QSignalSpy changed(diagram.view.get(), &ChemicalDiagramWidget::structureChanged);
    // "n" becomes element 7 and "+" a charge of 1, and the commit rewrites the label as "N+". Both
    // keys fall into one wait of the timer, so there is one snapshot and one change signal, not
    // one for each key.
    typeAndWait(QStringLiteral("n+"));
    EXPECT_EQ(atom->atom()->elementType(), 7);
    EXPECT_EQ(atom->atom()->formalCharge(), 1);
    EXPECT_EQ(atom->labelText(), QStringLiteral("N+"));
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(atom->centre(), QPointF(0, 0)) << "the label stays centred on the atom";

    // Ending the edit makes the next setEditing(true) a new start, whose first key replaces the
    // old label. Otherwise the keys would be added to "N+".
    atom->setEditing(false);
    // The "0" after the sign states a charge of zero, which takes away the 1 left by the edit
    // before.
    typeAndWait(QStringLiteral("o+0"));
    EXPECT_EQ(atom->atom()->elementType(), 8);
    EXPECT_EQ(atom->atom()->formalCharge(), 0);
    EXPECT_EQ(snapshots.count(), 2);

    atom->setEditing(false);
    typeAndWait(QStringLiteral("Cl"));
    EXPECT_EQ(atom->atom()->elementType(), 17);
    EXPECT_EQ(atom->labelText(), QStringLiteral("Cl"));
}

TEST_F(AtomTypingTest, UndoKeysAreLeftToTheView)
{
    QSignalSpy snapshots(diagram.view.get(), &ChemicalDiagramWidget::snapshotTaken);
    atom->setEditing(true);
    // A text item being edited has an undo of its own. Here the key has to leave the label as it
    // is, and after the full commit delay no snapshot may have been taken, because nothing was
    // typed.
    QTest::keyClick(diagram.view->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
    EXPECT_EQ(atom->labelText(), QStringLiteral("C"));
    EXPECT_EQ(snapshots.count(), 0);
}

TEST_F(AtomTypingTest, HoverShowsTheRingAndStartsEditing)
{
    const QPoint onAtom =
        diagram.view->mapFromScene(atom->mapToScene(atom->boundingRect().center()));
    // The pointer first goes to a place off the atom, so that the next move is seen as entering
    // it. The offsets are viewport pixels, while the atom's centre had to be mapped from item to
    // scene to viewport.
    QTest::mouseMove(diagram.view->viewport(), onAtom + QPoint(60, 60));
    QTest::mouseMove(diagram.view->viewport(), onAtom);
    QTest::qWait(50);
    ASSERT_TRUE(atom->highlightItem()->isVisible());
    EXPECT_TRUE(atom->isEditing());
    QTest::mouseMove(diagram.view->viewport(), onAtom + QPoint(80, 80));
    QTest::qWait(50);
    EXPECT_FALSE(atom->highlightItem()->isVisible());
    EXPECT_FALSE(atom->isEditing());
}

TEST_F(AtomTypingTest, AnUnlabelledCarbonIsHoveredAndRetyped)
{
    // As a drawing read in bulk makes it: a bonded carbon with an empty label and no document.
    auto model = boost::make_shared<corvane::Atom>(corvane::ElementType(6));
    model->setPosition(corvane::XYCoordinate(1.0f, 0.0f));
    // With DeferLabel the item waits for updateLabel() before it lays out its label. The bond is
    // made in between, so the label comes out empty at once and never reads "C", and no document
    // is needed.
    auto* carbon = new GraphicsAtom(model, molecule(), GraphicsAtom::DeferLabel{});
    addBondBetween(atom, carbon, corvane::Bond::Single);
    carbon->updateLabel();
    // The bond gives the fixture's own atom a neighbour too, so its label is brought up to date as
    // well.
    atom->updateLabel();
    ASSERT_TRUE(carbon->labelText().isEmpty());
    ASSERT_FALSE(carbon->hasLabelDocument());

    const QPoint onCarbon =
        diagram.view->mapFromScene(carbon->mapToScene(carbon->boundingRect().center()));
    QTest::mouseMove(diagram.view->viewport(), onCarbon + QPoint(60, 60));
    QTest::mouseMove(diagram.view->viewport(), onCarbon);
    QTest::qWait(50);
    ASSERT_TRUE(carbon->isEditing());
    EXPECT_TRUE(carbon->highlightItem()->isVisible());
    EXPECT_TRUE(carbon->hasFocus());
    // Taken before typing, because the text grows from nothing to "N" and the item has to shift to
    // keep its centre.
    const QPointF centre = carbon->centre();
    QTest::keyClicks(diagram.view->viewport(), QStringLiteral("n"));
    QTest::qWait(GraphicsAtom::editCommitDelayMs + 200);
    EXPECT_EQ(carbon->atom()->elementType(), 7);
    EXPECT_EQ(carbon->labelText(), QStringLiteral("N"));
    EXPECT_EQ(carbon->centre(), centre) << "the label stays centred on the atom";
}

} // namespace

/// What an atom item reads while it has no label document, and what the document it then
/// makes reads: the same, and the same as a text item given that state.
struct LabelState
{
    QRectF labelRect;
    QRectF boundingRect;
    QPointF centre;
    QFont font;
    QColor colour;
    Qt::TextInteractionFlags interaction;
    QGraphicsItem::GraphicsItemFlags flags;
    QList<bool> contained;

    // Compares every field exactly, and a field added later joins in by itself. The kept state
    // must therefore match the document's to the last digit, not just roughly.
    bool operator==(const LabelState&) const = default;
};

// Reads through the item's own methods and must not cause a document to be made; a test below
// still finds none after calling it. It samples contains() as well, so that hit testing is
// compared along with the numbers.
LabelState labelStateOf(const GraphicsAtom* item)
{
    LabelState state{
        item->labelRect(),        item->boundingRect(),         item->centre(), item->font(),
        item->defaultTextColor(), item->textInteractionFlags(), item->flags(),  {}};
    // Nine by nine points cover the label and a rim of 3 units around it. For a label 10 wide
    // starting at 0 the area runs from -3 to 13, and the points lie 2 apart at -3, -1 and so on to
    // 13, so hits and misses at the edges are both compared.
    const QRectF around = item->labelRect().adjusted(-3, -3, 3, 3);
    for (int x = 0; x <= 8; ++x)
        for (int y = 0; y <= 8; ++y)
            state.contained.append(item->contains(QPointF(around.left() + x * around.width() / 8,
                                                          around.top() + y * around.height() / 8)));
    return state;
}

/// Changes of the text state an atom item keeps without a label document.
std::vector<canvastest::ItemChange<GraphicsAtom>> textStateChanges()
{
    return {
        {"as read",
         [](GraphicsAtom*) {
         }},
        {"small font",
         [](GraphicsAtom* a) {
             a->setFont(a->molecule()->settings().smallFont());
         }},
        {"font and back",
         [](GraphicsAtom* a) {
             const QFont font = a->font();
             a->setFont(QFont(QStringLiteral("Serif"), 31));
             a->setFont(font);
         }},
        {"no text interaction",
         [](GraphicsAtom* a) {
             a->setTextInteractionFlags(Qt::NoTextInteraction);
         }},
        {"moved",
         [](GraphicsAtom* a) {
             a->setCentre(QPointF(-13.25, 7.5));
         }},
    };
}

TEST_F(GraphicsAtomTest, AnEmptyLabelWithoutDocumentReadsAsItsDocument)
{
    std::vector<canvastest::ItemChange<GraphicsAtom>> cases = textStateChanges();
    const canvastest::ItemChange<GraphicsAtom> own[] = {
        {"selected",
         [](GraphicsAtom* a) {
             a->setFlag(QGraphicsItem::ItemIsSelectable, true);
             a->setSelected(true);
         }},
        {"disabled",
         [](GraphicsAtom* a) {
             a->setEnabled(false);
             a->updateColour(false);
         }},
        {"focusable again after no interaction",
         [](GraphicsAtom* a) {
             // Qt clears ItemIsFocusable when text interaction is switched off. Setting the flag
             // again afterwards gives a pair that a single call would not produce, and the
             // document has to take over both as they are.
             a->setTextInteractionFlags(Qt::NoTextInteraction);
             a->setFlag(QGraphicsItem::ItemIsFocusable, true);
         }},
        {"renewed",
         [](GraphicsAtom* a) {
             // Iterates over a copy of the list, because removeBond() changes the item's own bonds
             // on the way.
             const QList<GraphicsBond*> bonds = a->bonds();
             for (GraphicsBond* bond : bonds)
                 a->molecule()->removeBond(bond);
             a->renew(boost::make_shared<corvane::Atom>(corvane::ElementType(6)));
             // The renewed carbon has no bonds and would read "C"; option 0 empties the label, as
             // the assertion after the change requires.
             a->setLabelOption(0);
         }},
    };
    cases.insert(cases.end(), std::begin(own), std::end(own));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = boost::make_shared<corvane::Atom>(corvane::ElementType(6));
        model->setPosition(corvane::XYCoordinate(2.0f, 1.0f));
        auto* item = new GraphicsAtom(model, molecule(), GraphicsAtom::DeferLabel{});
        GraphicsAtom* neighbour = addAtomAt(molecule(), 6, {90, 60});
        addBondBetween(item, neighbour, corvane::Bond::Single);
        item->updateLabel();
        c.change(item);
        ASSERT_TRUE(item->labelText().isEmpty());
        ASSERT_FALSE(item->hasLabelDocument());
        const LabelState kept = labelStateOf(item);

        // A text item given the same state lays out the same empty document.
        QGraphicsTextItem text;
        // Calling document() on the item is what makes its label document, so `kept` has to be
        // read before this line. The margin is copied because it is part of the text item's
        // bounding rect.
        text.document()->setDocumentMargin(item->document()->documentMargin());
        text.setTextInteractionFlags(kept.interaction);
        text.setFont(kept.font);
        EXPECT_EQ(kept.labelRect, text.boundingRect());

        ASSERT_TRUE(item->hasLabelDocument());
        EXPECT_TRUE(labelStateOf(item) == kept);
        EXPECT_EQ(item->document()->toPlainText(), QString());
        // The qualified calls go past the item's own versions to the text item below, which shows
        // that the state really reached the document and is not just answered from what the item
        // kept.
        EXPECT_EQ(item->QGraphicsTextItem::boundingRect(), kept.labelRect);
        EXPECT_EQ(item->QGraphicsTextItem::font(), kept.font);
        EXPECT_EQ(item->QGraphicsTextItem::defaultTextColor(), kept.colour);
        // Typed text takes the state on.
        item->setPlainText(QStringLiteral("N"));
        EXPECT_EQ(item->font(), kept.font);
        EXPECT_EQ(item->defaultTextColor(), kept.colour);
        // Both atoms leave before the next case, which puts its own at the same positions.
        molecule()->removeAtom(item);
        molecule()->removeAtom(neighbour);
    }
}

// A renewed item holds what a new item of its atom holds, whatever state it was in before.
TEST_F(GraphicsAtomTest, ARenewedItemStartsAsANewItem)
{
    const canvastest::ItemChange<GraphicsAtom> cases[] = {
        {"item flags",
         [](GraphicsAtom* a) {
             a->setItemFlag(OutlinedLabel | FramedLabel, true);
         }},
        {"label option",
         [](GraphicsAtom* a) {
             a->setLabelOption(1);
         }},
        {"editing and the first key replacing the label",
         [](GraphicsAtom* a) {
             a->setEditing(true);
         }},
        {"tool flag",
         [](GraphicsAtom* a) {
             a->setToolFlag(1);
         }},
        {"commit pending",
         [](GraphicsAtom* a) {
             // Changed text followed by the loss of focus leaves a commit waiting. The event goes
             // through the scene directly, so this works without a shown window or real focus.
             a->setPlainText(QStringLiteral("N"));
             QFocusEvent focusOut(QEvent::FocusOut);
             a->scene()->sendEvent(a, &focusOut);
         }},
        {"label deferred",
         [](GraphicsAtom*) {
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto atom = boost::make_shared<corvane::Atom>(corvane::ElementType(8));
        atom->setPosition(corvane::XYCoordinate(1.0f, 2.0f));
        // Deferring is chosen in the constructor and cannot be set on a finished item, so this
        // case is told by its name and its change does nothing.
        const bool deferred = std::string(c.name) == "label deferred";
        GraphicsAtom* item = deferred
                                 ? new GraphicsAtom(atom, molecule(), GraphicsAtom::DeferLabel{})
                                 : addAtomAt(molecule(), 6, {30, 40});
        c.change(item);
        // An untouched item to compare with: if the changed one did not differ from it, the case
        // would pass without testing anything. For the other cases it has the same element and
        // place, so the difference can only come from the change.
        GraphicsAtom* plain = addAtomAt(molecule(), 6, {30, 40});
        ASSERT_FALSE(item->resettableState() == plain->resettableState())
            << "the case sets a field";
        molecule()->removeAtom(plain);

        // Built with DeferLabel because a renewed item waits for its label in the same way. The
        // two are compared while both still wait, and again after finishDeferredLabel() has laid
        // out both labels.
        GraphicsAtom* fresh = new GraphicsAtom(atom, molecule(), GraphicsAtom::DeferLabel{});
        item->renew(atom);
        EXPECT_TRUE(item->resettableState() == fresh->resettableState());
        item->finishDeferredLabel();
        fresh->finishDeferredLabel();
        EXPECT_TRUE(item->resettableState() == fresh->resettableState());
        EXPECT_EQ(item->labelText(), fresh->labelText());
        molecule()->removeAtom(item);
        molecule()->removeAtom(fresh);
    }
}

TEST_F(GraphicsAtomTest, AnOutlineReachesTheLabelDocumentWithTheKeptState)
{
    const canvastest::ItemChange<GraphicsAtom> cases[] = {
        {"as read",
         [](GraphicsAtom*) {
         }},
        {"small font",
         [](GraphicsAtom* a) {
             a->setFont(a->molecule()->settings().smallFont());
         }},
        {"coloured",
         [](GraphicsAtom* a) {
             a->setDefaultTextColor(Qt::darkGreen);
         }},
        {"not editable",
         [](GraphicsAtom* a) {
             a->setTextInteractionFlags(Qt::NoTextInteraction);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = boost::make_shared<corvane::Atom>(corvane::ElementType(6));
        model->setPosition(corvane::XYCoordinate(2.0f, 1.0f));
        auto* item = new GraphicsAtom(model, molecule(), GraphicsAtom::DeferLabel{});
        GraphicsAtom* neighbour = addAtomAt(molecule(), 6, {90, 60});
        addBondBetween(item, neighbour, corvane::Bond::Single);
        item->updateLabel();
        c.change(item);
        ASSERT_FALSE(item->hasLabelDocument());
        // Has to be read while there is no document, since it is the state the document must then
        // show.
        const LabelState kept = labelStateOf(item);

        // Clearing an outline that was never set needs no document.
        item->setItemFlag(OutlinedLabel, false);
        EXPECT_FALSE(item->hasLabelDocument());

        // The outline helpers work through the text item's own methods: the document they
        // reach must already hold the state the item kept.
        item->setItemFlag(OutlinedLabel, true);
        ASSERT_TRUE(item->hasLabelDocument());
        EXPECT_EQ(item->QGraphicsTextItem::font(), kept.font);
        EXPECT_EQ(item->QGraphicsTextItem::defaultTextColor(), kept.colour);
        EXPECT_EQ(item->QGraphicsTextItem::textInteractionFlags(), kept.interaction);
        EXPECT_EQ(item->QGraphicsTextItem::boundingRect(), kept.labelRect);
        // The outline itself must not alter size, font, colour, flags or hit area, so the whole
        // state still equals the one read before it was set.
        EXPECT_TRUE(labelStateOf(item) == kept);

        molecule()->removeAtom(item);
        molecule()->removeAtom(neighbour);
    }
}

namespace {

/// A hydrogen on a carbon as a drawing read in bulk makes it, its label laid out after its
/// bond, hidden before that when asked.
GraphicsAtom* addBondedHydrogen(GraphicsMolecule* molecule, bool hidden)
{
    auto model = boost::make_shared<corvane::Atom>(corvane::Hydrogen);
    model->setPosition(corvane::XYCoordinate(2.0f, 1.0f));
    auto* item = new GraphicsAtom(model, molecule, GraphicsAtom::DeferLabel{});
    addBondBetween(item, addAtomAt(molecule, 6, {90, 60}), corvane::Bond::Single);
    // Hidden before updateLabel(), so the label is put up without a document. Hiding the item
    // afterwards would come too late, as a visible item with text has made its document by then.
    if (hidden)
        item->setVisible(false);
    item->updateLabel();
    return item;
}

/// The scene around the item, as a view shows it.
QImage sceneAround(const GraphicsAtom* item)
{
    // Takes 6 units more on each side and draws at four times the size, so an item 12 by 12 gives
    // a source of 24 by 24 and an image of 96 by 96 pixels.
    const QRectF source = item->sceneBoundingRect().adjusted(-6, -6, 6, 6);
    QImage image((source.size() * 4).toSize(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; filled with one colour, two images can be compared for
    // equality.
    image.fill(Qt::white);
    QPainter painter(&image);
    item->scene()->render(&painter, image.rect(), source);
    return image;
}

void removeWithNeighbours(GraphicsAtom* item)
{
    // Fetched first, because the item is gone at the end. The neighbours go before it, since their
    // list is read from the item.
    GraphicsMolecule* molecule = item->molecule();
    for (GraphicsAtom* neighbour : item->neighbours())
        molecule->removeAtom(neighbour);
    molecule->removeAtom(item);
}

} // namespace

// A hidden atom's label waits for its document until it is shown: meanwhile it reads, is hit
// and lies as the same label with its document does, and the document it makes when shown
// holds and draws what an atom never hidden holds and draws.
TEST_F(GraphicsAtomTest, AHiddenLabelWithoutDocumentReadsAsTheDocumentItMakesWhenShown)
{
    std::vector<canvastest::ItemChange<GraphicsAtom>> cases = textStateChanges();
    const canvastest::ItemChange<GraphicsAtom> own[] = {
        {"coloured",
         [](GraphicsAtom* a) {
             a->setDefaultTextColor(Qt::darkGreen);
         }},
        {"relabelled",
         [](GraphicsAtom* a) {
             a->atom()->setElementType(corvane::ElementType(7));
             a->atom()->setFormalCharge(1);
             a->updateLabel();
         }},
        {"relabelled, then a font",
         [](GraphicsAtom* a) {
             // The text changes first and the font second, so the kept size has to follow both
             // changes and not only the last one.
             a->atom()->setElementType(corvane::ElementType(35));
             a->updateLabel();
             a->setFont(QFont(QStringLiteral("Serif"), 23));
         }},
        {"label emptied",
         [](GraphicsAtom* a) {
             a->atom()->setElementType(corvane::ElementType(6));
             a->setLabelOption(0);
         }},
        {"renewed as another atom",
         [](GraphicsAtom* a) {
             auto oxygen = boost::make_shared<corvane::Atom>(corvane::ElementType(8));
             oxygen->setPosition(corvane::XYCoordinate(-1.0f, 0.5f));
             // Renewing brings the item back to the state of a new one, so a hidden item has to be
             // hidden again before its label is finished. The twin, never hidden, takes the same
             // path without that step.
             const bool hidden = !a->isVisible();
             const QList<GraphicsBond*> bonds = a->bonds();
             for (GraphicsBond* bond : bonds)
                 a->molecule()->removeBond(bond);
             a->renew(oxygen);
             if (hidden)
                 a->setVisible(false);
             a->finishDeferredLabel();
         }},
    };
    cases.insert(cases.end(), std::begin(own), std::end(own));
    // The twins live in a diagram of their own. They sit at the same positions as the items, and
    // in one scene each would be drawn into the other's image.
    canvastest::Diagram twins;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsAtom* item = addBondedHydrogen(molecule(), true);
        GraphicsAtom* twin = addBondedHydrogen(twins.molecule(), false);
        c.change(item);
        c.change(twin);
        ASSERT_FALSE(item->hasLabelDocument());
        const QString text = item->labelText();
        EXPECT_EQ(text, twin->labelText());
        const LabelState kept = labelStateOf(item);
        const QPointF position = item->pos();

        // What a fresh computation gives: a text item given the state, and the atom shown
        // all along.
        QGraphicsTextItem reference;
        reference.document()->setDocumentMargin(twin->document()->documentMargin());
        reference.setTextInteractionFlags(kept.interaction);
        reference.setFont(kept.font);
        reference.setPlainText(text);
        EXPECT_EQ(kept.labelRect, reference.boundingRect());
        EXPECT_TRUE(labelStateOf(twin) == kept);
        EXPECT_EQ(twin->pos(), position);

        // The counter is shared and the twin has already added to it, so only the difference
        // counts. Showing the item adds one document if there is text and none for the emptied
        // label.
        const std::size_t made = layoutWork().labelDocumentsMade;
        item->setVisible(true);
        EXPECT_EQ(item->hasLabelDocument(), !text.isEmpty());
        EXPECT_EQ(layoutWork().labelDocumentsMade, made + (text.isEmpty() ? 0 : 1));
        EXPECT_TRUE(labelStateOf(item) == kept);
        EXPECT_EQ(item->pos(), position);
        if (!text.isEmpty())
            EXPECT_EQ(item->document()->toHtml(), twin->document()->toHtml());
        // Last of the document checks, because for an emptied label this call makes the document,
        // which would upset the count above.
        EXPECT_EQ(item->document()->toPlainText(), text);
        EXPECT_EQ(item->QGraphicsTextItem::boundingRect(), kept.labelRect);
        EXPECT_EQ(sceneAround(item), sceneAround(twin));
        removeWithNeighbours(item);
        removeWithNeighbours(twin);
    }
}

// Over a hold, shown and hidden atoms alike put their labels up without a document; at its end
// those then shown make theirs, and those hidden when they are shown.
TEST_F(GraphicsAtomTest, AHoldMakesLabelDocumentsForTheAtomsShownAtItsEnd)
{
    // Made without DeferLabel, so the label is put up in the constructor itself; it is the hold
    // that keeps it from making a document there.
    const auto oxygenAt = [this](float x) {
        auto model = boost::make_shared<corvane::Atom>(corvane::ElementType(8));
        model->setPosition(corvane::XYCoordinate(x, 0.0f));
        return new GraphicsAtom(model, molecule());
    };
    // Earlier tests add to the same counter; starting from zero lets the checks below use plain
    // totals.
    layoutWork() = {};
    GraphicsAtom* shown = nullptr;
    GraphicsAtom* hidden = nullptr;
    GraphicsAtom* shownLater = nullptr;
    GraphicsAtom* hiddenLater = nullptr;
    {
        const HeldLabelDocuments hold;
        {
            const HeldLabelDocuments inner;
        }
        EXPECT_TRUE(HeldLabelDocuments::active()) << "an inner hold leaves the outer one";
        shown = oxygenAt(0.0f);
        hidden = addBondedHydrogen(molecule(), true);
        shownLater = addBondedHydrogen(molecule(), true);
        // Showing a hidden label normally makes its document at once. During the hold that waits
        // too, and the item is picked up at the end because it is visible by then.
        shownLater->setVisible(true);
        hiddenLater = oxygenAt(3.0f);
        hiddenLater->setVisible(false);
        // An atom removed during the hold must be left out when the hold ends: it may neither be
        // reached again nor counted.
        GraphicsAtom* gone = oxygenAt(6.0f);
        molecule()->removeAtom(gone);
        for (const GraphicsAtom* item : {shown, hidden, shownLater, hiddenLater}) {
            EXPECT_FALSE(item->labelText().isEmpty());
            EXPECT_FALSE(item->hasLabelDocument());
        }
        EXPECT_EQ(layoutWork().labelDocumentsMade, 0u);
    }
    EXPECT_FALSE(HeldLabelDocuments::active());
    EXPECT_TRUE(shown->hasLabelDocument());
    EXPECT_TRUE(shownLater->hasLabelDocument());
    EXPECT_FALSE(hidden->hasLabelDocument());
    EXPECT_FALSE(hiddenLater->hasLabelDocument());
    std::size_t labelsShown = 0;
    // Goes through all atoms of the molecule and not just the four pointers, because
    // addBondedHydrogen() also put in a carbon each time, and their labels count as well.
    for (const GraphicsAtom* item : molecule()->atoms()) {
        EXPECT_EQ(item->hasLabelDocument(), item->isVisible()) << item->labelText().toStdString();
        labelsShown += item->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(layoutWork().labelDocumentsMade, labelsShown) << "one each, the shown alone";

    // Each as an atom made without a hold.
    canvastest::Diagram twins;
    // Made after the hold has ended, so the twin makes its document straight away and shows what
    // the held atom has to match.
    auto twinModel = boost::make_shared<corvane::Atom>(corvane::ElementType(8));
    twinModel->setPosition(corvane::XYCoordinate(0.0f, 0.0f));
    const GraphicsAtom* twin = new GraphicsAtom(twinModel, twins.molecule());
    EXPECT_TRUE(labelStateOf(shown) == labelStateOf(twin));
    EXPECT_EQ(shown->pos(), twin->pos());
    EXPECT_EQ(shown->document()->toHtml(), twin->document()->toHtml());
    EXPECT_EQ(sceneAround(shown), sceneAround(twin));
    const GraphicsAtom* hydrogenTwin = addBondedHydrogen(twins.molecule(), false);
    EXPECT_TRUE(labelStateOf(shownLater) == labelStateOf(hydrogenTwin));
    EXPECT_EQ(shownLater->pos(), hydrogenTwin->pos());

    // Read again here because the twins have made documents since the last check.
    const std::size_t made = layoutWork().labelDocumentsMade;
    hidden->setVisible(true);
    EXPECT_TRUE(hidden->hasLabelDocument());
    EXPECT_EQ(layoutWork().labelDocumentsMade, made + 1);
    EXPECT_EQ(hidden->document()->toPlainText(), QStringLiteral("H"));
    // This atom is still hidden: asking for the document makes it even without showing the item,
    // and it already holds the label text.
    EXPECT_FALSE(hiddenLater->document()->toPlainText().isEmpty()) << "reading makes it";
}
