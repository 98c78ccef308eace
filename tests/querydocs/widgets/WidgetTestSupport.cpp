/*
 * Supplies helpers for widget tests. A ModalDriver's timer keeps firing inside the nested event
 * loop of a blocking call such as exec(), so a test creates the driver first and then makes the
 * call; the driver acts on the modal widget from within it. The remaining functions build column
 * records, save screenshots and flush deferred deletes.
 */
#include "WidgetTestSupport.h"
#include "../../QtApplicationEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>

#include <memory>

namespace widgettest {

namespace {

[[maybe_unused]] const ::testing::Environment* const environment =
    varnextest::addApplicationEnvironment("querydocs_widgets_tests");

constexpr int pollMilliseconds = 10;
// At 10 ms a poll this allows about 5 seconds (500 x 10 ms). Only polls that find a modal widget
// after the action has run are counted, and the count carries over from one widget to the next.
constexpr int maximumPolls = 500;

void closeModal(QWidget* modal)
{
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace

ModalDriver::ModalDriver(std::function<void(QWidget*)> action) : m_action(std::move(action))
{
    m_timer.setInterval(pollMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

ModalDriver::~ModalDriver() = default;

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !m_ran) {
        // Set before the action runs: if the action spins the event loop, the timer can re-enter
        // poll(), which would otherwise start the action again.
        m_ran = true;
        m_action(modal);
        return;
    }
    if (modal && ++m_polls > maximumPolls) {
        ADD_FAILURE() << "a modal widget stayed open: " << modal->objectName().toStdString();
        closeModal(modal);
    }
}

std::unique_ptr<ModalDriver> finishModalDialog(bool accept)
{
    return std::make_unique<ModalDriver>([accept](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

QueryDataSource::ColumnInfoPtrs
sharedColumns(const QList<QueryDataSource::DataSource::ColumnInfo>& columns)
{
    QueryDataSource::ColumnInfoPtrs result;
    for (const auto& each : columns)
        result.push_back(std::make_shared<QueryDataSource::DataSource::ColumnInfo>(each));
    return result;
}

QueryDataSource::DataSource::ColumnInfo column(const QString& field, CorvaneQuery::FieldType type)
{
    QueryDataSource::DataSource::ColumnInfo result;
    result.field = field;
    result.name = field;
    result.type = type;
    return result;
}

QString saveScreenshot(QWidget* widget, const QString& fileName)
{
    QString folder = qEnvironmentVariable("VARNEX_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR);
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(fileName);
    widget->show();
    QApplication::processEvents();
    if (!widget->grab().save(path, "PNG"))
        return {};
    return path;
}

void flushDeferredDeletes()
{
    // Deferred deletes normally wait until control returns to an event loop, which a plain test
    // body does not do. The null receiver selects the events of every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace widgettest
