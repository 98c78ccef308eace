#include "QueryBuilderTestSupport.h"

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
    activeCapture = this;
    m_previous = qInstallMessageHandler(capture);
}

WarningCapture::~WarningCapture()
{
    qInstallMessageHandler(m_previous);
    activeCapture = nullptr;
}

} // namespace querybuildertest
