// The atom constraint dialog driven with keys and clicks: presets of both pages, the rows
// written back, the SMARTS page taking only constraints (the atom's label, position and
// annotations stay), and text that is not one atom (shown "Invalid", atom unchanged).

#include "sketcher/AtomConstraintDialog.h"
#include "chemistry/Annotations.h"
#include "query/AtomConstraints.h"
#include "query/QueryAtom.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"

#include "SketcherToolTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the name that was not found, so a renamed widget can be recognised from the test output.
template <typename Widget> Widget* namedChild(const QObject& parent, const char* name)
{
    auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no child " << name;
    return found;
}

// Used for both sides of a comparison, so a difference in spelling between the typed text and the
// writer's own form does not matter.
std::string atomSmarts(const QueryAtom& atom)
{
    SmartsWriter writer(0);
    return writer.atomSmarts(atom, AtomSmartsFlags::BracketAtom, {}, true);
}

// A text that cannot be read is recorded as a failure and replaced by a default atom, since a
// function with a return value cannot use a fatal assertion.
QueryAtom atomFromSmarts(const std::string& text)
{
    const QueryAtomPtr atom = parseSmartsAtomExpression(text);
    EXPECT_TRUE(atom) << text;
    return atom ? *atom : QueryAtom();
}

// The operators stand between neighbouring constraints, so there is one fewer than there are
// constraints: "[O,S;X2]" has three constraints and two operators.
std::vector<chemistry::AndOrOperatorType> operatorsOf(const QueryAtom& atom)
{
    return atom.logicCombination().operators();
}

// Each test follows the same path: open() shows an atom, keys and clicks edit it, accept() presses
// OK, and applyTo() writes the result into an atom chosen by the test. The accessors look their
// widgets up on each call, so they stay valid when open() replaces the dialog.
class AtomDialogSession : public ::testing::Test
{
protected:
    void open(const QueryAtom& atom, bool restricted = false)
    {
        // A new dialog each time, so its result and page do not carry over from an earlier one.
        // Widget pointers taken before this call are gone afterwards.
        dialog = std::make_unique<AtomConstraintDialog>(restricted);
        dialog->setQueryAtom(atom);
        dialog->show();
        // Delivers the events caused by showing the dialog before a test sends keys or clicks.
        QApplication::processEvents();
    }

