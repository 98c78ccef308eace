#pragma once

// SMILES texts of the shapes pasted by the paste benchmarks and the paste growth tests.

#include <cstddef>
#include <string>

namespace benchdata {

inline std::string repeated(const std::string& unit, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

enum class Shape : int
{
    Chain,
    /// Benzene rings joined para to para.
    RingChain,
    /// All-trans: every double bond a stereo bond.
    Polyene,
    /// CS(=O) repeated: every sulfur a stereo centre the text leaves open.
    Sulfoxide,
    /// Cyclobutane rings, each sharing one atom with the next.
    Spiro,
    /// Cyclohexane rings joined 1,4: every ring atom with a bond out a cis/trans centre.
    Cyclohexylene,
};

inline constexpr Shape shapes[] = {Shape::Chain,     Shape::RingChain, Shape::Polyene,
                                   Shape::Sulfoxide, Shape::Spiro,     Shape::Cyclohexylene};

inline const char* shapeName(Shape shape)
{
    switch (shape) {
    case Shape::RingChain:
        return "ring chain";
    case Shape::Polyene:
        return "polyene";
    case Shape::Sulfoxide:
        return "S=O chain";
    case Shape::Spiro:
        return "spiro chain";
    case Shape::Cyclohexylene:
        return "cyclohexylene chain";
    case Shape::Chain:
        break;
    }
    return "chain";
}

/// A text of about `atoms` heavy atoms of the shape.
inline std::string shapeText(Shape shape, std::size_t atoms)
{
    switch (shape) {
    case Shape::RingChain:
        return repeated("c1ccc(cc1)", atoms / 6);
    case Shape::Polyene:
        return "C" + repeated("/C=C", (atoms - 2) / 2) + "/C";
    case Shape::Sulfoxide:
        return repeated("CS(=O)", atoms / 3);
    case Shape::Spiro: {
        std::string text = "C1CC2(C1)";
        for (std::size_t unit = 1; unit + 1 < atoms / 3; ++unit)
            text += unit % 2 ? "CC1(C2)" : "CC2(C1)";
        return text + (atoms / 3 % 2 ? "CCC1" : "CCC2");
    }
    case Shape::Cyclohexylene:
        return repeated("C1CCC(CC1)", atoms / 6);
    case Shape::Chain:
        break;
    }
    return std::string(atoms, 'C');
}

} // namespace benchdata
