/*
 * Loads a text criterion into one of three inputs and writes the edited values back when saved.
 * The constructor builds the inputs, fills the choice model and the input that suits the stored
 * operator, and only then connects the signals. A change of operator merely shows and hides
 * inputs, so text and ticks stay in the ones that are hidden. Saving has no record of its own of
 * the active input: it goes by which one is hidden, so the visibility rules and the save order
 * have to be changed together.
 */
#include "querybuilder/TextQueryWidget.h"

#include "querydocs/FieldTypes.h"
#include "utilsqt/TextFilterWidget.h"
#include "utilsqt/ValueListEdit.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace QueryDisplay {

using namespace CorvaneQuery;

namespace {

bool takesManyValues(QueryOperator queryOperator)
{
    return queryOperator == IN || queryOperator == NOTIN;
}

// Decides both which stored values go into the single line and when ticking one choice clears the
// others. EXISTS and NOT_EXISTS belong to neither this group nor the many-value one.
bool takesOneValue(QueryOperator queryOperator)
{
    return queryOperator == EQ || queryOperator == NEQ || queryOperator == LIKE;
}

/// Whether a criterion with value choices shows them as a list for this operator.
bool listsChoices(QueryOperator queryOperator)
{
    return queryOperator != LIKE && queryOperator != EXISTS;
}

} // namespace

TextQueryWidget::TextQueryWidget(QueryItem* criterion, QWidget* parent)
    : QueryEditor(criterion, parent)
{
    setUpOperatorRow(QStringLiteral("TextQueryWidget"), {504, 202}, InputPlace::BesideTheRow,
                     operatorChoices(TEXT), [this](QBoxLayout* inputs) { addInputs(inputs); });
    // Dereferences the input widgets, so the callback that runs addInputs must have finished by
    // now.
    showFieldsFor(currentOperator());
    m_checkableListView->setMinimumHeight(300);
    m_checkableListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_checkableListView->setSelectionMode(QAbstractItemView::NoSelection);

    m_choiceModel = new QStandardItemModel(this);
    m_choiceProxy = new QSortFilterProxyModel(this);
    m_choiceProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_choiceProxy->setSourceModel(m_choiceModel);
    m_checkableListView->setModel(m_choiceProxy);
    m_checkableListViewFilter->setModel(m_choiceProxy);

    const QStringList choices = criterion->choices();
    const QVariantList values = criterion->values();
    const QueryOperator stored = criterion->queryOperator();
    if (!choices.isEmpty()) {
        for (const QString& choice : choices) {
            auto* row = new QStandardItem(choice);
            // Without the editable and selectable flags, a click can change only the tick, and the
            // tick is what saveQuery reads.
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            row->setCheckState(Qt::Unchecked);
            m_choiceModel->appendRow(row);
        }
        // Values are matched to choices by exact, case-sensitive text. This runs before
        // itemChanged is connected, so ticking several stored values for IN does not set off
        // handleItemChanged.
        for (const QVariant& value : values) {
            const QString text = value.toString();
            for (int row = 0; row < m_choiceModel->rowCount(); ++row)
                if (m_choiceModel->item(row)->text() == text)
                    m_choiceModel->item(row)->setCheckState(Qt::Checked);
        }
        m_checkableListView->setSelectionMode(stored == EQ || stored == NEQ
                                                  ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::MultiSelection);
        connect(m_choiceModel, &QStandardItemModel::itemChanged, this,
                &TextQueryWidget::handleItemChanged);
    }

    // With choices, a stored LIKE still falls through to the single line, because its pattern need
    // not equal a choice.
    if (!choices.isEmpty() && listsChoices(stored)) {
        showList();
    } else if (takesOneValue(stored)) {
        // A one-value operator stored with two values, or with none, starts with an empty line
        // instead of picking one of them.
        m_singleEdit->setText(values.size() == 1 ? values.first().toString() : QString());
        m_multipleEdit->hide();
    } else if (takesManyValues(stored)) {
        // Values "a" and "b" become "a\nb\n"; the blank end of that text adds no value on saving.
        QString lines;
        for (const QVariant& value : values)
            lines += value.toString() + QLatin1Char('\n');
        m_multipleEdit->setPlainText(lines);
        m_singleEdit->hide();
    }
    connect(operatorBox(), &QComboBox::currentIndexChanged, this, &TextQueryWidget::compChanged);
}

