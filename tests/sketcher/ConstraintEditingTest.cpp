// The constraint editors on a shown query diagram: dialogs filled in with QTest, one undo step
// per call, the joining operators, restricted editing and the empty-selection messages.

#include "ConstraintEditingTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/CombinedAtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/SketcherSelection.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

using editingtest::editDialog;
using editingtest::finishDialog;
using editingtest::ShownMessage;
using editingtest::toggle;

namespace {

QStringList choicesOf(const QComboBox* combo)
{
    QStringList texts;
    for (int index = 0; index < combo->count(); ++index)
        texts.append(combo->itemText(index));
    return texts;
}

/// Picks the choice and types the value into the first condition widget of the dialog.
void chooseCondition(QWidget* dialog, const QString& choice, int value = 0)
{
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("operatorComboBox_"));
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(choice);
    ASSERT_GE(index, 0) << choice.toStdString();
    combo->setCurrentIndex(index);
    if (choice == QStringLiteral("Any"))
        return;
    auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("valueSpinBox_"));
    ASSERT_NE(spin, nullptr);
    ASSERT_TRUE(spin->isEnabled());
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
}

class ConstraintEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = sketchertest::shownView();
        view->setOption(QueryMode, true);
        view->setSettings(querySketcherSettings());
    }

    /// Shows the SMARTS and returns its heavy atom items in child order.
    QList<GraphicsAtom*> show(const std::string& smarts)
    {
        view->setQuery(parseSmartsQuery(smarts), 0);
        view->layoutStructure();
        return heavyAtoms();
    }

    QList<GraphicsAtom*> heavyAtoms() const
    {
        QList<GraphicsAtom*> atoms;
        for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
            if (atom->atom() && atom->atom()->atomicNumber() != 1)
                atoms.append(atom);
        return atoms;
    }

    /// SMARTS of the drawn query (hidden hydrogens left out).
    std::string smarts() const
    {
        SmartsWriter writer(0);
        return writer.querySmarts(*view->query(0));
    }

    std::unique_ptr<ChemicalDiagramWidget> view;
};

template <class Constraint> std::size_t countOf(const GraphicsAtom* atom)
{
    return findAtomConstraints<Constraint>(*atom->queryAtom()).size();
}

TEST_F(ConstraintEditingTest, HydrogenCountOnThreeAtomsIsOneSharedConstraintAndOneUndoStep)
{
    const QList<GraphicsAtom*> atoms = show("CCO");
    ASSERT_EQ(atoms.size(), 3);
    const std::string before = smarts();
    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);
    QString title;
    QString label;
    const auto driver = editDialog(
        [&](QWidget* dialog) {
            title = dialog->windowTitle();
            label = dialog->findChild<QLabel*>(QStringLiteral("conditionLabel_"))->text();
            chooseCondition(dialog, QStringLiteral("Equal to"), 2);
        },
        true);
    editSelectedHydrogenCount(atoms, view.get(), false);
    ASSERT_TRUE(driver->ran());
    EXPECT_EQ(title, "Hydrogen Count");
    EXPECT_EQ(label, "Hydrogen Count");
    EXPECT_EQ(snapshots.count(), 1);

    const auto shared = findAtomConstraints<HydrogenCountConstraint>(*atoms[0]->queryAtom());
    ASSERT_EQ(shared.size(), 1u);
    for (const GraphicsAtom* atom : atoms) {
        const auto found = findAtomConstraints<HydrogenCountConstraint>(*atom->queryAtom());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front(), shared.front());
    }
    ASSERT_TRUE(shared.front()->condition());
    EXPECT_TRUE(shared.front()->condition()->test(2));
    EXPECT_FALSE(shared.front()->condition()->test(3));
    sketchertest::saveScreenshot(*view, QStringLiteral("constraint-editing-hydrogen-count.png"));

    view->undo();
    EXPECT_EQ(smarts(), before);
    for (const GraphicsAtom* atom : heavyAtoms())
        EXPECT_EQ(countOf<HydrogenCountConstraint>(atom), 0u);
}

