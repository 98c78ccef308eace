#pragma once

// The date order and pattern picker of date columns, each pattern shown as today's date written
// with it. Qt Widgets over DateFunctions.h; knows no column records.

#include <QString>
#include <QWidget>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <functional>
#include <memory>
#include <string>

struct DateFormatForm;

/// Lets the user pick a date order and a date pattern; each pattern is shown as today's date
/// written with it.
class DateFormatWidget : public QWidget
{
    Q_OBJECT

public:
    /// The day to show the patterns with.
    using TodayFunction = std::function<boost::gregorian::date()>;

    /// Shows the patterns with the local day.
    explicit DateFormatWidget(QWidget* parent = nullptr);
    /// Shows the patterns with the day `today` gives; when it throws, Qt's current date is used.
    explicit DateFormatWidget(const TodayFunction& today, QWidget* parent = nullptr);
    ~DateFormatWidget() override;

    boost::gregorian::date today() const { return m_today; }

signals:
    void dateFormatChanged(const QString& format);

public slots:
    void dateOrderChanged(int orderIndex);
    void dateFormatChangedSlot(int formatIndex);
    void setDateFormat(const QString& format);
    void setDateFormat(const std::string& format);
    QString dateFormat();

private:
    std::unique_ptr<DateFormatForm> m_form;
    boost::gregorian::date m_today;
};
