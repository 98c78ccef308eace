/*
 * Measures a molecule's 2D drawing and turns it: typical bond lengths under several rules, the
 * bounding rectangle, and a rotation that brings a slightly tilted bond onto an axis. The measures
 * read positions through definedPosition, so atoms without one do not count. averageBondLength
 * picks a rule by mode, and some rules stop after the first few usable edges, which makes their
 * result depend on edge order. orientByBondAngles only chooses an angle; rotate then moves the
 * atoms.
 */
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace corvane {

namespace {

constexpr unsigned int scalingBondSample = 20;

// Only element type 1 disqualifies a bond, so one that ends in deuterium or tritium still counts
// as heavy.
bool isHeavyBond(const Molecule& molecule, const Molecule::Edge& edge)
{
    return !isHydrogenAtom(edgeSourceAtom(molecule, edge)) &&
           !isHydrogenAtom(edgeTargetAtom(molecule, edge));
}

// The pointer refers to the position inside the atom, so it is valid only while that atom lives
// and shows later moves of it.
const XYCoordinate* definedPosition(const AtomPtr& atom)
{
    return atom && atom->position().isDefined() ? &atom->position() : nullptr;
}

/// Length of the edge in single precision; none when an end has no position.
std::optional<float> bondLength(const Molecule& molecule, const Molecule::Edge& edge)
{
    const XYCoordinate* source = definedPosition(edgeSourceAtom(molecule, edge));
    const XYCoordinate* target = definedPosition(edgeTargetAtom(molecule, edge));
    if (!source || !target)
        return std::nullopt;
    return distanceBetween(*source, *target);
}

double meanOf(const std::vector<float>& lengths)
{
    if (lengths.empty())
        return 0.0;
    double sum = 0.0;
    for (float length : lengths)
        sum += length;
    return sum / static_cast<double>(lengths.size());
}

/// Light-depiction rule: the first length when the first three heavy bonds agree, otherwise
/// their mean; a hydrogen bond after two heavy ones settles on the first.
double lightDepictionBondLength(const Molecule& molecule)
{
    std::vector<float> lengths;
    for (const auto& edge : edgeRange(molecule)) {
        // A hydrogen bond ends the search only when exactly two lengths are held; before that it
        // is skipped. Heavy lengths 1.0 and 1.4 followed by a hydrogen bond give 1.0, while a
        // third heavy length of 1.2 in its place would give the mean, 1.2.
        if (!isHeavyBond(molecule, edge)) {
            if (lengths.size() == 2)
                return lengths.front();
            continue;
        }
        const std::optional<float> length = bondLength(molecule, edge);
        if (!length)
            continue;
        lengths.push_back(*length);
        if (lengths.size() == 3) {
            const double first = lengths[0];
            if (std::fabs(first - lengths[1]) < 1e-5 && std::fabs(first - lengths[2]) < 1e-5)
                return first;
            return meanOf(lengths);
        }
    }
    // Reached when the edges run out before a third length: the mean of what was found, or 0 for
    // none.
    return meanOf(lengths);
}

} // namespace

double Molecule::averageBondLength(int mode) const
{
    switch (mode) {
    // Modes 0 and 1 return the first edge with both ends positioned, not a mean; mode 1 also
    // passes over hydrogen bonds.
    case 0:
    case 1:
        for (const auto& edge : edgeRange(*this)) {
            if (mode == 1 && !isHeavyBond(*this, edge))
                continue;
            if (const std::optional<float> length = bondLength(*this, edge))
                return *length;
        }
        return 0.0;
    case 2: {
        std::vector<float> lengths;
        for (const auto& edge : edgeRange(*this))
            if (isHeavyBond(*this, edge))
                if (const std::optional<float> length = bondLength(*this, edge))
                    lengths.push_back(*length);
        return meanOf(lengths);
    }
    case 3:
        return lightDepictionBondLength(*this);
    case 4:
        return medianBondLength(scalingBondSample);
    default:
        return 0.0;
    }
}

double Molecule::medianBondLength(unsigned int n) const
{
    std::vector<float> lengths;
    for (const auto& edge : edgeRange(*this)) {
        // The limit counts measured lengths, not edges visited, so skipped bonds do not use it up.
        // With n of 0 the result is 0.
        if (lengths.size() >= n)
            break;
        if (isHeavyBond(*this, edge))
            if (const std::optional<float> length = bondLength(*this, edge))
                lengths.push_back(*length);
    }
    if (lengths.empty())
        return 0.0;
    std::sort(lengths.begin(), lengths.end());
    // For an even count this takes the upper of the two middle values: 1.0, 1.2, 1.4 and 1.6 give
    // 1.4.
    return lengths[lengths.size() / 2];
}

LayoutRect Molecule::boundingRect() const
{
    bool any = false;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    for (std::size_t vertex = 0; vertex < atomCount(); ++vertex) {
        const XYCoordinate* position = definedPosition(m_graph[vertex]);
        if (!position)
            continue;
        if (!any) {
            any = true;
            minX = position->x();
            minY = position->y();
            // The margin gives a drawing with a single positioned atom a small non-zero size. It
            // is added for the first atom only, so atoms at x 0 and then 2 give a width of 2, not
            // 2.001.
            maxX = position->x() + 0.001f;
            maxY = position->y() + 0.001f;
            continue;
        }
        minX = std::min(minX, position->x());
        minY = std::min(minY, position->y());
        maxX = std::max(maxX, position->x());
        maxY = std::max(maxY, position->y());
    }
    if (!any)
        return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

bool Molecule::hasAnyDefinedPosition() const
{
    for (std::size_t vertex = 0; vertex < atomCount(); ++vertex)
        if (definedPosition(m_graph[vertex]))
            return true;
    return false;
}

void Molecule::rotate(double angleDegrees)
{
    // The centre is the centroid of the positions that exist: unset markers would pull it
    // towards the origin and shift the whole drawing.
    std::vector<XYCoordinate> positions;
    for (std::size_t vertex = 0; vertex < atomCount(); ++vertex)
        if (const XYCoordinate* position = definedPosition(m_graph[vertex]))
            positions.push_back(*position);
    if (positions.empty())
        return;
    // Computed once before any atom moves, so that all of them turn about the same point.
    const XYCoordinate centre = centroidOf(positions);
    const auto radians = static_cast<float>(std::numbers::pi_v<float> * angleDegrees / 180.0);
    for (std::size_t vertex = 0; vertex < atomCount(); ++vertex)
        if (const AtomPtr& atom = m_graph[vertex])
            atom->position().rotateAbout(radians, centre);
}

bool Molecule::orientByBondAngles()
{
    constexpr float pi = std::numbers::pi_v<float>;
    std::optional<float> best;
    for (const auto& edge : edgeRange(*this)) {
        if (!isHeavyBond(*this, edge))
            continue;
        const XYCoordinate* source = definedPosition(edgeSourceAtom(*this, edge));
        const XYCoordinate* target = definedPosition(edgeTargetAtom(*this, edge));
        if (!source || !target)
            continue;
        const float dx = target->x() - source->x();
        // A heavy bond that already lies exactly along an axis stops the whole search, even when
        // an earlier bond had proposed an angle. The two zero tests also keep the divisions below
        // well defined.
        if (dx == 0.0f)
            return false;
        const float dy = target->y() - source->y();
        if (dy == 0.0f)
            return false;
        // Only bonds within about 7 degrees of an axis are candidates. The signs are chosen so
        // that equal tilts in the same direction agree: (10, 1) gives about 5.7 degrees off the
        // horizontal, and (-1, 10) gives the same off the vertical. A diagonal such as (5, 5) has
        // ratio 1 and is skipped.
        const float ratio = std::fabs(dx / dy);
        float angle = 0.0f;
        if (ratio > 8.0f)
            angle = std::atan(dy / dx) * 180.0f / pi;
        else if (ratio < 0.125f)
            angle = -std::atan(dx / dy) * 180.0f / pi;
        else
            continue;
        // The smallest tilt wins, so the drawing is turned as little as possible; on a tie the
        // earlier edge stays.
        if (!best || std::fabs(angle) < std::fabs(*best))
            best = angle;
    }
    // A tilt under half a degree is left alone, and false tells the caller that nothing moved.
    if (!best || std::fabs(*best) < 0.5f)
        return false;
    rotate(*best);
    return true;
}

} // namespace corvane
