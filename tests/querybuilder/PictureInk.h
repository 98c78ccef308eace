#pragma once

// What a picture shows, measured in the pixels that are clearly not its white background.

#include <QImage>
#include <QRect>

namespace querybuildertest {

inline bool inked(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 160;
}

inline int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += inked(image, x, y) ? 1 : 0;
    return count;
}

/// The bounding box of the inked pixels.
inline QRect inkedBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(image, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace querybuildertest
