#pragma once

// The text of written SMARTS expressions read back token by token: element symbols, the
// aromaticity placeholders, primitive counts and what may stand side by side.

#include <cstddef>
#include <string>

/// Lower-case symbols that the SMARTS reader reads as aromatic elements.
std::string aromaticSymbol(int atomicNumber);

/// The standard symbol when the reader reads it back as that element inside brackets; never
/// hydrogen, whose "H" would read as a hydrogen count.
std::string aliphaticSymbol(int atomicNumber);

/// Number of primitives of an expression without "," and ";" (an "!" belongs to its primitive);
/// 2 stands for "more than one".
int primitiveCount(const std::string& text);

/// Position of the first hydrogen-count "H" outside recursive parts; npos when there is none.
std::size_t firstHydrogenCount(const std::string& text);

/// Texts that SMARTS reads as an atom outside brackets.
bool isBareAtomText(const std::string& text);

/// Organic-subset symbols, which read outside brackets as the element with that aromaticity,
/// as they do inside brackets.
bool isOrganicSymbolText(const std::string& text);
/// B, C, N, O, P, S: the elements of the organic subset.
bool isOrganicElement(int element);

bool containsOutsideRecursion(const std::string& text, const std::string& needle);

/// Appends a piece of expression text, with an explicit "&" where the two would otherwise read
/// as one element symbol ("F" then "r5" would read as francium).
void appendSmartsPiece(std::string& text, const std::string& piece);
/// Turns the aromaticity placeholders into "a"/"A", or merges one into the single plain
/// atomic-number primitive of its token. Recursive parts "$(...)" are left as they are.
std::string resolveAromaticityPlaceholders(const std::string& text);
/// The symbol of the atomic number of "#n"; empty when it names no element.
std::string numberPrimitiveSymbol(const std::string& primitive);
