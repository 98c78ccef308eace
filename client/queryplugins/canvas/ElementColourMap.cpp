/*
 * Fills a table of label colours by element number from a scheme number and answers lookups from
 * it. The constructor writes entries through setColour, so a scheme can lay down a complete table
 * first and then replace single elements. The CPK and Jmol fills take their colours from two
 * constant tables and write elements 1 to 109. A number without an entry gets the default colour
 * at lookup.
 */
#include "canvas/ElementColourMap.h"

#include <iterator>

namespace {

// RasMol's CPK colours by element number; the elements it does not list take its catch-all
// colour, deep pink.
struct ElementColour
{
    int element;
    const char* colour;
};
// Gaps such as 4 and 10 are allowed, because the lookup compares the element field and does not
// index by position.
constexpr ElementColour cpkColours[] = {
    {1, "#FFFFFF"},  {2, "#FFC0CB"},  {3, "#B22222"},  {5, "#00FF00"},  {6, "#C8C8C8"},
    {7, "#8F8FFF"},  {8, "#F00000"},  {9, "#DAA520"},  {11, "#0000FF"}, {12, "#228B22"},
    {13, "#808090"}, {14, "#DAA520"}, {15, "#FFA500"}, {16, "#FFC832"}, {17, "#00FF00"},
    {20, "#808090"}, {22, "#808090"}, {24, "#808090"}, {25, "#808090"}, {26, "#FFA500"},
    {28, "#A52A2A"}, {29, "#A52A2A"}, {30, "#A52A2A"}, {35, "#A52A2A"}, {47, "#808090"},
    {53, "#A020F0"}, {56, "#FFA500"}, {79, "#DAA520"},
};
constexpr const char* cpkUnlistedColour = "#FF1493";

// Returns the first matching entry: 7 gives "#8F8FFF", while 4 has no entry and gives the unlisted
// colour.
const char* cpkColourOf(int element)
{
    for (const ElementColour& entry : cpkColours)
        if (entry.element == element)
            return entry.colour;
    return cpkUnlistedColour;
}

// The Jmol element colours.
// Element numbers 1 to 109.
constexpr const char* jmolColours[] = {
    "#FFFFFF", "#D9FFFF", "#CC80FF", "#C2FF00", "#FFB5B5", "#909090", "#3050F8", "#FF0D0D",
    "#90E050", "#B3E3F5", "#AB5CF2", "#8AFF00", "#BFA6A6", "#F0C8A0", "#FF8000", "#FFFF30",
    "#1FF01F", "#80D1E3", "#8F40D4", "#3DFF00", "#E6E6E6", "#BFC2C7", "#A6A6AB", "#8A99C7",
    "#9C7AC7", "#E06633", "#F090A0", "#50D050", "#C88033", "#7D80B0", "#C28F8F", "#668F8F",
    "#BD80E3", "#FFA100", "#A62929", "#5CB8D1", "#702EB0", "#00FF00", "#94FFFF", "#94E0E0",
    "#73C2C9", "#54B5B5", "#3B9E9E", "#248F8F", "#0A7D8C", "#006985", "#C0C0C0", "#FFD98F",
    "#A67573", "#668080", "#9E63B5", "#D47A00", "#940094", "#429EB0", "#57178F", "#00C900",
    "#70D4FF", "#FFFFC7", "#D9FFC7", "#C7FFC7", "#A3FFC7", "#8FFFC7", "#61FFC7", "#45FFC7",
    "#30FFC7", "#1FFFC7", "#00FF9C", "#00E675", "#00D452", "#00BF38", "#00AB24", "#4DC2FF",
    "#4DA6FF", "#2194D6", "#267DAB", "#266696", "#175487", "#D0D0E0", "#FFD123", "#B8B8D0",
    "#A6544D", "#575961", "#9E4FB5", "#AB5C00", "#754F45", "#428296", "#420066", "#007D00",
    "#70ABFA", "#00BAFF", "#00A1FF", "#008FFF", "#0080FF", "#006BFF", "#545CF2", "#785CE3",
    "#8A4FE3", "#A136D4", "#B31FD4", "#B31FBA", "#B30DA6", "#BD0D87", "#C70066", "#CC0059",
    "#D1004F", "#D90045", "#E00038", "#E6002E", "#EB0026",
};

// setJmolColours indexes this table without a range check, so a string added or dropped by mistake
// has to stop the build.
static_assert(std::size(jmolColours) == 109);

} // namespace

ElementColourMap::ElementColourMap(int scheme)
{
    switch (scheme) {
    case 0:
        setColour(1, QColor(100, 100, 100));
        setColour(7, QColor(0, 40, 169));
        setColour(8, QColor(212, 0, 0));
        setColour(9, QColor(190, 92, 0));
        setColour(15, QColor(255, 128, 0));
        setColour(16, QColor(185, 178, 0));
        setColour(17, QColor(0, 128, 0));
        setColour(35, QColor(144, 70, 0));
        break;
    case 2:
        setCpkColours();
        break;
    case 3:
        setJmolColours();
        break;
    // The CPK fill has to come first: it writes all of 1 to 109 and would overwrite the four
    // colours set below.
    case 4:
        setCpkColours();
        setColour(6, QColor(QStringLiteral("#c6c4af")));
        setColour(8, QColor(QStringLiteral("#ff5039")));
        setColour(7, QColor(QStringLiteral("#5186ff")));
        setColour(17, QColor(QStringLiteral("#33de33")));
        break;
    // The map stays empty here, so lookups return the default black until setColour adds an entry.
    default:
        break;
    }
}

QColor ElementColourMap::colour(const corvane::Atom& atom) const
{
    return colourOf(atom.elementType());
}

// Uses find because operator[] would insert an entry and cannot be called on a const map. Under
// scheme 0, element 6 has no entry and comes out black.
QColor ElementColourMap::colourOf(int elementNumber) const
{
    const auto found = m_colours.find(elementNumber);
    return found == m_colours.end() ? m_defaultColour : found->second;
}

void ElementColourMap::setColour(int elementNumber, const QColor& colour)
{
    m_colours[elementNumber] = colour;
}

// Unlisted elements get an explicit pink entry here, so the default black remains only for numbers
// outside 1 to 109.
void ElementColourMap::setCpkColours()
{
    for (int element = 1; element <= 109; ++element)
        setColour(element, QColor(QLatin1String(cpkColourOf(element))));
}

void ElementColourMap::setJmolColours()
{
    // The table starts at element 1, hence the shift by one: element 6 reads index 5, "#909090".
    for (int element = 1; element <= 109; ++element)
        setColour(element, QColor(QLatin1String(jmolColours[element - 1])));
}
