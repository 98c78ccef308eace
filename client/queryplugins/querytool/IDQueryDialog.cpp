/*
 * Collects identifiers in a multi-line edit and exchanges them, with an optional aggregation
 * level, as one string list. selectedQuery and setCurrentIDs use the same layout, the level last,
 * so a returned list can be shown again. The selector is created only on request, and both methods
 * test its pointer to decide whether the last element is a level.
 */
#include "querytool/IDQueryDialog.h"

#include "querybuilder/AggregateSelector.h"
#include "querytool/OkCancelButtons.h"
#include "utilsqt/ValueListEdit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

IDQueryDialog::IDQueryDialog(QWidget* parent) : IDQueryDialog(false, parent) {}

IDQueryDialog::IDQueryDialog(bool aggregate, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDQueryDialog"));
    resize(235, 144);
    setWindowTitle(tr("ID Query"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    m_centralLayout = new QVBoxLayout(central);
    m_centralLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto* labelColumn = new QVBoxLayout();
    labelColumn->setObjectName(QStringLiteral("verticalLayout"));
    auto* label = new QLabel(tr("ID:"), central);
    label->setObjectName(QStringLiteral("label"));
    labelColumn->addWidget(label);
    labelColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(labelColumn);
    m_idsEdit = new ValueListEdit(central);
    m_idsEdit->setObjectName(QStringLiteral("idsEdit"));
    m_idsEdit->setPlaceholderText(tr("Enter ID(s) here"));
    row->addWidget(m_idsEdit);
    m_centralLayout->addLayout(row);
    m_centralLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(central);
    m_buttonBox = createOkCancelButtons(this);
    layout->addWidget(m_buttonBox);

    if (aggregate) {
        m_aggregateSelector = new CorvaneQuery::AggregateSelector(central);
        // Index 0 puts the selector above the ID row, which is already in the layout.
        m_centralLayout->insertWidget(0, m_aggregateSelector);
    }
}

IDQueryDialog::~IDQueryDialog() = default;

bool IDQueryDialog::run()
{
    return exec() == QDialog::Accepted;
}

// With a selector the result is never empty, because the level is appended even when no ID was
// entered.
QStringList IDQueryDialog::selectedQuery() const
{
    QStringList ids = valueListParts(m_idsEdit->toPlainText());
    if (m_aggregateSelector)
        ids.append(m_aggregateSelector->aggregationLevel());
    return ids;
}

// Works on its own copy, so takeLast leaves the caller's list alone. With a selector, A, B, C
// shows A and B and sets level C; without one, all three are shown. An empty list clears the edit
// and keeps the level.
void IDQueryDialog::setCurrentIDs(QStringList ids)
{
    if (m_aggregateSelector && !ids.isEmpty())
        m_aggregateSelector->setAggregationLevel(ids.takeLast());
    m_idsEdit->setPlainText(ids.join(QLatin1Char('\n')));
}