    template <typename Widget> Widget* child(const char* name) const
    {
        return namedChild<Widget>(*dialog, name);
    }
    QPushButton* okButton() const
    {
        return child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok);
    }
    QComboBox* choiceOf(const char* conditionWidget) const
    {
        // The condition rows use the same child names, so the row is found first and the combo box
        // is searched only inside it.
        return namedChild<QComboBox>(*child<QWidget>(conditionWidget), "operatorComboBox_");
    }
    QSpinBox* valueOf(const char* conditionWidget) const
    {
        return namedChild<QSpinBox>(*child<QWidget>(conditionWidget), "valueSpinBox_");
    }
    QPlainTextEdit* smartsEdit() const { return child<QPlainTextEdit>("smartsEdit_"); }
    QString warning() const { return child<QLabel>("smartsWarningLabel_")->text(); }
    int page() const { return child<QStackedWidget>("stackedWidget_")->currentIndex(); }

    /// Picks a condition with the keyboard and types its value.
    void chooseCondition(const char* conditionWidget, const QString& choice, const char* value)
    {
        QComboBox* combo = choiceOf(conditionWidget);
        combo->setFocus();
        // Starts from the first entry so that moving down passes every choice. The loop stops at
        // the last entry even without a match, and the assertion then names the choice that was
        // reached.
        QTest::keyClick(combo, Qt::Key_Home);
        while (combo->currentText() != choice && combo->currentIndex() + 1 < combo->count())
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), choice);
        replaceText(valueOf(conditionWidget), value);
    }
    static void replaceText(QWidget* edit, const char* text)
    {
        edit->setFocus();
        // Selecting everything first makes the typed text replace the old one. Taking a plain
        // QWidget lets this serve line edits, spin boxes and the SMARTS edit alike.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    /// Clicks a radio button on its indicator, where a person clicks.
    static void clickRadio(QRadioButton* radio)
    {
        QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, radio->height() / 2));
    }
    void chooseSmartsPage() { clickRadio(child<QRadioButton>("smartsRadio_")); }
    void chooseConstraintPage() { clickRadio(child<QRadioButton>("constraintsRadio_")); }
    /// Pastes the text over the whole SMARTS edit with Ctrl+A, Ctrl+V.
    void pasteSmarts(const QString& text)
    {
        // A paste puts the whole text in as one edit, whereas typing would trigger a check for
        // each character; the tests use it for texts of 100,000 characters. It overwrites the
        // clipboard.
        QApplication::clipboard()->setText(text);
        smartsEdit()->setFocus();
        QTest::keyClick(smartsEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(smartsEdit(), Qt::Key_V, Qt::ControlModifier);
    }
    void accept()
    {
        // A disabled OK button ignores the click, and the result then stays at its initial value,
        // so the check below fails.
        QTest::mouseClick(okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }

    std::unique_ptr<AtomConstraintDialog> dialog;
};

// Opens a nitrogen with a charge and a hydrogen condition, edits the rows and writes them into a
// second atom, which shows what is replaced and what is kept.
TEST_F(AtomDialogSession, ConstraintPageShowsAndWritesTheRows)
{
    QueryAtom atom(corvane::ElementType(7));
    atom.addConstraint(boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(1)));
    atom.addConstraint(
        boost::make_shared<HydrogenCountConstraint>(Conditions::makeGreaterThanOrEqualTo(2)));
    open(atom);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Atom Constraints"));
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(child<QLineEdit>("elementsEdit_")->text(), QStringLiteral("N"));
    EXPECT_EQ(child<QComboBox>("matchCombo_")->currentText(), QStringLiteral("Must match"));
    EXPECT_EQ(choiceOf("chargeConstraintWidget_")->currentText(), QStringLiteral("Equal to"));
    EXPECT_EQ(valueOf("chargeConstraintWidget_")->value(), 1);
    // Greater than or equal has no choice of its own: shown as "Any", and dropped on OK.
    EXPECT_EQ(choiceOf("hydrogenCountWidget_")->currentText(), QStringLiteral("Any"));
    EXPECT_TRUE(okButton()->isEnabled());

    QLineEdit* elements = child<QLineEdit>("elementsEdit_");
    // "Xx" is no element, so the whole list is refused although "c" alone is accepted; lower case
    // is corrected to "C,O" in the next step.
    replaceText(elements, "c, Xx");
    EXPECT_FALSE(okButton()->isEnabled());
    replaceText(elements, "c,o");
    EXPECT_EQ(elements->text(), QStringLiteral("C,O"));
    EXPECT_TRUE(okButton()->isEnabled());
    chooseCondition("bondCountWidget_", QStringLiteral("Greater than"), "2");
    chooseCondition("heavyAtomsWidget_", QStringLiteral("Less than"), "3");
    chooseCondition("chargeConstraintWidget_", QStringLiteral("Not equal to"), "-2");
    // Confirms that the minus sign typed into the spin box was accepted.
    EXPECT_EQ(valueOf("chargeConstraintWidget_")->value(), -2);
    EXPECT_FALSE(sketchertest::saveScreenshot(
                     *dialog, QStringLiteral("atom-constraint-dialog-constraints.png"))
                     .isEmpty());
    accept();

    // The target differs from the atom the dialog was opened with. Its nitrogen must be replaced
    // by the rows, while its label and map number 5 must survive.
    QueryAtom edited = atomFromSmarts("[#7:5]");
    edited.setLabel("R1");
    dialog->applyTo(edited);
    // Four constraints: the element list, the bond count, the heavy atom count and the charge. The
    // hydrogen row showed "Any" and writes none.
    ASSERT_EQ(edited.constraintCount(), 4u);
    const auto elementConstraints = findAtomConstraints<ElementTypeConstraint>(edited);
    ASSERT_EQ(elementConstraints.size(), 1u);
    EXPECT_EQ(
        elementConstraints.front()->elementTypes(),
        (std::vector<corvane::ElementType>{corvane::ElementType(6), corvane::ElementType(8)}));
    EXPECT_TRUE(findAtomConstraints<HydrogenCountConstraint>(edited).empty());
    // The bond row and the heavy atom row both write a BondCountConstraint; only the count mode, 2
    // or 3, tells them apart.
    const auto counts = findAtomConstraints<BondCountConstraint>(edited);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0]->countMode(), 2);
    // The value next to the limit is tested on both sides: "Greater than 2" takes 3 and refuses 2,
    // and "Less than 3" below takes 2 and refuses 3.
    EXPECT_TRUE(counts[0]->condition()->test(3) && !counts[0]->condition()->test(2));
    EXPECT_EQ(counts[1]->countMode(), 3);
    EXPECT_TRUE(counts[1]->condition()->test(2) && !counts[1]->condition()->test(3));
    const auto charges = findAtomConstraints<FormalChargeConstraint>(edited);
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_TRUE(!charges[0]->condition()->test(-2) && charges[0]->condition()->test(0));
    // Four constraints are joined by three operators, all of the same kind, so every row has to
    // hold.
    EXPECT_EQ(operatorsOf(edited),
              (std::vector<chemistry::AndOrOperatorType>(3, chemistry::HighPrecedenceAnd)));
    // The rows rewrite constraints only.
    EXPECT_EQ(edited.label(), "R1");
    EXPECT_EQ(corvane::reactionMapId(edited).value, 5u);
}

