#include "querydocs/widgets/NumberPropertyWidget.h"

#include "querydocs/Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <limits>

namespace QueryDataSource {

namespace {

QString tr(const char* text)
{
    return NumberPropertyWidget::tr(text);
}

const QString noColumn = QStringLiteral("<None>");
constexpr int tenthsUnit = 49;
constexpr int ratioKind = 3;

QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

// A C-locale number; values beyond the float range become infinite.
boost::optional<float> parsedFloat(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return boost::none;
    return float(value);
}

} // namespace

struct NumberPropertyForm
{
    QGroupBox* groupBoxUnits = nullptr;
    QComboBox* cbMeasurement = nullptr;
    QComboBox* cbUnits = nullptr;
    QGroupBox* groupBoxDisplay = nullptr;
    QComboBox* cbDisplay = nullptr;
    QSpinBox* spinBoxPrecision = nullptr;
    QGroupBox* groupBoxErrors = nullptr;
    QLineEdit* errorEditValue = nullptr;
    QComboBox* columnsComboBox = nullptr;
    QCheckBox* checkBoxFactor = nullptr;
    QComboBox* qualifierColumnComboBox = nullptr;
    QGroupBox* groupBox = nullptr;
    QLineEdit* minEditValue = nullptr;
    QLineEdit* maxEditValue = nullptr;

    template <typename Widget>
    static Widget* named(Widget* widget, const char* name, const char* toolTip = nullptr)
    {
        widget->setObjectName(QString::fromLatin1(name));
        if (toolTip)
            widget->setToolTip(tr(toolTip));
        return widget;
    }

    static QGroupBox* group(QWidget* form, const char* name, const char* title)
    {
        return named(new QGroupBox(tr(title), form), name);
    }

