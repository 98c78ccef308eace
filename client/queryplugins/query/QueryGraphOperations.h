#pragma once

// Operations between molecules and substructure queries: building a query from a molecule or a
// fragment with stereo constraints, merging and splitting queries, turning a query back into a
// plain molecule, and the 2D geometry and moves of a query.

#include "chemistry/AtomBondMap.h"
#include "chemistry/Coordinates.h"
#include "chemistry/MolecularFragment.h"
#include "chemistry/Molecule.h"
#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"

#include <cstddef>
#include <vector>

/// Bits of the QueryBuildOptions word.
namespace QueryBuildOption {
/// Element type constraint from the atom's element.
inline constexpr QueryBuildOptions ElementType = 0x1;
/// Link-id constraint from the atom's "LinkIDS" annotation.
inline constexpr QueryBuildOptions LinkIds = 0x2;
/// Hydrogen count equal to the atom's number of hydrogen neighbours.
inline constexpr QueryBuildOptions HydrogenCount = 0x4;
/// Bond count equal to the atom's number of bonds.
inline constexpr QueryBuildOptions BondCount = 0x8;
/// CIP label constraint from the atom's R/S label.
inline constexpr QueryBuildOptions CipLabel = 0x10;
/// Take hydrogen atoms.
inline constexpr QueryBuildOptions KeepHydrogens = 0x20;
/// With a fragment: also take the attachment bonds and their outer atoms.
inline constexpr QueryBuildOptions AttachmentAtoms = 0x40;
/// Tetrahedral stereo constraints, with the hydrogens that stereo needs.
inline constexpr QueryBuildOptions TetrahedralStereo = 0x80;
/// Keep the bond count constraint on attachment atoms.
inline constexpr QueryBuildOptions AttachmentBondCount = 0x100;
/// E/Z label constraint on double bonds that carry an E/Z code.
inline constexpr QueryBuildOptions EZLabel = 0x200;
/// Ring or chain constraint from the bond's ring flag.
inline constexpr QueryBuildOptions BondCyclicity = 0x400;
/// Wedge constraint on wedged bonds.
inline constexpr QueryBuildOptions BondWedge = 0x800;
/// With CipLabel: an R or S label also admits no label.
inline constexpr QueryBuildOptions CipAlsoUnlabelled = 0x1000;
/// With EZLabel: an E or Z code also admits 0 and 3.
inline constexpr QueryBuildOptions EZAlsoUnspecified = 0x2000;
/// Formal charge equal to the atom's charge.
inline constexpr QueryBuildOptions FormalCharge = 0x4000;
/// With FormalCharge: only for charged atoms.
inline constexpr QueryBuildOptions OnlyNonZeroCharge = 0x8000;
/// Tetrahedral constraints match when the target's stereo is unspecified.
inline constexpr QueryBuildOptions TetrahedralMatchUnspecified = 0x10000;
/// Double-bond stereo constraints.
inline constexpr QueryBuildOptions DoubleBondStereo = 0x20000;
/// Hydrogen isotopes as hydrogen with the isotope flag; mass number constraints.
inline constexpr QueryBuildOptions Isotopes = 0x40000;
/// Double-bond stereo constraints match when the target's stereo is unspecified.
inline constexpr QueryBuildOptions DoubleBondMatchUnspecified = 0x80000;
/// No bond type constraint.
inline constexpr QueryBuildOptions NoBondType = 0x100000;
/// With CipLabel: label 3 also admits no label.
inline constexpr QueryBuildOptions CipUnspecifiedAlsoUnlabelled = 0x200000;
/// Reaction map number from the atom's "MapID" annotation.
inline constexpr QueryBuildOptions ReactionMapNumber = 0x400000;

/// The query sketcher's word for a typed or pasted plain structure.
inline constexpr QueryBuildOptions SketcherStructure = 0xEC0A1;
/// The reaction sketcher's paste: the same with map numbers.
inline constexpr QueryBuildOptions ReactionPaste = 0x4EC0A1;
} // namespace QueryBuildOption

/// Fills the query with a query atom per taken atom and a query bond per taken bond of the
/// molecule (restricted to the fragment unless it has no atoms), pairs them in the map, and adds
/// the stereo constraints the options ask for.
void buildQueryFromMolecule(const corvane::Molecule& molecule,
                            const corvane::MolecularFragment& fragment,
                            SubstructureSearchQuery& query, corvane::AtomBondMap& map,
                            QueryBuildOptions options);

