#include "chemistry/Coordinates.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace corvane {

namespace {

/// Reads the next whitespace-separated token as a float; false when there is none or it is not
/// one whole finite number (NaN and infinities are not positions).
bool readFloatToken(std::istream& in, float& value)
{
    std::string token;
    if (!(in >> token))
        return false;
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+')
        ++begin;
    float parsed = 0.0f;
    const auto [last, error] = std::from_chars(begin, end, parsed);
    if (error != std::errc() || last != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

bool floatsNearlyEqual(float a, float b)
{
    if (a == b)
        return true;
    const double da = a;
    const double db = b;
    // A NaN makes the comparison false.
    return std::fabs(da - db) / (std::fabs(da) + std::fabs(db)) < 0.00001;
}

bool XYCoordinate::differs(const XYCoordinate& other) const
{
    return !(floatsNearlyEqual(m_x, other.m_x) && floatsNearlyEqual(m_y, other.m_y));
}

void XYCoordinate::rotateAbout(float angle, const XYCoordinate& centre)
{
    if (isUndefined())
        return;
    const float t = -angle;
    const float dx = m_x - centre.m_x;
    const float dy = m_y - centre.m_y;
    const float cosine = std::cos(t);
    const float sine = std::sin(t);
    m_x = cosine * dx - sine * dy + centre.m_x;
    m_y = cosine * dy + sine * dx + centre.m_y;
}

float distanceBetween(const XYCoordinate& a, const XYCoordinate& b)
{
    const float dy = a.y() - b.y();
    const float dx = a.x() - b.x();
    return std::sqrt(dy * dy + dx * dx);
}

float angleBetween(const XYCoordinate& p1, const XYCoordinate& p2, const XYCoordinate& p3,
                   const XYCoordinate& p4)
{
    const XYCoordinate u = p2.minus(p1);
    const XYCoordinate v = p4.minus(p3);
    const float lengthU = std::sqrt(u.x() * u.x() + u.y() * u.y());
    const float lengthV = std::sqrt(v.x() * v.x() + v.y() * v.y());
    if (lengthU == 0.0f || lengthV == 0.0f)
        return 0.0f;
    return std::acos((u.x() * v.x() + u.y() * v.y()) / (lengthU * lengthV));
}

XYCoordinate centroidOf(const std::vector<XYCoordinate>& points)
{
    if (points.empty())
        return {};
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const XYCoordinate& point : points) {
        sumX += point.x();
        sumY += point.y();
    }
    const auto count = static_cast<float>(points.size());
    return {sumX / count, sumY / count};
}

std::string XYZCoordinate::toText(int precision) const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << 1 << ' ';
    if (!isStorable())
        out << 1;
    else
        out << 0 << ' ' << m_x << ' ' << m_y << ' ' << m_z;
    return out.str();
}

XYZCoordinate XYZCoordinate::fromText(const std::string& text)
{
    XYZCoordinate result;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int ignored = 0;
    bool unset = true;
    if (!(in >> ignored >> unset) || unset)
        return result;
    if (readFloatToken(in, result.m_x) && readFloatToken(in, result.m_y))
        readFloatToken(in, result.m_z);
    return result;
}

} // namespace corvane
