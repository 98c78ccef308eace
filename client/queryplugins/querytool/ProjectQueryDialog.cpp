/*
 * Lets the user choose a project and an aggregation level and exchanges the pair as a single
 * string. selectedProject joins the two with levelSeparator and setProject splits them at the same
 * character, so the two methods must change together. addProjects has to run before setProject,
 * because the combo box is not editable and can select only an entry it already holds.
 */
#include "querytool/ProjectQueryDialog.h"

#include "querybuilder/AggregateSelector.h"
#include "querytool/OkCancelButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const QLatin1Char levelSeparator('/');

} // namespace

ProjectQueryDialog::ProjectQueryDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProjectQueryDialog"));
    resize(188, 104);
    setWindowTitle(tr("Project Query"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    m_centralLayout = new QVBoxLayout(central);
    m_centralLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto* label = new QLabel(tr("Project:"), central);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    m_projectComboBox = new QComboBox(central);
    m_projectComboBox->setObjectName(QStringLiteral("projectComboBox"));
    m_projectComboBox->setEditable(false);
    m_projectComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_projectComboBox);
    m_centralLayout->addLayout(row);
    m_centralLayout->addItem(new QSpacerItem(20, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(central);
    m_buttonBox = createOkCancelButtons(this);
    layout->addWidget(m_buttonBox);

    m_aggregateSelector = new CorvaneQuery::AggregateSelector(central);
    // Index 0 places the selector above the project row added earlier.
    m_centralLayout->insertWidget(0, m_aggregateSelector);
}

ProjectQueryDialog::~ProjectQueryDialog() = default;

bool ProjectQueryDialog::run()
{
    return exec() == QDialog::Accepted;
}

void ProjectQueryDialog::addProjects(QStringList projects)
{
    // addItems appends, so the old entries are removed first; the earlier selection goes with
    // them.
    m_projectComboBox->clear();
    m_projectComboBox->addItems(projects);
}

// With no project to select, the result starts with the separator and holds just the level after
// it.
QString ProjectQueryDialog::selectedProject() const
{
    return m_projectComboBox->currentText() + levelSeparator +
           m_aggregateSelector->aggregationLevel();
}

void ProjectQueryDialog::setProject(QString project)
{
    const QStringList parts = project.split(levelSeparator);
    if (parts.size() != 2)
        return;
    // A project that is not in the list leaves the selection as it was, while the level is still
    // applied.
    m_projectComboBox->setCurrentText(parts.at(0));
    m_aggregateSelector->setAggregationLevel(parts.at(1));
}
