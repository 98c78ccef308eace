#pragma once

class QDialog;
class QDialogButtonBox;

/// A horizontal OK/Cancel button box "buttonBox" that accepts or rejects the dialog.
QDialogButtonBox* createOkCancelButtons(QDialog* dialog);
