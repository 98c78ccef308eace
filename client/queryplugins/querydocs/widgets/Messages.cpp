/*
 * Holds the caller in a warning box until the user dismisses it.
 */
#include "querydocs/widgets/Messages.h"

#include <QMessageBox>

namespace QueryDataSource {

void showWarning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

} // namespace QueryDataSource
