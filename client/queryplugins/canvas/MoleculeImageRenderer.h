#pragma once

// Pictures of molecules and queries through a temporary read-only depiction, and the helpers
// that fit a drawing into a picture.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QStyleOptionGraphicsItem>

#include <boost/shared_ptr.hpp>

class ChemicalDiagramSettings;
class LightAtom;
class LightGraphicsMolecule;
class QPainter;
class SubstructureSearchQuery;

namespace corvane {
class Molecule;
} // namespace corvane

class MoleculeImageRenderer
{
public:
    MoleculeImageRenderer();
    ~MoleculeImageRenderer();

    /// 0 never turns molecules, 1 prefers portrait, 2 prefers landscape.
    void setOrientation(int orientation) { m_orientation = orientation; }
    int orientation() const { return m_orientation; }
    /// A null pointer is ignored.
    void setSettings(const boost::shared_ptr<ChemicalDiagramSettings>& settings);
    boost::shared_ptr<ChemicalDiagramSettings> settings() const { return m_settings; }
    /// The largest enlargement of a drawing (0: none, fitted whatever its size): a small
    /// structure is then drawn at that scale in the middle of the picture.
    void setMaximumScale(double scale) { m_maximumScale = scale; }
    double maximumScale() const { return m_maximumScale; }

    /// A null molecule or query gives a picture of the background only. A structure drawn so
    /// small that the depiction paints nothing shows its bonds as hairlines.
    QPixmap renderMolecule(const boost::shared_ptr<corvane::Molecule>& molecule, const QSize& size);
    QPixmap renderQuery(const boost::shared_ptr<SubstructureSearchQuery>& query, const QSize& size);

    /// A new depiction of the molecule, turned to suit the orientation; the caller owns it.
    LightGraphicsMolecule* createLightMolecule(const boost::shared_ptr<corvane::Molecule>& molecule,
                                               double scale, bool includeHydrogens) const;
    /// Paints the depiction into a picture of the size and deletes it.
    QPixmap render(LightGraphicsMolecule* depiction, const QSize& size);

private:
    QStyleOptionGraphicsItem m_styleOption;
    QColor m_backgroundColour{Qt::white};
    int m_orientation = 0;
    double m_maximumScale = 0.0;
    boost::shared_ptr<ChemicalDiagramSettings> m_settings;
};

/// Maps the source uniformly into the target, top-left to the centred fit, and clips to it.
void fitPainterTransform(QPainter* painter, const QRectF& source, const QRectF& target);
/// The part of the target in which the source is drawn at most at the scale, centred.
QRectF limitedFitTarget(const QRectF& source, const QRectF& target, double maximumScale);
/// Width / height; 0 for a zero height.
double aspectRatio(const QRectF& rect);
/// Shrinks the rect symmetrically to the ratio.
void fitRectToAspect(QRectF& rect, double ratio);
/// Turns the atoms about their centroid (degrees; 90 maps (dx, dy) to (dy, -dx)).
void rotateLightAtoms(const QList<LightAtom*>& atoms, double degrees);