TEST_F(ConstraintEditingTest, CancelledEditorChangesNothingAndTakesNoSnapshot)
{
    const QList<GraphicsAtom*> atoms = show("CC[N+]");
    const std::string before = smarts();
    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);
    const auto driver = editDialog(
        [](QWidget* dialog) { chooseCondition(dialog, QStringLiteral("Equal to"), 3); }, false);
    editSelectedAtomCharge(atoms, view.get(), false);
    ASSERT_TRUE(driver->ran());
    EXPECT_EQ(snapshots.count(), 0);
    EXPECT_EQ(smarts(), before);
}

TEST_F(ConstraintEditingTest, ChargeEditorPresetsFromTheFirstAtomAndTakesNegativeValues)
{
    const QList<GraphicsAtom*> atoms = show("[O-]CC");
    int shownValue = 0;
    QString shownChoice;
    const auto driver = editDialog(
        [&](QWidget* dialog) {
            shownChoice =
                dialog->findChild<QComboBox*>(QStringLiteral("operatorComboBox_"))->currentText();
            auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("valueSpinBox_"));
            shownValue = spin->value();
            EXPECT_EQ(spin->minimum(), -9);
            EXPECT_EQ(spin->maximum(), 9);
            chooseCondition(dialog, QStringLiteral("Equal to"), -2);
        },
        true);
    editSelectedAtomCharge(atoms, view.get(), false);
    ASSERT_TRUE(driver->ran());
    EXPECT_EQ(shownChoice, "Equal to");
    EXPECT_EQ(shownValue, -1);
    for (const GraphicsAtom* atom : atoms) {
        const auto charges = findAtomConstraints<FormalChargeConstraint>(*atom->queryAtom());
        ASSERT_EQ(charges.size(), 1u);
        EXPECT_TRUE(charges.front()->condition()->test(-2));
    }
}

TEST_F(ConstraintEditingTest, RestrictedEditorsOfferOnlyEqualityChoicesAndNoHeavyAtomCount)
{
    const QList<GraphicsAtom*> atoms = show("CCO");
    using Editor = void (*)(const QList<GraphicsAtom*>&, ChemicalDiagramWidget*, bool);
    const std::vector<std::pair<const char*, Editor>> editors = {
        {"charge", &editSelectedAtomCharge},
        {"hydrogen count", &editSelectedHydrogenCount},
        {"bond count",
         [](const QList<GraphicsAtom*>& items, ChemicalDiagramWidget* diagram, bool restricted) {
             editSelectedAtomNeighbourCount(items, diagram, restricted, false);
         }},
    };
    for (const bool restricted : {false, true}) {
        for (const auto& [name, editor] : editors) {
            SCOPED_TRACE(std::string(name) + (restricted ? " restricted" : ""));
            QStringList choices;
            const auto driver = editDialog(
                [&](QWidget* dialog) {
                    choices = choicesOf(
                        dialog->findChild<QComboBox*>(QStringLiteral("operatorComboBox_")));
                },
                false);
            editor(atoms, view.get(), restricted);
            ASSERT_TRUE(driver->ran());
            const QStringList equality = {"Any", "Equal to", "Not equal to"};
            const QStringList all = equality + QStringList{"Greater than", "Less than"};
            EXPECT_EQ(choices, restricted ? equality : all);
        }
    }

    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);
    const auto driver = finishDialog(true);
    editSelectedAtomNeighbourCount(atoms, view.get(), true, true);
    QTest::qWait(100);
    EXPECT_FALSE(driver->ran());
    EXPECT_EQ(snapshots.count(), 0);
}

