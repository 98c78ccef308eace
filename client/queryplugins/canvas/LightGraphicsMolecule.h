#pragma once

// A read-only depiction of one molecule or substructure query as a single graphics item: plain
// records for atoms, bonds and linkers, label layout, bond geometry and painting.

#include "chemistry/Bond.h"
#include "chemistry/Coordinates.h"
#include "chemistry/StereoTypes.h"
#include "query/QueryBond.h"

#include <QColor>
#include <QGraphicsObject>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <array>

class ChemicalDiagramSettings;
class LightBond;
class LightGraphicsMolecule;
class SubstructureSearchQuery;

namespace corvane {
class Atom;
class MolecularFragment;
class Molecule;
} // namespace corvane

class LightAtom
{
public:
    explicit LightAtom(LightGraphicsMolecule* owner) : owner(owner) {}

    /// The shown main text: the label, without uncharged carbon that has a displayed neighbour,
    /// with one sign per unit of charge.
    QString labelText() const;
    QColor colour() const;
    QPainterPath labelPath() const;
    /// Hydrogen and bond-count parts.
    QPainterPath subLabelPath() const;
    QRectF labelRect() const;
    void updateLabelLayout();
    void clearLabelLayout();
    void updateHydrogenVisibility();
    void setForcedLabel(bool forced);

    /// The other atoms of its bonds, each once, in bond order.
    QList<LightAtom*> neighbours() const;
    QList<LightBond*> bonds() const;
    /// An absent position reads as (0, 0).
    QPointF toPointF() const;
    void setPosition(const QPointF& point);
    boost::shared_ptr<corvane::Atom> toAtom() const;
    /// Label parts go to the right unless the left side is further from the neighbours.
    bool labelPartOnRight() const;

    bool isDisplayed() const { return displayed; }
    bool isEnabled() const { return enabled; }
    bool isHighlighted() const { return highlighted; }
    bool hasForcedLabel() const { return forcedLabel; }

    LightGraphicsMolecule* owner = nullptr;
    int atomId = 0;
    int element = 6;
    corvane::XYCoordinate position;
    int formalCharge = 0;
    int cipLabel = 0;
    corvane::StereoGroup stereoGroup;
    QString label;
    QString hydrogenText;
    QString bondCountText;
    bool unusualElementCount = false;
    bool highlighted = false;
    bool forcedLabel = false;
    bool displayed = true;
    bool labelsShown = true;
    bool enabled = true;
    bool valenceError = false;

private:
    QPainterPath atomLabelPath(const QString& text, int kind) const;

    mutable QPainterPath m_labelPath;
    mutable QRectF m_labelRect;
    mutable QColor m_colour;
    mutable QPainterPath m_subLabelPath;
};

class LightBond
{
public:
    LightBond(LightAtom* from, LightAtom* to, LightGraphicsMolecule* owner)
        : from(from), to(to), owner(owner)
    {
    }

    LightAtom* otherAtom(const LightAtom* atom) const { return atom == from ? to : from; }
    /// Both ends exist and are displayed.
    bool isDisplayed() const;
    /// The line between the atoms, cut at their labels when clip is set.
    QLineF line(bool clip) const;
    /// How much of the line between the atoms their shown labels cover; 0 for a hidden bond.
    double labelledLength() const;
    const QList<QLineF>& lines(bool clip) const { return clip ? clippedLines : plainLines; }
    /// Wedge or hash shapes, or the part of every line between the two fractions.
    QList<QPainterPath> paths(double from, double to, bool clip) const;
    void updateGeometry();
    /// The model bond lies in a ring (from its flag, else from the depiction's graph).
    bool inRing() const;

    LightAtom* from = nullptr;
    LightAtom* to = nullptr;
    boost::shared_ptr<corvane::Bond> bond;
    QueryBondPtr queryBond;
    LightGraphicsMolecule* owner = nullptr;
    bool enabled = true;
    QString label;
    int penStyle = Qt::SolidLine;
    bool eitherStereo = false;
    /// Set by the depiction when the model bond's ring flag is undetermined.
    bool closesRing = false;
    QList<QLineF> clippedLines;
    QList<QLineF> plainLines;

private:
    QList<QLineF> makeLines(bool clip);
    QList<QLineF> doubleBondLines(double spacing, bool clip) const;
};

