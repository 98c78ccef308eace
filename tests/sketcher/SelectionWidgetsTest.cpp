// The element and bond-type selection widgets, driven with keys and clicks.

#include "sketcher/BondTypeSelectionWidget.h"
#include "sketcher/ElementSelectionWidget.h"

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"

#include <boost/make_shared.hpp>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Codes = std::vector<corvane::ElementType>;
using Types = std::vector<corvane::Bond::Type>;

// Order and repeats are kept, so a comparison with this list also checks the order of the
// elements: codes({6, 6}) stays two entries.
Codes codes(std::initializer_list<int> values)
{
    Codes result;
    for (int value : values)
        result.push_back(corvane::ElementType(value));
    return result;
}

class ElementSelectionWidgetTest : public ::testing::Test
{
protected:
    ElementSelectionWidgetTest()
    {
        // The window has to be on screen before a test sends clicks or keys, because focus only
        // takes hold in a shown window. The check is an EXPECT because a fatal ASSERT returns from
        // its function and cannot be used in a constructor.
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    // Children are found by object name. A renamed child gives null here, and the tests use the
    // result without checking it.
    QComboBox* match() const { return widget.findChild<QComboBox*>("matchCombo_"); }
    QLineEdit* edit() const { return widget.findChild<QLineEdit*>("elementsEdit_"); }

    // Walks the combo box one entry per key press from wherever it stands, so at most one of the
    // two loops runs. The index must be that of an existing entry: at either end of the list a key
    // no longer moves the choice, and the loop would not end.
    void chooseMatch(int index)
    {
        match()->setFocus();
        while (match()->currentIndex() < index)
            QTest::keyClick(match(), Qt::Key_Down);
        while (match()->currentIndex() > index)
            QTest::keyClick(match(), Qt::Key_Up);
    }

    /// Replaces the text as a person does: select all, type.
    void type(const QString& text)
    {
        // The click gives the edit the focus. A disabled edit takes neither clicks nor keys, so a
        // match choice that enables it has to come first.
        QTest::mouseClick(edit(), Qt::LeftButton);
        QTest::keyClick(edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit(), Qt::Key_Delete);
        QTest::keyClicks(edit(), text);
    }

    // Declared before the spy, which is built on the widget's address and must be destroyed before
    // it.
    ElementSelectionWidget widget;
    QSignalSpy changes{&widget, &ElementSelectionWidget::elementsChanged};
};

TEST_F(ElementSelectionWidgetTest, PersonTypesElementsAndChoosesHowTheyMatch)
{
    EXPECT_EQ(match()->currentText(), "Any");
    EXPECT_FALSE(edit()->isEnabled());
    EXPECT_EQ(widget.constraint(), nullptr);

    chooseMatch(ElementSelectionWidget::MustMatch);
    ASSERT_TRUE(edit()->isEnabled());
    type("c,o n");
    EXPECT_EQ(edit()->text(), "C,O N");
    // Comma and space both separate, and the list follows the typed order, C, O, N, rather than
    // the atomic numbers.
    EXPECT_EQ(widget.elements(), codes({6, 8, 7}));
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_TRUE(changes.last().at(0).toBool());
    auto constraint = widget.constraint();
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(constraint->elementTypes(), codes({6, 8, 7}));
    // Mode 0 goes with "Must match" and mode 1 with "Must not match"; the element list is the same
    // for both.
    EXPECT_EQ(constraint->matchMode(), 0);

    chooseMatch(ElementSelectionWidget::MustNotMatch);
    constraint = widget.constraint();
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(constraint->matchMode(), 1);

    type("C, Xx");
    // An unknown symbol does not discard the known one beside it: C stays in the list while the
    // signal reports the text as invalid.
    EXPECT_EQ(widget.elements(), codes({6}));
    EXPECT_FALSE(changes.last().at(0).toBool());

    chooseMatch(ElementSelectionWidget::AnyElement);
    EXPECT_FALSE(edit()->isEnabled());
    EXPECT_EQ(widget.constraint(), nullptr);

    // Disabling the whole widget re-reports the text's state.
    changes.clear();
    widget.setEnabled(false);
    ASSERT_EQ(changes.size(), 1);
    // The text typed last was "C, Xx", so the state reported is false again.
    EXPECT_FALSE(changes.last().at(0).toBool());
}

TEST_F(ElementSelectionWidgetTest, TypedTextsGiveElementLists)
{
    struct Case
    {
        const char* typed;
        // The text after the edit has raised the first letter of each symbol. Later letters stay
        // as typed, so "CL" is not turned into "Cl" and names no element.
        const char* shown;
        Codes elements;
        // The argument of the last signal. It is separate from having elements: an empty text is
        // valid and still gives an empty list.
        bool valid;
    };
    // The order matters for the empty text. It follows "*", so clearing the edit really changes
    // something and a signal can be expected. D and T have codes of their own, 1002 and 1003, and
    // a repeated symbol is kept twice.
    const Case cases[] = {
        {"cl, br", "Cl, Br", codes({17, 35}), true},
        {"CL", "CL", {}, false},
        {"*", "*", {}, false},
        {"", "", {}, true},
        {"d t", "D T", codes({1002, 1003}), true},
        {"c,,c", "C,,C", codes({6, 6}), true},
        {"n  o", "N  O", codes({7, 8}), true},
        {"c;o", "C;O", {}, false},
    };
    chooseMatch(ElementSelectionWidget::MustMatch);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed);
        changes.clear();
        type(QString::fromLatin1(each.typed));
        EXPECT_EQ(edit()->text(), QString::fromLatin1(each.shown));
        EXPECT_EQ(widget.elements(), each.elements);
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.last().at(0).toBool(), each.valid);
        // Under "Must match" there is a constraint exactly when the list has an element, so the
        // valid empty text gives none.
        EXPECT_EQ(widget.constraint() != nullptr, !each.elements.empty());
    }
}

