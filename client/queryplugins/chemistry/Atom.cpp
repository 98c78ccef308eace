#include "chemistry/Atom.h"

namespace corvane {

namespace {

int massNumberForElement(ElementType elementType)
{
    return elementType == Deuterium || elementType == Tritium ? defaultMassNumber(elementType)
                                                              : unsetMassNumber;
}

} // namespace

Atom::Atom(ElementType elementType)
    : m_elementType(elementType), m_massNumber(massNumberForElement(elementType))
{
}

Atom::Atom(int atomicNumber) : m_elementType(elementTypeFromAtomicNumber(atomicNumber)) {}

Atom::Atom(const std::string& isotopeText)
{
    const Isotope isotope = isotopeFromText(isotopeText);
    m_elementType = isotope.elementType();
    m_massNumber = isotope.massNumber();
}

Atom::~Atom() = default;

const char* Atom::get_key() const
{
    return boost::serialization::guid<Atom>();
}

void Atom::setElementType(ElementType elementType)
{
    const int massNumber = massNumberForElement(elementType);
    if (elementType != m_elementType || massNumber != m_massNumber)
        m_changes.note();
    m_elementType = elementType;
    m_massNumber = massNumber;
}

void Atom::setIsotope(const Isotope& isotope)
{
    m_changes.note();
    m_elementType = isotope.elementType();
    m_massNumber = isotope.massNumber();
    if (m_elementType == Hydrogen && m_massNumber == 2)
        m_elementType = Deuterium;
    else if (m_elementType == Hydrogen && m_massNumber == 3)
        m_elementType = Tritium;
}

int Atom::atomicNumber() const
{
    return elementAtomicNumber(m_elementType);
}

std::string Atom::symbol() const
{
    return elementSymbol(m_elementType);
}

std::string Atom::stereoText() const
{
    if (hasStereoGroup())
        return stereoGroupLabel(m_stereoGroup);
    return rsLetter(m_cipLabel);
}

bool isHydrogenAtom(const boost::shared_ptr<Atom>& atom)
{
    return atom && atom->elementType() == Hydrogen;
}

bool isNotHydrogenAtom(const boost::shared_ptr<Atom>& atom)
{
    return !isHydrogenAtom(atom);
}

} // namespace corvane
