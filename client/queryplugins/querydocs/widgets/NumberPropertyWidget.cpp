/*
 * Builds the form for numeric columns, fills it from the values the edited columns share, and then
 * turns user edits into writes to those columns. The constructor fills the controls before it
 * connects their signals, so opening the editor changes no column. The two column combos stay
 * empty until setAvailableColumns supplies the field names. Range edits take a longer path: both
 * fields are read together and checked against each column, then either written to all of them or
 * refused, with the opening ranges put back and the reason kept for pendingProblem.
 */
#include "querydocs/widgets/NumberPropertyWidget.h"

#include "querydocs/CriterionCheck.h"
#include "querydocs/Units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QValidator>

#include <cmath>
#include <limits>

namespace QueryDataSource {

namespace {

// Lets the form struct and the helpers, which are no QObjects, look up their strings in the
// translation context of NumberPropertyWidget.
QString tr(const char* text)
{
    return NumberPropertyWidget::tr(text);
}

const QString noColumn = QStringLiteral("<None>");
// fillUnits leaves this unit out only when it is listed under the kind below; under any other kind
// that lists it, the unit is still offered.
constexpr int tenthsUnit = 49;
constexpr int ratioKind = 3;

// Six significant digits hide the noise of widening a float: a stored 0.1f is about 0.100000001 as
// a double but shows as 0.1. Longer numbers are rounded in the field, so 1234567 shows as
// 1.23457e+06.
QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

/// A bound as the range fields show it: an open end shows nothing.
QString boundText(float value)
{
    return std::isinf(value) ? QString() : numberText(value);
}

// A number in C notation without group separators, whatever the user's locale; values beyond
// the float range become infinite.
boost::optional<float> parsedFloat(const QString& text)
{
    const std::optional<double> value = CorvaneQuery::numberFromText(text);
    if (!value)
        return boost::none;
    return float(*value);
}

/// Acceptable for a number that parsedFloat reads; any other text stays as typed (intermediate,
/// never rewritten), so what the field shows is what the user typed. Without negatives a minus
/// sign cannot be typed.
class NumberTextValidator : public QValidator
{
public:
    NumberTextValidator(bool negatives, QObject* parent)
        : QValidator(parent), m_negatives(negatives)
    {
    }

    State validate(QString& input, int&) const override
    {
        // Invalid makes the line edit reject the keystroke. Trimming first means that a minus sign
        // after leading blanks is caught as well.
        if (!m_negatives && input.trimmed().startsWith(QLatin1Char('-')))
            return Invalid;
        return parsedFloat(input) ? Acceptable : Intermediate;
    }

private:
    bool m_negatives = true;
};

} // namespace

// Holds plain pointers to the controls. Qt's parent-child tree owns them, so destroying this
// struct deletes no widget.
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
    QLabel* rangeMessage = nullptr;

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
        // displayTypeChanged puts -1 back whenever the first notation, which takes no precision,
        // is selected. The value needs its own call because widening the range leaves a new spin
        // box at 0.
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
        rangeMessage = named(new QLabel(groupBox), "rangeMessageLabel");
        rangeMessage->setWordWrap(true);
        rangeMessage->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0);"));
        rangeMessage->hide();
        range->addRow(rangeMessage);
        grid->addWidget(groupBox, 1, 1);
        // Row 2 is empty and takes the spare height, which keeps the four groups together at the
        // top.
        grid->setRowStretch(2, 1);

        // Only the error field refuses a minus sign; range bounds may be negative. Each validator
        // is a child of its field and is deleted with it.
        errorEditValue->setValidator(new NumberTextValidator(false, errorEditValue));
        minEditValue->setValidator(new NumberTextValidator(true, minEditValue));
        maxEditValue->setValidator(new NumberTextValidator(true, maxEditValue));
    }
};

