#pragma once

// The query-structure sketcher: a toolbar above one diagram view on which a substructure query
// is drawn, its atoms, bonds and linkers carrying constraints; context menus on the items and
// on empty space, a help text that shows the constraints of the item under the pointer, and
// the query's SMARTS, paste and images.

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/SubstructureSearchQuery.h"

#include "chemistry/Molecule.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/SketcherToolTable.h"

#include <QButtonGroup>
#include <QWidget>

#include <boost/shared_ptr.hpp>

#include <string>

class ChemicalDiagramWidget;
class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;
class QAction;
class QGraphicsTextItem;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace UtilsQt {
class ToolButtonWithMenu;
}

class QuerySketcherWidget : public QWidget
{
    Q_OBJECT

public:
    struct Form
    {
        QVBoxLayout* verticalLayout = nullptr;
        QHBoxLayout* horizontalLayout2 = nullptr;
        SketcherToolButtons toolButtons;
        QToolButton* cutButton = nullptr;
        QToolButton* selectFragButton = nullptr;
        QPushButton* cutResetButton = nullptr;
        QPushButton* cleanButton = nullptr;
        QPushButton* resetButton = nullptr;

        void setupUi(QWidget* widget);
    };

    /// Takes over the diagram widget as a child.
    QuerySketcherWidget(ChemicalDiagramWidget* diagramWidget, QWidget* parent);
    /// With a diagram widget of its own.
    explicit QuerySketcherWidget(QWidget* parent = nullptr);
    ~QuerySketcherWidget() override;

    virtual ChemicalDiagramWidget* diagramWidget() const;

    /// Hidden linker tools also restrict the constraint editors to "Any", "Equal to" and "Not
    /// equal to".
    void setLinkerToolsHidden(bool hidden);
    bool isRestricted() const { return m_restricted; }
    void setParentlessMessageBoxes(bool parentless);
    /// The parent of message boxes and dialogs: this widget, or none when parentless.
    QWidget* dialogParent();

    /// The query of the drawing; empty when the diagram holds no molecule.
    boost::shared_ptr<SubstructureSearchQuery> query() const;
    /// SMARTS of the drawing; the report says what SMARTS could not carry (empty when all).
    std::string smarts(std::string& report) const;
    /// Shows the SMARTS or SMILES text; false (and a "Paste Failed" box for unreadable text)
    /// when it is not shown.
    bool setQueryFromText(const std::string& text);
    /// Shows a plain molecule as the query built with the option word.
    void setQuery(const corvane::MoleculePtr& molecule, QueryBuildOptions options);

    /// The help text item; null until first needed.
    QGraphicsTextItem* helpTextItem() const { return m_helpText.existingItem(); }
    QAction* bondPathAction() const { return m_bondPathAction; }
    GraphicsAtom* contextAtom() const { return m_contextAtom; }
    GraphicsBond* contextBond() const { return m_contextBond; }
    GraphicsLinker* contextLinker() const { return m_contextLinker; }

public slots:
    // Constraint slots (QuerySketcherConstraintSlots.cpp).
    void onEditHydrogenCount();
    void onEditBondCount();
    void onEditHeavyAtoms();
    void onEditCharge();
    void onEditElementTypes();
    void onEditBondTypes();
    void onAtomConstraintSelected(AtomConstraintPtr constraint);
    void onAtomConstraintRemoved(const AtomConstraint& prototype);
    void onBondConstraintSelected(BondConstraintPtr constraint);
    void onBondConstraintRemoved(const BondConstraint& prototype);
    void onMatchCisOrTrans(bool matchCisOrTrans);
    void onMatchUnspecifiedUpDownBond(bool matchUnspecifiedUpDown);
    void onSubstructureConstraintSelected(SubstructureConstraintPtr constraint);
    void onEditAtomConstraints();
    void onEditBondConstraints();
    void onEditBondPaths();
    void onEditLinkerLength();
    void onSetAllowCyclicLinker(bool allow);

    // SMARTS, paste and images (QuerySketcherSmarts.cpp).
    void copyImage();
    void saveImage();
    void copySmarts();
    void pasteFromClipboard();

protected slots:
    virtual void onResetClicked();

private slots:
    void onCleanClicked();
    void onSelectClicked();
    void onDrawClicked();
    virtual void onEraseClicked();
    void onWedgeClicked();
    void onLinkerClicked();
    void onCycloheptaneTemplateClicked();
    void onCyclohexaneTemplateClicked();
    void onBenzeneTemplateClicked();
    void onCyclopentaneTemplateClicked();
    void onVariableRingTemplateClicked();
    void onRotateClockwiseClicked();
    void onRotateAntiClockwiseClicked();
    void showAtomContextMenu(GraphicsAtom* atom);
    void showBondContextMenu(GraphicsBond* bond);
    void showLinkerContextMenu(GraphicsLinker* linker);
    void showQuerySketcherContextMenu();
    void showAtomConstraints(GraphicsAtom* atom, bool highlighted);
    void showBondConstraints(GraphicsBond* bond, bool highlighted);
    void showLinkerConstraints(GraphicsLinker* linker, bool highlighted);
    void onStructureChanged();
    void onScaleChanged(double newScaleFactor);

protected:
    /// Ctrl+V with text on the clipboard pastes it; every other key goes to QWidget.
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Installs the tool of the row; erase through the virtual operation.
    void onToolButtonClicked(SketcherTool tool);
    void installToolOf(SketcherTool tool);
    void installTemplateTool(int kind);
    /// Paste of the text, falling back on the diagram's own paste. Without recordStep the
    /// state before the paste is on the history already.
    void pasteText(const std::string& text, bool recordStep = true);
    bool showQueryText(const std::string& text, bool recordStep);

    // Constraint-slot item lists: the selected items, then the context item when set.
    QList<GraphicsAtom*> atomsToEdit() const;
    QList<GraphicsBond*> bondsToEdit() const;
    /// Also clears the context linker.
    QList<GraphicsLinker*> linkersToEdit();
    /// Selected linkers of the scene molecule, without the context linker.
    QList<GraphicsLinker*> selectedBondPaths() const;

    Form* m_form = nullptr;
    ChemicalDiagramWidget* m_diagramWidget = nullptr;
    GraphicsAtom* m_contextAtom = nullptr;
    GraphicsBond* m_contextBond = nullptr;
    GraphicsLinker* m_contextLinker = nullptr;
    QButtonGroup m_toolGroup;
    ConstraintHelpText m_helpText;
    bool m_restricted = false;
    bool m_parentlessMessageBoxes = false;
    QAction* m_bondPathAction = nullptr;
};
