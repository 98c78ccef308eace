#pragma once

#include "../querydocs/widgets/WidgetTestSupport.h"

#include "querydocs/Query.h"

#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

class QLineEdit;
class QWidget;

namespace querybuildertest {

/// Collects the Qt warnings given while it lives (and keeps them off the console).
class WarningCapture
{
public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    QStringList warnings;

private:
    QtMessageHandler m_previous = nullptr;
};

CorvaneQuery::QueryItem criterion(CorvaneQuery::FieldType type, const QString& field,
                                  CorvaneQuery::QueryOperator queryOperator = CorvaneQuery::EXISTS,
                                  const QVariantList& values = {}, const QStringList& choices = {});

/// Picks an operator box entry by its label, as the user would with the keyboard.
void chooseOperator(QWidget* editor, const QString& label);
/// Replaces the field's text by typing.
void typeInto(QLineEdit* edit, const QString& text);

} // namespace querybuildertest
