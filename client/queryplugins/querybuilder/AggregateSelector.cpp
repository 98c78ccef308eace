/*
 * Builds a one-row form in code, a label, a combo box the user cannot type into and a stretching
 * spacer, and fills the box with aggregation levels. The constructor has to create the box before
 * it calls setDefaultAggregationLevels, which setAggregationLevels also falls back on for an empty
 * list. The box itself holds the state: the current level is read back from its text, with no
 * separate member to keep in step.
 */
#include "querybuilder/AggregateSelector.h"

#include "querydocs/OperatorChoices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace CorvaneQuery {

AggregateSelector::AggregateSelector(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CorvaneQuery__AggregateSelector"));
    resize(186, 38);
    setWindowTitle(tr("Form"));
    m_horizontalLayout = new QHBoxLayout(this);
    m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_horizontalLayout->setContentsMargins(0, 9, 0, 9);
    m_label = new QLabel(tr("Aggregate by:"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_horizontalLayout->addWidget(m_label);
    m_aggregateComboBox = new QComboBox(this);
    m_aggregateComboBox->setObjectName(QStringLiteral("aggregateComboBox"));
    m_aggregateComboBox->setEditable(false);
    m_aggregateComboBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_aggregateComboBox->setMinimumSize(100, 0);
    m_horizontalLayout->addWidget(m_aggregateComboBox);
    m_horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    setDefaultAggregationLevels();
}

void AggregateSelector::setDefaultAggregationLevels()
{
    m_aggregateComboBox->clear();
    for (const AggregationLevel& level : defaultAggregationLevels())
        m_aggregateComboBox->addItem(level.name, level.id);
    m_aggregateComboBox->setCurrentIndex(0);
}

void AggregateSelector::setAggregationLevels(const QStringList& levels)
{
    if (levels.isEmpty()) {
        setDefaultAggregationLevels();
        return;
    }
    m_aggregateComboBox->clear();
    // These entries carry no item data, unlike the defaults, so currentData() is an invalid
    // QVariant for them.
    m_aggregateComboBox->addItems(levels);
    m_aggregateComboBox->setCurrentIndex(0);
}

void AggregateSelector::setAggregationLevel(const QString& level)
{
    // findText gives -1 when nothing matches, so "salt" does not select "Salt".
    const int entry =
        m_aggregateComboBox->findText(level, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0)
        m_aggregateComboBox->setCurrentIndex(entry);
}

QString AggregateSelector::aggregationLevel() const
{
    return m_aggregateComboBox->currentText();
}

} // namespace CorvaneQuery
