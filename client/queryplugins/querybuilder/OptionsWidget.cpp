/*
 * Lays check boxes out in a titled group and converts their states to and from a map. Each box
 * carries its option key as a dynamic property, so adding, reading and setting options share just
 * the list of boxes and need no separate key table.
 */
#include "querybuilder/OptionsWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace CorvaneQuery {

namespace {

const char* const keyProperty = "key";

} // namespace

OptionsWidget::OptionsWidget(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CorvaneQuery__OptionsWidget"));
    resize(400, 300);
    setWindowTitle(tr("Form"));
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_groupBoxOptions = new QGroupBox(tr("Options"), this);
    m_groupBoxOptions->setObjectName(QStringLiteral("groupBoxOptions"));
    m_verticalLayout->addWidget(m_groupBoxOptions);
    m_optionsLayout = new QGridLayout(m_groupBoxOptions);
    m_optionsLayout->setObjectName(QStringLiteral("optionsLayout"));
}

void OptionsWidget::addOption(const QString& display, const QString& key, bool enabled)
{
    auto* box = new QCheckBox(display, m_groupBoxOptions);
    box->setChecked(enabled);
    box->setProperty(keyProperty, key);
    // Taken before the append, so the first box gets position 0. Rows fill left to right: the
    // fifth box has position 4 and goes to row 2, column 0.
    const int position = int(m_optionBoxes.size());
    m_optionsLayout->addWidget(box, position / 2, position % 2);
    m_optionBoxes.append(box);
}

QVariantMap OptionsWidget::options() const
{
    QVariantMap values;
    for (const QCheckBox* box : m_optionBoxes)
        values.insert(box->property(keyProperty).toString(), QVariant(box->isChecked()));
    return values;
}

void OptionsWidget::setOptions(const QVariantMap& values)
{
    for (auto value = values.cbegin(); value != values.cend(); ++value) {
        // A key that no box carries runs through this loop without effect, so a map may hold more
        // keys than there are boxes.
        for (QCheckBox* box : m_optionBoxes) {
            if (box->property(keyProperty).toString() == value.key()) {
                box->setChecked(value.value().toBool());
                break;
            }
        }
    }
}

} // namespace CorvaneQuery
