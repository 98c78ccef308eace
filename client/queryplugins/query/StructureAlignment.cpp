/*
 * Lays one molecule's drawing over another by fitting the atoms they have in common.
 * alignMolecules() finds the common substructure, turns it into a query, and runs that query on
 * both molecules, so that corresponding atoms come from the same query. Each placement in the
 * moved molecule goes through fitPositions(), which drops pairs lacking a position and hands the
 * rest to the least-squares fit; the smallest deviation wins. Throughout, a transform with
 * isIdentity set stands for "no fit", and apply() then leaves the molecule alone.
 */
#include "query/StructureAlignment.h"

#include "chemistry/Atom.h"
#include "chemistry/AtomBondMap.h"
#include "chemistry/MolecularFragment.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearcher.h"

#include <Eigen/LU>
#include <Eigen/SVD>
#include <boost/make_shared.hpp>

#include <cmath>
#include <vector>

using corvane::MolecularFragment;
using corvane::MoleculePtr;

namespace {

/// Element, hydrogen count and bond count of each atom; bond types.
constexpr QueryBuildOptions commonPartQueryOptions = 0x1 | 0x4 | 0x8;
// Symmetric structures can be placed in very many equivalent ways; this bounds how many are
// fitted.
constexpr int placementLimit = 10000;
// Starting value for the search for a minimum; a fit must deviate by less than this to be
// accepted.
constexpr double noFitDeviation = 1000000.0;

} // namespace

bool AlignmentTransform::preservesHandedness() const
{
    // A rotation has determinant 1 and a reflection -1: diag(1, -1) gives -1 and so returns false.
    // The tolerance absorbs rounding in the fitted matrix.
    const double determinant = matrix(1, 1) * matrix(0, 0) - matrix(0, 1) * matrix(1, 0);
    return !(determinant > -1.00000001 && determinant < -0.99999999);
}

void AlignmentTransform::apply(corvane::Molecule& molecule) const
{
    if (isIdentity)
        return;
    // Mirroring the coordinates alone would invert the configuration that the wedges depict;
    // reversing the wedges as well keeps it.
    if (!preservesHandedness())
        molecule.flipAllWedges();
    const Eigen::Matrix2d r = matrix.topLeftCorner<2, 2>();
    const Eigen::Vector2d t = matrix.topRightCorner<2, 1>();
    for (const std::size_t vertex : corvane::vertexRange(molecule)) {
        const corvane::AtomPtr& atom = corvane::graphVertex(molecule, vertex);
        if (!atom || atom->position().isUndefined())
            continue;
        const Eigen::Vector2d moved =
            r * Eigen::Vector2d(atom->position().x(), atom->position().y()) + t;
        atom->setPosition(corvane::XYCoordinate(float(moved.x()), float(moved.y())));
    }
}

Eigen::MatrixXd positionsToMatrix(const MolecularFragment& fragment)
{
    Eigen::MatrixXd positions(Eigen::Index(fragment.atomCount()), 2);
    Eigen::Index row = 0;
    for (const corvane::AtomPtr& atom : fragment.atoms()) {
        positions(row, 0) = atom->position().x();
        positions(row, 1) = atom->position().y();
        ++row;
    }
    return positions;
}