TEST_F(ConstraintEditingTest, AddedConstraintJoinsWithLowPrecedenceAndAfterAnOr)
{
    const QList<GraphicsAtom*> atoms = show("[C,N]O");
    ASSERT_EQ(atoms.size(), 2);
    const auto charge = boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(1));
    applyAtomConstraintToAtoms(atoms, view.get(), charge);
    const struct
    {
        const char* name;
        chemistry::AndOrOperatorType expected;
    } cases[] = {{"atom with an OR", chemistry::LowPrecedenceAnd},
                 {"atom without an OR", chemistry::HighPrecedenceAnd}};
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(cases[index].name);
        const QueryAtomPtr queryAtom = atoms[index]->queryAtom();
        ASSERT_EQ(queryAtom->constraints().back(), charge);
        EXPECT_EQ(queryAtom->operatorBefore(charge), cases[index].expected);
    }
}

// The count editors show only what they write: a count of implicit hydrogens ("h1") or of ring
// bonds ("x2") is not a total hydrogen count or a bond count of that value, and confirming what
// the editor shows leaves such a count as it was.
TEST_F(ConstraintEditingTest, CountEditorsShowOnlyTheFormTheyWrite)
{
    enum Editor
    {
        Hydrogens,
        Bonds,
        HeavyAtoms
    };
    struct Case
    {
        const char* smarts;
        Editor editor;
        bool accept;
        const char* choice;
        int value;
    };
    const Case cases[] = {
        {"[Ch1]", Hydrogens, false, "Any", 0}, {"[CH1]", Hydrogens, false, "Equal to", 1},
        {"[Cx2]", Bonds, true, "Any", 0},      {"[CX3x2]", Bonds, false, "Equal to", 3},
        {"[Cx2]", HeavyAtoms, true, "Any", 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.smarts) + (each.editor == Hydrogens ? " hydrogens"
                                                 : each.editor == Bonds   ? " bonds"
                                                                          : " heavy atoms"));
        const QList<GraphicsAtom*> atoms = show(each.smarts);
        ASSERT_EQ(atoms.size(), 1);
        const std::string before = smarts();
        QString choice;
        int value = -1;
        const auto driver = editDialog(
            [&](QWidget* dialog) {
                choice = dialog->findChild<QComboBox*>(QStringLiteral("operatorComboBox_"))
                             ->currentText();
                value = dialog->findChild<QSpinBox*>(QStringLiteral("valueSpinBox_"))->value();
            },
            each.accept);
        if (each.editor == Hydrogens)
            editSelectedHydrogenCount(atoms, view.get(), false);
        else
            editSelectedAtomNeighbourCount(atoms, view.get(), false, each.editor == HeavyAtoms);
        ASSERT_TRUE(driver->ran());
        EXPECT_EQ(choice, each.choice);
        if (std::string(each.choice) != "Any")
            EXPECT_EQ(value, each.value);
        EXPECT_EQ(smarts(), before);
    }
}

TEST_F(ConstraintEditingTest, AnyInNeighbourCountEditorsRemovesOnlyItsOwnCountKind)
{
    for (const bool heavyAtoms : {true, false}) {
        SCOPED_TRACE(heavyAtoms ? "Heavy Atoms" : "Bond Count");
        const QList<GraphicsAtom*> atoms = show("CC");
        for (GraphicsAtom* atom : atoms) {
            setBondCountConstraint(*atom->queryAtom(), 2, 0, Conditions::makeEqualTo(2));
            setBondCountConstraint(*atom->queryAtom(), 3, 0, Conditions::makeEqualTo(1));
        }
        QString title;
        QString shown;
        const auto driver = editDialog(
            [&](QWidget* dialog) {
                title = dialog->windowTitle();
                auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("valueSpinBox_"));
                shown = QString::number(spin->value());
                chooseCondition(dialog, QStringLiteral("Any"));
            },
            true);
        editSelectedAtomNeighbourCount(atoms, view.get(), false, heavyAtoms);
        ASSERT_TRUE(driver->ran());
        EXPECT_EQ(title, heavyAtoms ? "Heavy Atoms" : "Bond Count");
        EXPECT_EQ(shown, heavyAtoms ? "1" : "2");
        for (const GraphicsAtom* atom : atoms) {
            const auto left = findAtomConstraints<BondCountConstraint>(*atom->queryAtom());
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left.front()->countMode(), heavyAtoms ? 2 : 3);
        }
    }
}

