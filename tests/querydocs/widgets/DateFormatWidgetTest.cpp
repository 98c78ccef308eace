/*
 * Tests the date format chooser and the column editor built around it. The chooser has two linked
 * combo boxes: the order decides which patterns the second box lists, each shown as a sample date.
 * The date comes from a function passed to the constructor, so the tests can fix the day or make
 * the clock fail. The editor writes a chosen pattern to all its column records but must leave them
 * alone when it merely opens.
 */
#include "WidgetTestSupport.h"

#include "querydocs/widgets/DateFormatWidget.h"
#include "querydocs/widgets/DatePropertyWidget.h"

#include <QComboBox>
#include <QDate>
#include <QSignalSpy>

#include <stdexcept>

using namespace QueryDataSource;
using namespace widgettest;

namespace {

// A one-digit day and month, so the expected texts show the zero padding, as in "05/03/2024".
const boost::gregorian::date fifthOfMarch(2024, 3, 5);

boost::gregorian::date fixedDay()
{
    return fifthOfMarch;
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

TEST(DateFormatWidgetTest, ShowsEachPatternOfTheOrderWithTheDay)
{
    DateFormatWidget widget(fixedDay);
    auto* order = child<QComboBox>(&widget, "dateOrderComboBox");
    auto* format = child<QComboBox>(&widget, "dateFormatComboBox");
    EXPECT_EQ(itemTexts(order),
              (QStringList{"Day-Month-Year", "Month-Day-Year", "Year-Month-Day"}));
    EXPECT_EQ(itemTexts(format),
              (QStringList{"05 Mar", "Mar 24", "05/03/2024", "05-Mar-2024", "05-March-2024"}));
    EXPECT_EQ(widget.dateFormat(), u"%d %b");

    QSignalSpy changes(&widget, &DateFormatWidget::dateFormatChanged);
    // Refilling the pattern list sends two signals: an empty format when it is cleared, then the
    // first pattern of the new order.
    order->setCurrentIndex(2);
    EXPECT_EQ(itemTexts(format),
              (QStringList{"2024-Mar-05", "2024-March-05", "2024-03-05", "20240305"}));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toString(), QString()) << "clearing the list";
    EXPECT_EQ(changes[1][0].toString(), u"%Y-%b-%d");
    format->setCurrentIndex(3);
    EXPECT_EQ(changes.last()[0].toString(), u"%Y%m%d");
}

TEST(DateFormatWidgetTest, SetDateFormatSelectsOrderAndPattern)
{
    struct Case
    {
        std::string format;
        int order;
        const char* current;
    };
    const QList<Case> cases = {
        {"%Y-%B-%d", 2, "%Y-%B-%d"}, {"%b %d", 1, "%b %d"},
        {"%d.%m.%Y", 0, ""}, // a known order, but no such pattern in its list
        {"%H:%M", -1, ""},           {"", -1, ""},
    };
    // A format whose order is not recognised leaves both boxes without a selection and the pattern
    // list empty. A recognised order selects the first box even if the pattern itself is not
    // listed.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.format);
        DateFormatWidget widget(fixedDay);
        widget.setDateFormat(each.format);
        EXPECT_EQ(child<QComboBox>(&widget, "dateOrderComboBox")->currentIndex(), each.order);
        EXPECT_EQ(widget.dateFormat(), QString::fromUtf8(each.current));
        if (each.order < 0) {
            EXPECT_EQ(child<QComboBox>(&widget, "dateFormatComboBox")->count(), 0);
        }
    }
}

TEST(DateFormatWidgetTest, FailingClockDoesNotStopConstruction)
{
    const auto failing = []() -> boost::gregorian::date {
        throw std::runtime_error("could not convert calendar time to local time");
    };
    std::unique_ptr<DateFormatWidget> widget;
    // The exception from the clock must be caught inside the constructor, which then falls back to
    // the system date.
    ASSERT_NO_THROW(widget = std::make_unique<DateFormatWidget>(failing));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(widget->today(), boost::gregorian::date(today.year(), today.month(), today.day()));
    EXPECT_EQ(child<QComboBox>(widget.get(), "dateFormatComboBox")->count(), 5);
    EXPECT_EQ(widget->dateFormat(), u"%d %b");

    const auto notADay = []() {
        // This clock does not throw but returns a special value that cannot be formatted as a day.
        return boost::gregorian::date(boost::gregorian::not_a_date_time);
    };
    DateFormatWidget withoutDay(notADay);
    EXPECT_EQ(child<QComboBox>(&withoutDay, "dateFormatComboBox")->itemText(0), u"%d %b")
        << "without a day the pattern itself is shown";
}

TEST(DatePropertyTest, ChosenPatternGoesToEveryColumn)
{
    const ColumnInfoPtrs records =
        sharedColumns({column("a", CorvaneQuery::DATE), column("b", CorvaneQuery::DATE)});
    DatePropertyWidget editor(records);
    // Index 1 is Month-Day-Year, whose first pattern, "%b %d", gets selected and so reaches both
    // records without touching the format box.
    child<QComboBox>(&editor, "dateOrderComboBox")->setCurrentIndex(1);
    EXPECT_EQ(records[0]->details.dateInputFormat, u"%b %d");
    EXPECT_EQ(records[1]->details.dateInputFormat, u"%b %d");
}

TEST(DatePropertyTest, OpensOnTheCommonPatternAndWritesNothing)
{
    struct Case
    {
        QStringList stored;
        int order;
        const char* current;
    };
    const QList<Case> cases = {
        {{"%Y-%B-%d"}, 2, "%Y-%B-%d"},
        {{"%Y-%B-%d", "%d/%m/%Y"}, 0, "%d %b"},
        {{""}, 0, "%d %b"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.stored.join(u',').toStdString());
        QList<DataSource::ColumnInfo> columns;
        for (const QString& format : each.stored) {
            columns.append(column("d", CorvaneQuery::DATE));
            columns.back().details.dateInputFormat = format;
        }
        const ColumnInfoPtrs records = sharedColumns(columns);
        DatePropertyWidget editor(records);
        EXPECT_EQ(child<QComboBox>(&editor, "dateOrderComboBox")->currentIndex(), each.order);
        EXPECT_EQ(editor.dateFormatWidget()->dateFormat(), QString::fromUtf8(each.current));
        // For the mixed case the editor shows "%d %b" while the records must still hold their two
        // different formats. A write during setup would overwrite both.
        for (int i = 0; i < int(columns.size()); ++i)
            EXPECT_EQ(records[i]->details.dateInputFormat, columns[i].details.dateInputFormat);
    }
}
