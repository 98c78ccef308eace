/*
 * Lets the user pick SMILES or molfile for a set of columns at once. The constructor builds two
 * radio buttons, selects one from the result of commonValues, and then connects a handler that
 * writes each change straight into the columns through forEachColumn. There is no separate apply
 * step.
 */
#include "querydocs/widgets/StructurePropertyWidget.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace QueryDataSource {

struct StructurePropertyForm
{
    QGroupBox* groupBoxStructure = nullptr;
    QRadioButton* rbSmiles = nullptr;
    QRadioButton* rbMolfile = nullptr;

    void setupUi(QWidget* form)
    {
        form->setWindowTitle(StructurePropertyWidget::tr("Form"));
        form->resize(117, 104);
        auto* layout = new QVBoxLayout(form);
        groupBoxStructure = new QGroupBox(StructurePropertyWidget::tr("Structure format"), form);
        groupBoxStructure->setObjectName(QStringLiteral("groupBoxStructure"));
        auto* buttons = new QVBoxLayout(groupBoxStructure);
        rbSmiles = new QRadioButton(StructurePropertyWidget::tr("SMILES"), groupBoxStructure);
        rbSmiles->setObjectName(QStringLiteral("rbSmiles"));
        rbMolfile = new QRadioButton(StructurePropertyWidget::tr("Molfile"), groupBoxStructure);
        rbMolfile->setObjectName(QStringLiteral("rbMolfile"));
        buttons->addWidget(rbSmiles);
        buttons->addWidget(rbMolfile);
        layout->addWidget(groupBoxStructure);
        layout->addStretch();
    }
};

StructurePropertyWidget::StructurePropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent)
    : PropertyEditor(columns, parent), m_form(std::make_unique<StructurePropertyForm>())
{
    m_form->setupUi(this);
    // Any format other than "molfile", an empty one included, shows as SMILES. Showing it stores
    // nothing, because the handler is connected only afterwards.
    if (commonValues().details.format == u"molfile")
        m_form->rbMolfile->setChecked(true);
    else
        m_form->rbSmiles->setChecked(true);

    // The two buttons share a parent and so exclude each other, which makes this one signal enough
    // for both directions: true stores "molfile", false stores "smiles".
    connect(m_form->rbMolfile, &QRadioButton::toggled, this, [this](bool molfile) {
        const QString format = molfile ? QStringLiteral("molfile") : QStringLiteral("smiles");
        forEachColumn(
            [&format](DataSource::ColumnInfo& column) { column.details.format = format; });
    });
}

StructurePropertyWidget::~StructurePropertyWidget() = default;

} // namespace QueryDataSource
