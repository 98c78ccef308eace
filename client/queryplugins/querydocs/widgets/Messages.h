#pragma once

// The one way the data-source dialogs talk to the user: a modal warning box with a short title
// and a sentence. Qt Widgets only.

#include <QString>

#include <functional>

class QWidget;

namespace QueryDataSource {

/// Shows a warning to the user: parent, short title, sentence.
using WarningHandler = std::function<void(QWidget*, const QString&, const QString&)>;

/// A modal warning box with an OK button.
void showWarning(QWidget* parent, const QString& title, const QString& text);

} // namespace QueryDataSource