NumberPropertyWidget::NumberPropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent)
    : PropertyEditor(columns, parent), m_form(std::make_unique<NumberPropertyForm>())
{
    m_form->setupUi(this);
    const ColumnDetails common = commonValues().details;

    for (int index = 0; index < 4; ++index)
        m_form->cbDisplay->addItem(numberNotationName(index));
    // Adding the first item already made it current, so a display text that matches no notation
    // leaves the first one showing, without writing it to the columns.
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
            // The kind must be selected and its units listed before the unit can be looked up. The
            // signals are not connected yet, so changing the kind does not refill the units by
            // itself.
            fillUnits();
            const int unit = m_form->cbUnits->findData(*common.units);
            if (unit >= 0)
                m_form->cbUnits->setCurrentIndex(unit);
        }
    } else {
        // Without a shared unit the form shows the first kind and its first unit, but the columns
        // keep what they have until the user picks something.
        fillUnits();
    }

    showTribool(m_form->checkBoxFactor, common.factor);
    if (common.error)
        m_form->errorEditValue->setText(numberText(*common.error));
    if (common.precision)
        m_form->spinBoxPrecision->setValue(*common.precision);
    if (common.valueRange) {
        m_form->minEditValue->setText(boundText(common.valueRange->minimum));
        m_form->maxEditValue->setText(boundText(common.valueRange->maximum));
    } else {
        // Columns whose ranges differ keep their own bound on a side whose field stays empty.
        forEachColumn([this](const DataSource::ColumnInfo& column) {
            // One column with a range is enough to set the flag. If no column has one it stays
            // false, and an empty field then simply means an open end.
            m_keepOwnBounds |= bool(column.details.valueRange);
        });
    }

    // Snapshot for refuseRange, one entry per non-null column in forEachColumn order. Columns
    // without a range get an empty entry, so that restoring removes a range typed since.
    forEachColumn([this](const DataSource::ColumnInfo& column) {
        m_openedRanges.push_back(column.details.valueRange);
    });

    connect(m_form->cbMeasurement, &QComboBox::currentIndexChanged, this,
            &NumberPropertyWidget::measurementTypeChanged);
    connect(m_form->cbDisplay, &QComboBox::currentTextChanged, this,
            &NumberPropertyWidget::displayTypeChanged);
    connect(m_form->cbUnits, &QComboBox::currentIndexChanged, this,
            &NumberPropertyWidget::updateUnits);
    connect(m_form->checkBoxFactor, &QCheckBox::stateChanged, this,
            &NumberPropertyWidget::updateFactor);
    // textEdited fires for the user's typing only, unlike textChanged, so setting the text from
    // code never writes to the columns.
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

// Defined here because the header only declares NumberPropertyForm, and unique_ptr needs the
// complete type to delete it.
NumberPropertyWidget::~NumberPropertyWidget() = default;

