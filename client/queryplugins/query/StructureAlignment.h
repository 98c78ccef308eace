#pragma once

// 2D alignment of a molecule's drawing onto a reference molecule: their common substructure is
// located in both, each placement of it in the moved molecule is fitted onto the reference by
// a least-squares rotation (optionally of the mirror image) and translation, and the best fit
// is applied.

#include "chemistry/Molecule.h"
#include "query/AssociationGraph.h"

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include <utility>

namespace corvane {
class MolecularFragment;
}

struct AlignmentOptions
{
    AlignmentOptions() = default;
    void setAllowMirror(bool on) { allowMirror = on; }

    /// Whether the mirror image of the moved molecule may be used.
    bool allowMirror = true;
};

/// A 2D affine transform: the upper-left 2×2 block is the linear part R, the last column holds
/// the translation t; a point p goes to R p + t.
struct AlignmentTransform
{
    AlignmentTransform() = default;
    /// A fitted transform (isIdentity false).
    explicit AlignmentTransform(const Eigen::Matrix3d& fitted) : matrix(fitted), isIdentity(false)
    {
    }

    /// Moves the defined 2D positions of the molecule's atoms, after reversing every wedge when
    /// the transform is a reflection; nothing while isIdentity is set.
    void apply(corvane::Molecule& molecule) const;
    /// False when the determinant of R is -1 (within 1e-8).
    bool preservesHandedness() const;

    Eigen::Matrix3d matrix = Eigen::Matrix3d::Identity();
    bool isIdentity = true;
};

struct AlignmentResult
{
    double deviation = 0.0;
    AlignmentTransform transform;
    /// Atoms of the common substructure.
    int matchedAtomCount = 0;
};

/// A rigid fit: the root of the summed squared residual distances, and the transform.
using PositionFit = std::pair<double, Eigen::Matrix3d>;

/// alignMolecules, then the result's transform applied to the molecule to move.
AlignmentResult alignToReference(const AlignmentOptions& options, const corvane::MoleculePtr& moved,
                                 const corvane::MoleculePtr& reference);

/// The best fit of the moved molecule's share of the common substructure onto the reference's;
/// the empty result when there is no common part of three atoms, when it is not found in the
/// reference, or when no placement has two atoms positioned in both drawings. Perceives the
/// rings of both molecules and moves nothing.
AlignmentResult alignMolecules(const AlignmentOptions& options, const corvane::MoleculePtr& moved,
                               const corvane::MoleculePtr& reference);

/// Fit of the atoms of one fragment onto the atoms at the same list positions of the other.
/// Atoms whose position is undefined in either drawing are left out; the empty result when the
/// fragments differ in size or fewer than two atom pairs remain.
AlignmentResult fitPositions(const AlignmentOptions& options,
                             const corvane::MolecularFragment& moved,
                             const corvane::MolecularFragment& reference);

/// The n×2 matrix of the fragment's 2D atom positions in list order, as stored.
Eigen::MatrixXd positionsToMatrix(const corvane::MolecularFragment& fragment);

/// The plain fit of P onto Q, or the mirrored one when mirroring is allowed and it deviates
/// strictly less.
PositionFit fitWithOptionalMirror(const AlignmentOptions& options, const Eigen::MatrixXd& p,
                                  const Eigen::MatrixXd& q);

/// Least-squares rotation and translation of P's rows onto Q's (Kabsch in 2D). With mirrored
/// set the points of P are reflected in the x axis first and the transform includes the
/// reflection; otherwise it is a proper rotation. (0, identity) when the row counts differ or
/// there are no rows.
PositionFit leastSquaresFit(const Eigen::MatrixXd& p, const Eigen::MatrixXd& q, bool mirrored);

/// A fragment of the molecule with the atom of each subgraph vertex and the bond of each
/// subgraph edge, in list order; empty when either pointer is empty.
boost::shared_ptr<corvane::MolecularFragment>
fragmentOfSubgraph(const boost::shared_ptr<Subgraph<corvane::Molecule>>& subgraph,
                   const corvane::MoleculePtr& molecule);
