#include "querybuilder/QueryEditor.h"

#include "querybuilder/CategoryQueryWidget.h"
#include "querybuilder/DateQueryWidget.h"
#include "querybuilder/NumberQueryWidget.h"
#include "querybuilder/TextQueryWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>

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

QLineEdit* QueryEditor::createPropertyEdit()
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("propertyEdit"));
    edit->setReadOnly(true);
    edit->setText(m_criterion->field());
    return edit;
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
        // The structure editor takes this factory's SMARTS flag, output type and operators.
        return nullptr;
    case CorvaneQuery::COMPOSITE:
        return nullptr;
    }
    return nullptr;
}

} // namespace QueryDisplay
