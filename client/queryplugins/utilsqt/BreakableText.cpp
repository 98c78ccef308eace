/*
 * Copies the text character by character and counts the current stretch, breaking it only when one
 * more character follows a full run.
 */
#include "utilsqt/BreakableText.h"

#include <algorithm>

QString breakableText(const QString& text, int run)
{
    const QChar zeroWidthSpace(0x200B);
    QString broken;
    broken.reserve(text.size() + text.size() / std::max(run, 1));
    int stretch = 0;
    for (const QChar character : text) {
        if (character.isSpace() || character == zeroWidthSpace) {
            stretch = 0;
        } else if (stretch == run) {
            // With a run of 3, "abcdefg" becomes "abc", "def" and "g", while "abc" gets no
            // trailing break.
            broken.append(zeroWidthSpace);
            stretch = 0;
        }
        if (!character.isSpace() && character != zeroWidthSpace)
            ++stretch;
        broken.append(character);
    }
    return broken;
}
