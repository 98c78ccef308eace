#pragma once

#include "querydocs/DataSource.h"
#include "querydocs/widgets/Messages.h"
#include "querydocs/widgets/PropertyEditor.h"

#include "../DataSourcePrinters.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <boost/optional/optional_io.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

class QDialog;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace QueryDataSource {

inline std::ostream& operator<<(std::ostream& out, const ValueRange& range)
{
    return out << "[" << range.minimum << ", " << range.maximum
               << (range.unbounded ? ", unbounded]" : "]");
}

} // namespace QueryDataSource

namespace widgettest {

/// Finds a named child and fails the test when it is missing.
template <typename Widget> Widget* child(const QObject* parent, const char* name)
{
    auto* found = parent->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no child " << name;
    return found;
}

/// Warnings given to a WarningHandler, in order.
struct Warning
{
    QString title;
    QString text;
};

class WarningRecorder
{
public:
    QueryDataSource::WarningHandler handler()
    {
        return [this](QWidget*, const QString& title, const QString& text) {
            warnings.append({title, text});
        };
    }
    QList<Warning> warnings;
};

/// Runs `action` on the first modal widget that opens while it lives; a modal widget still open
/// after a few seconds is closed so that no test hangs, and the test fails.
class ModalDriver : public QObject
{
public:
    explicit ModalDriver(std::function<void(QWidget*)> action);
    ~ModalDriver() override;
    bool ran() const { return m_ran; }

private:
    void poll();

    std::function<void(QWidget*)> m_action;
    QTimer m_timer;
    int m_polls = 0;
    bool m_ran = false;
};

/// Accepts (true) or rejects (false) the first modal dialog.
std::unique_ptr<ModalDriver> finishModalDialog(bool accept);

/// Shared column records for a property editor.
QueryDataSource::ColumnInfoPtrs
sharedColumns(const QList<QueryDataSource::DataSource::ColumnInfo>& columns);

QueryDataSource::DataSource::ColumnInfo column(const QString& field, CorvaneQuery::FieldType type);

/// Saves a picture of the widget to the test output folder; returns the file path, empty on
/// failure.
QString saveScreenshot(QWidget* widget, const QString& fileName);

/// Runs the events that deleteLater left.
void flushDeferredDeletes();

} // namespace widgettest
