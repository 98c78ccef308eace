#pragma once

// Label colours of the elements, filled from one of five colour schemes, and the three glow
// gradient colours the display settings carry.

#include "chemistry/Atom.h"

#include <QColor>

#include <map>

class ElementColourMap
{
public:
    /// 0 the eight default colours, 1 all black, 2 RasMol CPK, 3 Jmol, 4 CPK with lighter C, O,
    /// N and Cl; any other number all black.
    explicit ElementColourMap(int scheme = 0);

    QColor colour(const corvane::Atom& atom) const;
    QColor colourOf(int elementNumber) const;
    void setColour(int elementNumber, const QColor& colour);

    void setCpkColours();
    void setJmolColours();

private:
    std::map<int, QColor> m_colours;
    QColor m_defaultColour = Qt::black;
};

struct GlowGradientColours
{
    GlowGradientColours() = default;
    GlowGradientColours(const QColor& lowColour, const QColor& middleColour,
                        const QColor& highColour)
        : low(lowColour), middle(middleColour), high(highColour)
    {
    }

    QColor low = Qt::blue;
    QColor middle = Qt::green;
    QColor high = Qt::red;
};
