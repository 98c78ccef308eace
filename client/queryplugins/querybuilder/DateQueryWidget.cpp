/*
 * Edits a date criterion with one or two date fields, and remembers for each whether its date was
 * really chosen, since a QDateEdit shows a date in any case. That flag is a dynamic property on
 * the field itself; it decides the greyed text, the "no date chosen" label and whether saving
 * writes a date or an empty text. The constructor builds the fields, applies the operator, loads
 * the stored values and then starts listening for operator changes. compChanged hides or shows the
 * second field, and later steps read that hidden state to tell whether it counts.
 */
#include "querybuilder/DateQueryWidget.h"

#include "querydocs/FieldTypes.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace QueryDisplay {

using namespace CorvaneQuery;

const QString DateQueryWidget::dateFormat = QStringLiteral("yyyy-MM-dd");

namespace {

const char* chosenProperty = "dateChosen";

/// Whether the field holds a date the criterion has or the user chose; one that does not shows
/// today's date greyed, as a proposal, and is saved as no date.
bool dateChosen(const QDateEdit* edit)
{
    return edit->property(chosenProperty).toBool();
}

void setDateChosen(QDateEdit* edit, bool chosen)
{
    edit->setProperty(chosenProperty, chosen);
    // Starts from the parent's palette because the field's own may still hold the grey of an
    // earlier call, which would then stay after a date is chosen.
    QPalette palette = edit->parentWidget() ? edit->parentWidget()->palette() : edit->palette();
    if (!chosen)
        palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    edit->setPalette(palette);
    edit->setToolTip(chosen ? QString() : DateQueryWidget::tr("No date is chosen yet"));
}

/// A stored text that reads as a date moves the edit there; any other leaves it as it was.
void showStoredDate(QDateEdit* edit, const QVariant& value)
{
    const QDate date = QDate::fromString(value.toString(), DateQueryWidget::dateFormat);
    if (date.isValid()) {
        edit->setDate(date);
        // Needed although setDate can reach the same result through dateChanged: a stored date
        // equal to today's changes nothing, so no signal comes and the field would stay greyed.
        setDateChosen(edit, true);
    }
}

/// The field's date as stored; empty when none is chosen.
QString storedDate(const QDateEdit* edit)
{
    return dateChosen(edit) ? edit->date().toString(DateQueryWidget::dateFormat) : QString();
}

} // namespace

DateQueryWidget::DateQueryWidget(QueryItem* criterion, QWidget* parent)
    : QueryEditor(criterion, parent)
{
    setUpOperatorRow(QStringLiteral("DateQueryWidget"), {400, 52}, InputPlace::OnTheRow,
                     operatorChoices(DATE), [this](QBoxLayout* row) {
                         m_dateEdit = createDateEdit("dateEdit");
                         row->addWidget(m_dateEdit);
                         m_andLabel = new QLabel(tr("and"), this);
                         m_andLabel->setObjectName(QStringLiteral("andLabel"));
                         row->addWidget(m_andLabel);
                         m_secondDateEdit = createDateEdit("secondDateEdit");
                         row->addWidget(m_secondDateEdit);
                         m_noDateLabel = new QLabel(tr("no date chosen"), this);
                         m_noDateLabel->setObjectName(QStringLiteral("noDateLabel"));
                         QFont italic = m_noDateLabel->font();
                         italic.setItalic(true);
                         m_noDateLabel->setFont(italic);
                         row->addWidget(m_noDateLabel);
                     });

    // Called by hand because the signal is connected further down; it hides the second field
    // unless the operator is BETWEEN.
    compChanged(operatorBox()->currentIndex());
    const QVariantList values = criterion->values();
    if (!values.isEmpty()) {
        showStoredDate(m_dateEdit, values.at(0));
        // The second field starts at the first date too, so with just "2024-03-01" stored, a
        // switch to BETWEEN offers that day as the upper date, not today.
        showStoredDate(m_secondDateEdit, values.at(0));
    }
    if (values.size() >= 2)
        showStoredDate(m_secondDateEdit, values.at(1));
    showWhetherChosen();
    connect(operatorBox(), &QComboBox::currentIndexChanged, this, &DateQueryWidget::compChanged);
}

QDateEdit* DateQueryWidget::createDateEdit(const char* name)
{
    auto* edit = new QDateEdit(QDate::currentDate(), this);
    edit->setObjectName(QString::fromLatin1(name));
    // Must come before calendarWidget() is asked for below, which gives null while the popup is
    // off.
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(dateFormat);
    setDateChosen(edit, false);
    // A date stepped to, typed or picked in the calendar (today's too) is chosen.
    const auto choose = [this, edit] {
        if (dateChosen(edit))
            return;
        setDateChosen(edit, true);
        showWhetherChosen();
    };
    // dateChanged is silent when the user confirms the date already shown, so typing and calendar
    // clicks are followed as well. One action may raise several of these signals; the early return
    // in choose absorbs the repeats.
    connect(edit, &QDateEdit::dateChanged, this, choose);
    if (auto* line = edit->findChild<QLineEdit*>())
        connect(line, &QLineEdit::textEdited, this, choose);
    if (QCalendarWidget* calendar = edit->calendarWidget()) {
        connect(calendar, &QCalendarWidget::clicked, this, choose);
        connect(calendar, &QCalendarWidget::activated, this, choose);
    }
    return edit;
}

void DateQueryWidget::compChanged(int index)
{
    const bool range = operatorOfEntry(operatorBox(), index) == BETWEEN;
    m_andLabel->setVisible(range);
    m_secondDateEdit->setVisible(range);
    showWhetherChosen();
}

void DateQueryWidget::showWhetherChosen()
{
    if (!m_noDateLabel)
        return;
    // isHidden() tells whether the field itself was hidden. isVisible() would also be false while
    // the editor is not yet on screen, as during construction, and the second date would be
    // overlooked.
    const bool missing =
        !dateChosen(m_dateEdit) || (!m_secondDateEdit->isHidden() && !dateChosen(m_secondDateEdit));
    m_noDateLabel->setVisible(missing);
}

void DateQueryWidget::saveQuery()
{
    criterion()->setQueryOperator(currentOperator());
    // An unchosen date keeps its place as an empty text: BETWEEN with just the first date chosen
    // stores "2024-05-01" and "".
    QVariantList values{storedDate(m_dateEdit)};
    if (!m_secondDateEdit->isHidden())
        values.append(storedDate(m_secondDateEdit));
    criterion()->setValues(values);
}

void DateQueryWidget::commitField(QWidget* field)
{
    if (field == m_dateEdit || field == m_secondDateEdit)
        requestCommit();
}

} // namespace QueryDisplay
