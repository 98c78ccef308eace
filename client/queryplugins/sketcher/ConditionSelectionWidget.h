#pragma once

// An integer count or charge stated as a comparison and a value ("Equal to" 2, "Greater than"
// 0), read as and written from a condition over int. "Any" means no condition.

#include "query/Conditions.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QSpinBox;

class ConditionSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    /// Item data of the choices; 4 and 6 are read and written but have no choice of their own.
    enum ChoiceCode : int
    {
        AnyChoice = 0,
        EqualToChoice = 1,
        NotEqualToChoice = 2,
        GreaterThanChoice = 3,
        GreaterThanOrEqualToChoice = 4,
        LessThanChoice = 5,
        LessThanOrEqualToChoice = 6,
    };

    explicit ConditionSelectionWidget(QWidget* parent = nullptr);

    /// A new condition of the current choice and value; empty for "Any".
    Conditions::IntConditionPtr condition() const;
    /// Shows a single-value condition whose choice is offered; any other condition, or none,
    /// leaves the widget as it was.
    void setCondition(const Conditions::IntConditionPtr& condition);
    /// Makes "Any" current.
    void reset();
    /// Shows the label exactly when the text is not empty.
    void setLabelText(const QString& text);
    /// Removes the first choice with the code; nothing when there is none.
    void removeChoice(int code);
    /// Leaves only "Any", "Equal to" and "Not equal to" (restricted editing).
    void restrictToEqualityChoices();
    void setChoiceMaximumWidth(int width);
    /// The value spin box, through which users set the range (0 to 99 by default).
    QSpinBox* spinBox() const { return m_valueSpinBox; }

private slots:
    void onConditionChanged();

private:
    QLabel* m_conditionLabel = nullptr;
    QComboBox* m_operatorComboBox = nullptr;
    QSpinBox* m_valueSpinBox = nullptr;
};

/// The choice code of a single-value int condition's class; -1 for other classes and none.
int conditionChoiceCode(const Conditions::Condition<int>* condition);
