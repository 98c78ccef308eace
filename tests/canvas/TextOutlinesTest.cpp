// Kept label outlines, moved into place, are the outlines the text gives where it is drawn.

#include "canvas/TextOutlines.h"
#include "canvas/ChemicalDiagramSettings.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

/// The largest distance between corresponding elements; infinite when the paths differ in
/// shape.
double elementDistance(const QPainterPath& a, const QPainterPath& b)
{
    if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule())
        return INFINITY;
    double worst = 0.0;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element x = a.elementAt(i);
        const QPainterPath::Element y = b.elementAt(i);
        if (x.type != y.type)
            return INFINITY;
        worst = std::max({worst, std::abs(x.x - y.x), std::abs(x.y - y.y)});
    }
    return worst;
}

} // namespace

TEST(TextOutlinesTest, KeptOutlinesMovedIntoPlaceMatchTheTextDrawnThere)
{
    const ChemicalDiagramSettings settings;
    QFont bold = settings.labelFont();
    bold.setBold(true);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-400.0, 400.0);
    for (const QFont& font : {settings.labelFont(), settings.smallFont(), bold}) {
        for (const char* text : {"N", "OH", "H", "2", "Cl", "NH2", "+", "3-", "H3C", "R1"}) {
            SCOPED_TRACE(font.toString().toStdString() + " " + text);
            // The first call makes the outline, the later ones take it from the cache.
            for (int i = 0; i < 40; ++i) {
                const QPointF point =
                    i == 0 ? QPointF() : QPointF(coordinate(random), coordinate(random));
                QPainterPath direct;
                direct.addText(point, font, QString::fromLatin1(text));
                ASSERT_LT(
                    elementDistance(textOutline(point, font, QString::fromLatin1(text)), direct),
                    1e-9)
                    << point.x() << ", " << point.y();
            }
        }
    }
    EXPECT_TRUE(textOutline(QPointF(3.0, 4.0), settings.labelFont(), QString()).isEmpty());
}
