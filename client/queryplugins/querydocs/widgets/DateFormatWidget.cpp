/*
 * Offers date patterns in two linked combo boxes: choosing an order refills the pattern box. The
 * day used for the samples is fixed at construction. Each pattern entry shows that day as its text
 * and carries the raw pattern as item data, which is what lookups, dateFormat() and the change
 * signal use.
 */
#include "querydocs/widgets/DateFormatWidget.h"

#include "querydocs/DateFunctions.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QMetaType>
#include <QtDebug>

#include <boost/date_time/gregorian/gregorian.hpp>

#include <exception>

// Plain pointers to the controls; the widgets belong to the form through Qt parenting, so nothing
// is deleted here.
struct DateFormatForm
{
    QComboBox* dateOrderComboBox = nullptr;
    QComboBox* dateFormatComboBox = nullptr;

    void setupUi(QWidget* form)
    {
        form->setWindowTitle(DateFormatWidget::tr("Form"));
        form->resize(207, 57);
        auto* grid = new QGridLayout(form);
        grid->setContentsMargins(0, 0, 0, 0);
        auto* orderLabel = new QLabel(DateFormatWidget::tr("Date Order:"), form);
        auto* formatLabel = new QLabel(DateFormatWidget::tr("Date Format:"), form);
        // Keeps the labels at their preferred width, leaving extra space to the combo boxes.
        for (QLabel* label : {orderLabel, formatLabel})
            label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        dateOrderComboBox = new QComboBox(form);
        dateOrderComboBox->setObjectName(QStringLiteral("dateOrderComboBox"));
        dateFormatComboBox = new QComboBox(form);
        dateFormatComboBox->setObjectName(QStringLiteral("dateFormatComboBox"));
        grid->addWidget(orderLabel, 0, 0);
        grid->addWidget(dateOrderComboBox, 0, 1);
        grid->addWidget(formatLabel, 1, 0);
        grid->addWidget(dateFormatComboBox, 1, 1);
    }
};

namespace {

boost::gregorian::date localDay()
{
    return boost::gregorian::day_clock::local_day();
}

// A failing clock must not stop the widget from being built.
boost::gregorian::date todayOrFallback(const DateFormatWidget::TodayFunction& today)
{
    // An empty function is covered as well, since calling it throws std::bad_function_call.
    try {
        return today();
    } catch (const std::exception& error) {
        qWarning() << "DateFormatWidget: the local day is not available:" << error.what();
    } catch (...) {
        qWarning() << "DateFormatWidget: the local day is not available";
    }
    const QDate current = QDate::currentDate();
    if (!current.isValid())
        return {};
    // The Boost date constructor throws for years outside 1400 to 9999. The default date returned
    // then is not_a_date_time.
    try {
        return {ushort(current.year()), ushort(current.month()), ushort(current.day())};
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

DateFormatWidget::DateFormatWidget(QWidget* parent) : DateFormatWidget(localDay, parent) {}

DateFormatWidget::DateFormatWidget(const TodayFunction& today, QWidget* parent)
    : QWidget(parent), m_form(std::make_unique<DateFormatForm>()), m_today(todayOrFallback(today))
{
    qRegisterMetaType<std::string>("std::string");
    m_form->setupUi(this);
    // The position of each entry is cast to DateOrder and back, so these must stay in the order of
    // the enum values.
    m_form->dateOrderComboBox->addItem(tr("Day-Month-Year"));
    m_form->dateOrderComboBox->addItem(tr("Month-Day-Year"));
    m_form->dateOrderComboBox->addItem(tr("Year-Month-Day"));
    // Called directly and before the connections are made, so the pattern box is filled once and
    // construction emits no dateFormatChanged.
    dateOrderChanged(DateFunctions::DayMonthYear);
    connect(m_form->dateOrderComboBox, &QComboBox::currentIndexChanged, this,
            &DateFormatWidget::dateOrderChanged);
    connect(m_form->dateFormatComboBox, &QComboBox::currentIndexChanged, this,
            &DateFormatWidget::dateFormatChangedSlot);
}

// Defined here because the header only declares DateFormatForm, and unique_ptr needs the full type
// to delete it.
DateFormatWidget::~DateFormatWidget() = default;

void DateFormatWidget::dateOrderChanged(int orderIndex)
{
    // The first item added to the emptied box becomes current, so a change of order also selects a
    // new pattern and announces it.
    m_form->dateFormatComboBox->clear();
    const auto order = static_cast<DateFunctions::DateOrder>(orderIndex);
    for (const std::string& pattern : DateFunctions::dateFormats(order, false)) {
        QString text = QString::fromStdString(DateFunctions::toString(m_today, pattern));
        if (text.isEmpty())
            text = QString::fromStdString(pattern); // no usable day: show the pattern itself
        m_form->dateFormatComboBox->addItem(text, QString::fromStdString(pattern));
    }
}

// The index is ignored; receivers get the pattern, or an empty string when nothing is selected.
void DateFormatWidget::dateFormatChangedSlot(int)
{
    emit dateFormatChanged(dateFormat());
}

void DateFormatWidget::setDateFormat(const QString& format)
{
    // The order has to be set first: its change signal refills the pattern box at once, and
    // findData then searches the right list. The other way round, the refill would replace the
    // selection. A pattern that is not listed gives -1, which leaves the box without a selection.
    const DateFunctions::DateOrder order = DateFunctions::dateOrder(format.toStdString());
    m_form->dateOrderComboBox->setCurrentIndex(order == DateFunctions::UnknownDateOrder ? -1
                                                                                        : order);
    m_form->dateFormatComboBox->setCurrentIndex(m_form->dateFormatComboBox->findData(format));
}

void DateFormatWidget::setDateFormat(const std::string& format)
{
    setDateFormat(QString::fromStdString(format));
}

QString DateFormatWidget::dateFormat()
{
    return m_form->dateFormatComboBox->currentData().toString();
}
