/*
 * Turns stereo codes into label text, orders enhanced-stereo groups and exchanges the two senses
 * of a configuration.
 */
#include "chemistry/StereoTypes.h"

namespace corvane {

bool StereoGroup::lessThan(const StereoGroup& a, const StereoGroup& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    // Numbers break the tie for every kind, Absolute included, which keeps this order consistent
    // with the defaulted operator==.
    return a.number < b.number;
}

std::string stereoGroupLabel(const StereoGroup& group)
{
    switch (group.kind) {
    case StereoGroup::Absolute:
        return "abs";
    case StereoGroup::AndGroup:
        return "&" + std::to_string(group.number);
    case StereoGroup::OrGroup:
        return "or" + std::to_string(group.number);
    default:
        return {};
    }
}

std::string rsLetter(int cipLabel)
{
    if (cipLabel == CipR)
        return "R";
    if (cipLabel == CipS)
        return "S";
    return {};
}

bool isChiralLabel(int cipLabel)
{
    return cipLabel == CipR || cipLabel == CipS;
}

// Applying it twice restores the value; 0 and 3 have no opposite.
void invertStereoValue(int& value)
{
    if (value == 1)
        value = 2;
    else if (value == 2)
        value = 1;
}

} // namespace corvane
