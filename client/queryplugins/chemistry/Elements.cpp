#include "chemistry/Elements.h"

#include <array>
#include <string_view>

namespace corvane {

namespace {

constexpr int elementCount = 118;

// Index 0 is unused so that the atomic number indexes the tables.
constexpr std::array<std::string_view, elementCount + 1> symbols = {
    "",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",   "F",  "Ne",  "Na", "Mg",  "Al",  "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",   "Cr", "Mn",  "Fe", "Co",  "Ni",  "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr",  "Y",  "Zr",  "Nb", "Mo",  "Tc",  "Ru",
    "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",   "Xe", "Cs",  "Ba", "La",  "Ce",  "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er",  "Tm", "Yb",  "Lu", "Hf",  "Ta",  "W",
    "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi",  "Po", "At",  "Rn", "Fr",  "Ra",  "Ac",
    "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf",  "Es", "Fm",  "Md", "No",  "Lr",  "Rf",
    "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Uut", "Fl", "Uup", "Lv", "Uus", "Uuo",
};

constexpr std::array<std::string_view, elementCount + 1> names = {
    "",           "hydrogen",     "helium",        "lithium",     "beryllium",   "boron",
    "carbon",     "nitrogen",     "oxygen",        "fluorine",    "neon",        "sodium",
    "magnesium",  "aluminium",    "silicon",       "phosphorus",  "sulphur",     "chlorine",
    "argon",      "potassium",    "calcium",       "scandium",    "titanium",    "vanadium",
    "chromium",   "manganese",    "iron",          "cobalt",      "nickel",      "copper",
    "zinc",       "gallium",      "germanium",     "arsenic",     "selenium",    "bromine",
    "krypton",    "rubidium",     "strontium",     "yttrium",     "zirconium",   "niobium",
    "molybdenum", "technetium",   "ruthenium",     "rhodium",     "palladium",   "silver",
    "cadmium",    "indium",       "tin",           "antimony",    "tellurium",   "iodine",
    "xenon",      "caesium",      "barium",        "lanthanum",   "cerium",      "praseodymium",
    "neodymium",  "promethium",   "samarium",      "europium",    "gadolinium",  "terbium",
    "dysprosium", "holmium",      "erbium",        "thulium",     "ytterbium",   "lutetium",
    "hafnium",    "tantalum",     "tungsten",      "rhenium",     "osmium",      "iridium",
    "platinum",   "gold",         "mercury",       "thallium",    "lead",        "bismuth",
    "polonium",   "astatine",     "radon",         "francium",    "radium",      "actinium",
    "thorium",    "protactinium", "uranium",       "neptunium",   "plutonium",   "americium",
    "curium",     "berkelium",    "californium",   "einsteinium", "fermium",     "mendelevium",
    "nobelium",   "lawrencium",   "rutherfordium", "dubnium",     "seaborgium",  "bohrium",
    "hassium",    "meitnerium",   "damstadium",    "roentgenium", "copernicium", "ununtrium",
    "flerovium",  "ununpentium",  "livermorium",   "ununseptium", "ununoctium",
};

constexpr std::array<int, elementCount + 1> defaultMasses = {
    0,   1,   4,   7,   9,   11,  12,  14,  16,  19,  20, // 1-10
    23,  24,  27,  28,  31,  32,  35,  40,  39,  40,      // 11-20
    45,  48,  51,  52,  55,  56,  59,  59,  64,  65,      // 21-30
    70,  73,  75,  79,  80,  84,  85,  88,  89,  91,      // 31-40
    93,  96,  98,  101, 103, 106, 108, 112, 115, 119,     // 41-50
    122, 128, 127, 131, 133, 137, 139, 140, 141, 144,     // 51-60
    145, 150, 152, 157, 159, 163, 165, 167, 169, 173,     // 61-70
    175, 178, 181, 184, 186, 190, 192, 195, 197, 201,     // 71-80
    204, 207, 209, 209, 210, 222, 223, 226, 227, 232,     // 81-90
    231, 238, 237, 244, 243, 247, 247, 251, 252, 257,     // 91-100
    258, 259, 262, 261, 262, 263, 262, 265, 278, 281,     // 101-110
    281, 285, 286, 289, 289, 293, 294, 294,               // 111-118
};

bool isAtomicNumber(int code)
{
    return code >= 1 && code <= elementCount;
}

} // namespace

int elementAtomicNumber(ElementType type)
{
    if (isAtomicNumber(type))
        return type;
    if (type == Deuterium || type == Tritium)
        return 1;
    return 0;
}

ElementType elementTypeFromAtomicNumber(int atomicNumber)
{
    return isAtomicNumber(atomicNumber) ? static_cast<ElementType>(atomicNumber) : NoElement;
}

std::string elementSymbol(ElementType type)
{
    if (isAtomicNumber(type))
        return std::string(symbols[type]);
    switch (type) {
    case AnyAtom:
        return "*";
    case Deuterium:
        return "D";
    case Tritium:
        return "T";
    default:
        return {};
    }
}

ElementType elementTypeFromSymbol(const std::string& symbol)
{
    for (int number = 1; number <= elementCount; ++number)
        if (symbols[number] == symbol)
            return static_cast<ElementType>(number);
    if (symbol == "D")
        return Deuterium;
    if (symbol == "T")
        return Tritium;
    return AnyAtom;
}

std::string elementName(ElementType type)
{
    if (isAtomicNumber(type))
        return std::string(names[type]);
    switch (type) {
    case AnyAtom:
        return "*";
    case Deuterium:
        return "deuterium";
    case Tritium:
        return "tritium";
    default:
        return {};
    }
}

int defaultMassNumber(ElementType type)
{
    if (isAtomicNumber(type))
        return defaultMasses[type];
    if (type == Deuterium)
        return 2;
    if (type == Tritium)
        return 3;
    return 0;
}

Isotope isotopeFromText(const std::string& text)
{
    return {elementTypeFromSymbol(text), unsetMassNumber};
}

} // namespace corvane
