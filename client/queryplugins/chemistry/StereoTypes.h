#pragma once

// CIP labels, double-bond stereo codes and enhanced-stereo groups of atoms and bonds.

#include <cstdint>
#include <string>

namespace corvane {

/// CIP label of an atom; the values are stored.
enum RSStereoChemistry : int
{
    NoCipLabel = 0,
    CipR = 1,
    CipS = 2,
    /// A stereo centre whose configuration is not given.
    CipUnspecified = 3,
};

/// Stereo of a double bond; the values are stored.
enum EZStereoChemistry : int
{
    NoEZStereo = 0,
    StereoE = 1,
    StereoZ = 2,
    StereoEither = 3,
};

/// Enhanced-stereo group of an atom.
struct StereoGroup
{
    enum Kind : std::uint8_t
    {
        NoGroup = 0,
        Absolute = 1,
        AndGroup = 2,
        OrGroup = 3,
    };

    StereoGroup() = default;
    StereoGroup(std::uint8_t kind, std::uint8_t number) : kind(kind), number(number) {}

    /// Orders by kind, then by number.
    static bool lessThan(const StereoGroup& a, const StereoGroup& b);
    /// True for "and" and "or" groups.
    bool isAndOrGroup() const { return kind == AndGroup || kind == OrGroup; }

    bool operator==(const StereoGroup&) const = default;
    bool operator<(const StereoGroup& other) const { return lessThan(*this, other); }

    std::uint8_t kind = NoGroup;
    /// Meaningful for "and" and "or" groups.
    std::uint8_t number = 0;
};

/// "abs", "&n" or "orn"; empty for any other kind.
std::string stereoGroupLabel(const StereoGroup& group);
/// "R" or "S"; empty otherwise.
std::string rsLetter(int cipLabel);
/// True for R and S.
bool isChiralLabel(int cipLabel);
/// Exchanges 1 and 2 (CIP labels, parities); other values stay.
void invertStereoValue(int& value);

} // namespace corvane
