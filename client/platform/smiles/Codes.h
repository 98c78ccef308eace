#pragma once

/// Numeric codes that the parser passes to its callback.
namespace smiles {

/// Parser modes: plain SMILES syntax, or the full SMARTS language.
enum class Mode : int
{
    Smiles = 0,
    Smarts = 1,
};

/// Codes of `onAtomPrimitive (code, value)`.
enum AtomPrimitive : int
{
    AnyAtom = 8,            ///< "*"; value 1
    AromaticAtom = 10,      ///< "a"; value 1
    AliphaticAtom = 11,     ///< "A"; value 1
    InRing = 12,            ///< "R" or "r" without a number; value 1
    NotInRing = 13,         ///< "R0" or "r0"; value 0
    MassNumber = 14,        ///< a number standing alone
    AtomicNumber = 15,      ///< "#n"
    AromaticElement = 16,   ///< lower-case element symbol; value the atomic number
    AliphaticElement = 17,  ///< upper-case element symbol; value the atomic number
    Degree = 18,            ///< "D", "Dn"
    Valence = 19,           ///< "v", "vn"
    Connectivity = 20,      ///< "X", "Xn"
    TotalHydrogens = 21,    ///< "H", "Hd"
    ImplicitHydrogens = 22, ///< "h", "hd"
    RingCount = 23,         ///< "Rn", n >= 1
    RingSize = 24,          ///< "rn", n >= 1
    RingConnectivity = 25,  ///< "x", "xn"
    Charge = 26,            ///< "+", "++", "+n", "-", "--", "-n"; value the signed charge
    Chirality = 27,         ///< value a `ChiralityValue`
    AtomClass = 28,         ///< ":n", n >= 1
};

/// Values of the `Chirality` primitive.
enum ChiralityValue : int
{
    Anticlockwise = 1,              ///< "@"
    AnticlockwiseOrUnspecified = 2, ///< "@?"
    Clockwise = 3,                  ///< "@@"
    ClockwiseOrUnspecified = 4,     ///< "@@?"
};

/// Codes of `onBondPrimitive (code)`.
enum BondPrimitive : int
{
    AnyBond = 29,           ///< "~"
    SingleBond = 31,        ///< "-"
    DoubleBond = 32,        ///< "="
    TripleBond = 33,        ///< "#"
    QuadrupleBond = 34,     ///< "$"
    AromaticBond = 35,      ///< ":"
    UpBond = 36,            ///< "/"
    DownBond = 37,          ///< "\"
    RingBond = 38,          ///< "@"
    UpOrUnspecified = 39,   ///< "/?"
    DownOrUnspecified = 40, ///< "\?"
};

/// Codes of `onAtomOperator (code)` and `onBondOperator (code)`.
enum Operator : int
{
    Not = 1,     ///< "!"
    HighAnd = 2, ///< "&", and primitives written side by side
    LowAnd = 4,  ///< ";"
    Or = 7,      ///< ","
};

/// Chirality class passed to `onChirality`.
inline constexpr int tetrahedralClass = 1;

/// Stands for a hydrogen written inside a chiral atom's brackets in the neighbour list of
/// `onChirality`.
inline constexpr int hydrogenPlaceholder = 2147483647;

/// Largest number of branches and recursive SMARTS open at the same time.
inline constexpr int maxNestingDepth = 1000;

/// Largest number of recursive SMARTS open at the same time. Users of a query walk its nested
/// recursive SMARTS recursively (copies, archives, matching), so their depth is kept small.
inline constexpr int maxRecursionDepth = 64;

} // namespace smiles
