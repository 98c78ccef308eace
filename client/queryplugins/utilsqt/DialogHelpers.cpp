/*
 * Clears a single window flag and ignores a null widget.
 */
#include "utilsqt/DialogHelpers.h"

#include <QWidget>

void removeContextHelpButton(QWidget* widget)
{
    if (!widget)
        return;
    // setWindowFlags hides a visible widget, so call this before showing it.
    widget->setWindowFlags(widget->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}