    void setupUi(QWidget* form)
    {
        form->setWindowTitle(tr("Form"));
        form->resize(620, 319);
        auto* grid = new QGridLayout(form);

        groupBoxUnits = group(form, "groupBoxUnits", "Units");
        auto* units = new QFormLayout(groupBoxUnits);
        cbMeasurement = named(new QComboBox(groupBoxUnits), "cbMeasurement", "Select type of data");
        cbUnits = named(new QComboBox(groupBoxUnits), "cbUnits", "Select units to represent data");
        units->addRow(tr("Measurements:"), cbMeasurement);
        units->addRow(tr("Units:"), cbUnits);
        grid->addWidget(groupBoxUnits, 0, 0);

        groupBoxDisplay = group(form, "groupBoxDisplay", "Display");
        auto* display = new QFormLayout(groupBoxDisplay);
        cbDisplay = named(new QComboBox(groupBoxDisplay), "cbDisplay", "Select type of data");
        spinBoxPrecision = named(new QSpinBox(groupBoxDisplay), "spinBoxPrecision");
        spinBoxPrecision->setRange(-1, 6);
        spinBoxPrecision->setValue(-1);
        display->addRow(tr("Notation:"), cbDisplay);
        display->addRow(tr("Precision"), spinBoxPrecision);
        grid->addWidget(groupBoxDisplay, 0, 1);

        groupBoxErrors = group(form, "groupBoxErrors", "Errors and qualifiers");
        auto* errors = new QFormLayout(groupBoxErrors);
        errorEditValue = named(new QLineEdit(groupBoxErrors), "errorEditValue",
                               "Enter a default error value for the data");
        errorEditValue->setPlaceholderText(tr("Default error value"));
        columnsComboBox = named(new QComboBox(groupBoxErrors), "columnsComboBox",
                                "Select another column to supply the error values");
        checkBoxFactor = named(new QCheckBox(tr("Use factor"), groupBoxErrors), "checkBoxFactor",
                               "Check if error is to be treated as a factor");
        qualifierColumnComboBox = named(new QComboBox(groupBoxErrors), "qualifierColumnComboBox",
                                        "Select another column to supply the qualifiervalues");
        errors->addRow(tr("Error value:"), errorEditValue);
        errors->addRow(tr("Error column:"), columnsComboBox);
        errors->addRow(checkBoxFactor);
        errors->addRow(tr("Qualifier column:"), qualifierColumnComboBox);
        grid->addWidget(groupBoxErrors, 1, 0);

        groupBox = group(form, "groupBox", "Data range");
        auto* range = new QFormLayout(groupBox);
        minEditValue =
            named(new QLineEdit(groupBox), "minEditValue", "Enter a minimum value for the data");
        minEditValue->setPlaceholderText(tr("Minimum value"));
        maxEditValue =
            named(new QLineEdit(groupBox), "maxEditValue", "Enter a maximum value for the data");
        maxEditValue->setPlaceholderText(tr("Maximum value"));
        range->addRow(tr("Minimum:"), minEditValue);
        range->addRow(tr("Maximum:"), maxEditValue);
        grid->addWidget(groupBox, 1, 1);
        grid->setRowStretch(2, 1);

        constexpr double largest = std::numeric_limits<double>::max();
        errorEditValue->setValidator(new QDoubleValidator(0.0, largest, 1000, errorEditValue));
        minEditValue->setValidator(new QDoubleValidator(-largest, largest, 1000, minEditValue));
        maxEditValue->setValidator(new QDoubleValidator(-largest, largest, 1000, maxEditValue));
    }
};

NumberPropertyWidget::NumberPropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent)
    : PropertyEditor(columns, parent), m_form(std::make_unique<NumberPropertyForm>())
{
    m_form->setupUi(this);
    const ColumnDetails common = commonValues().details;

    for (int index = 0; index < 4; ++index)
        m_form->cbDisplay->addItem(numberNotationName(index));
    const int display = m_form->cbDisplay->findText(common.display, Qt::MatchExactly);
    if (display >= 0)
        m_form->cbDisplay->setCurrentIndex(display);
    m_form->spinBoxPrecision->setEnabled(m_form->cbDisplay->currentIndex() != 0);

    for (MeasurementKind kind : measurementKinds())
        m_form->cbMeasurement->addItem(measurementKindName(kind), kind);
    if (common.units) {
        const int kind = m_form->cbMeasurement->findData(measurementKindOfUnit(*common.units));
        if (kind >= 0) {
            m_form->cbMeasurement->setCurrentIndex(kind);
            fillUnits();
            const int unit = m_form->cbUnits->findData(*common.units);
            if (unit >= 0)
                m_form->cbUnits->setCurrentIndex(unit);
        }
    } else {
        fillUnits();
    }

    showTribool(m_form->checkBoxFactor, common.factor);
    if (common.error)
        m_form->errorEditValue->setText(numberText(*common.error));
    if (common.precision)
        m_form->spinBoxPrecision->setValue(*common.precision);
    if (common.valueRange) {
        m_form->minEditValue->setText(numberText(common.valueRange->minimum));
        m_form->maxEditValue->setText(numberText(common.valueRange->maximum));
    }

    connect(m_form->cbMeasurement, &QComboBox::currentIndexChanged, this,
            &NumberPropertyWidget::measurementTypeChanged);
    connect(m_form->cbDisplay, &QComboBox::currentTextChanged, this,
            &NumberPropertyWidget::displayTypeChanged);
    connect(m_form->cbUnits, &QComboBox::currentIndexChanged, this,
            &NumberPropertyWidget::updateUnits);
    connect(m_form->checkBoxFactor, &QCheckBox::stateChanged, this,
            &NumberPropertyWidget::updateFactor);
    connect(m_form->errorEditValue, &QLineEdit::textEdited, this,
            &NumberPropertyWidget::updateError);
    connect(m_form->columnsComboBox, &QComboBox::currentTextChanged, this,
            &NumberPropertyWidget::updateErrorColumn);
    connect(m_form->qualifierColumnComboBox, &QComboBox::currentTextChanged, this,
            &NumberPropertyWidget::updateQualifierColumn);
    connect(m_form->spinBoxPrecision, &QSpinBox::valueChanged, this,
            &NumberPropertyWidget::updatePrecision);
    connect(m_form->minEditValue, &QLineEdit::textEdited, this,
            &NumberPropertyWidget::updateRangeMinValue);
    connect(m_form->maxEditValue, &QLineEdit::textEdited, this,
            &NumberPropertyWidget::updateRangeMaxValue);
}

NumberPropertyWidget::~NumberPropertyWidget() = default;

void NumberPropertyWidget::fillUnits()
{
    const QSignalBlocker blocker(m_form->cbUnits);
    m_form->cbUnits->clear();
    const QVariant data = m_form->cbMeasurement->currentData();
    if (!data.isValid())
        return;
    const MeasurementKind kind = data.toInt();
    for (int unit : measurementKindUnits(kind)) {
        if (kind == ratioKind && unit == tenthsUnit)
            continue; // never offered
        m_form->cbUnits->addItem(unitName(unit), unit);
    }
    if (m_form->cbUnits->count() > 0)
        m_form->cbUnits->setCurrentIndex(0);
}

