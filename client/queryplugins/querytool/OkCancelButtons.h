#pragma once

// Small builders the dialogs of this folder share: the OK/Cancel button box wired to its dialog
// and a named push button. Qt Widgets only.

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QString;
class QWidget;

/// A horizontal OK/Cancel button box "buttonBox" that accepts or rejects the dialog.
QDialogButtonBox* createOkCancelButtons(QDialog* dialog);

/// A push button with an object name, text and tool tip (none when empty).
QPushButton* createPushButton(QWidget* parent, const char* objectName, const QString& text,
                              const QString& toolTip);
