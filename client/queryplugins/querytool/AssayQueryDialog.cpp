/*
 * Shows an aggregation selector above a check-box tree and turns the choice into one text and
 * back. loadAssays and setQuery work on the model, while selectedQuery reads the ticks through the
 * widget built over it. Both directions use the same two separators, so setSeparatorCharacters has
 * to come before either.
 */
#include "querytool/AssayQueryDialog.h"

#include "querybuilder/AggregateSelector.h"
#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/PropertySearchWidget.h"
#include "querytool/OkCancelButtons.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

AssayQueryDialog::AssayQueryDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AssayQueryDialog"));
    resize(400, 300);
    setWindowTitle(tr("Assay Query"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(9, 9, 9, 9);
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("centralWidget"));
    layout->addWidget(m_centralWidget);
    m_buttonBox = createOkCancelButtons(this);
    layout->addWidget(m_buttonBox);

    auto* centralLayout = new QVBoxLayout(m_centralWidget);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    m_aggregateSelector = new CorvaneQuery::AggregateSelector(m_centralWidget);
    centralLayout->addWidget(m_aggregateSelector);
    m_assayModel = new CorvaneQuery::PropertySearchModel(this);
    m_assayWidget = new CorvaneQuery::PropertySearchWidget(m_assayModel, m_centralWidget);
    m_assayWidget->setDragEnabled(false);
    centralLayout->addWidget(m_assayWidget);
}

AssayQueryDialog::~AssayQueryDialog() = default;

bool AssayQueryDialog::run()
{
    // Blocks until the dialog closes. The ticks are not reset here after a cancel, so the result
    // tells whether selectedQuery was confirmed.
    return exec() == QDialog::Accepted;
}

void AssayQueryDialog::loadAssays(QString assayDetails)
{
    CorvaneQuery::loadPropertyDetailsXml(m_assayModel, assayDetails);
}

QString AssayQueryDialog::selectedQuery() const
{
    // Assays A and B with level L give "A,B/L" under the default separators, and no ticks give
    // "/L". Nothing is escaped, so names must contain neither separator to survive setQuery.
    return m_assayWidget->checkedProperties().join(m_columnSeparator) + m_querySeparator +
           m_aggregateSelector->aggregationLevel();
}

void AssayQueryDialog::setQuery(QString query)
{
    const QStringList parts = query.split(m_querySeparator);
    // "A,B/L" splits into two parts and is accepted; "A,B" gives one and "A/B/L" three, so both
    // are ignored.
    if (parts.size() != 2)
        return;
    m_aggregateSelector->setAggregationLevel(parts.at(1));
    m_assayModel->setCheckedProperties(parts.at(0).split(m_columnSeparator));
}

void AssayQueryDialog::setSeparatorCharacters(QString column_separator, QString query_separator)
{
    m_columnSeparator = column_separator;
    m_querySeparator = query_separator;
}

void AssayQueryDialog::setAggregationLevels(QStringList levels)
{
    m_aggregateSelector->setAggregationLevels(levels);
}
