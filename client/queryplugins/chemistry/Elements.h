#pragma once

// Element codes, their symbols, names and default mass numbers, and isotopes.

#include "chemistry/ArchiveVersion.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>

#include <string>

namespace corvane {

class ByteStreamReader;
class ByteStreamWriter;

/// Element code: 1 to 118 are atomic numbers; the named values are the special codes.
enum ElementType : int
{
    Hydrogen = 1,
    NoElement = 1000,
    AnyAtom = 1001,
    Deuterium = 1002,
    Tritium = 1003,
};

/// Mass number that means "natural element".
inline constexpr int unsetMassNumber = 1000;

/// Atomic number for 1 to 118, 1 for deuterium and tritium, 0 otherwise.
int elementAtomicNumber(ElementType type);
/// The number itself for 1 to 118, NoElement otherwise.
ElementType elementTypeFromAtomicNumber(int atomicNumber);
/// Case-sensitive symbol ("*" for AnyAtom, "D", "T"); empty for codes without one.
std::string elementSymbol(ElementType type);
/// Exact, case-sensitive lookup; any text that is no symbol (including "*") gives AnyAtom.
ElementType elementTypeFromSymbol(const std::string& symbol);
/// Lower-case English name; empty for codes without one.
std::string elementName(ElementType type);
/// Mass number taken for an atom of the element whose own mass number is unset; 0 for codes
/// without one.
int defaultMassNumber(ElementType type);

class Isotope
{
public:
    /// Any atom with an unset mass number.
    Isotope() = default;
    Isotope(ElementType elementType, int massNumber)
        : m_elementType(elementType), m_massNumber(massNumber)
    {
    }

    ElementType elementType() const { return m_elementType; }
    int massNumber() const { return m_massNumber; }
    bool hasUnsetMass() const { return m_massNumber == unsetMassNumber; }

    bool equals(const Isotope& other) const { return *this == other; }
    bool operator==(const Isotope&) const = default;

    /// Byte-stream record, version 1. Throws std::out_of_range when the element code does
    /// not fit its u16 field (nothing is written then).
    static void write(const Isotope& isotope, ByteStreamWriter& writer);
    static void read(Isotope& isotope, ByteStreamReader& reader);

private:
    friend class boost::serialization::access;
    template <class Archive> void save(Archive& archive, const unsigned int /*version*/) const
    {
        const int elementType = m_elementType;
        archive& elementType;
        archive& m_massNumber;
    }
    template <class Archive> void load(Archive& archive, const unsigned int version)
    {
        refuseNewerClassVersion<Isotope>(version, "corvane::Isotope");
        int elementType = 0;
        archive& elementType;
        archive& m_massNumber;
        m_elementType = static_cast<ElementType>(elementType);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    ElementType m_elementType = AnyAtom;
    int m_massNumber = unsetMassNumber;
};

/// The whole text read as one element symbol, with an unset mass number.
Isotope isotopeFromText(const std::string& text);

} // namespace corvane

BOOST_CLASS_VERSION(corvane::Isotope, 0)
