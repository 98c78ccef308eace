/*
 * Checks against a table of scheme and element numbers which colour a map gives, and that a colour
 * set on a map wins over its scheme.
 */
#include "canvas/ElementColourMap.h"

#include <gtest/gtest.h>

namespace {

TEST(ElementColourMapTest, SchemesColourTheElements)
{
    struct Case
    {
        int scheme;
        int element;
        QColor colour;
    } cases[] = {
        {0, 8, QColor(212, 0, 0)},  {0, 6, Qt::black},           {0, 1, QColor(100, 100, 100)},
        {0, 1002, Qt::black},       {0, 35, QColor(144, 70, 0)}, {1, 8, Qt::black},
        {2, 10, QColor("#FF1493")}, {2, 4, QColor("#FF1493")},   {2, 110, Qt::black},
        {2, 8, QColor("#F00000")},  {2, 6, QColor("#C8C8C8")},   {2, 53, QColor("#A020F0")},
        {3, 6, QColor("#909090")},  {3, 8, QColor("#FF0D0D")},   {3, 109, QColor("#EB0026")},
        {3, 1001, Qt::black},       {4, 6, QColor("#c6c4af")},   {4, 8, QColor("#ff5039")},
        {4, 7, QColor("#5186ff")},  {4, 17, QColor("#33de33")},  {4, 16, QColor("#FFC832")},
        {7, 8, Qt::black},
    };
    for (const Case& c : cases) {
        // One loop runs all the cases and EXPECT_EQ goes on after a mismatch, so the trace has to
        // name the failing pair.
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " element " << c.element);
        EXPECT_EQ(ElementColourMap(c.scheme).colourOf(c.element), c.colour);
    }
    // The lookup by atom has to agree with the lookup by element number.
    EXPECT_EQ(ElementColourMap(0).colour(corvane::Atom(corvane::ElementType(7))),
              QColor(0, 40, 169));
}

TEST(ElementColourMapTest, SetColourReplacesOrAdds)
{
    ElementColourMap colours(0);
    // Until these calls, scheme 0 gives (212, 0, 0) for 8 and black for 6.
    colours.setColour(8, Qt::blue);
    colours.setColour(6, Qt::green);
    EXPECT_EQ(colours.colourOf(8), QColor(Qt::blue));
    EXPECT_EQ(colours.colourOf(6), QColor(Qt::green));
}

} // namespace
