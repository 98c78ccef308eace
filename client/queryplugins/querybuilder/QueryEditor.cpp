#include "querybuilder/QueryEditor.h"

#include "querybuilder/CategoryQueryWidget.h"
#include "querybuilder/DateQueryWidget.h"
#include "querybuilder/NumberQueryWidget.h"
#include "querybuilder/StructureQueryWidget.h"
#include "querybuilder/TextQueryWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QSpacerItem>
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
    QWidget::mousePressEvent(event);
    event->accept();
}

void QueryEditor::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        commitField(focusWidget());
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

void QueryEditor::commitField(QWidget*) {}

void QueryEditor::requestCommit()
{
    if (m_commitHandler)
        m_commitHandler();
}

void QueryEditor::writeFieldType(CorvaneQuery::FieldType fieldType)
{
    m_criterion->setFieldType(fieldType);
    if (m_criterionWrittenHandler)
        m_criterionWrittenHandler();
}

void QueryEditor::fillOperatorBox(QComboBox* box,
                                  const QList<CorvaneQuery::OperatorChoice>& choices) const
{
    for (const CorvaneQuery::OperatorChoice& choice : choices)
        box->addItem(choice.label, int(choice.queryOperator));
    const int entry = box->findData(int(m_criterion->queryOperator()));
    box->setCurrentIndex(entry >= 0 ? entry : 0);
}

QueryOperator QueryEditor::operatorOfEntry(const QComboBox* box, int entry)
{
    return QueryOperator(box->itemData(entry).toInt());
}

QueryOperator QueryEditor::currentOperator(const QComboBox* box)
{
    return operatorOfEntry(box, box->currentIndex());
}

QLineEdit* QueryEditor::createPropertyEdit(bool showsName)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("propertyEdit"));
    edit->setReadOnly(true);
    if (showsName)
        edit->setText(m_criterion->field());
    return edit;
}

namespace {

QHBoxLayout* newRowLayout()
{
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    return row;
}

} // namespace

QComboBox* QueryEditor::setUpSingleRow(const std::function<void(QHBoxLayout*)>& addInputs)
{
    auto* line = new QVBoxLayout(this);
    line->setObjectName(QStringLiteral("verticalLayout"));
    QHBoxLayout* row = newRowLayout();
    row->addWidget(createPropertyEdit(true));
    QComboBox* operatorBox = createOperatorBox();
    row->addWidget(operatorBox);
    addInputs(row);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    line->addLayout(row);
    return operatorBox;
}

QVBoxLayout* QueryEditor::setUpTwoColumns(QComboBox*& operatorBox, bool showsPropertyName)
{
    auto* columns = new QHBoxLayout(this);
    columns->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* left = new QVBoxLayout();
    left->setObjectName(QStringLiteral("verticalLayout_2"));
    QHBoxLayout* row = newRowLayout();
    row->addWidget(createPropertyEdit(showsPropertyName));
    operatorBox = createOperatorBox();
    row->addWidget(operatorBox);
    left->addLayout(row);
    left->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    columns->addLayout(left);
    auto* right = new QVBoxLayout();
    right->setObjectName(QStringLiteral("verticalLayout"));
    columns->addLayout(right);
    return right;
}

QComboBox* QueryEditor::createOperatorBox()
{
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("operatorComboBox"));
    return box;
}

void QueryEditor::setUpForm(const QString& name, int width, int height)
{
    setObjectName(name);
    resize(width, height);
    setWindowTitle(tr("Form"));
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
    switch (criterion->fieldType()) {
    case CorvaneQuery::NUMBER:
        return new NumberQueryWidget(criterion);
    case CorvaneQuery::DATE:
        return new DateQueryWidget(criterion);
    case CorvaneQuery::TEXT:
        return new TextQueryWidget(criterion);
    case CorvaneQuery::CATEGORY:
        return new CategoryQueryWidget(criterion);
    case CorvaneQuery::STRUCTURE:
    case CorvaneQuery::PREDEFINED:
        return new StructureQueryWidget(criterion, m_smartsEnabled, m_structureQueryOutput,
                                        m_supportedOperators);
    case CorvaneQuery::COMPOSITE:
        return nullptr;
    }
    return nullptr;
}

} // namespace QueryDisplay
