#include "smarts/SmartsWriter.h"

#include <algorithm>

SmartsWriter::SmartsWriter(std::uint32_t flags)
    : m_unrepresentableCodes{UnwritableAtomConstraint, UnwritableBondConstraint,
                             UnwritableSubstructureConstraint},
      m_flags(flags)
{
}

SmartsWriter::~SmartsWriter() = default;

void SmartsWriter::recordDroppedCode(int code)
{
    m_droppedCodes.push_back(code);
    if (std::find(m_unrepresentableCodes.begin(), m_unrepresentableCodes.end(), code) !=
        m_unrepresentableCodes.end())
        ++m_unrepresentableCount;
}

void SmartsWriter::recordDroppedCodes(const SmartsWriter& other)
{
    for (const int code : other.m_droppedCodes)
        recordDroppedCode(code);
}

void SmartsWriter::clearDroppedCodes()
{
    m_droppedCodes.clear();
    m_unrepresentableCount = 0;
}

std::string smartsErrorText(int code)
{
    switch (static_cast<unsigned int>(code)) {
    case NoSmartsError:
        return "No Error";
    case UnwritableAtomConstraint:
        return "Could not write atom constraint";
    case UnwritableBondConstraint:
        return "Could not write bond constraint";
    case UnwritableSubstructureConstraint:
        return "Could not write substructure constraint";
    case ChiralityHydrogenCountConflict:
        return "Chirality constraint was not consistent with a\nhydrogen count constraint";
    case InsufficientChiralNeighbours:
        return "Insufficient atoms to define tetrahedral chirality";
    case TooManyChiralNeighbours:
        return "Too many neighbours on chiral atom";
    case UnwritableDoubleBondStereo:
        return "Could not write a double bond stereo configuration";
    case UnnegatableIsotope:
        return "Could not negate isotope";
    default:
        return "Unknown Error Condition";
    }
}
