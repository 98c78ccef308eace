/*
 * Wraps a structure query widget, and for aggregate queries an aggregation level selector, in a
 * modal OK/Cancel dialog. Queries go in through setQuery and come out through selectedQuery as the
 * same list of strings: the widget's parts, followed by the aggregation level when the selector
 * exists.
 */
#include "querytool/StructureQueryDialog.h"

#include "querybuilder/AggregateSelector.h"
#include "querybuilder/StructureQueryWidget.h"
#include "querydocs/OperatorChoices.h"
#include "querytool/OkCancelButtons.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

StructureQueryDialog::StructureQueryDialog(QWidget* parent)
    : StructureQueryDialog(false, false, QString(), parent)
{
}

StructureQueryDialog::StructureQueryDialog(bool aggregate, bool smartsEnabled,
                                           const QString& outputType, QWidget* parent)
    : QDialog(parent)
{
    // Set before the widget is built, because the widget receives a pointer to this criterion.
    m_criterion.setQueryOperator(CorvaneQuery::EQ);
    setObjectName(QStringLiteral("StructureQueryDialog"));
    resize(400, 454);
    setWindowTitle(tr("Structure Query"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    centralLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(central);
    m_buttonBox = createOkCancelButtons(this);
    layout->addWidget(m_buttonBox);

    m_structureWidget = new QueryDisplay::StructureQueryWidget(&m_criterion, smartsEnabled,
                                                               outputType, {}, central);
    centralLayout->insertWidget(0, m_structureWidget);
    // Inserted at position 0, the selector lands above the structure widget. It is built only
    // here, which is why the other methods test the pointer first.
    if (aggregate) {
        m_aggregateSelector = new CorvaneQuery::AggregateSelector(central);
        centralLayout->insertWidget(0, m_aggregateSelector);
    }
}

StructureQueryDialog::~StructureQueryDialog() = default;

bool StructureQueryDialog::run()
{
    return exec() == QDialog::Accepted;
}

QStringList StructureQueryDialog::selectedQuery() const
{
    QStringList query = m_structureWidget->queryParts();
    if (m_aggregateSelector)
        query.append(m_aggregateSelector->aggregationLevel());
    return query;
}

// Labels must match a known choice exactly; others are dropped. The offered choices follow the
// order of structureOperatorChoices, not that of the argument.
void StructureQueryDialog::setPossibleMatchTypes(QStringList matchTypes)
{
    QList<CorvaneQuery::OperatorChoice> offered;
    for (const CorvaneQuery::OperatorChoice& choice : CorvaneQuery::structureOperatorChoices())
        if (matchTypes.contains(choice.label))
            offered.append(choice);
    m_structureWidget->setMatchTypes(offered, int(m_criterion.queryOperator()));
}

void StructureQueryDialog::setSmartsEnabled(bool enable)
{
    m_structureWidget->setSmartsEnabled(enable);
}

// With a selector, the last entry is always taken as the aggregation level, so the list must end
// with one, as selectedQuery returns it. Three entries then leave two for the structure widget.
void StructureQueryDialog::setQuery(QStringList query)
{
    if (m_aggregateSelector && !query.isEmpty())
        m_aggregateSelector->setAggregationLevel(query.takeLast());
    m_structureWidget->setQueryParts(query);
}

// Has no effect on a dialog built without the aggregate option.
void StructureQueryDialog::setAggregationLevels(QStringList levels)
{
    if (m_aggregateSelector)
        m_aggregateSelector->setAggregationLevels(levels);
}
