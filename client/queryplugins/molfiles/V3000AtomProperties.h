#pragma once

// The KEY=value properties of V3000 atom lines, one table for both V3000 readers: each key with
// the rule its values keep, what a molecule atom takes of it and what a query atom takes of it.
// A line shorter than an atom line, or a taken value that breaks its rule, refuses the record;
// a key a reader does not take is passed over, as are keys that are in no row.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {
class Atom;
}

/// Tokens of an atom line at the least: "M", "V30", index, type, x, y, z, atom-atom map.
inline constexpr std::size_t v3000AtomLineTokens = 8;

/// What the molecule reader takes of an atom line's properties.
struct MoleculeAtomValues
{
    explicit MoleculeAtomValues(corvane::Atom& atom) : atom(atom) {}

    corvane::Atom& atom;
    /// "CFG=", 0 when none.
    int parity = 0;
};

/// What the query reader takes of an atom line's properties (and of V2000 lines alike).
struct QueryAtomValues
{
    std::optional<int> charge;
    std::optional<int> hydrogens;
    /// Total valence: bond orders plus hydrogens.
    std::optional<int> valence;
    std::optional<int> mass;
};

/// One property key of V3000 atom lines. Rows are made with every member given.
struct V3000AtomProperty
{
    using Accepts = bool (*)(int value);
    using ToMolecule = void (*)(MoleculeAtomValues& atom, int value);
    using ToQuery = void (*)(QueryAtomValues& atom, int value);

    constexpr V3000AtomProperty(const char* key, bool decimalsRounded, Accepts accepts,
                                ToMolecule toMolecule, ToQuery toQuery)
        : key(key), decimalsRounded(decimalsRounded), accepts(accepts), toMolecule(toMolecule),
          toQuery(toQuery)
    {
    }

    /// The key before "=".
    const char* key;
    /// A decimal value is taken rounded to the nearest integer; otherwise only integers read.
    bool decimalsRounded;
    /// The rule its values keep; an empty value reads as 0.
    Accepts accepts;
    /// takenByNoMolecule for a key molecules do not keep.
    ToMolecule toMolecule;
    /// takenByNoQuery for a key queries do not keep.
    ToQuery toQuery;
};

void takenByNoMolecule(MoleculeAtomValues& atom, int value);
void takenByNoQuery(QueryAtomValues& atom, int value);

/// The rows of the table.
std::span<const V3000AtomProperty> v3000AtomProperties();

/// The properties of an atom line (tokens after the atom-atom map) that molecules take, later
/// tokens of a key over earlier ones; false when one of them breaks its rule.
bool readV3000AtomProperties(const std::vector<std::string>& tokens, MoleculeAtomValues& atom);
/// The same for the properties queries take.
bool readV3000AtomProperties(const std::vector<std::string>& tokens, QueryAtomValues& atom);
