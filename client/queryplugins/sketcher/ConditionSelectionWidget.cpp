/*
 * Translates between integer condition objects and a combo box with a spin box. The choice code
 * stored as item data links both directions: reading a condition yields a code that is looked up
 * among the items, and building one switches on the code of the current item. A change of the
 * current item also decides whether the spin box is enabled. Items are found by code and not by
 * position, so choices can be removed without upsetting the rest.
 */
#include "sketcher/ConditionSelectionWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

constexpr int defaultMaximumValue = 99;

struct SingleValueChoice
{
    // -1 lies outside the choice codes 0 to 6, so it cannot be mistaken for "Any".
    int code = -1;
    int value = 0;
};

// Tests for one condition class with a dynamic_cast and fills in the choice on a match. A null
// condition casts to null and so counts as no match; the choice is then left untouched.
template <template <typename> class Kind>
bool readKind(const Conditions::Condition<int>* condition, int code, SingleValueChoice& choice)
{
    const auto* kind = dynamic_cast<const Kind<int>*>(condition);
    if (!kind)
        return false;
    choice = {code, kind->value()};
    return true;
}

/// The choice code and value of a single-value condition; code -1 for other kinds and none.
SingleValueChoice singleValueChoice(const Conditions::Condition<int>* condition)
{
    using Choice = ConditionSelectionWidget::ChoiceCode;
    // The chain stops at the first class that matches. A GreaterThan holding 0 fails the first two
    // tests, matches the third and gives code 3 with value 0.
    SingleValueChoice choice;
    const bool found =
        readKind<Conditions::EqualTo>(condition, Choice::EqualToChoice, choice) ||
        readKind<Conditions::NotEqualTo>(condition, Choice::NotEqualToChoice, choice) ||
        readKind<Conditions::GreaterThan>(condition, Choice::GreaterThanChoice, choice) ||
        readKind<Conditions::GreaterThanOrEqualTo>(condition, Choice::GreaterThanOrEqualToChoice,
                                                   choice) ||
        readKind<Conditions::LessThan>(condition, Choice::LessThanChoice, choice) ||
        readKind<Conditions::LessThanOrEqualTo>(condition, Choice::LessThanOrEqualToChoice, choice);
    return found ? choice : SingleValueChoice{};
}

} // namespace

int conditionChoiceCode(const Conditions::Condition<int>* condition)
{
    return singleValueChoice(condition).code;
}

ConditionSelectionWidget::ConditionSelectionWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConditionSelectionWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(198, 20);

    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);

    m_conditionLabel = new QLabel(this);
    m_conditionLabel->setObjectName(QStringLiteral("conditionLabel_"));
    layout->addWidget(m_conditionLabel);

    m_operatorComboBox = new QComboBox(this);
    m_operatorComboBox->setObjectName(QStringLiteral("operatorComboBox_"));
    m_operatorComboBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addWidget(m_operatorComboBox);

    m_valueSpinBox = new QSpinBox(this);
    m_valueSpinBox->setObjectName(QStringLiteral("valueSpinBox_"));
    m_valueSpinBox->setRange(0, defaultMaximumValue);
    layout->addWidget(m_valueSpinBox);

    m_conditionLabel->hide();
    // Connected before the items are added, and after the spin box exists, because the handler
    // uses it. Adding "Any" to the empty combo box makes it current, which runs the handler and
    // disables the spin box from the start.
    connect(m_operatorComboBox, &QComboBox::currentTextChanged, this,
            &ConditionSelectionWidget::onConditionChanged);

    m_operatorComboBox->addItem(QStringLiteral("Any"), int(AnyChoice));
    m_operatorComboBox->addItem(QStringLiteral("Equal to"), int(EqualToChoice));
    m_operatorComboBox->addItem(QStringLiteral("Not equal to"), int(NotEqualToChoice));
    m_operatorComboBox->addItem(QStringLiteral("Greater than"), int(GreaterThanChoice));
    m_operatorComboBox->addItem(QStringLiteral("Less than"), int(LessThanChoice));
}

// Builds a new object on each call, so "Less than" with 3 gives makeLessThan(3). An empty combo
// box has invalid data, which converts to 0 and ends in the default branch like "Any".
Conditions::IntConditionPtr ConditionSelectionWidget::condition() const
{
    const int value = m_valueSpinBox->value();
    switch (m_operatorComboBox->currentData().toInt()) {
    case EqualToChoice:
        return Conditions::makeEqualTo(value);
    case NotEqualToChoice:
        return Conditions::makeNotEqualTo(value);
    case GreaterThanChoice:
        return Conditions::makeGreaterThan(value);
    case GreaterThanOrEqualToChoice:
        return Conditions::makeGreaterThanOrEqualTo(value);
    case LessThanChoice:
        return Conditions::makeLessThan(value);
    case LessThanOrEqualToChoice:
        return Conditions::makeLessThanOrEqualTo(value);
    default:
        return {};
    }
}

void ConditionSelectionWidget::setCondition(const Conditions::IntConditionPtr& condition)
{
    const SingleValueChoice choice = singleValueChoice(condition.get());
    if (choice.code < 0)
        return;
    // A condition can be readable and still not be offered: GreaterThanOrEqualTo gives code 4, no
    // item carries 4, findData returns -1 and the widget stays as it was.
    const int index = m_operatorComboBox->findData(choice.code);
    if (index < 0)
        return;
    m_operatorComboBox->setCurrentIndex(index);
    // The spin box clamps to its range: with the default 0 to 99, a value of -1 would show as 0.
    // Users that need negative values set the range before this call.
    m_valueSpinBox->setValue(choice.value);
}

void ConditionSelectionWidget::reset()
{
    // "Any" was added first and so has index 0, as long as it is not removed. The spin box keeps
    // its number but is disabled.
    m_operatorComboBox->setCurrentIndex(0);
}

void ConditionSelectionWidget::setLabelText(const QString& text)
{
    m_conditionLabel->setText(text);
    m_conditionLabel->setVisible(!text.isEmpty());
}

void ConditionSelectionWidget::removeChoice(int code)
{
    // Code and position differ: "Less than" has code 5 but starts at index 4, and moves to 3 once
    // "Greater than" is gone. If the current item is removed, Qt makes another one current and the
    // handler updates the spin box.
    const int index = m_operatorComboBox->findData(code);
    if (index >= 0)
        m_operatorComboBox->removeItem(index);
}

void ConditionSelectionWidget::restrictToEqualityChoices()
{
    // From here on setCondition ignores these two comparisons as well, since their codes are no
    // longer found.
    removeChoice(GreaterThanChoice);
    removeChoice(LessThanChoice);
}

void ConditionSelectionWidget::setChoiceMaximumWidth(int width)
{
    m_operatorComboBox->setMaximumWidth(width);
}

void ConditionSelectionWidget::onConditionChanged()
{
    const QVariant data = m_operatorComboBox->currentData();
    // With no item left the data is invalid and counts as "Any", which is below the range 1 to 6
    // and disables the spin box.
    const int code = data.isValid() ? data.toInt() : AnyChoice;
    m_valueSpinBox->setEnabled(code >= EqualToChoice && code <= LessThanOrEqualToChoice);
}
