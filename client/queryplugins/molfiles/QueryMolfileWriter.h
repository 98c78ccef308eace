#pragma once

// Writer of a substructure query as an MDL V2000 query molfile, ended as an SD record.

#include "query/SubstructureSearchQuery.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

class TetrahedralStereoConstraint;
namespace corvane {
class Molecule;
}

/// One "M  ALS" atom list.
struct AtomListRecord
{
    /// 1-based vertex position.
    int atomNumber = 0;
    /// Match mode of the atom's first element constraint: 1 for "none of them".
    int negated = 0;
    std::vector<std::string> symbols;
};

/// Chooses the bond that carries the wedge of a tetrahedral constraint, from a molecule built
/// once from the query with its hydrogens completed and its rings perceived.
class QueryWedgeChooser
{
public:
    explicit QueryWedgeChooser(const SubstructureSearchQuery& query);
    ~QueryWedgeChooser();

    /// The query bond at the constraint's centre and its V2000 stereo code (1 up, 6 down);
    /// an empty bond when no bond of the query can carry it.
    std::pair<QueryBondPtr, int> wedgeFor(const TetrahedralStereoConstraint& constraint);

private:
    const SubstructureSearchQuery& m_query;
    boost::shared_ptr<corvane::Molecule> m_molecule;
};

/// The query molfile text; an empty text when a value does not fit its V2000 field (more than
/// 999 atoms or bonds, a coordinate outside -9999.9999 to 99999.9999).
std::string writeQueryMolfileV2000(const SubstructureSearchQuery& query);
/// The same; droppedFeatures receives one text per atom and feature the valence column cannot
/// carry, for example "connection count of atom 3" (the file has no field for it).
std::string writeQueryMolfileV2000(const SubstructureSearchQuery& query,
                                   std::vector<std::string>& droppedFeatures);

std::vector<AtomListRecord> collectAtomLists(const SubstructureSearchQuery& query);
/// Bond stereo codes by query bond (with the centre written first for tetrahedral wedges) and
/// the stereo-care atoms.
struct QueryStereoMarks
{
    std::map<QueryBondPtr, int> bondStereo;
    std::map<QueryBondPtr, std::size_t> wedgeCentre;
    std::map<QueryAtomPtr, int> stereoCare;
};
QueryStereoMarks collectQueryStereoMarks(const SubstructureSearchQuery& query);

std::string queryAtomSymbol(const QueryAtom& atom, bool hasAtomList);
int queryAtomChargeValue(const QueryAtom& atom);
int queryAtomHydrogenCode(const QueryAtom& atom);
/// The valence column: a total valence that is a single equal-to test, 1 to 14 as itself and 0
/// as 15; 0 (no valence) otherwise.
int queryAtomValenceCode(const QueryAtom& atom);
/// MDL query bond type 1 to 8.
int queryBondTypeCode(const QueryBond& bond);
