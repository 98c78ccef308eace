/*
 * Gives the criterion editors their common form, their notice of changes and their Enter and
 * Escape handling. An editor reads and writes through a pointer to a criterion held elsewhere,
 * which has to outlive that use. Keys end in handlers that the owner installs; without a handler
 * the request does nothing. watchForEdits belongs after the fields are loaded, or the loading
 * itself would count as a change.
 */
#include "querybuilder/QueryEditor.h"

#include "querybuilder/CriterionTypes.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace QueryDisplay {

using CorvaneQuery::QueryOperator;

QueryEditor::QueryEditor(CorvaneQuery::QueryItem* criterion, QWidget* parent)
    : QWidget(parent), m_criterion(criterion)
{
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(235, 235, 235));
    setPalette(shade);
}

void QueryEditor::mousePressEvent(QMouseEvent* event)
{
    // The base handler ignores the press, which would send it on to the parent, so accepting it
    // has to come second.
    QWidget::mousePressEvent(event);
    event->accept();
}

void QueryEditor::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Accepted before the handler runs, since that may close the editor; nothing of the editor
        // is touched afterwards.
        event->accept();
        requestCancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // focusWidget() is null when no child has had the focus, so an override of commitField has
        // to cope with null.
        commitField(focusWidget());
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

void QueryEditor::commitField(QWidget*) {}

// Connects only the children that exist at the call; fields added later go unnoticed. The flag is
// raised and not lowered again, so a value changed and changed back still counts as edited.
void QueryEditor::watchForEdits()
{
    const auto note = [this] {
        m_edited = true;
    };
    // The search is recursive and also finds the line edits inside spin boxes and date fields, so
    // half-typed text counts before the value changes.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, note);
    for (QPlainTextEdit* edit : findChildren<QPlainTextEdit*>())
        connect(edit, &QPlainTextEdit::textChanged, this, note);
    for (QComboBox* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentIndexChanged, this, note);
    for (QDateTimeEdit* edit : findChildren<QDateTimeEdit*>())
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, note);
    for (QDoubleSpinBox* box : findChildren<QDoubleSpinBox*>())
        connect(box, &QDoubleSpinBox::valueChanged, this, note);
    for (QSpinBox* box : findChildren<QSpinBox*>())
        connect(box, &QSpinBox::valueChanged, this, note);
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        connect(button, &QAbstractButton::toggled, this, note);
    // Reaches only models that have the editor or one of its descendants as parent.
    for (QAbstractItemModel* model : findChildren<QAbstractItemModel*>())
        connect(model, &QAbstractItemModel::dataChanged, this, note);
}

void QueryEditor::requestCommit()
{
    if (m_commitHandler)
        m_commitHandler();
}

void QueryEditor::requestCancel()
{
    if (m_cancelHandler)
        m_cancelHandler();
}

void QueryEditor::writeFieldType(CorvaneQuery::FieldType fieldType)
{
    // Written first, so that the handler already reads the new type.
    m_criterion->setFieldType(fieldType);
    if (m_criterionWrittenHandler)
        m_criterionWrittenHandler();
}

void QueryEditor::fillOperatorBox(const QList<CorvaneQuery::OperatorChoice>& choices)
{
    for (const CorvaneQuery::OperatorChoice& choice : choices)
        m_operatorBox->addItem(choice.label, int(choice.queryOperator));
    if (choices.isEmpty())
        return;
    const int entry = m_operatorBox->findData(int(m_criterion->queryOperator()));
    // With three choices, a criterion using the second gives entry 1; an operator that is not
    // offered gives -1 and falls back to entry 0. The criterion keeps its own operator meanwhile,
    // so the two can differ.
    m_operatorBox->setCurrentIndex(entry >= 0 ? entry : 0);
}

QueryOperator QueryEditor::operatorOfEntry(const QComboBox* box, int entry)
{
    // For entry -1, as in an empty box, itemData is an invalid variant and toInt gives 0: the
    // result is the operator with code 0, not a sign that nothing is selected.
    return QueryOperator(box->itemData(entry).toInt());
}

QueryOperator QueryEditor::currentOperator(const QComboBox* box)
{
    return operatorOfEntry(box, box->currentIndex());
}

void QueryEditor::setUpForm(const QString& name, int width, int height)
{
    setObjectName(name);
    resize(width, height);
    setWindowTitle(tr("Form"));
}

// The operator box exists when addInputs runs but is filled only afterwards. addInputs can
// therefore connect to it but finds no entries, and a connection to its index already fires during
// the filling.
void QueryEditor::setUpOperatorRow(const QString& name, QSize size, InputPlace place,
                                   const QList<CorvaneQuery::OperatorChoice>& choices,
                                   const std::function<void(QBoxLayout*)>& addInputs,
                                   bool showsPropertyName)
{
    setUpForm(name, size.width(), size.height());
    const bool onTheRow = place == InputPlace::OnTheRow;
    QBoxLayout* outer = onTheRow ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                 : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    outer->setObjectName(onTheRow ? QStringLiteral("verticalLayout")
                                  : QStringLiteral("horizontalLayout_2"));
    QBoxLayout* rowHolder = outer;
    if (!onTheRow) {
        rowHolder = new QVBoxLayout();
        rowHolder->setObjectName(QStringLiteral("verticalLayout_2"));
    }

    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto* propertyEdit = new QLineEdit(this);
    propertyEdit->setObjectName(QStringLiteral("propertyEdit"));
    propertyEdit->setReadOnly(true);
    if (showsPropertyName)
        propertyEdit->setText(m_criterion->field());
    row->addWidget(propertyEdit);
    m_operatorBox = new QComboBox(this);
    m_operatorBox->setObjectName(QStringLiteral("operatorComboBox"));
    row->addWidget(m_operatorBox);

    if (onTheRow) {
        addInputs(row);
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        outer->addLayout(row);
    } else {
        rowHolder->addLayout(row);
        rowHolder->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        outer->addLayout(rowHolder);
        auto* inputs = new QVBoxLayout();
        inputs->setObjectName(QStringLiteral("verticalLayout"));
        outer->addLayout(inputs);
        addInputs(inputs);
    }
    fillOperatorBox(choices);
}

QueryEditorFactory::QueryEditorFactory(bool smartsEnabled, const QString& structureQueryOutput,
                                       const std::vector<int>& supportedOperators)
    : m_smartsEnabled(smartsEnabled), m_structureQueryOutput(structureQueryOutput),
      m_supportedOperators(supportedOperators)
{
}

QueryEditor* QueryEditorFactory::createQueryEditor(CorvaneQuery::QueryItem* criterion) const
{
    if (!criterion)
        return nullptr;
    const CriterionTypeRow* row = criterionTypeRow(criterion->fieldType());
    // A field type without a table row gives null like a null criterion, so callers have to check.
    return row ? row->makeEditor(criterion, *this) : nullptr;
}

} // namespace QueryDisplay
