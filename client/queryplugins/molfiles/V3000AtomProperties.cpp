/*
 * Turns the KEY=value tokens of a V3000 atom line into settings on a molecule atom or a query
 * atom. Both public readers run one template over the same table and differ in the setter column
 * they pass and in the placeholder that marks a key as not taken. A value is parsed, checked by
 * its row's rule and then stored at once, so when a later token fails and the result is false,
 * values stored before it stay set.
 */
#include "molfiles/V3000AtomProperties.h"

#include "chemistry/Atom.h"
#include "chemistry/Elements.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

using corvane::Atom;

namespace {

bool anyValue(int)
{
    return true;
}

/// 0 for the element's natural mass; the model's unset mass number and beyond cannot be held.
bool massNumberInRange(int mass)
{
    return mass >= 0 && mass < corvane::unsetMassNumber;
}

/// -1 stands for none, 0 for unspecified.
bool countOrNone(int count)
{
    return count >= -1;
}

void chargeToMolecule(MoleculeAtomValues& atom, int charge)
{
    atom.atom.setFormalCharge(charge);
}

void massToMolecule(MoleculeAtomValues& atom, int mass)
{
    // 0 means natural mass, so no isotope is set for it.
    if (mass > 0)
        atom.atom.setIsotope(corvane::Isotope(atom.atom.elementType(), mass));
}

void parityToMolecule(MoleculeAtomValues& atom, int parity)
{
    atom.parity = parity;
}

void chargeToQuery(QueryAtomValues& atom, int charge)
{
    // CHG=0 puts no condition on the charge and clears one set by an earlier CHG token.
    atom.charge = charge != 0 ? std::optional<int>(charge) : std::nullopt;
}

void massToQuery(QueryAtomValues& atom, int mass)
{
    atom.mass = mass > 0 ? std::optional<int>(mass) : std::nullopt;
}

/// A count whose -1 means none: -1 gives 0, 0 gives no count.
std::optional<int> countOf(int value)
{
    // Tested before -1 is mapped to 0: HCOUNT=0 leaves the count open, HCOUNT=-1 asks for exactly
    // 0 and HCOUNT=2 for 2.
    if (value == 0)
        return std::nullopt;
    return value == -1 ? 0 : value;
}

void hydrogensToQuery(QueryAtomValues& atom, int hydrogens)
{
    atom.hydrogens = countOf(hydrogens);
}

void valenceToQuery(QueryAtomValues& atom, int valence)
{
    atom.valence = countOf(valence);
}

constexpr std::array rows = {
    V3000AtomProperty{"CHG", false, anyValue, chargeToMolecule, chargeToQuery},
    V3000AtomProperty{"MASS", true, massNumberInRange, massToMolecule, massToQuery},
    V3000AtomProperty{"CFG", false, anyValue, parityToMolecule, takenByNoQuery},
    V3000AtomProperty{"HCOUNT", false, countOrNone, takenByNoMolecule, hydrogensToQuery},
    V3000AtomProperty{"VAL", false, countOrNone, takenByNoMolecule, valenceToQuery},
};

// readProperties calls the rule and the setters without a null test, so an incomplete row has to
// stop the build.
constexpr bool rowsAreWhole()
{
    for (const V3000AtomProperty& row : rows)
        if (row.key == nullptr || *row.key == 0 || row.accepts == nullptr ||
            row.toMolecule == nullptr || row.toQuery == nullptr)
            return false;
    return true;
}

// The undefined-behaviour sanitizer takes a function's address for a run-time value.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(rowsAreWhole(), "every V3000 atom property needs its key, rule and both setters");
#endif

/// The value text as an integer: whole text, an optional sign; a decimal rounded when allowed.
std::optional<int> propertyValue(std::string_view text, bool decimalsRounded)
{
    if (text.empty())
        return 0;
    std::string_view digits = text;
    // std::from_chars takes a leading minus but no plus, so "+1" would fail without this.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end test refuses trailing text: "12abc" parses as 12 but stops early.
    if (error == std::errc() && end == digits.data() + digits.size())
        return value;
    if (!decimalsRounded)
        return std::nullopt;
    // std::strtod needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    char* decimalEnd = nullptr;
    const double decimal = std::strtod(copy.c_str(), &decimalEnd);
    // Infinities, NaN and values beyond int are refused before the conversion. MASS=12.011 passes
    // and gives 12, 13.6 gives 14.
    if (decimalEnd != copy.c_str() + copy.size() || !std::isfinite(decimal) ||
        std::fabs(decimal) > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(std::lround(decimal));
}

template <class Values, class Setter>
bool readProperties(const std::vector<std::string>& tokens, Values& values,
                    Setter V3000AtomProperty::*setter, Setter notTaken)
{
    for (std::size_t index = v3000AtomLineTokens; index < tokens.size(); ++index) {
        const std::string_view token = tokens[index];
        const std::size_t equals = token.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = token.substr(0, equals);
        for (const V3000AtomProperty& row : rows) {
            // Skipped before the value is parsed, so a malformed HCOUNT does not make the molecule
            // reader refuse the line.
            if (key != row.key || row.*setter == notTaken)
                continue;
            const std::optional<int> value =
                propertyValue(token.substr(equals + 1), row.decimalsRounded);
            if (!value || !row.accepts(*value))
                return false;
            (row.*setter)(values, *value);
        }
    }
    return true;
}

} // namespace

// Its address is what readProperties compares with, so rows must name this very function to have
// their key passed over.
void takenByNoMolecule(MoleculeAtomValues&, int) {}

void takenByNoQuery(QueryAtomValues&, int) {}

std::span<const V3000AtomProperty> v3000AtomProperties()
{
    // The table has static storage, so the span stays valid after the call.
    return rows;
}

bool readV3000AtomProperties(const std::vector<std::string>& tokens, MoleculeAtomValues& atom)
{
    return readProperties(tokens, atom, &V3000AtomProperty::toMolecule,
                          V3000AtomProperty::ToMolecule(takenByNoMolecule));
}

bool readV3000AtomProperties(const std::vector<std::string>& tokens, QueryAtomValues& atom)
{
    return readProperties(tokens, atom, &V3000AtomProperty::toQuery,
                          V3000AtomProperty::ToQuery(takenByNoQuery));
}
