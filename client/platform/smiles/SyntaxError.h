#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace smiles {

/// What the parser found wrong with a text.
enum class ErrorKind
{
    UnexpectedCharacter,  ///< a character that cannot stand where it is
    UnexpectedEnd,        ///< the text ends inside a token
    UnclosedBracket,      ///< "[" without "]"
    MissingOperand,       ///< an operator without a primitive on one of its sides, or "[]"
    UnmatchedBranch,      ///< "(" without ")"
    UnmatchedParenthesis, ///< ")" without "("
    EmptyBranch,          ///< "()"
    TrailingBond,         ///< a bond that no atom or ring-bond number follows
    MisplacedBond,        ///< a bond without an atom before it
    MisplacedRingBond,    ///< a ring-bond number that does not follow an atom
    MisplacedDot,         ///< "." that does not stand between two atoms
    UnmatchedRingBond,    ///< a ring-bond number opened and never closed
    RingBondToSelf,       ///< a ring bond closed on the atom that opened it
    DuplicateBond,        ///< a ring bond between two atoms that are bonded already
    ConflictingRingBond,  ///< different bonds written at the two ends of one ring bond
    ChiralNeighbourCount, ///< a chiral atom without four neighbours (or three and a lone pair)
    ChiralHydrogenCount,  ///< a chiral atom with more than one hydrogen
    NestingTooDeep,       ///< more branches and recursive SMARTS open than allowed
    NumberTooLarge,       ///< a number with more digits than the parser reads
    UnclosedRecursive,    ///< "$(" without ")"
    EmptyRecursive,       ///< "$()"
    TextTooLong,          ///< a text too long to number its atoms
};

constexpr const char* errorText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::UnexpectedCharacter:
        return "unexpected character";
    case ErrorKind::UnexpectedEnd:
        return "unexpected end of text";
    case ErrorKind::UnclosedBracket:
        return "bracket atom not closed";
    case ErrorKind::MissingOperand:
        return "operator or bracket without a primitive";
    case ErrorKind::UnmatchedBranch:
        return "branch not closed";
    case ErrorKind::UnmatchedParenthesis:
        return "closing parenthesis without a branch";
    case ErrorKind::EmptyBranch:
        return "empty branch";
    case ErrorKind::TrailingBond:
        return "bond without a following atom";
    case ErrorKind::MisplacedBond:
        return "bond without a preceding atom";
    case ErrorKind::MisplacedRingBond:
        return "ring-bond number not after an atom";
    case ErrorKind::MisplacedDot:
        return "dot not between two atoms";
    case ErrorKind::UnmatchedRingBond:
        return "ring bond not closed";
    case ErrorKind::RingBondToSelf:
        return "ring bond from an atom to itself";
    case ErrorKind::DuplicateBond:
        return "second bond between the same two atoms";
    case ErrorKind::ConflictingRingBond:
        return "different bonds at the two ends of a ring bond";
    case ErrorKind::ChiralNeighbourCount:
        return "chiral atom without four neighbours (or three and a lone pair)";
    case ErrorKind::ChiralHydrogenCount:
        return "chiral atom with more than one hydrogen";
    case ErrorKind::NestingTooDeep:
        return "branches or recursive SMARTS nested too deeply";
    case ErrorKind::NumberTooLarge:
        return "number too large";
    case ErrorKind::UnclosedRecursive:
        return "recursive SMARTS not closed";
    case ErrorKind::EmptyRecursive:
        return "empty recursive SMARTS";
    case ErrorKind::TextTooLong:
        return "text too long";
    }
    return "syntax error";
}

/// Thrown by the parser on a syntax error or a failed check; `position` is the 0-based offset in
/// the text of the character where the fault shows.
class SyntaxError : public std::runtime_error
{
public:
    SyntaxError(ErrorKind kind, std::size_t position)
        : std::runtime_error(std::string(errorText(kind)) + " at position " +
                             std::to_string(position)),
          m_kind(kind), m_position(position)
    {
    }

    ErrorKind kind() const noexcept { return m_kind; }
    std::size_t position() const noexcept { return m_position; }

private:
    ErrorKind m_kind;
    std::size_t m_position;
};

} // namespace smiles
