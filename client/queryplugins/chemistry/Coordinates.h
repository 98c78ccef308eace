#pragma once

// 2D and 3D atom positions with a marker value for an absent position.

#include "chemistry/ArchiveVersion.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/version.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace corvane {

/// Component value that marks a position as absent: the smallest normal float (2^-126).
inline constexpr float unsetCoordinate = std::numeric_limits<float>::min();

/// True when a equals b, or when |a - b| / (|a| + |b|) is below 1e-5. NaN equals nothing.
bool floatsNearlyEqual(float a, float b);

class XYCoordinate
{
public:
    /// The unset position.
    XYCoordinate() = default;
    XYCoordinate(float x, float y) : m_x(x), m_y(y) {}

    float& x() { return m_x; }
    float& y() { return m_y; }
    float x() const { return m_x; }
    float y() const { return m_y; }

    /// True when either component is the unset marker.
    bool isUndefined() const { return m_x == unsetCoordinate || m_y == unsetCoordinate; }
    bool isDefined() const { return !isUndefined(); }
    /// Defined with finite components: the positions that stored forms hold (they store any
    /// other as unset, since their readers take no NaN or infinity for a position).
    bool isStorable() const { return isDefined() && std::isfinite(m_x) && std::isfinite(m_y); }

    /// False when both components are nearly equal to the other point's.
    bool differs(const XYCoordinate& other) const;

    XYCoordinate scaled(float factor) const { return {m_x * factor, m_y * factor}; }
    XYCoordinate plus(const XYCoordinate& other) const
    {
        return {m_x + other.m_x, m_y + other.m_y};
    }
    XYCoordinate minus(const XYCoordinate& other) const
    {
        return {m_x - other.m_x, m_y - other.m_y};
    }
    void subtract(const XYCoordinate& other)
    {
        m_x -= other.m_x;
        m_y -= other.m_y;
    }

    /// Rotates the point in place about the centre, clockwise for a positive angle in a
    /// y-up frame; an undefined point stays as it is.
    void rotateAbout(float angle, const XYCoordinate& centre);

    bool operator==(const XYCoordinate&) const = default;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        if constexpr (Archive::is_loading::value)
            refuseNewerClassVersion<XYCoordinate>(version, "corvane::XYCoordinate");
        archive& m_x;
        archive& m_y;
    }

    float m_x = unsetCoordinate;
    float m_y = unsetCoordinate;
};

float distanceBetween(const XYCoordinate& a, const XYCoordinate& b);
/// Angle in radians (0 to pi) between p2 - p1 and p4 - p3; 0 when either vector has length 0.
float angleBetween(const XYCoordinate& p1, const XYCoordinate& p2, const XYCoordinate& p3,
                   const XYCoordinate& p4);
/// Centroid of the points; the unset position for an empty list.
XYCoordinate centroidOf(const std::vector<XYCoordinate>& points);

class XYZCoordinate
{
public:
    /// The unset position.
    XYZCoordinate() = default;
    XYZCoordinate(float x, float y, float z) : m_x(x), m_y(y), m_z(z) {}

    float& x() { return m_x; }
    float& y() { return m_y; }
    float& z() { return m_z; }
    float x() const { return m_x; }
    float y() const { return m_y; }
    float z() const { return m_z; }

    /// True when any component is the unset marker.
    bool isUnset() const
    {
        return m_x == unsetCoordinate || m_y == unsetCoordinate || m_z == unsetCoordinate;
    }
    /// Set with finite components (see XYCoordinate::isStorable).
    bool isStorable() const
    {
        return !isUnset() && std::isfinite(m_x) && std::isfinite(m_y) && std::isfinite(m_z);
    }

    /// "1 0 x y z" for a storable position, "1 1" for any other, numbers written with the
    /// given precision.
    std::string toText(int precision) const;
    /// Reads the toText form; components that cannot be read stay at the unset marker.
    static XYZCoordinate fromText(const std::string& text);

    bool operator==(const XYZCoordinate&) const = default;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& archive, const unsigned int version)
    {
        if constexpr (Archive::is_loading::value)
            refuseNewerClassVersion<XYZCoordinate>(version, "corvane::XYZCoordinate");
        archive& m_x;
        archive& m_y;
        archive& m_z;
    }

    float m_x = unsetCoordinate;
    float m_y = unsetCoordinate;
    float m_z = unsetCoordinate;
};

} // namespace corvane

BOOST_CLASS_VERSION(corvane::XYCoordinate, 0)
BOOST_CLASS_VERSION(corvane::XYZCoordinate, 0)
