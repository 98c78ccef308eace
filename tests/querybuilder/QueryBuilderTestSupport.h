#pragma once

#include "../querydocs/widgets/WidgetTestSupport.h"

#include <QStringList>
#include <QtGlobal>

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

} // namespace querybuildertest