TEST_F(ConstraintEditingTest, HeavyAtomEditorAddsCountKindThree)
{
    const QList<GraphicsAtom*> atoms = show("CC");
    const auto driver = editDialog(
        [](QWidget* dialog) { chooseCondition(dialog, QStringLiteral("Greater than"), 1); }, true);
    editSelectedAtomNeighbourCount(atoms, view.get(), false, true);
    ASSERT_TRUE(driver->ran());
    for (const GraphicsAtom* atom : atoms) {
        const auto found = findAtomConstraints<BondCountConstraint>(*atom->queryAtom());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found.front()->countMode(), 3);
        EXPECT_TRUE(found.front()->condition()->test(2));
        EXPECT_FALSE(found.front()->condition()->test(1));
    }
}

TEST_F(ConstraintEditingTest, ElementEditorSetsTheDrawnElementAndAnyDrawsAnyAtom)
{
    const QList<GraphicsAtom*> atoms = show("CCC");
    const auto typeElements = [](const QString& match, const QString& symbols) {
        return [match, symbols](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Set Elements");
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("matchCombo_"));
            combo->setCurrentIndex(combo->findText(match));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("elementsEdit_"));
            edit->clear();
            QTest::keyClicks(edit, symbols);
        };
    };
    const QList<GraphicsAtom*> firstTwo = atoms.mid(0, 2);
    {
        const auto driver = editDialog(typeElements(QStringLiteral("Must match"), "n,o"), true);
        editSelectedElementTypes(firstTwo, view.get());
        ASSERT_TRUE(driver->ran());
    }
    for (const GraphicsAtom* atom : firstTwo) {
        EXPECT_EQ(atom->atom()->atomicNumber(), 7);
        EXPECT_EQ(countOf<ElementTypeConstraint>(atom), 1u);
    }
    EXPECT_EQ(atoms[2]->atom()->atomicNumber(), 6);
    sketchertest::saveScreenshot(*view, QStringLiteral("constraint-editing-elements.png"));

    {
        const auto driver = editDialog(typeElements(QStringLiteral("Any"), ""), true);
        editSelectedElementTypes(firstTwo, view.get());
        ASSERT_TRUE(driver->ran());
    }
    for (const GraphicsAtom* atom : firstTwo) {
        EXPECT_EQ(countOf<ElementTypeConstraint>(atom), 0u);
        EXPECT_EQ(atom->atom()->atomicNumber(), 6)
            << "an atom left without an element is drawn as a pasted one: carbon";
    }

    {
        const auto driver = editDialog(typeElements(QStringLiteral("Must not match"), "H,C"), true);
        editSelectedElementTypes(firstTwo, view.get());
        ASSERT_TRUE(driver->ran());
    }
    for (const GraphicsAtom* atom : firstTwo)
        EXPECT_EQ(atom->atom()->atomicNumber(), 7)
            << "a list that excludes carbon is drawn as an element it admits: nitrogen";
}

TEST_F(ConstraintEditingTest, HalogenMenuSequenceRemovesAromaticityThenListsTheHalogens)
{
    const QList<GraphicsAtom*> atoms = show("c1ccccc1");
    const QList<GraphicsAtom*> three = atoms.mid(0, 3);
    ASSERT_EQ(countOf<AtomAromaticityConstraint>(three[0]), 1u);
    const std::string before = smarts();
    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);

    // What the atom menu's "Any Halogen" emits, in order.
    removeAtomConstraintFromAtoms(three, view.get(), AtomAromaticityConstraint());
    const auto halogens = makeHalogenConstraint();
    applyAtomConstraintToAtoms(three, view.get(), halogens);

    EXPECT_EQ(snapshots.count(), 2);
    for (const GraphicsAtom* atom : three) {
        EXPECT_EQ(countOf<AtomAromaticityConstraint>(atom), 0u);
        const auto elements = findAtomConstraints<ElementTypeConstraint>(*atom->queryAtom());
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(elements.front(), halogens);
        EXPECT_EQ(atom->atom()->atomicNumber(), 9);
    }
    EXPECT_EQ(countOf<AtomAromaticityConstraint>(atoms[3]), 1u);
    view->undo();
    view->undo();
    EXPECT_EQ(smarts(), before);
}

