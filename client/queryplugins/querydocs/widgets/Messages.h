#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace QueryDataSource {

/// Shows a warning to the user: parent, short title, sentence.
using WarningHandler = std::function<void(QWidget*, const QString&, const QString&)>;

/// A modal warning box with an OK button.
void showWarning(QWidget* parent, const QString& title, const QString& text);

} // namespace QueryDataSource