PositionFit leastSquaresFit(const Eigen::MatrixXd& p, const Eigen::MatrixXd& q, bool mirrored)
{
    // The deviation of 0 returned here looks like a perfect fit, so callers have to rule out empty
    // or unequal input beforehand, as fitPositions() does.
    if (p.rows() != q.rows() || p.rows() == 0 || p.cols() != 2 || q.cols() != 2)
        return {0.0, Eigen::Matrix3d::Identity()};

    const Eigen::RowVector2d centreP = p.colwise().mean();
    const Eigen::RowVector2d centreQ = q.colwise().mean();
    Eigen::MatrixXd reflected = p;
    if (mirrored)
        reflected.col(1) = -reflected.col(1);
    const Eigen::RowVector2d centreReflected = reflected.colwise().mean();
    const Eigen::MatrixXd centredP = reflected.rowwise() - centreReflected;
    const Eigen::MatrixXd centredQ = q.rowwise() - centreQ;

    // H is the 2×2 covariance of the centred point sets. With H = U S Vᵀ, the best rotation is V D
    // Uᵀ, where D is the identity or flips the second axis. Eigen sorts singular values in
    // decreasing order, so that flip falls on the direction that costs least.
    const Eigen::MatrixXd h = centredP.transpose() * centredQ;
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(h, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::MatrixXd& u = svd.matrixU();
    const Eigen::MatrixXd& v = svd.matrixV();
    // The sign comes from V Uᵀ, not from H: for a collinear point set H is singular and its
    // determinant says nothing about whether V Uᵀ is a reflection.
    Eigen::Matrix2d d = Eigen::Matrix2d::Identity();
    if ((v * u.transpose()).determinant() < 0)
        d(1, 1) = -1;
    Eigen::Matrix2d r = v * d * u.transpose();
    // The rotation was found for reflected points; multiplying the reflection in on the right lets
    // r act on the original ones, which is why the translation below uses centreP.
    if (mirrored)
        r = r * Eigen::Vector2d(1, -1).asDiagonal();
    // Makes the centroids coincide. For P = (0,0), (2,0) and Q = (1,1), (1,3), r is a quarter
    // turn, the centroids are (1,0) and (1,2), and t = (1,2) - (0,1) = (1,1).
    const Eigen::Vector2d t = centreQ.transpose() - r * centreP.transpose();

    double sum = 0;
    for (Eigen::Index i = 0; i < p.rows(); ++i)
        sum += (r * p.row(i).transpose() + t - q.row(i).transpose()).squaredNorm();

    Eigen::Matrix3d transform = Eigen::Matrix3d::Identity();
    transform.topLeftCorner<2, 2>() = r;
    transform.topRightCorner<2, 1>() = t;
    // The sum is not divided by the number of points: residual distances of 3 and 4 give 5.
    return {std::sqrt(sum), transform};
}

PositionFit fitWithOptionalMirror(const AlignmentOptions& options, const Eigen::MatrixXd& p,
                                  const Eigen::MatrixXd& q)
{
    PositionFit fit = leastSquaresFit(p, q, false);
    if (options.allowMirror) {
        PositionFit mirrored = leastSquaresFit(p, q, true);
        // On a tie the plain rotation stays, so no wedges are reversed without a gain.
        if (mirrored.first < fit.first)
            fit = mirrored;
    }
    return fit;
}

AlignmentResult fitPositions(const AlignmentOptions& options, const MolecularFragment& moved,
                             const MolecularFragment& reference)
{
    if (moved.atomCount() != reference.atomCount())
        return {};
    // An undefined position would enter as a point near the origin and pull the fit there.
    const Eigen::MatrixXd p = positionsToMatrix(moved);
    const Eigen::MatrixXd q = positionsToMatrix(reference);
    // One list of row numbers serves both matrices, so the remaining rows still pair the same
    // atoms.
    std::vector<Eigen::Index> rows;
    for (std::size_t i = 0; i < moved.atomCount(); ++i)
        if (moved.atoms()[i]->position().isDefined() &&
            reference.atoms()[i]->position().isDefined())
            rows.push_back(Eigen::Index(i));
    // A single point fixes a translation but no rotation.
    if (rows.size() < 2)
        return {};
    Eigen::MatrixXd keptP(Eigen::Index(rows.size()), 2), keptQ(Eigen::Index(rows.size()), 2);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        keptP.row(Eigen::Index(k)) = p.row(rows[k]);
        keptQ.row(Eigen::Index(k)) = q.row(rows[k]);
    }
    const PositionFit fit = fitWithOptionalMirror(options, keptP, keptQ);
    AlignmentResult result;
    result.deviation = fit.first;
    // This constructor clears isIdentity even if the matrix equals the identity, so drawings that
    // already coincide still count as fitted.
    result.transform = AlignmentTransform(fit.second);
    return result;
}

boost::shared_ptr<MolecularFragment>
fragmentOfSubgraph(const boost::shared_ptr<Subgraph<corvane::Molecule>>& subgraph,
                   const MoleculePtr& molecule)
{
    if (!subgraph || !molecule)
        return {};
    auto fragment = boost::make_shared<MolecularFragment>(molecule);
    const std::size_t count = corvane::vertexCount(*molecule);
    // The bounds check also drops nullVertex, which is larger than any vertex index.
    for (const std::size_t vertex : subgraph->vertices)
        if (vertex < count)
            fragment->addAtom(corvane::graphVertex(*molecule, vertex));
    for (const auto& edge : subgraph->edges)
        fragment->addBond(corvane::graphEdge(*molecule, edge));
    return fragment;
}

AlignmentResult alignMolecules(const AlignmentOptions& options, const MoleculePtr& moved,
                               const MoleculePtr& reference)
{
    if (!moved || !reference)
        return {};
    const auto common = findCommonSubstructure(GraphMatchOptions(), moved, reference);
    if (!common || common->pairs.empty())
        return {};

    const auto commonPart = fragmentOfSubgraph(common->subgraph(), moved);
    corvane::AtomBondMap map;
    const SubstructureSearchQueryPtr query =
        makeQueryFromFragment(*commonPart, map, commonPartQueryOptions);
    if (!query)
        return {};

    SubstructureSearcher searcher;
    // One match in the reference is enough as a fixed target; the symmetric alternatives are
    // covered by enumerating placements in the moved molecule.
    searcher.setMaxMatches(1);
    const auto inReference = searcher.search(*reference, query);
    if (inReference.empty())
        return {};
    const auto referencePart = fragmentOfMatch(reference, *inReference.front());

    searcher.setMaxMatches(placementLimit);
    const auto placements = searcher.search(*moved, query);

    AlignmentResult result;
    result.deviation = noFitDeviation;
    bool fitted = false;
    for (const auto& placement : placements) {
        const AlignmentResult fit =
            fitPositions(options, *fragmentOfMatch(moved, *placement), *referencePart);
        if (fit.transform.isIdentity)
            continue; // too few positioned atoms
        // The strict comparison keeps the earliest of equally good placements.
        if (result.deviation > fit.deviation) {
            result.deviation = fit.deviation;
            result.transform = fit.transform;
            fitted = true;
        }
    }
    if (!fitted)
        return {};
    // Counts the whole common part, including atoms the fit left out for want of a position.
    result.matchedAtomCount = int(commonPart->atomCount());
    return result;
}

AlignmentResult alignToReference(const AlignmentOptions& options, const MoleculePtr& moved,
                                 const MoleculePtr& reference)
{
    const AlignmentResult result = alignMolecules(options, moved, reference);
    // Guards only the dereference: a null molecule has already produced an empty result. The
    // returned transform has been applied, so applying it again would move the drawing twice.
    if (moved)
        result.transform.apply(*moved);
    return result;
}
