#pragma once

// The editor of a generic reaction: a tool bar above one diagram on which the user draws
// reactants and products as query structures, puts the reaction arrow between them, maps atoms
// and sets constraints. The reaction logic sits in the controller; the widget builds the form,
// installs the tools, routes the diagram's menus and hover signals, reads and writes reactions
// (RXN, SMIRKS, pictures) and reports changes.

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "sketcher/ChemicalDiagramGenericReactionController.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/SketcherToolTable.h"

#include <QButtonGroup>
#include <QString>
#include <QWidget>

#include <memory>

class ChemicalDiagramWidget;
class GenericReaction;
class GraphicsAtom;
class GraphicsBond;
class QGridLayout;
class QHBoxLayout;
class QPushButton;

namespace UtilsQt {
class ToolButtonWithMenu;
} // namespace UtilsQt

class GenericReactionSketcherWidget : public QWidget
{
    Q_OBJECT

public:
    struct Form
    {
        QGridLayout* gridLayout = nullptr;
        QHBoxLayout* buttonLayout = nullptr;
        SketcherToolButtons toolButtons;
        QHBoxLayout* horizontalLayout2 = nullptr;
        QPushButton* cleanButton = nullptr;
        QPushButton* resetButton = nullptr;
        ChemicalDiagramWidget* diagramWidget = nullptr;

        void setupUi(QWidget* widget);
    };

    explicit GenericReactionSketcherWidget(QWidget* parent = nullptr);
    ~GenericReactionSketcherWidget() override;

    ChemicalDiagramWidget* diagramWidget() const;
    ChemicalDiagramGenericReactionController& controller() { return m_controller; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void reactionChanged();
    /// After an RXN read: the header's name line and its comment line.
    void reactionMetaDataChanged(QString name, QString metadata);

public slots:
    void reset();
    void onEditAtomConstraints();
    void onEditHydrogenCount();
    void onEditBondCount();
    void onEditCharge();
    void onEditElementTypes();
    void onAtomConstraintSelected(AtomConstraintPtr constraint);
    void onAtomConstraintRemoved(const AtomConstraint& prototype);
    void onEditBondConstraints();
    void onEditBondTypes();
    void onBondConstraintSelected(BondConstraintPtr constraint);
    void onBondConstraintRemoved(const BondConstraint& prototype);
    void onMatchCisOrTrans(bool matchCisOrTrans);
    void onMatchUnspecifiedUpDownBond(bool matchUnspecifiedUpDown);

private slots:
    void onClearMappingsClicked();
    void updateMapperMenuEnabledState();
    void onAutoMapClicked();
    void onMapperButtonClicked();
    void onReactionArrowButtonClicked();
    void onSelectClicked();
    void onDrawClicked();
    void onEraseClicked();
    void onWedgeClicked();
    void onCycloheptaneTemplateClicked();
    void onCyclohexaneTemplateClicked();
    void onBenzeneTemplateClicked();
    void onCyclopentaneTemplateClicked();
    void showContextMenu();
    void showAtomContextMenu(GraphicsAtom* atom);
    void showBondContextMenu(GraphicsBond* gbond);
    void showAtomConstraints(GraphicsAtom* atom, bool highlighted);
    void showBondConstraints(GraphicsBond* bond, bool highlighted);
    void onStructureChanged();
    void copySmirksToClipboard();
    void pasteSmirksFromClipboard();
    void pasteRxnFromClipboard();
    void loadRxnFromFile();
    void saveImage();
    void copyImageToClipBoard();

private:
    friend class ReactionSmirksGuard;

    /// The SMIRKS of the controller's reaction; empty without one.
    std::string currentSmirks() const;
    /// The selected atom items plus the atom under an open menu.
    QList<GraphicsAtom*> editedAtoms() const;
    QList<GraphicsBond*> editedBonds() const;
    /// Replaces the drawing by a reaction that was read and lays it out anew.
    void showReadReaction(const std::shared_ptr<GenericReaction>& reaction);
    /// Installs the tool of the row.
    void onToolButtonClicked(SketcherTool tool);
    void installTemplateTool(int kind);

    ChemicalDiagramGenericReactionController m_controller;
    QButtonGroup m_toolGroup;
    GraphicsAtom* m_contextAtom = nullptr;
    GraphicsBond* m_contextBond = nullptr;
    ConstraintHelpText m_helpText;
    Form* m_form = nullptr;
};