void TextQueryWidget::addInputs(QBoxLayout* inputs)
{
    m_singleEdit = new QLineEdit(this);
    m_singleEdit->setObjectName(QStringLiteral("singleEdit"));
    inputs->addWidget(m_singleEdit);
    m_multipleEdit = new ValueListEdit(this);
    m_multipleEdit->setObjectName(QStringLiteral("multipleEdit"));
    // One value a line: Tab moves on, as in every other field.
    m_multipleEdit->setTabChangesFocus(true);
    m_multipleEdit->installEventFilter(this);
    inputs->addWidget(m_multipleEdit);
    m_checkableListViewLayout = new QVBoxLayout();
    m_checkableListViewLayout->setObjectName(QStringLiteral("checkableListViewLayout"));
    m_checkableListViewFilter = new TextFilterWidget(this);
    m_checkableListViewFilter->setObjectName(QStringLiteral("checkableListViewFilter"));
    m_checkableListViewLayout->addWidget(m_checkableListViewFilter);
    m_checkableListView = new QListView(this);
    m_checkableListView->setObjectName(QStringLiteral("checkableListView"));
    m_checkableListView->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_checkableListView->setResizeMode(QListView::Adjust);
    m_checkableListViewLayout->addWidget(m_checkableListView);
    inputs->addLayout(m_checkableListViewLayout);
    inputs->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void TextQueryWidget::showList()
{
    m_singleEdit->hide();
    m_multipleEdit->hide();
    m_checkableListViewFilter->show();
    m_checkableListView->show();
}

// Leaves at most one input unhidden. LIKE on a property with choices gets the single line, IN on
// the same property the list, and EXISTS nothing.
void TextQueryWidget::showFieldsFor(QueryOperator queryOperator)
{
    m_checkableListView->hide();
    m_checkableListViewFilter->hide();
    if (!criterion()->choices().isEmpty() && listsChoices(queryOperator)) {
        showList();
        return;
    }
    m_multipleEdit->setVisible(takesManyValues(queryOperator));
    m_singleEdit->setVisible(!takesManyValues(queryOperator) && queryOperator != EXISTS &&
                             queryOperator != NOT_EXISTS);
}

void TextQueryWidget::compChanged(int index)
{
    showFieldsFor(operatorOfEntry(operatorBox(), index));
}

void TextQueryWidget::handleItemChanged(QStandardItem* item)
{
    if (!item || !takesOneValue(currentOperator()))
        return;
    // Each setCheckState below that alters a tick emits itemChanged, which would re-enter this
    // slot and clear ticks halfway through.
    disconnect(m_choiceModel, &QStandardItemModel::itemChanged, this,
               &TextQueryWidget::handleItemChanged);
    // Read before the loop, which unticks this item too. With A ticked, ticking B clears both and
    // then restores B; unticking A leaves nothing ticked.
    const bool checked = item->checkState() == Qt::Checked;
    for (int row = 0; row < m_choiceModel->rowCount(); ++row)
        m_choiceModel->item(row)->setCheckState(Qt::Unchecked);
    if (checked)
        item->setCheckState(Qt::Checked);
    connect(m_choiceModel, &QStandardItemModel::itemChanged, this,
            &TextQueryWidget::handleItemChanged);
}

void TextQueryWidget::saveQuery()
{
    criterion()->setQueryOperator(currentOperator());
    QVariantList values;
    // isHidden reports only an explicit hide, whereas isVisible would also be false while a parent
    // is not shown, and the wrong branch would be taken.
    if (!m_singleEdit->isHidden()) {
        // The line is stored untrimmed, and an empty line still gives one empty value, unlike the
        // multi-line field.
        values.append(m_singleEdit->text());
    } else if (!m_checkableListView->isHidden()) {
        // Walks the source model, not the proxy, so ticks on rows that the filter currently hides
        // are saved as well.
        for (int row = 0; row < m_choiceModel->rowCount(); ++row)
            if (m_choiceModel->item(row)->checkState() == Qt::Checked)
                values.append(m_choiceModel->item(row)->text());
    } else {
        // A line of blanks holds no value.
        for (const QString& piece : valueListParts(m_multipleEdit->toPlainText()))
            if (const QString value = piece.trimmed(); !value.isEmpty())
                values.append(value);
    }
    criterion()->setValues(values);
}

bool TextQueryWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Inside the criteria view the key reaches the field directly, past the focus chain.
    if (watched == m_multipleEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            QWidget* next = m_multipleEdit;
            // Steps over widgets that are hidden, disabled or focusable by click only. The focus
            // chain is a ring, so if no other widget qualifies the loop ends back at this field.
            do
                next = key == Qt::Key_Tab ? next->nextInFocusChain() : next->previousInFocusChain();
            while (next != m_multipleEdit && (!next->isVisible() || !next->isEnabled() ||
                                              !(next->focusPolicy() & Qt::TabFocus)));
            next->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Consumes the key so that the text field does not handle it a second time.
            return true;
        }
    }
    return QueryEditor::eventFilter(watched, event);
}

void TextQueryWidget::commitField(QWidget* field)
{
    // The multi-line field is left out, since Enter there starts the next value.
    if (field == m_singleEdit)
        requestCommit();
}

} // namespace QueryDisplay
