#pragma once

// The plain-structure sketcher: a toolbar of drawing tools above one diagram view, with an
// enhanced-stereochemistry menu on wedged stereo centres and the R-group coupling mode.

#include "chemistry/Molecule.h"

#include <QButtonGroup>
#include <QWidget>

#include <boost/shared_ptr.hpp>

class ChemicalDiagramWidget;
class ChemistrySketcherFlipButton;
class ChemistrySketcherTemplateButton;
class GraphicsAtom;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QToolButton;

class ChemistrySketcherWidget : public QWidget
{
    Q_OBJECT

public:
    /// Bits of the tool visibility word.
    enum ToolVisibility : int
    {
        SelectTool = 0x1,
        DrawTool = 0x2,
        EraseTool = 0x4,
        WedgeTool = 0x8,
        RGroupTool = 0x10,
        AnyAtomTool = 0x20,
        TemplateTool = 0x40,
        CouplingCheckBox = 0x80,
    };
    static constexpr int defaultToolVisibility = 0x4f;

    struct Form
    {
        QGridLayout* gridLayout = nullptr;
        QHBoxLayout* buttonLayout = nullptr;
        QToolButton* selectButton = nullptr;
        QToolButton* drawButton = nullptr;
        QToolButton* eraseButton = nullptr;
        QToolButton* wedgeButton = nullptr;
        QToolButton* rgroupButton = nullptr;
        QToolButton* anyAtomButton = nullptr;
        ChemistrySketcherTemplateButton* templateButton = nullptr;
        ChemistrySketcherFlipButton* flipButton = nullptr;
        QHBoxLayout* horizontalLayout2 = nullptr;
        QPushButton* cleanButton = nullptr;
        QPushButton* resetButton = nullptr;
        ChemicalDiagramWidget* diagramWidget = nullptr;
        QCheckBox* couplingCheckBox = nullptr;

        void setupUi(QWidget* widget);
    };

    explicit ChemistrySketcherWidget(QWidget* parent = nullptr);
    ~ChemistrySketcherWidget() override;

    ChemicalDiagramWidget* diagramWidget() const;
    /// The drawn molecule with perceived stereo and origin kind 3; null when nothing is drawn.
    corvane::MoleculePtr molecule() const;
    void setMolecule(const corvane::MoleculePtr& molecule);
    int toolVisibility() const { return m_toolVisibility; }

private slots:
    void onCleanClicked();
    void onResetClicked();
    void onSelectClicked();
    void onDrawClicked();
    void onRGroupClicked();
    void onAnyAtomClicked();
    void onEraseClicked();
    void onWedgeClicked();
    void onCycloheptaneTemplateClicked();
    void onCyclohexaneTemplateClicked();
    void onBenzeneTemplateClicked();
    void onCyclopentaneTemplateClicked();
    void onAtomContextMenuRequested(GraphicsAtom* atom);
    void onCouplingToggled(bool on);
    void onRotateClockwiseClicked();
    void onRotateAntiClockwiseClicked();

private:
    void applyToolVisibility();
    /// A new tool of the type on the diagram, installed there and returned.
    void installTemplateTool(int kind);

    Form* m_form = nullptr;
    int m_toolVisibility = 0;
    QButtonGroup m_toolGroup;
};

/// Atoms of the list that are the stereo end of a wedged bond and have an R or S label.
QList<GraphicsAtom*> enhancedStereoCandidates(const QList<GraphicsAtom*>& atoms);
/// Gives the atoms' model atoms one new stereo group of the kind (0 clears them), numbered by
/// the molecule's next free group of that kind.
void assignStereoGroup(const QList<GraphicsAtom*>& atoms, const corvane::Molecule& molecule,
                       int kind);
