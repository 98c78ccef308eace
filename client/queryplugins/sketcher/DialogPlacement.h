#pragma once

// Where the sketchers open their dialogs.

#include <QPoint>

class QWidget;

/// Places a dialog with its top-left corner at the view's top-right corner moved by `shift`,
/// kept (frame included) inside the available area of the screen that holds the view.
void placeBesideView(QWidget* dialog, const QWidget* view, const QPoint& shift);
