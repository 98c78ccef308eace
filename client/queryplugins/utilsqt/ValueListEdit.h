#pragma once

#include <QPlainTextEdit>
#include <QStringList>

/// The pieces of a list of values typed or pasted as text: a line break or a tab (as a
/// spreadsheet copies a row) separates values; empty pieces are left out, nothing is trimmed.
QStringList valueListParts(const QString& text);

/// A text field for a list of values, one per line: a tab in pasted text starts a new line, so
/// the field shows each value the list will hold on its own line.
class ValueListEdit : public QPlainTextEdit
{
public:
    explicit ValueListEdit(QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