TEST_F(AtomDialogSession, AtomsTheRowsCannotShowOpenOnTheSmartsPage)
{
    // An Or between atoms, a ring count, an aromatic atom and a recursive pattern: each says
    // something the rows have no field for.
    for (const char* text : {"[C,N]", "[CR2]", "[c]", "[$(C=O)]"}) {
        SCOPED_TRACE(text);
        const QueryAtom atom = atomFromSmarts(text);
        open(atom);
        EXPECT_EQ(page(), 1);
        EXPECT_TRUE(child<QRadioButton>("smartsRadio_")->isChecked());
        // The page shows the writer's form of the atom, so the expected text is written from the
        // atom and not taken from the literal.
        EXPECT_EQ(smartsEdit()->toPlainText().toStdString(), atomSmarts(atom));
        EXPECT_TRUE(warning().isEmpty());
        EXPECT_TRUE(okButton()->isEnabled());
        EXPECT_FALSE(child<QWidget>("elementSelectionWidget_")->isEnabled());
    }
}

TEST_F(AtomDialogSession, SmartsPageTakesOnlyConstraintsAndTheMapNumber)
{
    QueryAtom atom(corvane::ElementType(7));
    atom.setLabel("x1");
    atom.setPosition(corvane::XYCoordinate(1.5f, -2.0f));
    atom.setValue("QueryType", "XGroup");
    corvane::setReactionMapId(atom, 4);
    // Taken after the label, position, type and map number are set, so the later comparison covers
    // all the annotations as they stood before editing.
    const auto annotationsBefore = atom.entries();
    open(atom);
    chooseSmartsPage();
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(smartsEdit()->toPlainText(), QStringLiteral("[#7:4]"));

    // The new text has no map number. The atom keeps its old one, which is why the result is
    // compared with "[O,S;X2:4]".
    replaceText(smartsEdit(), "[O,S;X2]");
    EXPECT_TRUE(warning().isEmpty());
    accept();
    dialog->applyTo(atom);
    EXPECT_EQ(atomSmarts(atom), atomSmarts(atomFromSmarts("[O,S;X2:4]")));
    // "," gives the Or and ";" the low-precedence And, in the order written. Losing the difference
    // would change which atoms match.
    EXPECT_EQ(operatorsOf(atom), (std::vector<chemistry::AndOrOperatorType>{
                                     chemistry::Or, chemistry::LowPrecedenceAnd}));
    EXPECT_EQ(atom.label(), "x1");
    EXPECT_EQ(atom.position().x(), 1.5f);
    EXPECT_EQ(atom.position().y(), -2.0f);
    EXPECT_EQ(atom.entries(), annotationsBefore);

    // A map number written in the SMARTS sets the map.
    open(atom);
    replaceText(smartsEdit(), "[C:7]");
    accept();
    dialog->applyTo(atom);
    EXPECT_EQ(corvane::reactionMapId(atom).value, 7u);
    EXPECT_EQ(atom.value("QueryType"), "XGroup");
    EXPECT_EQ(atom.label(), "x1");
}

