#pragma once

// Result type of the 2D layout measures of a molecule (see Molecule::boundingRect).

namespace corvane {

/// An axis-parallel rectangle of the drawing plane; (0, 0, 0, 0) when there is nothing to bound.
struct LayoutRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const LayoutRect&) const = default;
};

} // namespace corvane