void NumberPropertyWidget::setAvailableColumns(const QStringList& fields)
{
    const QSignalBlocker errorBlocker(m_form->columnsComboBox);
    const QSignalBlocker qualifierBlocker(m_form->qualifierColumnComboBox);
    for (QComboBox* box : {m_form->columnsComboBox, m_form->qualifierColumnComboBox}) {
        box->clear();
        box->addItem(noColumn, QString());
    }
    for (const QString& field : fields) {
        bool edited = false;
        forEachColumn(
            [&](const DataSource::ColumnInfo& column) { edited |= column.field == field; });
        if (edited)
            continue;
        m_form->columnsComboBox->addItem(field);
        m_form->qualifierColumnComboBox->addItem(field);
    }

    bool typesDiffer = false;
    const ColumnDetails common = commonValues(&typesDiffer).details;
    if (typesDiffer)
        return;
    const auto select = [](QComboBox* box, const QString& text) {
        if (text.isEmpty())
            return;
        const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->setCurrentIndex(index);
    };
    select(m_form->columnsComboBox, common.errorColumn);
    select(m_form->qualifierColumnComboBox, common.qualifierColumn);
}

void NumberPropertyWidget::measurementTypeChanged(int)
{
    fillUnits();
    updateUnits(m_form->cbUnits->currentIndex());
}

void NumberPropertyWidget::displayTypeChanged(const QString& display_mode)
{
    const bool precisionUsed = display_mode != numberNotationName(0);
    m_form->spinBoxPrecision->setEnabled(precisionUsed);
    if (precisionUsed && m_form->spinBoxPrecision->value() == -1)
        m_form->spinBoxPrecision->setValue(1);
    else if (!precisionUsed)
        m_form->spinBoxPrecision->setValue(-1);
    forEachColumn(
        [&display_mode](DataSource::ColumnInfo& column) { column.details.display = display_mode; });
}

void NumberPropertyWidget::updateUnits(int index)
{
    const QVariant data = m_form->cbUnits->itemData(index);
    if (!data.isValid())
        return;
    const qint32 unit = data.toInt();
    forEachColumn([unit](DataSource::ColumnInfo& column) { column.details.units = unit; });
}

void NumberPropertyWidget::updateFactor(int checkState)
{
    if (checkState == Qt::PartiallyChecked) {
        m_form->checkBoxFactor->setCheckState(Qt::Checked); // writes through its own signal
        return;
    }
    const bool factor = checkState != Qt::Unchecked;
    forEachColumn([factor](DataSource::ColumnInfo& column) { column.details.factor = factor; });
}

void NumberPropertyWidget::updateError(const QString& text)
{
    const boost::optional<float> value = parsedFloat(text);
    forEachColumn([&value](DataSource::ColumnInfo& column) {
        if (value && column.details.errorColumn.isEmpty())
            column.details.error = *value;
        else
            column.details.error.reset();
    });
}

void NumberPropertyWidget::updateErrorColumn(const QString& text)
{
    const QString errorColumn = text == noColumn ? QString() : text;
    forEachColumn([&errorColumn](DataSource::ColumnInfo& column) {
        column.details.errorColumn = errorColumn;
    });
}

void NumberPropertyWidget::updateQualifierColumn(const QString& text)
{
    const QString qualifierColumn = text == noColumn ? QString() : text;
    forEachColumn([&qualifierColumn](DataSource::ColumnInfo& column) {
        column.details.qualifierColumn = qualifierColumn;
    });
}

void NumberPropertyWidget::updatePrecision(int precision)
{
    forEachColumn(
        [precision](DataSource::ColumnInfo& column) { column.details.precision = precision; });
}

void NumberPropertyWidget::updateRangeMinValue(const QString& min)
{
    const boost::optional<float> value = parsedFloat(min);
    if (!value)
        return;
    forEachColumn([&value](DataSource::ColumnInfo& column) {
        const float upper = column.details.valueRange ? column.details.valueRange->maximum : 0.0f;
        column.details.valueRange = ValueRange::fromBounds(*value, upper);
    });
}

void NumberPropertyWidget::updateRangeMaxValue(const QString& max)
{
    const boost::optional<float> value = parsedFloat(max);
    if (!value)
        return;
    forEachColumn([&value](DataSource::ColumnInfo& column) {
        const float lower = column.details.valueRange ? column.details.valueRange->minimum : 0.0f;
        column.details.valueRange = ValueRange::fromBounds(lower, *value);
    });
}

} // namespace QueryDataSource
