#pragma once

// Query connection tables of RXN components: a V2000 or V3000 table read into a substructure
// query whose atoms and bonds carry constraints (element lists, charges, hydrogen counts, total
// valences, mass numbers, bond types and ring or chain topology) and whose atoms carry the table's
// atom-atom map numbers as "ReactionMapID". V3000 continuation lines are joined before a line is
// read.

#include "query/AtomConstraints.h"
#include "query/StereoConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include <boost/shared_ptr.hpp>

#include <istream>
#include <string>

class QueryCtabReader
{
public:
    /// A V2000 table: three header lines, counts, atoms, bonds and the property block ("M  CHG",
    /// "M  ISO", "M  ALS") up to the end of the input.
    void readV2000(std::istream& input);
    /// A V3000 table from its "BEGIN CTAB" line.
    void readV3000(std::istream& input);

    /// The query read; empty before a read and after a failed one.
    const SubstructureSearchQueryPtr& query() const { return m_query; }

private:
    SubstructureSearchQueryPtr m_query;
};

/// Reads lines up to one whose third and fourth tokens are "BEGIN" "BOND"; false when the
/// input ends first.
bool skipToV3000BondBlock(std::istream& input);
/// The element constraint of a V3000 atom type: one symbol, a list "[C,N]" or a negated list
/// "NOT [C,N]"; empty list items are left out.
boost::shared_ptr<ElementTypeConstraint>
elementTypeConstraintFromV3000Type(const std::string& type);
/// The "either" stereo constraint over the first other neighbours of the bond's two atoms, which
/// also matches a bond without configuration; empty when one end has no other neighbour.
boost::shared_ptr<DoubleBondStereoConstraint>
makeEitherDoubleBondStereo(const SubstructureSearchQuery& query,
                           const SubstructureSearchQuery::Edge& bond);
