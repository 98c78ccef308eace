/*
 * Turns element symbols into atomic numbers through a table of 26 * 27 cells filled at compile
 * time from the list of symbols. Both lookups check the letters and then read one cell, so a cell
 * left at 0 is what tells the parser that no such element exists.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace smiles {

namespace detail {

// The order is the data: the symbol at index i has atomic number i + 1.
inline constexpr std::array<std::string_view, 118> elementSymbols = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
    "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh",
    "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd",
    "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re",
    "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db",
    "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};

/// Atomic numbers indexed by (upper - 'A') * 27 + (lower - 'a' + 1), or + 0 for one letter.
inline constexpr std::array<std::uint8_t, 26 * 27> elementTable = [] {
    std::array<std::uint8_t, 26 * 27> table{};
    for (std::size_t i = 0; i < elementSymbols.size(); ++i) {
        const std::string_view symbol = elementSymbols[i];
        const std::size_t second = symbol.size() == 2 ? std::size_t(symbol[1] - 'a' + 1) : 0;
        // "Cl" is at index 16, so cell 2 * 27 + 12 = 66 gets 17; "C" goes to cell 54.
        table[std::size_t(symbol[0] - 'A') * 27 + second] = std::uint8_t(i + 1);
    }
    return table;
}();

} // namespace detail

/// Atomic number of a one-letter element symbol ("C"), 0 when there is none.
constexpr int elementNumber(char upper)
{
    if (upper < 'A' || upper > 'Z')
        return 0;
    return detail::elementTable[std::size_t(upper - 'A') * 27];
}

/// Atomic number of a two-letter element symbol ("Cl"), 0 when there is none.
constexpr int elementNumber(char upper, char lower)
{
    // The range check keeps the index inside the table; a '\0' from past the end of the text gives
    // 0 here.
    if (upper < 'A' || upper > 'Z' || lower < 'a' || lower > 'z')
        return 0;
    return detail::elementTable[std::size_t(upper - 'A') * 27 + std::size_t(lower - 'a' + 1)];
}

static_assert(elementNumber('H') == 1 && elementNumber('U') == 92 &&
              elementNumber('C', 'l') == 17 && elementNumber('F', 'e') == 26 &&
              elementNumber('O', 'g') == 118 && elementNumber('C', 'h') == 0 &&
              elementNumber('D') == 0);

} // namespace smiles
