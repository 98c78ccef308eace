/*
 * Splits text into values and turns pasted tabs into line breaks, which valueListParts treats
 * alike.
 */
#include "utilsqt/ValueListEdit.h"

#include <QMimeData>
#include <QRegularExpression>

QStringList valueListParts(const QString& text)
{
    // Matches one character, so "a\r\nb" splits into a, an empty piece and b; SkipEmptyParts drops
    // the middle one.
    static const QRegularExpression separators(QStringLiteral("[\\t\\r\\n\\x{2029}\\x{2028}]"));
    return text.split(separators, Qt::SkipEmptyParts);
}

ValueListEdit::ValueListEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void ValueListEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || !source->text().contains(QLatin1Char('\t'))) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = source->text();
    text.replace(QLatin1Char('\t'), QLatin1Char('\n'));
    insertPlainText(text);
}
