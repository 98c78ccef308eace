/*
 * Builds two dialogs around one shared widget of two coupled spin boxes, laid out in code with
 * fixed object names. A caller can show a linker's current limits through setLinker and, once the
 * dialog is accepted, read the result with condition(), or with lengthCondition() and cyclicity().
 * Nothing here writes to the linker; applying the result is left to the caller. The two
 * value-changed slots push the other box along, so a range read back has its minimum at or below
 * its maximum.
 */
#include "sketcher/LinkerConstraintDialogs.h"

#include "canvas/GraphicsLinker.h"
#include "utilsqt/DialogHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The upper bound is Qt's default maximum of 99, since only the minimum is set here. Raising the
// minimum to 1 also lifts the starting value from 0 to 1, so an untouched pair reads 1 to 1.
QSpinBox* makeBondCountSpinBox(const QString& name, QWidget* parent)
{
    auto* spinBox = new QSpinBox(parent);
    spinBox->setObjectName(name);
    spinBox->setMinimum(1);
    spinBox->setMinimumWidth(50);
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    spinBox->setSizePolicy(policy);
    spinBox->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    return spinBox;
}

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

/// The spacer and the OK and Cancel buttons of both dialogs, wired to accept and reject.
QHBoxLayout* makeButtonRow(QDialog* dialog)
{
    // The row has no parent until the caller adds it to its grid, which then owns it; the buttons
    // belong to the dialog from the start.
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* okButton = new QPushButton(QObject::tr("OK"), dialog);
    okButton->setObjectName(QStringLiteral("okButton_"));
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QObject::tr("Cancel"), dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton_"));
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    QWidget::setTabOrder(okButton, cancelButton);
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

} // namespace

BondPathLengthWidget::BondPathLengthWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BondPathLengthWidget"));
    resize(293, 130);
    setWindowTitle(tr("Form"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->addWidget(makeLabel(QStringLiteral("conditionLabel_"),
                                        tr("Set limits on the direct bond path length:"), this));

    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    grid->setContentsMargins(6, 9, style()->pixelMetric(QStyle::PM_LayoutRightMargin), 9);
    m_fromSpinBox = makeBondCountSpinBox(QStringLiteral("fromSpinBox_"), this);
    m_toSpinBox = makeBondCountSpinBox(QStringLiteral("toSpinBox_"), this);
    const struct
    {
        const char* captionName;
        QString caption;
        QSpinBox* spinBox;
        const char* unitName;
    } rows[] = {{"fromLabel_", tr("Minimum:"), m_fromSpinBox, "label"},
                {"toLabel_", tr("Maximum:"), m_toSpinBox, "label_2"}};
    int row = 0;
    for (const auto& entry : rows) {
        QLabel* caption = makeLabel(QString::fromLatin1(entry.captionName), entry.caption, this);
        caption->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        grid->addWidget(caption, row, 0);
        grid->addWidget(entry.spinBox, row, 1);
        grid->addWidget(makeLabel(QString::fromLatin1(entry.unitName), tr("bonds"), this), row, 2);
        grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), row,
                      3);
        ++row;
    }
    verticalLayout->addLayout(grid);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Connected only once both boxes exist, because each slot reads and may set the other one.
    connect(m_fromSpinBox, &QSpinBox::valueChanged, this,
            &BondPathLengthWidget::validateFromValueChange);
    connect(m_toSpinBox, &QSpinBox::valueChanged, this,
            &BondPathLengthWidget::validateToValueChange);
}

boost::shared_ptr<Conditions::Condition<int>> BondPathLengthWidget::condition() const
{
    // The slots have already put the bounds in order; equal bounds, such as 4 and 4, admit a
    // single length.
    return Conditions::makeInclusiveRange(m_fromSpinBox->value(), m_toSpinBox->value());
}

