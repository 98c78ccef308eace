#pragma once

// The ring template tool: a preview ring follows the pointer, the wheel turns it in steps that
// suit the ring's symmetry, and a left click copies the ring into the structure, fusing it onto
// the scene atoms it covers. Also the ring pictures of the template menu.

#include "sketcher/SketcherToolBase.h"

#include <QIcon>
#include <QString>

#include <boost/shared_ptr.hpp>

class GraphicsMolecule;
struct RingLanding;
class SubstructureSearchQuery;

namespace corvane {
class Molecule;
} // namespace corvane

class ChemistrySketcherTemplateTool : public SketcherToolBase
{
public:
    enum TemplateKind : int
    {
        Benzene = 0,
        Cyclopentane = 1,
        Cyclohexane = 2,
        Cycloheptane = 3,
        VariableRing = 4,
    };

    static constexpr double initialRotationStep = 11.25;

    explicit ChemistrySketcherTemplateTool(ChemicalDiagramWidget* view);
    ~ChemistrySketcherTemplateTool() override;

    /// Builds the ring of the kind (benzene for unknown kinds), replaces the preview and sets
    /// the wheel step.
    void setTemplate(int kind);
    /// Replaces the preview by a hidden one showing the molecule.
    void setTemplateMolecule(const boost::shared_ptr<corvane::Molecule>& molecule);
    /// Replaces the preview by a hidden one showing the query.
    void setTemplateQuery(const boost::shared_ptr<SubstructureSearchQuery>& query);

    /// Null before a template is chosen and after the view cleared its scene.
    GraphicsMolecule* preview() { return hasPreview() ? m_preview : nullptr; }
    /// Degrees per wheel notch.
    double rotationStep() const { return m_rotationStep; }

    void activate() override;
    QCursor cursor() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    /// Hides the ring and its marks; a click whose press came before places nothing.
    void cancelGesture() override;

private:
    /// Hides the preview and takes the marks of the atoms and bonds it covered away.
    void hidePreview();
    /// A new hidden preview in the view's scene with the view's settings; the old one is deleted.
    GraphicsMolecule* replacePreview();
    /// False (and forgets the preview) when the preview is no longer in the view's scene.
    bool hasPreview();
    void deletePreview();
    void placeTemplate(const RingLanding& landing);

    GraphicsMolecule* m_preview = nullptr;
    double m_rotationStep = initialRotationStep;
    bool m_pressed = false;
    /// The release of the click in progress places nothing.
    bool m_clickCancelled = false;
};

/// The ring query with a variable-length linker between ring sizes smallest and largest, laid
/// out in 2D.
boost::shared_ptr<SubstructureSearchQuery> variableRingTemplate(int smallestSize, int largestSize);

/// A 90 x 90 picture of the SMILES structure turned by the angle, white made transparent.
QIcon templateIcon(const QString& smiles, double angle);
/// Turns the given query itself by the angle.
QIcon queryTemplateIcon(const boost::shared_ptr<SubstructureSearchQuery>& query, double angle);