TEST_F(ConstraintEditingTest, BondTypesAnyRemovesEveryBondTypeConstraintAndLaysOutAgain)
{
    show("C=CC#N");
    const QList<GraphicsBond*> bonds = sketchertest::heavyBonds(*view);
    ASSERT_EQ(bonds.size(), 3);
    QString help;
    const auto driver = editDialog(
        [&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Bond Types");
            help = dialog->findChild<QLabel*>(QStringLiteral("helpTextLabel_"))->text();
            auto* double_ = dialog->findChild<QCheckBox*>(QStringLiteral("doubleCheckBox_"));
            EXPECT_TRUE(double_->isChecked()) << "preset from the first bond";
            toggle(dialog->findChild<QCheckBox*>(QStringLiteral("anyCheckBox_")));
        },
        true);
    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);
    editSelectedBondTypes(bonds, view.get());
    ASSERT_TRUE(driver->ran());
    EXPECT_EQ(help, "Check which bond types you wish to match:");
    EXPECT_EQ(snapshots.count(), 1);
    for (const GraphicsBond* bond : sketchertest::heavyBonds(*view)) {
        EXPECT_TRUE(findBondConstraints<BondTypeConstraint>(*bond->queryBond()).empty());
        EXPECT_EQ(bond->bond()->type(), corvane::Bond::Single) << "laid out as drawn now";
    }
}

TEST_F(ConstraintEditingTest, BondTypeEditorAppliesTheCheckedTypes)
{
    show("CCC");
    const QList<GraphicsBond*> bonds = sketchertest::heavyBonds(*view);
    const auto driver = editDialog(
        [](QWidget* dialog) {
            editingtest::checkBondTypes(dialog, {"singleCheckBox_", "doubleCheckBox_"});
        },
        true);
    editSelectedBondTypes(bonds.mid(0, 1), view.get());
    ASSERT_TRUE(driver->ran());
    const auto types = findBondConstraints<BondTypeConstraint>(*bonds[0]->queryBond());
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.front()->bondTypes(),
              (std::vector<corvane::Bond::Type>{corvane::Bond::Single, corvane::Bond::Double}));
    EXPECT_EQ(types.front()->matchMode(), 0);
}

TEST_F(ConstraintEditingTest, BondConstraintDialogWritesMatchUnspecifiedOnlyOnWedgedBonds)
{
    show("CC(O)CC");
    QList<GraphicsBond*> bonds = sketchertest::heavyBonds(*view);
    ASSERT_GE(bonds.size(), 2);
    bonds = bonds.mid(0, 2);

    const auto run = [&](bool check, bool& shown, bool& checked) {
        const auto driver = editDialog(
            [&](QWidget* dialog) {
                auto* box =
                    dialog->findChild<QCheckBox*>(QStringLiteral("matchUnspecifiedCheckbox_"));
                shown = box->isVisible();
                checked = box->isChecked();
                if (box->isVisible() && box->isChecked() != check)
                    toggle(box);
                auto* cyclicity =
                    dialog->findChild<QComboBox*>(QStringLiteral("cyclicityComboBox_"));
                cyclicity->setCurrentIndex(cyclicity->findText(QStringLiteral("Chain")));
            },
            true);
        editSelectedBondConstraints(bonds, view.get(), nullptr);
        ASSERT_TRUE(driver->ran());
    };

    bool shown = true;
    bool checked = true;
    run(true, shown, checked);
    EXPECT_FALSE(shown);
    for (const GraphicsBond* bond : bonds) {
        EXPECT_FALSE(bond->annotations().contains(matchUnspecifiedChiralityKey));
        EXPECT_EQ(findBondConstraints<BondCyclicityConstraint>(*bond->queryBond()).size(), 1u);
    }

    bonds[1]->bond()->setWedge(3);
    bonds[1]->annotations().setValue(matchUnspecifiedChiralityKey, true);
    run(false, shown, checked);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(bonds[0]->annotations().contains(matchUnspecifiedChiralityKey));
    EXPECT_TRUE(bonds[1]->annotations().contains(matchUnspecifiedChiralityKey));
    EXPECT_FALSE(bonds[1]->annotations().boolValue(matchUnspecifiedChiralityKey));
}

