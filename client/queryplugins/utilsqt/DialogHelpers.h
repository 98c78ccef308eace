#pragma once

class QWidget;

/// Removes the context-help button from the widget's title bar; other window flags stay.
void removeContextHelpButton(QWidget* widget);