/// Shared forms of the SubstructureSearchQuery constructors from a molecule and from a fragment.
SubstructureSearchQueryPtr makeQueryFromMolecule(const corvane::Molecule& molecule,
                                                 QueryBuildOptions options);
SubstructureSearchQueryPtr makeQueryFromFragment(const corvane::MolecularFragment& fragment,
                                                 corvane::AtomBondMap& map,
                                                 QueryBuildOptions options);

/// A tetrahedral constraint for every chiral atom and every wedge stereo centre of 4 or more
/// bonds whose query atom and three neighbours are mapped.
void addTetrahedralStereoConstraints(SubstructureSearchQuery& query,
                                     const corvane::Molecule& molecule,
                                     const corvane::AtomBondMap& map, bool matchUnspecified);
/// The constraint of the centre perceived from the wedges at the vertex; nothing when it has no
/// parity, is not mapped or has fewer than three mapped neighbours in the query.
void addTetrahedralStereoConstraint(SubstructureSearchQuery& query,
                                    const corvane::Molecule& molecule, std::size_t vertex,
                                    const corvane::AtomBondMap& map, bool matchUnspecified);

/// A double-bond constraint for every bond of the molecule with an E/Z code.
void addDoubleBondStereoConstraints(SubstructureSearchQuery& query,
                                    const corvane::Molecule& molecule,
                                    const corvane::AtomBondMap& map, bool matchUnspecified,
                                    bool either);
/// The constraint of the double bond from the query atoms' 2D positions (stereo value 3 with
/// either); nothing for a bond that is not double with an E/Z code, is not mapped, lacks a
/// neighbour at either end or whose neighbours are collinear with it.
void addDoubleBondStereoConstraint(SubstructureSearchQuery& query,
                                   const corvane::Molecule& molecule,
                                   const corvane::Molecule::Edge& edge,
                                   const corvane::AtomBondMap& map, bool matchUnspecified,
                                   bool either);

/// Appends the source's query atoms and bonds (shared) and clones of its substructure
/// constraints, renumbered, to the target; every appended constraint is joined by AND.
void mergeQueryInto(SubstructureSearchQuery& target, const SubstructureSearchQuery& source);

/// One query per connected component, in the order of each component's lowest vertex; atoms and
/// bonds stay shared. A substructure constraint goes renumbered to the component holding all its
/// atoms and is dropped when its atoms lie in several components.
std::vector<SubstructureSearchQuery> splitQueryIntoComponents(const SubstructureSearchQuery& query);

/// A plain molecule for layout and display: the representative element and position of every
/// query atom, the smallest listed type of every query bond (single when none), Z for same-side
/// double-bond constraints and the centres of tetrahedral constraints. The map is cleared and
/// filled.
corvane::MoleculePtr queryToMolecule(corvane::AtomBondMap& map,
                                     const SubstructureSearchQuery& query);

/// The query atoms in vertex order.
std::vector<QueryAtomPtr> queryAtomList(const SubstructureSearchQuery& query);
/// Length of the first bond of the edge list; 0 without bonds.
double firstBondLength(const SubstructureSearchQuery& query);

/// An axis-parallel rectangle of the drawing plane.
struct QueryRect
{
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(const QueryRect&) const = default;
};

/// Rectangle around the defined positions (at least 0.001 wide and high); all zero when no
/// query atom has a position.
QueryRect queryBoundingRect(const SubstructureSearchQuery& query);

/// True when some query atom has a position neither component of which is unset.
bool hasAnyDefinedPosition(const SubstructureSearchQuery& query);
/// True when some query atom's position differs from the unset position.
bool hasAnyPosition(const SubstructureSearchQuery& query);

/// Mean of the positions of all query atoms (unset ones included); the unset position for an
/// empty query.
corvane::XYCoordinate queryCentroid(const SubstructureSearchQuery& query);
corvane::XYCoordinate centroidOfQueryAtoms(const std::vector<QueryAtomPtr>& atoms);

/// Turns every defined position by -degrees about the centroid of the query atoms.
void rotateQuery(SubstructureSearchQuery& query, double degrees);
/// Moves every defined position by (dx, dy).
void translateQuery(SubstructureSearchQuery& query, float dx, float dy);
