/*
 * Lends the query builder tests a way to gather Qt warnings, build a criterion in one call and
 * drive widgets by key presses. The message handler is a plain function, so it finds the live
 * WarningCapture through one file-wide pointer; captures must therefore not overlap. The typing
 * helpers send key events instead of calling setters, so an editor reacts as it does to a user.
 */
#include "QueryBuilderTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace querybuildertest {

namespace {

WarningCapture* activeCapture = nullptr;

void capture(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (activeCapture && type == QtWarningMsg)
        activeCapture->warnings.append(message);
}

} // namespace

WarningCapture::WarningCapture()
{
    // Set before the handler goes in, so the first warning already finds its list.
    activeCapture = this;
    m_previous = qInstallMessageHandler(capture);
}

WarningCapture::~WarningCapture()
{
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

using namespace CorvaneQuery;
using widgettest::child;

QueryItem criterion(FieldType type, const QString& field, QueryOperator queryOperator,
                    const QVariantList& values, const QStringList& choices)
{
    QueryItem item(type);
    item.setField(field);
    item.setQueryOperator(queryOperator);
    item.setValues(values);
    item.setChoices(choices);
    return item;
}

void chooseOperator(QWidget* editor, const QString& label)
{
    auto* box = child<QComboBox>(editor, "operatorComboBox");
    const int wanted = box->findText(label);
    ASSERT_GE(wanted, 0) << label.toStdString();
    box->setFocus();
    // Each press moves one entry. A wanted index of -1 would press Key_Up at the top forever,
    // which the assertion prevents.
    while (box->currentIndex() != wanted)
        QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
}

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace querybuildertest