void BondPathLengthWidget::setLinker(GraphicsLinker* linker)
{
    if (!linker)
        return;
    const auto condition = linker->lengthCondition();
    // The cast also yields null when the linker has no condition, so that case and other kinds of
    // condition leave the boxes as they are.
    const auto* range = dynamic_cast<const Conditions::InclusiveRange<int>*>(condition.get());
    if (!range)
        return;
    // The minimum goes first and may drag the maximum up with it; the maximum then gets its own
    // value. From 1 and 1, a range of 5 to 8 gives 5 and 5, then 5 and 8. Bounds outside 1 to 99
    // are clamped by the boxes.
    m_fromSpinBox->setValue(range->lower());
    m_toSpinBox->setValue(range->upper());
}

// Raising the minimum from 4 to 7 while the maximum is 5 moves the maximum to 7. That change calls
// the other slot, which sets the minimum to the 7 it already holds; an unchanged value emits no
// signal, so the exchange ends there.
void BondPathLengthWidget::validateFromValueChange(int value)
{
    if (value >= m_toSpinBox->value())
        m_toSpinBox->setValue(value);
}

// Lowering the maximum from 5 to 2 while the minimum is 4 brings the minimum down to 2.
void BondPathLengthWidget::validateToValueChange(int value)
{
    if (value <= m_fromSpinBox->value())
        m_fromSpinBox->setValue(value);
}

LinkerLengthDialog::LinkerLengthDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LinkerLengthDialog"));
    resize(242, 145);
    setWindowTitle(tr("Set Bond Path Length"));
    removeContextHelpButton(this);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    // This dialog has no setLinker of its own; callers reach the limits through
    // bondPathLengthWidget().
    m_bondPathWidget = new BondPathLengthWidget(this);
    m_bondPathWidget->setObjectName(QStringLiteral("bondPathWidget_"));
    grid->addWidget(m_bondPathWidget, 0, 0);
    grid->addLayout(makeButtonRow(this), 1, 0);
}

LinkerConstraintDialog::LinkerConstraintDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LinkerConstraintDialog"));
    resize(282, 210);
    setWindowTitle(tr("Bond Path Constraints"));
    removeContextHelpButton(this);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_bondPathWidget = new BondPathLengthWidget(this);
    m_bondPathWidget->setObjectName(QStringLiteral("bondPathWidget_"));
    m_bondPathWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    grid->addWidget(m_bondPathWidget, 0, 0, 1, 2);
    grid->addWidget(makeLabel(QStringLiteral("label"), tr("Cyclicity:"), this), 1, 0);
    m_cyclicityComboBox = new QComboBox(this);
    m_cyclicityComboBox->setObjectName(QStringLiteral("cyclicityComboBox_"));
    // The order matters: setLinker and cyclicity() pair index 0 with mode 0 and index 1 with mode
    // 2.
    m_cyclicityComboBox->addItems({tr("Any"), tr("No cyclic bonds")});
    QSizePolicy comboPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    comboPolicy.setHorizontalStretch(1);
    m_cyclicityComboBox->setSizePolicy(comboPolicy);
    grid->addWidget(m_cyclicityComboBox, 1, 1);
    grid->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0, 1, 2);
    grid->addLayout(makeButtonRow(this), 3, 0, 1, 2);
}

void LinkerConstraintDialog::setLinker(GraphicsLinker* linker)
{
    m_bondPathWidget->setLinker(linker);
    if (!linker)
        return;
    switch (linker->cyclicity()) {
    case 0:
        m_cyclicityComboBox->setCurrentIndex(0);
        break;
    case 2:
        m_cyclicityComboBox->setCurrentIndex(1);
        break;
    default:
        break;
    }
}

boost::shared_ptr<Conditions::Condition<int>> LinkerConstraintDialog::lengthCondition() const
{
    return m_bondPathWidget->condition();
}

int LinkerConstraintDialog::cyclicity() const
{
    // An empty selection, index -1, also counts as mode 0.
    return m_cyclicityComboBox->currentIndex() == 1 ? 2 : 0;
}
