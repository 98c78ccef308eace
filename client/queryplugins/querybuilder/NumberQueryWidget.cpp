/*
 * Edits a number criterion as text in one or two line fields and shows why a text cannot run. The
 * text is loaded, checked and saved as typed, without conversion. An operator change goes through
 * compChanged, which sets the visible fields first and then has markFields colour them; typing
 * goes straight to markFields. fieldProblem puts the shown fields into a temporary criterion and
 * runs the shared check on it, which supplies both the message about the order of the bounds and
 * the test that Enter must pass.
 */
#include "querybuilder/NumberQueryWidget.h"

#include "querydocs/CriterionCheck.h"
#include "querydocs/FieldTypes.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace QueryDisplay {

using namespace CorvaneQuery;

namespace {

/// Acceptable for a number as criteria store it; any other text stays in the field as typed
/// (intermediate, never fixed up), so nothing the user typed is dropped or rewritten.
class NumberTextValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        // Invalid would make the line edit refuse the keystroke, so a lone "-" on the way to "-5"
        // could not be typed. Intermediate lets it in while hasAcceptableInput() stays false,
        // which commitField relies on.
        return numberFromText(input) ? Acceptable : Intermediate;
    }
};

QLineEdit* createNumberEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // A line edit does not own its validator, so the validator gets the editor widget as parent
    // and is deleted with it.
    edit->setValidator(new NumberTextValidator(parent));
    return edit;
}

void markField(QLineEdit* edit, const QString& problem)
{
    // The parent's palette has no tint from an earlier mark, so an empty problem restores the
    // normal look. The field must therefore have a parent.
    QPalette palette = edit->parentWidget()->palette();
    if (!problem.isEmpty())
        palette.setColor(QPalette::Base, QColor(255, 214, 214));
    edit->setPalette(palette);
    edit->setToolTip(problem);
    edit->setProperty("invalid", !problem.isEmpty());
}

} // namespace

NumberQueryWidget::NumberQueryWidget(QueryItem* criterion, QWidget* parent)
    : QueryEditor(criterion, parent)
{
    setUpOperatorRow(QStringLiteral("NumberQueryWidget"), {400, 47}, InputPlace::OnTheRow,
                     operatorChoices(NUMBER), [this](QBoxLayout* row) {
                         m_valueEdit = createNumberEdit(this, "valueEdit");
                         row->addWidget(m_valueEdit);
                         m_andLabel = new QLabel(tr("and"), this);
                         m_andLabel->setObjectName(QStringLiteral("andLabel"));
                         row->addWidget(m_andLabel);
                         m_rangeEdit = createNumberEdit(this, "rangeEdit");
                         row->addWidget(m_rangeEdit);
                     });

    showFieldsFor(currentOperator());
    const QVariantList values = criterion->values();
    // The same number that describeNumbers writes in the criterion's row when there are no values.
    m_valueEdit->setText(values.isEmpty() ? QStringLiteral("0.0") : values.at(0).toString());
    if (values.size() >= 2)
        m_rangeEdit->setText(values.at(1).toString());
    // The texts above were set before the connections below exist, so the first marking is done by
    // hand.
    markFields();
    connect(operatorBox(), &QComboBox::currentIndexChanged, this, &NumberQueryWidget::compChanged);
    connect(m_valueEdit, &QLineEdit::textChanged, this, &NumberQueryWidget::markFields);
    connect(m_rangeEdit, &QLineEdit::textChanged, this, &NumberQueryWidget::markFields);
}

void NumberQueryWidget::showFieldsFor(QueryOperator queryOperator)
{
    const bool range = queryOperator == BETWEEN;
    m_andLabel->setVisible(range);
    m_rangeEdit->setVisible(range);
    m_valueEdit->setVisible(queryOperator != EXISTS && queryOperator != NOT_EXISTS);
}

void NumberQueryWidget::compChanged(int index)
{
    showFieldsFor(operatorOfEntry(operatorBox(), index));
    markFields();
}

QString NumberQueryWidget::fieldProblem() const
{
    // Filled the way saveQuery fills the real criterion, so the check sees what would be stored
    // while the real one stays untouched.
    QueryItem shown(NUMBER);
    shown.setQueryOperator(currentOperator());
    QVariantList values{m_valueEdit->text()};
    if (!m_rangeEdit->isHidden())
        values.append(m_rangeEdit->text());
    shown.setValues(values);
    const std::optional<CriterionProblem> problem = criterionProblem(shown);
    return problem ? problem->reason : QString();
}

void NumberQueryWidget::markFields()
{
    const QueryOperator queryOperator = currentOperator();
    if (queryOperator == EXISTS || queryOperator == NOT_EXISTS) {
        // Clears marks left from another operator, as a field hidden with a problem would
        // otherwise still carry its "invalid" property and tool tip.
        markField(m_valueEdit, {});
        markField(m_rangeEdit, {});
        return;
    }
    const QString lowProblem = m_valueEdit->text().trimmed().isEmpty()
                                   ? tr("Enter a number")
                                   : numberTextProblem(m_valueEdit->text());
    if (queryOperator != BETWEEN) {
        markField(m_valueEdit, lowProblem);
        markField(m_rangeEdit, {});
        return;
    }
    const QString highProblem = m_rangeEdit->text().trimmed().isEmpty()
                                    ? tr("Enter the upper bound")
                                    : numberTextProblem(m_rangeEdit->text());
    // Bounds out of order mark both fields: either may be the one to change.
    const QString orderProblem =
        lowProblem.isEmpty() && highProblem.isEmpty() ? fieldProblem() : QString();
    // A field's own problem goes before the order. With "abc" and "2" the order is not checked and
    // the lower field alone is marked; with "5" and "2" both texts are numbers, so both fields
    // show the order problem.
    markField(m_valueEdit, lowProblem.isEmpty() ? orderProblem : lowProblem);
    markField(m_rangeEdit, highProblem.isEmpty() ? orderProblem : highProblem);
}

void NumberQueryWidget::commitField(QWidget* field)
{
    if (field != m_valueEdit && field != m_rangeEdit)
        return;
    // Enter in the lower bound goes on to the upper one.
    if (field == m_valueEdit && !m_rangeEdit->isHidden() && m_valueEdit->hasAcceptableInput()) {
        m_rangeEdit->setFocus(Qt::TabFocusReason);
        m_rangeEdit->selectAll();
        return;
    }
    // With a problem left, Enter does nothing more; markFields has already put the reason on the
    // field.
    if (fieldProblem().isEmpty())
        requestCommit();
}

void NumberQueryWidget::saveQuery()
{
    criterion()->setQueryOperator(currentOperator());
    // Saved without a check, so unusable text is kept as well. For EXISTS the hidden value field's
    // text is stored too, and comparedValues leaves it out of the criterion's words.
    QVariantList values{m_valueEdit->text()};
    if (!m_rangeEdit->isHidden())
        values.append(m_rangeEdit->text());
    criterion()->setValues(values);
}

} // namespace QueryDisplay
