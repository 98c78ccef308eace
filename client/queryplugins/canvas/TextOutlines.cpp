#include "canvas/TextOutlines.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

namespace {

struct OutlineKey
{
    QFont font;
    QString text;

    bool operator==(const OutlineKey& other) const
    {
        return text == other.text && font == other.font;
    }
};

size_t qHash(const OutlineKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.text);
}

/// Label texts are few (element symbols, hydrogen and charge parts); the bound only guards
/// against unusual callers.
constexpr qsizetype maximumOutlines = 4096;

/// Glyphs are placed at whole 64ths of a pixel, the fraction cut towards zero: moving the
/// outline made at the origin by the point so cut gives what the text adds at the point.
double glyphGrid(double value)
{
    return std::trunc(value * 64.0) / 64.0;
}

} // namespace

QPainterPath textOutline(const QPointF& point, const QFont& font, const QString& text)
{
    static QMutex mutex;
    static QHash<OutlineKey, QPainterPath> outlines;
    OutlineKey key{font, text};
    QPainterPath outline;
    {
        QMutexLocker lock(&mutex);
        const auto found = outlines.constFind(key);
        if (found != outlines.constEnd())
            outline = found.value();
    }
    if (outline.isEmpty() && !text.isEmpty()) {
        outline.addText(QPointF(0.0, 0.0), font, text);
        QMutexLocker lock(&mutex);
        if (outlines.size() >= maximumOutlines)
            outlines.clear();
        outlines.insert(std::move(key), outline);
    }
    if (point.isNull())
        return outline;
    return outline.translated(glyphGrid(point.x()), glyphGrid(point.y()));
}
