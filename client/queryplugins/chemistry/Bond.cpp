/*
 * Answers questions about bond type codes by comparisons and switches on plain ints, so that codes
 * outside the enum get an answer too.
 */
#include "chemistry/Bond.h"

namespace corvane {

Bond::~Bond() = default;

const char* Bond::get_key() const
{
    // Returns the name registered by the export key in Bond.h.
    return boost::serialization::guid<Bond>();
}

bool Bond::isAromaticType() const
{
    return isAromaticBondType(m_type);
}

bool isAromaticBondType(int type)
{
    return type == Bond::Aromatic || type == Bond::AromaticSingle || type == Bond::AromaticDouble;
}

bool bondTypesEquivalent(int a, int b)
{
    // Thus 5 matches 20, while 1 does not match 20 although both have bond order 1.
    if (isAromaticBondType(a) && isAromaticBondType(b))
        return true;
    return a == b;
}

int bondOrder(int type)
{
    switch (type) {
    case Bond::Single:
    case Bond::AromaticSingle:
        return 1;
    case Bond::Double:
    case Bond::AromaticDouble:
        return 2;
    case Bond::Triple:
        return 3;
    case Bond::Quadruple:
        return 4;
    // Aromatic lands here, as it has no whole-number order of its own.
    default:
        return 0;
    }
}

std::string bondTypeSmartsSymbol(int type)
{
    switch (type) {
    case Bond::Single:
        return "-";
    case Bond::Double:
        return "=";
    case Bond::Triple:
        return "#";
    case Bond::Quadruple:
        return "$";
    case Bond::Aromatic:
    case Bond::AromaticSingle:
    case Bond::AromaticDouble:
        return ":";
    default:
        return {};
    }
}

} // namespace corvane