void NumberPropertyWidget::fillUnits()
{
    // Without the blocker, clearing and refilling would emit index changes, and updateUnits would
    // write the first unit into the columns. This method therefore changes the display only; a
    // caller that wants the new unit stored calls updateUnits itself.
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
    // Refilling must stay silent: otherwise the handlers would take the newly added "<None>" for a
    // choice and erase the column names already stored.
    const QSignalBlocker errorBlocker(m_form->columnsComboBox);
    const QSignalBlocker qualifierBlocker(m_form->qualifierColumnComboBox);
    for (QComboBox* box : {m_form->columnsComboBox, m_form->qualifierColumnComboBox}) {
        box->clear();
        box->addItem(noColumn, QString());
    }
    for (const QString& field : fields) {
        // An edited column is left out of both lists, so it cannot be chosen as the source of its
        // own errors or qualifiers, nor of those of the others edited with it.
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
    // With columns of differing types nothing is preselected: both boxes stay on "<None>", and the
    // stored names remain until the user changes a box.
    if (typesDiffer)
        return;
    const auto select = [](QComboBox* box, const QString& text) {
        if (text.isEmpty())
            return;
        // The match is exact and case-sensitive, so fields that differ only in case stay distinct.
        // A stored name that is not in the list leaves "<None>" showing and is not erased.
        const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->setCurrentIndex(index);
    };
    select(m_form->columnsComboBox, common.errorColumn);
    select(m_form->qualifierColumnComboBox, common.qualifierColumn);
}

void NumberPropertyWidget::measurementTypeChanged(int)
{
    // The refill is silent, so the newly selected first unit has to be written by the explicit
    // call. For a kind with no units the index is -1, which updateUnits ignores, and the columns
    // keep their old unit.
    fillUnits();
    updateUnits(m_form->cbUnits->currentIndex());
}

void NumberPropertyWidget::displayTypeChanged(const QString& display_mode)
{
    // The first notation is the one without a precision. Leaving it raises the spin box from -1 to
    // 1, and returning to it sets -1 again; both changes reach the columns through valueChanged
    // and updatePrecision. A switch between two other notations keeps a precision such as 3.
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
    // A box that has shown the partial state can return to it on a click. It is moved on to
    // checked, which enters this slot again, so the columns receive only a definite true or false.
    if (checkState == Qt::PartiallyChecked) {
        m_form->checkBoxFactor->setCheckState(Qt::Checked); // writes through its own signal
        return;
    }
    const bool factor = checkState != Qt::Unchecked;
    forEachColumn([factor](DataSource::ColumnInfo& column) { column.details.factor = factor; });
}

// The fixed error is decided per column, because an error column takes precedence over it. Typing
// 0.5 stores 0.5 in a column without an error column and clears the fixed error of one that has
// it. Text that is not a number clears it in all of them.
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
    // "<None>" is stored as an empty name, which is what updateError tests to see that a column
    // has no error column.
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

// Runs for the user's changes and also when displayTypeChanged sets the spin box, so -1 can be
// stored here too.
void NumberPropertyWidget::updatePrecision(int precision)
{
    forEachColumn(
        [precision](DataSource::ColumnInfo& column) { column.details.precision = precision; });
}

void NumberPropertyWidget::updateRangeMinValue(const QString&)
{
    // The typed text is ignored because a bound can only be judged together with the other one;
    // updateRange reads both fields again.
    updateRange();
}

void NumberPropertyWidget::updateRangeMaxValue(const QString&)
{
    updateRange();
}

QString NumberPropertyWidget::pendingProblem() const
{
    return m_rangeProblem;
}

// The only place that sets m_rangeProblem, so the red label and the answer of pendingProblem
// cannot drift apart. An empty text hides the label.
void NumberPropertyWidget::showRangeProblem(const QString& problem)
{
    m_rangeProblem = problem;
    m_form->rangeMessage->setText(problem);
    m_form->rangeMessage->setVisible(!problem.isEmpty());
}

void NumberPropertyWidget::refuseRange(const QString& problem)
{
    // What the fields showed on the way (a minimum typed before the maximum) is not kept either:
    // the columns hold the ranges they had when the editor opened.
    showRangeProblem(problem);
    // forEachColumn skips null entries here just as it did in the constructor, so the counter
    // leads each column to its own snapshot.
    std::size_t next = 0;
    forEachColumn([&](DataSource::ColumnInfo& column) {
        if (next < m_openedRanges.size())
            column.details.valueRange = m_openedRanges[next++];
    });
}

// The range is what the two fields show: an empty field is an open end, and bounds out of order
// are refused rather than swapped.
void NumberPropertyWidget::updateRange()
{
    const QString minText = m_form->minEditValue->text().trimmed();
    const QString maxText = m_form->maxEditValue->text().trimmed();
    const boost::optional<float> typedMin = parsedFloat(minText);
    const boost::optional<float> typedMax = parsedFloat(maxText);
    // A text that is not a number yet ("-", "1e", "3,5") changes nothing, and says so.
    if (!minText.isEmpty() && !typedMin) {
        refuseRange(CorvaneQuery::numberTextProblem(minText));
        return;
    }
    if (!maxText.isEmpty() && !typedMax) {
        refuseRange(CorvaneQuery::numberTextProblem(maxText));
        return;
    }
    if (minText.isEmpty() && maxText.isEmpty()) {
        showRangeProblem({});
        if (!m_keepOwnBounds)
            forEachColumn(
                [](DataSource::ColumnInfo& column) { column.details.valueRange.reset(); });
        return;
    }

    constexpr float infinity = std::numeric_limits<float>::infinity();
    std::vector<ValueRange> ranges;
    bool inOrder = true;
    // Ranges are worked out for all columns before any is written, because one column out of order
    // refuses the edit for the whole set. Take columns with 0 to 5 and 0 to 20 and an empty
    // maximum field: typing 1 gives 1 to 5 and 1 to 20, but going on to 10 puts the first at 10 to
    // 5, and both return to their opening ranges.
    forEachColumn([&](const DataSource::ColumnInfo& column) {
        const boost::optional<ValueRange>& own = column.details.valueRange;
        float lower = -infinity;
        float upper = infinity;
        if (typedMin)
            lower = *typedMin;
        else if (m_keepOwnBounds && own)
            lower = own->minimum;
        if (typedMax)
            upper = *typedMax;
        else if (m_keepOwnBounds && own)
            upper = own->maximum;
        // Equal bounds pass, so a range from 5 to 5 is accepted.
        inOrder &= !(lower > upper);
        // The last member is true when either end is infinite. A minimum of 10 with no maximum
        // gives 10, infinity and true; a typed bound too large for a float counts as open in the
        // same way.
        ranges.push_back({lower, upper, std::isinf(lower) || std::isinf(upper)});
    });
    if (!inOrder) {
        refuseRange(tr("The minimum is above the maximum, so the range is not saved: "
                       "correct one of them."));
        return;
    }
    showRangeProblem({});
    // Both passes visit the same non-null columns in the same order, so the index always has a
    // matching entry.
    std::size_t next = 0;
    forEachColumn(
        [&](DataSource::ColumnInfo& column) { column.details.valueRange = ranges[next++]; });
}

} // namespace QueryDataSource
