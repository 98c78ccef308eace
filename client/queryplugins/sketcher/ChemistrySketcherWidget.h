#pragma once

// The plain-structure sketcher: a toolbar of drawing tools above one diagram view, with an
// enhanced-stereochemistry menu on wedged stereo centres and the R-group coupling mode.

#include "chemistry/Molecule.h"
#include "sketcher/SketcherToolTable.h"

#include <QButtonGroup>
#include <QWidget>

#include <boost/shared_ptr.hpp>

class ChemicalDiagramWidget;
class GraphicsAtom;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;

class ChemistrySketcherWidget : public QWidget
{
    Q_OBJECT

public:
    /// Bits of the tool visibility word.
    enum ToolVisibility : int
    {
        SelectTool = SelectToolBit,
        DrawTool = DrawToolBit,
        EraseTool = EraseToolBit,
        WedgeTool = WedgeToolBit,
        RGroupTool = RGroupToolBit,
        AnyAtomTool = AnyAtomToolBit,
        TemplateTool = TemplateToolBit,
        CouplingCheckBox = 0x80,
    };
    static constexpr int defaultToolVisibility = 0x4f;

    struct Form
    {
        QGridLayout* gridLayout = nullptr;
        QHBoxLayout* buttonLayout = nullptr;
        SketcherToolButtons toolButtons;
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
    /// Installs the tool of the row.
    void onToolButtonClicked(SketcherTool tool);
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