TEST_F(ConstraintEditingTest, AtomConstraintDialogRewritesEveryListedAtomInOneStep)
{
    const QList<GraphicsAtom*> atoms = show("CCC");
    const QList<GraphicsAtom*> firstTwo = atoms.mid(0, 2);
    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);
    QPoint placed;
    const auto driver = editDialog(
        [&placed](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Atom Constraints");
            placed = dialog->pos();
            // An aliphatic carbon opens on the SMARTS page; go back to the rows.
            auto* rows = dialog->findChild<QRadioButton*>(QStringLiteral("constraintsRadio_"));
            ASSERT_NE(rows, nullptr);
            rows->setFocus();
            QTest::keyClick(rows, Qt::Key_Space);
            ASSERT_TRUE(rows->isChecked());
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("matchCombo_"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("Must match")));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("elementsEdit_"));
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("n"));
            auto* charge = dialog->findChild<QWidget*>(QStringLiteral("chargeConstraintWidget_"));
            ASSERT_NE(charge, nullptr);
            chooseCondition(charge, QStringLiteral("Equal to"), 1);
        },
        true);
    editSelectedAtomConstraints(firstTwo, view.get(), false, view.get());
    ASSERT_TRUE(driver->ran());
    EXPECT_EQ(snapshots.count(), 1);
    // Beside the view's right edge, moved left only as far as the screen needs.
    const QPoint wanted = view->mapToGlobal(QPoint(view->width(), 0)) + QPoint(-20, 20);
    EXPECT_EQ(placed.y(), wanted.y());
    EXPECT_LE(placed.x(), wanted.x());
    for (const GraphicsAtom* atom : firstTwo) {
        EXPECT_EQ(atom->atom()->atomicNumber(), 7);
        EXPECT_EQ(countOf<FormalChargeConstraint>(atom), 1u);
    }
    EXPECT_EQ(atoms[2]->atom()->atomicNumber(), 6);
}

TEST_F(ConstraintEditingTest, AtomConstraintDialogSmartsPageReachesEveryListedAtom)
{
    const QList<GraphicsAtom*> atoms = show("CCC");
    const auto driver = editDialog(
        [](QWidget* dialog) {
            auto* smartsRadio = dialog->findChild<QRadioButton*>(QStringLiteral("smartsRadio_"));
            ASSERT_TRUE(smartsRadio->isChecked()) << "an aliphatic carbon opens on SMARTS";
            auto* edit = dialog->findChild<QPlainTextEdit*>(QStringLiteral("smartsEdit_"));
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("[$(C=O),$(C#N)]"));
        },
        true);
    editSelectedAtomConstraints({atoms[0], atoms[2]}, view.get(), false, nullptr);
    ASSERT_TRUE(driver->ran());
    const std::string written = smarts();
    EXPECT_NE(written.find("$(C=O)"), std::string::npos) << written;
    EXPECT_EQ(atoms[0]->queryAtom()->constraints().size(),
              atoms[2]->queryAtom()->constraints().size());
}

