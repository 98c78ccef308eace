#pragma once

#include <QString>

/// The text with a line-break opportunity (a zero-width space) after every `run` characters of
/// any stretch without white space, so that a message box wraps a long name instead of growing
/// to its full width.
QString breakableText(const QString& text, int run = 40);