TEST_F(ElementSelectionWidgetTest, LoadsTheElementConstraintsOfAQueryAtom)
{
    const auto elementConstraint = [](Codes list, int mode) {
        auto constraint = boost::make_shared<ElementTypeConstraint>(list);
        constraint->setMatchMode(mode);
        return constraint;
    };
    struct Case
    {
        const char* name;
        std::function<void(QueryAtom&)> build;
        // False means the atom's constraints cannot be shown as one list with one mode, and the
        // widget then keeps what it had.
        bool loaded;
        QString choice; // after starting from "Must match" O
        QString text;
    };
    // Merging drops repeats and keeps the first occurrence: C followed by N, C reads "C,N". An
    // empty list counts as loaded but only switches the choice to "Any", leaving the earlier "O"
    // in the disabled edit.
    const Case cases[] = {
        {"any heteroatom",
         [&](QueryAtom& atom) {
             atom.addConstraint(elementConstraint(codes({1, 6}), 1));
         },
         true, "Must not match", "H,C"},
        {"two lists of one mode merge",
         [&](QueryAtom& atom) {
             atom.addConstraint(elementConstraint(codes({6}), 0));
             atom.addConstraint(elementConstraint(codes({7, 6}), 0));
         },
         true, "Must match", "C,N"},
        {"empty list", [&](QueryAtom& atom) { atom.addConstraint(elementConstraint({}, 0)); }, true,
         "Any", "O"},
        {"mixed modes",
         [&](QueryAtom& atom) {
             atom.addConstraint(elementConstraint(codes({6}), 0));
             atom.addConstraint(elementConstraint(codes({7}), 1));
         },
         false, "Must match", "O"},
        {"no element constraint", [](QueryAtom&) {}, false, "Must match", "O"},
        {"an OR",
         [&](QueryAtom& atom) {
             atom.addConstraint(elementConstraint(codes({6}), 0));
             atom.addConstraintWithOperator(chemistry::Or, elementConstraint(codes({7}), 0));
         },
         false, "Must match", "O"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The cases share one widget, so each starts from the same known state. Without this, a
        // refused load would show the previous case's result.
        widget.setConstraint(boost::make_shared<ElementTypeConstraint>(corvane::ElementType(8)));
        QueryAtom atom;
        each.build(atom);
        EXPECT_EQ(widget.loadFromQueryAtom(atom), each.loaded);
        EXPECT_EQ(match()->currentText(), each.choice);
        EXPECT_EQ(edit()->text(), each.text);
        EXPECT_EQ(edit()->isEnabled(), each.choice != "Any");
    }
}

/// Check states of Any, Single, Double, Triple and Aromatic as "ASDTR", a dot for each
/// unchecked box.
std::string checkStates(const BondTypeSelectionWidget& widget)
{
    std::string text;
    // The order of this table fixes the order of the letters: Single and Double checked read
    // ".SD..".
    const std::pair<const char*, char> boxes[] = {{"anyCheckBox_", 'A'},
                                                  {"singleCheckBox_", 'S'},
                                                  {"doubleCheckBox_", 'D'},
                                                  {"tripleCheckBox_", 'T'},
                                                  {"aromaticCheckBox_", 'R'}};
    for (const auto& [name, letter] : boxes)
        text += widget.findChild<QCheckBox*>(name)->isChecked() ? letter : '.';
    return text;
}

class BondTypeSelectionWidgetTest : public ::testing::Test
{
protected:
    BondTypeSelectionWidgetTest()
    {
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    QCheckBox* box(const char* name) const { return widget.findChild<QCheckBox*>(name); }
    // A click on a disabled box does nothing, so Any must be unchecked before a bond type is
    // clicked.
    void click(const char* name) { QTest::mouseClick(box(name), Qt::LeftButton); }
    std::string checks() const { return checkStates(widget); }
    bool typeBoxesEnabled() const { return box("singleCheckBox_")->isEnabled(); }

    BondTypeSelectionWidget widget;
};

// Mode 0 lists the types a bond may have, mode 1 the types it may not have.
boost::shared_ptr<BondTypeConstraint> bondTypes(Types types, int mode)
{
    auto constraint = boost::make_shared<BondTypeConstraint>();
    for (auto type : types)
        constraint->addBondType(type);
    constraint->setMatchMode(mode);
    return constraint;
}

TEST_F(BondTypeSelectionWidgetTest, PersonChecksBondOrdersAndLoadsThemBack)
{
    EXPECT_EQ(checks(), ".....");
    EXPECT_TRUE(typeBoxesEnabled());

    click("singleCheckBox_");
    click("doubleCheckBox_");
    click("tripleCheckBox_");
    EXPECT_EQ(checks(), ".SDT.");
    auto aliphatic = widget.constraint();
    ASSERT_NE(aliphatic, nullptr);
    // Single, Double and Triple without Aromatic become one excluded type, "not aromatic", instead
    // of three listed ones.
    EXPECT_EQ(aliphatic->bondTypes(), Types{corvane::Bond::Aromatic});
    EXPECT_EQ(aliphatic->matchMode(), 1);

    click("aromaticCheckBox_");
    auto all = widget.constraint();
    // With all four checked the types are listed in mode 0. This differs from Any, which gives no
    // constraint at all.
    EXPECT_EQ(all->bondTypes(), (Types{corvane::Bond::Single, corvane::Bond::Double,
                                       corvane::Bond::Triple, corvane::Bond::Aromatic}));
    EXPECT_EQ(all->matchMode(), 0);

    QueryBond bond;
    bond.addConstraintWithOperator(chemistry::HighPrecedenceAnd, aliphatic);
    // A second widget shows that the excluded type survives the round trip: "not aromatic" checks
    // the other three boxes, and these give the same constraint again.
    BondTypeSelectionWidget loaded;
    ASSERT_TRUE(loaded.setQueryBond(bond));
    EXPECT_TRUE(loaded.findChild<QCheckBox*>("tripleCheckBox_")->isChecked());
    EXPECT_FALSE(loaded.findChild<QCheckBox*>("aromaticCheckBox_")->isChecked());
    EXPECT_EQ(loaded.constraint()->bondTypes(), Types{corvane::Bond::Aromatic});
    EXPECT_EQ(loaded.constraint()->matchMode(), 1);

    click("anyCheckBox_");
    EXPECT_FALSE(typeBoxesEnabled());
    EXPECT_EQ(widget.constraint(), nullptr);
    // Any disables the type boxes but leaves their checks alone. All four were checked before it,
    // which is why one click on each of them ends at ".....".
    click("anyCheckBox_");
    EXPECT_TRUE(typeBoxesEnabled());
    click("singleCheckBox_");
    click("doubleCheckBox_");
    click("tripleCheckBox_");
    click("aromaticCheckBox_");
    EXPECT_EQ(checks(), ".....");
    ASSERT_NE(widget.constraint(), nullptr);
    // Nothing checked is not the same as Any: there is a constraint, and its list is empty.
    EXPECT_TRUE(widget.constraint()->bondTypes().empty());
}

TEST_F(BondTypeSelectionWidgetTest, ShowsTheBondsOneBondTypeConstraint)
{
    using B = corvane::Bond;
    struct Case
    {
        const char* name;
        // Joined with Or on the bond. Two of them are refused, even where one constraint with both
        // types would be shown.
        std::vector<boost::shared_ptr<BondTypeConstraint>> constraints;
        bool shown;
        std::string checks; // after starting from Double checked
    };
    // With no constraint Any is checked and Double stays as it was, hence "A.D..". The Kekule
    // types AromaticSingle and AromaticDouble both appear as Aromatic. Mode 1 checks the
    // complement: excluding Single leaves "..DTR".
    const Case cases[] = {
        {"none", {}, true, "A.D.."},
        {"single or double", {bondTypes({B::Single, B::Double}, 0)}, true, ".SD.."},
        {"aromatic", {bondTypes({B::Aromatic}, 0)}, true, "....R"},
        {"Kekule aromatic single", {bondTypes({B::AromaticSingle}, 0)}, true, "....R"},
        {"triple or aromatic", {bondTypes({B::Triple, B::AromaticDouble}, 0)}, true, "...TR"},
        {"not aromatic", {bondTypes({B::Aromatic}, 1)}, true, ".SDT."},
        {"not single", {bondTypes({B::Single}, 1)}, true, "..DTR"},
        {"neither single nor aromatic", {bondTypes({B::Single, B::Aromatic}, 1)}, true, "..DT."},
        {"two constraints", {bondTypes({B::Single}, 0), bondTypes({B::Double}, 0)}, false, "..D.."},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        BondTypeSelectionWidget fresh;
        // Starting from Double tells a refused bond, which leaves "..D..", from one whose
        // constraint clears that box. Setting the check directly works without showing the widget.
        fresh.findChild<QCheckBox*>("doubleCheckBox_")->setChecked(true);
        QueryBond bond;
        for (const auto& constraint : each.constraints)
            bond.addConstraintWithOperator(chemistry::Or, constraint);
        EXPECT_EQ(fresh.setQueryBond(bond), each.shown);
        EXPECT_EQ(checkStates(fresh), each.checks);
        EXPECT_EQ(fresh.findChild<QCheckBox*>("singleCheckBox_")->isEnabled(),
                  each.checks[0] != 'A');
    }
}

TEST_F(BondTypeSelectionWidgetTest, ApplyReplacesOnlyBondTypes)
{
    QueryBond plain;
    plain.addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                    boost::make_shared<BondCyclicityConstraint>(0));
    ASSERT_TRUE(widget.setQueryBond(plain));
    // A constraint of another kind does not stand in the way: the bond has no type constraint, so
    // it is shown as Any.
    EXPECT_EQ(checks(), "A....");
    widget.applyTo(plain);
    // Applying Any adds no type constraint, and the one that remains is the cyclicity constraint.
    ASSERT_EQ(plain.constraintCount(), 1u);
    EXPECT_TRUE(findBondConstraints<BondTypeConstraint>(plain).empty());

    QueryBond typed;
    typed.addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                    bondTypes({corvane::Bond::Triple}, 0));
    typed.addConstraintWithOperator(chemistry::HighPrecedenceAnd,
                                    boost::make_shared<BondCyclicityConstraint>(1));
    // Loading the plain bond left Any checked, so it has to be unchecked first for the Double box
    // to take the next click.
    click("anyCheckBox_");
    click("doubleCheckBox_");
    widget.applyTo(typed);
    ASSERT_EQ(typed.constraintCount(), 2u);
    EXPECT_EQ(findBondConstraints<BondCyclicityConstraint>(typed).size(), 1u);
    const auto types = findBondConstraints<BondTypeConstraint>(typed);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.front()->bondTypes(), Types{corvane::Bond::Double});
    // Two constraints need one operator between them. Replacing Triple by Double must leave
    // neither a second operator nor a different one.
    EXPECT_EQ(typed.logicCombination().operators(),
              std::vector<chemistry::AndOrOperatorType>{chemistry::HighPrecedenceAnd});
}

} // namespace