TEST_F(ConstraintEditingTest, FullEditorsReportAnEmptySelection)
{
    show("CC");
    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);
    {
        ShownMessage shown;
        const auto driver = editingtest::answerMessageBox(shown);
        editSelectedAtomConstraints({}, view.get(), false, view.get());
        ASSERT_TRUE(driver->ran());
        EXPECT_EQ(shown.title, "No Atoms Selected");
        EXPECT_EQ(shown.text, "Please select the atoms you wish to edit.");
    }
    {
        ShownMessage shown;
        const auto driver = editingtest::answerMessageBox(shown);
        editSelectedBondConstraints({}, view.get(), nullptr);
        ASSERT_TRUE(driver->ran());
        EXPECT_EQ(shown.title, "No Bonds Selected");
        EXPECT_EQ(shown.text, "Please select the bonds you wish to edit");
    }
    EXPECT_EQ(snapshots.count(), 0);

    // The other editors ignore an empty list silently.
    const auto driver = finishDialog(true);
    editSelectedAtomCharge({}, view.get(), false);
    editSelectedBondTypes({}, view.get());
    QTest::qWait(100);
    EXPECT_FALSE(driver->ran());
}

TEST_F(ConstraintEditingTest, WithoutViewAtomEditsApplyAndBondEditsDoNothing)
{
    const QList<GraphicsAtom*> atoms = show("CC");
    const QList<GraphicsBond*> bonds = sketchertest::heavyBonds(*view);
    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);
    applyAtomConstraintToAtoms(
        atoms, nullptr, boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(1)));
    EXPECT_EQ(countOf<FormalChargeConstraint>(atoms[0]), 1u);
    removeAtomConstraintFromAtoms(atoms, nullptr, FormalChargeConstraint());
    EXPECT_EQ(countOf<FormalChargeConstraint>(atoms[0]), 0u);
    applyBondConstraintToBonds(bonds, nullptr, boost::make_shared<BondCyclicityConstraint>(0));
    EXPECT_TRUE(findBondConstraints<BondCyclicityConstraint>(*bonds[0]->queryBond()).empty());
    EXPECT_EQ(snapshots.count(), 0);
}

TEST_F(ConstraintEditingTest, CisOrTransChoiceAndItsWithdrawal)
{
    view->setQuery(parseSmartsQuery("F/C=C/F"), 0);
    view->layoutStructure();
    GraphicsBond* doubleBond = nullptr;
    for (GraphicsBond* bond : sketchertest::heavyBonds(*view))
        if (bond->bond()->type() == corvane::Bond::Double)
            doubleBond = bond;
    ASSERT_NE(doubleBond, nullptr);
    // The drawing shows the trans form.
    const corvane::EZStereoChemistry drawn = doubleBond->bond()->doubleBondStereo();
    QSignalSpy snapshots(view.get(), &ChemicalDiagramWidget::snapshotTaken);
    setBondsMatchCisOrTrans({doubleBond}, view.get(), true);
    EXPECT_EQ(doubleBond->bond()->doubleBondStereo(), corvane::StereoEither);
    setBondsMatchCisOrTrans({doubleBond}, view.get(), false);
    EXPECT_EQ(doubleBond->bond()->doubleBondStereo(), corvane::StereoE);
    EXPECT_TRUE(drawn == corvane::StereoE || drawn == corvane::NoEZStereo);
    EXPECT_EQ(snapshots.count(), 2);

    setBondsMatchUnspecifiedUpDown({doubleBond}, view.get(), true);
    EXPECT_TRUE(doubleBond->annotations().boolValue(matchUnspecifiedChiralityKey));
    EXPECT_EQ(snapshots.count(), 3);
}

TEST_F(ConstraintEditingTest, HelpTextSitsAlongTheBottomOfTheView)
{
    EXPECT_EQ(createConstraintHelpText(nullptr), nullptr);
    show("CCO");
    QGraphicsTextItem* item = createConstraintHelpText(view.get());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIgnoresTransformations);
    item->setPlainText(QStringLiteral("aliphatic carbon"));
    placeConstraintHelpText(item, view.get());
    EXPECT_EQ(item->textWidth(), view->width());
    const QPoint topLeft = view->mapFromScene(item->scenePos());
    EXPECT_NEAR(topLeft.x(), 0, 1);
    EXPECT_NEAR(topLeft.y() + item->sceneBoundingRect().height(), view->height(), 2);
    sketchertest::saveScreenshot(*view, QStringLiteral("constraint-editing-help-text.png"));
}

} // namespace