// The check while typing builds nothing, so it must still see what only the builder refused
// before: numbers out of range deep inside a recursive SMARTS.
TEST_F(AtomDialogSession, LongRecursiveSmartsIsCheckedAsTypedAndTakenOnOk)
{
    // Three characters, 99,995 carbons and two characters make exactly 100,000, all of it inside a
    // single atom.
    const QString chain =
        QStringLiteral("[$(") + QString(99995, QLatin1Char('C')) + QStringLiteral(")]");
    // An Or makes the dialog open on the SMARTS page, so the paste reaches an enabled edit.
    QueryAtom atom = atomFromSmarts("[N,O;H1]");
    open(atom);
    ASSERT_EQ(page(), 1);
    pasteSmarts(chain);
    EXPECT_TRUE(warning().isEmpty());
    EXPECT_TRUE(okButton()->isEnabled());

    // One surplus parenthesis at the end makes the long text invalid, and removing it makes it
    // valid again, so the check has to follow each edit through to the last character.
    smartsEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(smartsEdit(), Qt::Key_ParenRight);
    EXPECT_EQ(warning(), QStringLiteral("Invalid"));
    EXPECT_FALSE(okButton()->isEnabled());
    QTest::keyClick(smartsEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(warning().isEmpty());

    // The brackets are well formed; only the numbers are wrong: an atomic number past the last
    // element, an isotope mass of 1000, and atomic number 0 two recursions deep.
    for (const char* outOfRange : {"[$(CC[#119])]", "[C;!$(C[1000C])]", "[$(C[$([#0]C)])]"}) {
        pasteSmarts(QString::fromLatin1(outOfRange));
        EXPECT_EQ(warning(), QStringLiteral("Invalid")) << outOfRange;
    }

    pasteSmarts(chain);
    accept();
    dialog->applyTo(atom);
    // The text written back equals the pasted one in full, so nothing was shortened on the way.
    EXPECT_EQ(atomSmarts(atom), chain.toStdString());
}

TEST_F(AtomDialogSession, TextThatIsNotOneAtomShowsInvalidAndLeavesTheAtom)
{
    // 1,000 openings, one carbon and 1,000 closings. The brackets balance, so it is the depth and
    // not the syntax that is refused.
    QString nested;
    for (int i = 0; i < 1000; ++i)
        nested += QStringLiteral("[$(");
    nested += QStringLiteral("C");
    for (int i = 0; i < 1000; ++i)
        nested += QStringLiteral(")]");
    const struct
    {
        const char* name;
        QString text;
    } inputs[] = {
        {"100,000 atoms", QString(100000, QLatin1Char('C'))},
        {"100,000 characters in one bracket",
         QStringLiteral("[") + QString(99999, QLatin1Char('C'))},
        {"unbalanced brackets", QStringLiteral("[[C]]]")},
        {"1,000 nested recursions", nested},
        {"two atoms", QStringLiteral("CC")},
        {"not SMARTS", QStringLiteral("select * from atoms;")},
        {"not ASCII", QStringLiteral("[C\u00e9]")},
    };
    QueryAtom atom = atomFromSmarts("[N,O;H1]");
    atom.setLabel("R2");
    // Kept as text so that each refused input can be compared with the atom's original
    // constraints.
    const std::string before = atomSmarts(atom);
    open(atom);
    ASSERT_EQ(page(), 1);
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        pasteSmarts(input.text);
        QApplication::processEvents();
        // The edit must still show all of the pasted text; a refused input is marked, not cut or
        // cleared.
        EXPECT_EQ(smartsEdit()->toPlainText(), input.text);
        EXPECT_EQ(warning(), QStringLiteral("Invalid"));
        EXPECT_FALSE(okButton()->isEnabled());
        // Applied without OK having been pressed: while the text is invalid, the call must leave
        // both constraints and label alone.
        dialog->applyTo(atom);
        EXPECT_EQ(atomSmarts(atom), before);
        EXPECT_EQ(atom.label(), "R2");
    }
    // A short invalid text for the screenshot. It also stays in the edit for the page changes that
    // follow.
    pasteSmarts(QStringLiteral("[C"));
    EXPECT_FALSE(sketchertest::saveScreenshot(
                     *dialog, QStringLiteral("atom-constraint-dialog-invalid-smarts.png"))
                     .isEmpty());

    // The constraint page does not look at the SMARTS text; coming back it is checked again.
    chooseConstraintPage();
    EXPECT_TRUE(okButton()->isEnabled());
    chooseSmartsPage();
    EXPECT_FALSE(okButton()->isEnabled());

    // An empty text is valid: confirming leaves the atom without constraints.
    smartsEdit()->setFocus();
    QTest::keyClick(smartsEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(smartsEdit(), Qt::Key_Delete);
    EXPECT_TRUE(warning().isEmpty());
    accept();
    dialog->applyTo(atom);
    // An atom without constraints is a legal result, and it differs from the refused inputs above,
    // which changed nothing.
    EXPECT_EQ(atom.constraintCount(), 0u);
    EXPECT_EQ(atom.label(), "R2");
}

TEST_F(AtomDialogSession, OkFollowsThePageThatIsChosen)
{
    open(QueryAtom(corvane::ElementType(6)));
    ASSERT_EQ(page(), 0);
    // "Q" is no element, so the rows are invalid while the SMARTS page still has a valid text.
    // Each change of page must switch OK to the state of the page now shown.
    replaceText(child<QLineEdit>("elementsEdit_"), "C, Q");
    EXPECT_FALSE(okButton()->isEnabled());
    chooseSmartsPage();
    // The refused row text does not reach this page, which shows the carbon the dialog was opened
    // with.
    EXPECT_EQ(smartsEdit()->toPlainText(), QStringLiteral("[#6]"));
    EXPECT_TRUE(okButton()->isEnabled());
    chooseConstraintPage();
    EXPECT_FALSE(okButton()->isEnabled());
    // Typing SMARTS is impossible on the constraint page.
    EXPECT_FALSE(smartsEdit()->isEnabled());
}

TEST_F(AtomDialogSession, UnwritableAtomOpensWithAnEmptySmartsText)
{
    QueryAtom atom(corvane::ElementType(6));
    // This constraint cannot be written as SMARTS, so the dialog has neither rows nor a text for
    // the atom and opens on the SMARTS page with an empty edit.
    atom.addConstraint(boost::make_shared<AtomLinkIDConstraint>());
    open(atom);
    EXPECT_EQ(page(), 1);
    EXPECT_TRUE(smartsEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(okButton()->isEnabled());
    accept();
    dialog->applyTo(atom);
    // Confirming the empty text clears the atom, including the constraint that could not be shown.
    EXPECT_EQ(atom.constraintCount(), 0u);
}

TEST_F(AtomDialogSession, RestrictedDialogOffersEqualityOnlyAndNoHeavyAtomRow)
{
    // The second argument turns on the restricted form. The unrestricted dialog in the first test
    // also offers "Greater than" and "Less than" and shows the heavy atom row.
    open(QueryAtom(corvane::ElementType(6)), true);
    EXPECT_TRUE(child<QWidget>("heavyAtomsWidget_")->isHidden());
    EXPECT_TRUE(child<QWidget>("heavyLabel_")->isHidden());
    for (const char* name :
         {"hydrogenCountWidget_", "bondCountWidget_", "chargeConstraintWidget_"}) {
        SCOPED_TRACE(name);
        QStringList choices;
        for (int i = 0; i < choiceOf(name)->count(); ++i)
            choices << choiceOf(name)->itemText(i);
        EXPECT_EQ(choices, (QStringList{QStringLiteral("Any"), QStringLiteral("Equal to"),
                                        QStringLiteral("Not equal to")}));
    }
    // The charge runs from -9 to 9, so it can be negative; the bond count goes up to 99.
    EXPECT_EQ(valueOf("chargeConstraintWidget_")->minimum(), -9);
    EXPECT_EQ(valueOf("chargeConstraintWidget_")->maximum(), 9);
    EXPECT_EQ(valueOf("bondCountWidget_")->maximum(), 99);
}

} // namespace
