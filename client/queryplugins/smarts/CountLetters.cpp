/*
 * Translates between count constraints and SMARTS letters through two constant tables, one for
 * bond counts and one for hydrogen counts. Writing looks up a row by what the constraint counts
 * and yields its letter; reading looks it up by the parser's primitive code and yields the kind or
 * mode. The searches take the first matching row, so row order is part of what the tables say.
 */
#include "smarts/CountLetters.h"

#include "smiles/Codes.h"

#include <algorithm>
#include <array>

namespace {

struct BondCountLetter
{
    char letter;
    int primitiveCode; ///< 0: written only
    BondCountReading count;
};

// The first row of a letter is what it reads as. Explicit bonds in rings are written "x": a bond
// to a hydrogen is never a ring bond, so they count as all ring bonds do.
constexpr std::array<BondCountLetter, 4> bondCountLetters{{
    {'D', smiles::Degree, {BondCountConstraint::ExplicitBonds, 0}},
    {'X', smiles::Connectivity, {BondCountConstraint::AllBonds, 0}},
    {'x', smiles::RingConnectivity, {BondCountConstraint::AllBonds, 1}},
    {'x', 0, {BondCountConstraint::ExplicitBonds, 1}},
}};

struct HydrogenCountLetter
{
    char letter;
    int primitiveCode;
    HydrogenCountConstraint::Mode mode;
};

constexpr std::array<HydrogenCountLetter, 2> hydrogenCountLetters{{
    {'H', smiles::TotalHydrogens, HydrogenCountConstraint::Total},
    {'h', smiles::ImplicitHydrogens, HydrogenCountConstraint::Implicit},
}};

} // namespace

std::optional<char> bondCountLetter(const BondCountConstraint& constraint)
{
    // Kind and ring flag must both match: AllBonds with flag 1 gives 'x', with flag 0 it gives
    // 'X'. A flag other than 0 or 1 matches no row, so the result is empty.
    const auto found = std::find_if(
        bondCountLetters.begin(), bondCountLetters.end(), [&](const BondCountLetter& row) {
            return row.count.kind == constraint.countMode() &&
                   row.count.ringBondsOnly == constraint.ringBondsOnly();
        });
    if (found == bondCountLetters.end())
        return std::nullopt;
    return found->letter;
}

char hydrogenCountLetter(const HydrogenCountConstraint& constraint)
{
    const HydrogenCountConstraint::Mode mode = constraint.countsImplicitHydrogens()
                                                   ? HydrogenCountConstraint::Implicit
                                                   : HydrogenCountConstraint::Total;
    // The result is dereferenced without an end test because mode is now either Implicit or Total
    // and both have a row. Removing one of those rows would break this.
    return std::find_if(hydrogenCountLetters.begin(), hydrogenCountLetters.end(),
                        [&](const HydrogenCountLetter& row) { return row.mode == mode; })
        ->letter;
}

std::optional<BondCountReading> bondCountOfPrimitive(int primitiveCode)
{
    const auto found = std::find_if(
        bondCountLetters.begin(), bondCountLetters.end(),
        [&](const BondCountLetter& row) { return row.primitiveCode == primitiveCode; });
    // Code 0 marks a row that is written only, so a search for 0 does find a row; this test keeps
    // it from being returned as a reading.
    if (primitiveCode == 0 || found == bondCountLetters.end())
        return std::nullopt;
    return found->count;
}

std::optional<HydrogenCountConstraint::Mode> hydrogenCountOfPrimitive(int primitiveCode)
{
    const auto found = std::find_if(
        hydrogenCountLetters.begin(), hydrogenCountLetters.end(),
        [&](const HydrogenCountLetter& row) { return row.primitiveCode == primitiveCode; });
    if (found == hydrogenCountLetters.end())
        return std::nullopt;
    return found->mode;
}