class LightLinker
{
public:
    LightLinker(LightAtom* first, LightAtom* second, LightGraphicsMolecule* owner)
        : first(first), second(second), owner(owner)
    {
    }

    /// The zig-zag between the atoms, ten segments, cached until the next layout.
    QList<QPainterPath> segments() const;
    QPainterPath labelPath() const;
    void clearSegments() { m_segments.clear(); }

    LightAtom* first = nullptr;
    LightAtom* second = nullptr;
    QString label;
    LightGraphicsMolecule* owner = nullptr;

private:
    mutable QList<QPainterPath> m_segments;
};

/// The first atoms of the chosen row (outer first, first, second, outer second) that places the
/// inner line of a double bond; four nulls when no row qualifies.
std::array<LightAtom*, 4> chooseLightDoubleBondSide(const LightBond* bond);

class LightGraphicsMolecule : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit LightGraphicsMolecule(QGraphicsItem* parent = nullptr);
    ~LightGraphicsMolecule() override;

    const boost::shared_ptr<ChemicalDiagramSettings>& settings() const { return m_settings; }
    /// A null pointer is ignored.
    void setSettings(const boost::shared_ptr<ChemicalDiagramSettings>& settings);
    double scale() const { return m_scale; }
    /// Labels are laid out only above 0.3; takes effect at the next layout.
    void setScale(double scale) { m_scale = scale; }
    bool includeHydrogens() const { return m_includeHydrogens; }
    void setIncludeHydrogens(bool include) { m_includeHydrogens = include; }
    double lineWidth() const { return m_lineWidth; }
    double modelScale() const { return m_modelScale; }
    bool isQuery() const { return m_isQuery; }

    /// Display options: 0 outside atoms hidden and attachment atoms "*", 1 outside greyed,
    /// 2 outside hidden, 3 fragment highlighted and the rest greyed, 4 as 0 with "R".
    void setFragment(const boost::shared_ptr<corvane::Molecule>& molecule,
                     const boost::shared_ptr<corvane::MolecularFragment>& fragment,
                     int displayOption);
    void setQuery(const SubstructureSearchQuery& query);
    /// A molecule of the records' atoms and their shared bond objects; with recordIds the
    /// records take the new atom ids and the atoms get model positions (y up).
    boost::shared_ptr<corvane::Molecule> molecule(bool recordIds) const;

    QList<LightAtom*> atoms() const { return m_atoms; }
    const QList<LightBond*>& bonds() const { return m_bonds; }
    const QList<LightLinker*>& linkers() const { return m_linkers; }
    /// Bonds at the atom (every bond for a null atom); displayedOnly keeps those whose other
    /// atom is displayed.
    QList<LightBond*> bondsOf(const LightAtom* atom, bool displayedOnly) const;

    /// Rescales to the settings' bond length, lays out labels and bond lines, and caches the
    /// bounding rect.
    void updateLayout();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget = nullptr) override;

private:
    void clearRecords();
    void rescale(double factor);
    void spreadCrowdedLabels();
    void markRingClosures();

    boost::shared_ptr<ChemicalDiagramSettings> m_settings;
    QList<LightAtom*> m_atoms;
    QList<LightBond*> m_bonds;
    QList<LightLinker*> m_linkers;
    double m_lineWidth = 2.0;
    double m_modelScale = 28.0;
    double m_scale = 1.0;
    QRectF m_cachedBoundingRect;
    bool m_includeHydrogens = true;
    bool m_isQuery = false;
};

void drawLightBond(const LightGraphicsMolecule* depiction, QPainter* painter, const LightBond* bond,
                   bool clip);
void drawLightWedge(const LightGraphicsMolecule* depiction, QPainter* painter,
                    const LightBond* bond);
