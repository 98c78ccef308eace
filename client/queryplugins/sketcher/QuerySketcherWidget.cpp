/*
 * Puts a toolbar above a chemical drawing and turns the pair into an editor for substructure
 * queries. The constructor switches the diagram to query mode and wires its signals; toolbar
 * clicks then install tools on the diagram, right clicks open menus, hovering fills the help text,
 * and structure changes refresh help text, aromatic bonds and stereo hydrogens. The item under an
 * open menu is kept in a member that the constraint slots read. Cleaning lays the query out anew
 * and carries the positions over to the drawn items.
 */
#include "sketcher/QuerySketcherWidget.h"

#include "canvas/AtomOverlaps.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramLayout.h"
#include "canvas/DiagramZoom.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/AtomBondMap.h"
#include "query/QueryGraphOperations.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/ConstraintTexts.h"
#include "sketcher/HostDisplaySettings.h"
#include "sketcher/LinkerContextMenu.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "sketcher/QuerySketcherContextMenu.h"
#include "sketcher/SketcherContextMenus.h"
#include "sketcher/SketcherSelection.h"
#include "sketcher/SketcherToolbar.h"
#include "utilsqt/ToolButtonWithMenu.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The layout that receives the spacer through addItem owns and deletes it, so each place needs a
// new one.
QSpacerItem* expandingSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

// Has to run before the constructor touches a button, since it creates them. The drawing is not
// made here: the constructor adds it to verticalLayout, below the tool row.
void QuerySketcherWidget::Form::setupUi(QWidget* widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("QuerySketcherWidget"));
    widget->setWindowTitle(QStringLiteral("Form"));
    widget->resize(631, 42);

    verticalLayout = new QVBoxLayout(widget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout2 = new QHBoxLayout();
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setSpacing(2);

    toolButtons.build(SketcherKind::Query, widget, horizontalLayout2);

    cutButton = toolbarToolButton(widget, "cutButton_", ":/resources/cut-bond.svg");
    cutButton->setToolTip(QStringLiteral("Cut bonds to generate fragments"));
    selectFragButton =
        toolbarToolButton(widget, "selectFragButton_", ":/resources/select-frag.svg");
    selectFragButton->setToolTip(QStringLiteral("Toggle inclusion/exclusion of fragments"));
    cutResetButton = new QPushButton(QStringLiteral("Reset All Cuts"), widget);
    cutResetButton->setObjectName(QStringLiteral("cutResetButton_"));
    cutResetButton->setToolTip(QStringLiteral("Reset all cuts"));
    cleanButton = new QPushButton(QStringLiteral("&Clean"), widget);
    cleanButton->setObjectName(QStringLiteral("clean_button_"));
    resetButton = new QPushButton(QStringLiteral("&Reset"), widget);
    resetButton->setObjectName(QStringLiteral("reset_button_"));
    // A click leaves the keyboard focus on the drawing, so that Ctrl+Z takes the step back.
    cleanButton->setFocusPolicy(Qt::TabFocus);
    resetButton->setFocusPolicy(Qt::TabFocus);

    // The two spacers hold the cut buttons between the tools on the left and Clean and Reset on
    // the right. While the cut buttons are hidden, they act as one stretch.
    horizontalLayout2->addItem(expandingSpacer());
    horizontalLayout2->addWidget(cutButton);
    horizontalLayout2->addWidget(selectFragButton);
    horizontalLayout2->addWidget(cutResetButton);
    horizontalLayout2->addItem(expandingSpacer());
    horizontalLayout2->addWidget(cleanButton);
    horizontalLayout2->addWidget(resetButton);
    verticalLayout->addLayout(horizontalLayout2);
}

QuerySketcherWidget::QuerySketcherWidget(QWidget* parent)
    : QuerySketcherWidget(new ChemicalDiagramWidget(nullptr), parent)
{
}

// The diagram passed in must not be null. It becomes a child of the sketcher, which deletes it
// with its other children, so the caller gives up ownership.
QuerySketcherWidget::QuerySketcherWidget(ChemicalDiagramWidget* diagramWidget, QWidget* parent)
    : QWidget(parent), m_form(new Form), m_diagramWidget(diagramWidget), m_toolGroup(this)
{
    m_form->setupUi(this);
    ChemicalDiagramWidget* diagram = m_diagramWidget;
    m_helpText.setView(diagram);

    m_form->toolButtons.addToGroup(m_toolGroup);
    m_toolGroup.addButton(m_form->cutButton);
    m_toolGroup.addButton(m_form->selectFragButton);

    auto* constraints =
        m_form->toolButtons.get<UtilsQt::ToolButtonWithMenu>(SketcherTool::EditConstraints);
    constraints->setButtonIcon(constraints->icon());

    auto* templates =
        m_form->toolButtons.get<ChemistrySketcherTemplateButton>(SketcherTool::Template);
    using Kind = ChemistrySketcherTemplateTool::TemplateKind;
    addRingTemplateAction(templates, Kind::Cyclopentane, this,
                          &QuerySketcherWidget::onCyclopentaneTemplateClicked);
    addRingTemplateAction(templates, Kind::Cyclohexane, this,
                          &QuerySketcherWidget::onCyclohexaneTemplateClicked);
    addRingTemplateAction(templates, Kind::Cycloheptane, this,
                          &QuerySketcherWidget::onCycloheptaneTemplateClicked);
    addRingTemplateAction(templates, Kind::Benzene, this,
                          &QuerySketcherWidget::onBenzeneTemplateClicked);

    auto* flip = m_form->toolButtons.get<ChemistrySketcherFlipButton>(SketcherTool::Flip);
    addFlipRotateAction(flip, FlipHorizontal, diagram,
                        &ChemicalDiagramWidget::flipMoleculeHorizontal);
    addFlipRotateAction(flip, FlipVertical, diagram, &ChemicalDiagramWidget::flipMoleculeVertical);
    addFlipRotateAction(flip, RotateClockwise, this,
                        &QuerySketcherWidget::onRotateClockwiseClicked);
    addFlipRotateAction(flip, RotateAnticlockwise, this,
                        &QuerySketcherWidget::onRotateAntiClockwiseClicked);

    diagram->setParent(this);
    diagram->setObjectName(QStringLiteral("diagramWidget_"));
    m_form->verticalLayout->addWidget(diagram);

    // The diagram's own menu is off; it emits a request for each kind of target instead, and each
    // of these options is switched on together with the slot that answers it.
    diagram->setOption(OwnContextMenu, false);
    diagram->setOption(QueryMode, true);
    diagram->setOption(MarkValenceErrors, false);
    diagram->setOption(ExternalContextMenu, true);
    connect(diagram, &ChemicalDiagramWidget::contextMenuRequested, this,
            &QuerySketcherWidget::showQuerySketcherContextMenu);
    diagram->setOption(AtomContextMenu, true);
    connect(diagram, &ChemicalDiagramWidget::atomContextMenuRequested, this,
            &QuerySketcherWidget::showAtomContextMenu);
    diagram->setOption(BondContextMenu, true);
    connect(diagram, &ChemicalDiagramWidget::bondContextMenuRequested, this,
            &QuerySketcherWidget::showBondContextMenu);
    diagram->setOption(LinkerContextMenu, true);
    connect(diagram, &ChemicalDiagramWidget::linkerContextMenuRequested, this,
            &QuerySketcherWidget::showLinkerContextMenu);

    connect(diagram, &ChemicalDiagramWidget::bondHighlighted, this,
            &QuerySketcherWidget::showBondConstraints);
    connect(diagram, &ChemicalDiagramWidget::atomHighlighted, this,
            &QuerySketcherWidget::showAtomConstraints);
    connect(diagram, &ChemicalDiagramWidget::linkerHighlighted, this,
            &QuerySketcherWidget::showLinkerConstraints);
    connect(diagram, &ChemicalDiagramWidget::structureChanged, this,
            &QuerySketcherWidget::onStructureChanged);
    connect(diagram, &ChemicalDiagramWidget::scaleChanged, this,
            &QuerySketcherWidget::onScaleChanged);

    diagram->setSettings(withHostDisplaySettings(querySketcherSettings()));
    onSelectClicked();

    connect(m_form->cleanButton, &QPushButton::clicked, this, &QuerySketcherWidget::onCleanClicked);
    // Through the virtual operation, so that a subclass's reset runs.
    connect(m_form->resetButton, &QPushButton::clicked, this, [this] { onResetClicked(); });
    m_form->toolButtons.connectClicks(this, &QuerySketcherWidget::onToolButtonClicked);

    QMenu* constraintsMenu = constraints->menu();
    connect(constraintsMenu->addAction(tr("Edit Atom Constraints...")), &QAction::triggered, this,
            &QuerySketcherWidget::onEditAtomConstraints);
    connect(constraintsMenu->addAction(tr("Edit Bond Constraints...")), &QAction::triggered, this,
            &QuerySketcherWidget::onEditBondConstraints);
    // Kept in a member because setLinkerToolsHidden shows and hides it; the two entries above need
    // no handle.
    m_bondPathAction = constraintsMenu->addAction(tr("Edit Bond Path Constraints..."));
    connect(m_bondPathAction, &QAction::triggered, this, &QuerySketcherWidget::onEditBondPaths);

    m_form->cutButton->hide();
    m_form->selectFragButton->hide();
    m_form->cutResetButton->hide();
    // showQueryText reports an unreadable paste itself.
    diagram->setShowPasteErrors(false);
    // Ctrl+V pastes clipboard text here, as a query; the view pastes only what holds no text.
    diagram->setParentPastesText(true);
}

QuerySketcherWidget::~QuerySketcherWidget()
{
    // The form has no parent to delete it. The widgets and layouts from setupUi belong to this
    // widget and go with the base class.
    delete m_form;
}

ChemicalDiagramWidget* QuerySketcherWidget::diagramWidget() const
{
    return m_diagramWidget;
}

// Hides the linker tool and the bond path entry together, and remembers the state in m_restricted,
// which atom editors and the atom menu receive. In the mask, ~LinkerToolBit clears the linker's
// bit and leaves the others set, while ~0 has all bits set.
void QuerySketcherWidget::setLinkerToolsHidden(bool hidden)
{
    m_restricted = hidden;
    m_form->toolButtons.applyVisibility(hidden ? ~LinkerToolBit : ~0);
    if (m_bondPathAction)
        m_bondPathAction->setVisible(!hidden);
}

void QuerySketcherWidget::setParentlessMessageBoxes(bool parentless)
{
    m_parentlessMessageBoxes = parentless;
}

QWidget* QuerySketcherWidget::dialogParent()
{
    return m_parentlessMessageBoxes ? nullptr : this;
}

// The tool is installed first and then told its ring, so the ring slots below differ only in the
// kind they pass.
void QuerySketcherWidget::installTemplateTool(int kind)
{
    installTool<ChemistrySketcherTemplateTool>(diagramWidget())->setTemplate(kind);
}

void QuerySketcherWidget::onResetClicked()
{
    ChemicalDiagramWidget* diagram = diagramWidget();
    // Recorded while the structure is still there, so that undo can bring it back.
    diagram->recordStep();
    diagram->clear(0);
    diagram->updateSceneRect();
    // The keys that follow go to the drawing, also where the sketcher is shown in a scene.
    diagram->setFocus(Qt::OtherFocusReason);
}

void QuerySketcherWidget::onToolButtonClicked(SketcherTool tool)
{
    // Through the virtual operation, so that a subclass's erase runs.
    if (tool == SketcherTool::Erase)
        onEraseClicked();
    else
        installToolOf(tool);
}

// The row found for the tool does the installing, so no case per tool is needed. It bypasses the
// virtual slots, which is why onToolButtonClicked treats Erase apart.
void QuerySketcherWidget::installToolOf(SketcherTool tool)
{
    sketcherToolRow(tool).install({diagramWidget()});
}

void QuerySketcherWidget::onSelectClicked()
{
    installToolOf(SketcherTool::Select);
}

void QuerySketcherWidget::onDrawClicked()
{
    installToolOf(SketcherTool::Draw);
}

void QuerySketcherWidget::onEraseClicked()
{
    installToolOf(SketcherTool::Erase);
}

void QuerySketcherWidget::onWedgeClicked()
{
    installToolOf(SketcherTool::Wedge);
}

void QuerySketcherWidget::onLinkerClicked()
{
    installToolOf(SketcherTool::Linker);
}

void QuerySketcherWidget::onCycloheptaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cycloheptane);
}

void QuerySketcherWidget::onCyclohexaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cyclohexane);
}

void QuerySketcherWidget::onBenzeneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Benzene);
}

void QuerySketcherWidget::onCyclopentaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cyclopentane);
}

void QuerySketcherWidget::onVariableRingTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::VariableRing);
}

void QuerySketcherWidget::onRotateClockwiseClicked()
{
    // rotateMolecule counts anticlockwise turns as positive, hence the minus sign.
    m_diagramWidget->rotateMolecule(-90.0f);
}

void QuerySketcherWidget::onRotateAntiClockwiseClicked()
{
    m_diagramWidget->rotateMolecule(90.0f);
}

// Works in a fixed order: new query coordinates, scale, fit to the last clean-up, item positions,
// hidden hydrogens, overlaps, chirality, framing. Later stages build on what earlier ones left, so
// moving one changes the result.
void QuerySketcherWidget::onCleanClicked()
{
    ChemicalDiagramWidget* diagram = diagramWidget();
    diagram->recordLayoutStep();
    const boost::shared_ptr<SubstructureSearchQuery> query = diagram->query(0);
    GraphicsMolecule* scene = diagram->graphicsMolecule();
    if (!query || !scene)
        return;
    // Writes the new positions into the query's own atoms; the bond length and the molecule below
    // are both taken from them.
    QueryMoleculeConverter(query).generateCoordinates();

    // Scale from model units to the drawing: with a set bond length of 30 and a first bond of 1.5,
    // the factor is 20. A length of practically zero, which would blow up the quotient, leaves the
    // scale alone.
    const double modelLength = firstBondLength(*query);
    if (modelLength >= 1e-9)
        scene->setBondLength(diagram->settings().bondLength() / modelLength);

    // The laid-out query as a molecule, fitted onto the previous clean-up.
    corvane::AtomBondMap map;
    const corvane::MoleculePtr laidOut = queryToMolecule(map, *query);
    // Comes before the loop that reads positions from the molecule's atoms, as the fit decides
    // where they lie. The result is also the reference for the next clean-up.
    diagram->setAlignmentReference(fitToAlignmentReference(laidOut, diagram->alignmentReference()));

    QSet<const GraphicsAtom*> laidOutItems;
    for (GraphicsAtom* item : scene->atoms()) {
        // Items are matched through their query atoms. One without a counterpart, such as a hidden
        // hydrogen, keeps its place for now and stays out of laidOutItems.
        const corvane::AtomPtr placed = map.atomMappedTo(item->queryAtom());
        if (!placed || !item->atom())
            continue;
        item->atom()->setPosition(placed->position());
        item->updatePosition();
        laidOutItems.insert(item);
    }
    // Hidden hydrogens are not part of the query: they follow their laid-out atoms, a bond
    // length away.
    const double hydrogenDistance = scene->settings().bondLength();
    // A second pass, because the test needs the full set: in the first loop an atom not yet
    // visited would look like one outside the query. Hidden neighbours that are in the set already
    // have their position and do not trigger the call.
    for (GraphicsAtom* item : scene->atoms()) {
        if (!laidOutItems.contains(item))
            continue;
        const QList<GraphicsAtom*> neighbours = item->neighbours();
        if (std::any_of(neighbours.begin(), neighbours.end(), [&](const GraphicsAtom* neighbour) {
                return !neighbour->isVisible() && !laidOutItems.contains(neighbour);
            }))
            placeHiddenHydrogens(item, hydrogenDistance);
    }
    for (GraphicsBond* bond : scene->bonds())
        bond->updateHighlight();

    // Chirality follows the overlaps because which bond to wedge, and how, depends on where the
    // neighbours finally lie.
    resolveAtomOverlaps(scene);
    applyChiralityConstraints(*scene, *query, 1);
    {
        // The block ends the life of keptBounds once the view is framed. The scene rectangle is
        // updated first, as its centre is where the molecule goes.
        const GraphicsMolecule::KeptBounds keptBounds(*scene);
        diagram->updateSceneRect();
        scene->setCentre(diagram->sceneRect().center());
        showWholeDrawing(*diagram);
    }
    diagram->setFocus(Qt::OtherFocusReason);
}

void QuerySketcherWidget::showAtomContextMenu(GraphicsAtom* atom)
{
    runQueryAtomContextMenu(this, m_contextAtom, atom, m_restricted);
}

void QuerySketcherWidget::showBondContextMenu(GraphicsBond* bond)
{
    runQueryBondContextMenu(this, m_contextBond, bond);
}

void QuerySketcherWidget::showLinkerContextMenu(GraphicsLinker* linker)
{
    // Set before the null test, so a null linker clears it. exec below runs the chosen slot before
    // it returns, and that slot gets the linker through linkersToEdit.
    m_contextLinker = linker;
    if (!linker)
        return;
    linker->setOption(LinkerHoverHighlights, false);
    {
        // The keyword is needed: the diagram option of the same name, used in the constructor,
        // hides the class.
        class LinkerContextMenu menu(this);
        menu.connectTo(this);
        // Any cyclicity but 2 counts as allowing ring bonds, so the 0 stored by
        // onSetAllowCyclicLinker(true) shows as allowed.
        menu.setAllowCyclic(linker->cyclicity() != 2);
        menu.setCyclicityMenuVisible(!linker->constraint());
        menu.exec(QCursor::pos());
    }
    GraphicsMolecule* scene = diagramWidget()->graphicsMolecule();
    // A menu action may have removed the linker, so the pointer is looked up in the scene's list
    // before it is used again.
    if (scene && scene->linkers().contains(linker)) {
        linker->setOption(LinkerHoverHighlights, true);
        linker->setHighlighted(false);
    }
    // Also covers a menu closed without a choice, when linkersToEdit has not run.
    m_contextLinker = nullptr;
}

void QuerySketcherWidget::showQuerySketcherContextMenu()
{
    QuerySketcherContextMenu menu(this);
    menu.connectTo(this);
    menu.setCopySmartsEnabled(!diagramWidget()->isEmpty());
    menu.exec(QCursor::pos());
}

void QuerySketcherWidget::showAtomConstraints(GraphicsAtom* atom, bool highlighted)
{
    m_helpText.showFor(atom, highlighted);
}

void QuerySketcherWidget::showBondConstraints(GraphicsBond* bond, bool highlighted)
{
    m_helpText.showFor(bond, highlighted);
}

// The text is built here, unlike for atoms and bonds, and leaving the linker passes an empty
// string.
void QuerySketcherWidget::showLinkerConstraints(GraphicsLinker* linker, bool highlighted)
{
    if (!linker)
        return;
    m_helpText.show(highlighted ? bondConstraintSummary(*linker) : QString(), highlighted);
}

// An edit can change or remove what lies under a resting cursor, so the help text is worked out
// anew from the cursor position. A bond wins over an atom where both are hit; another item, such
// as a linker, leaves the text as it is, and bare canvas empties it.
void QuerySketcherWidget::onStructureChanged()
{
    ChemicalDiagramWidget* diagram = diagramWidget();
    const QPoint cursor = diagram->viewport()->mapFromGlobal(QCursor::pos());
    if (GraphicsBond* bond = diagram->bondAt(cursor)) {
        showBondConstraints(bond, true);
    } else if (GraphicsAtom* atom = diagram->atomAt(cursor)) {
        showAtomConstraints(atom, true);
    } else if (diagram->items(cursor).isEmpty()) {
        if (QGraphicsTextItem* item = m_helpText.item())
            item->setPlainText(QString());
    }
    if (GraphicsMolecule* scene = diagram->graphicsMolecule()) {
        updateAromaticQueryBonds(scene);
        placeStereoHydrogens(scene, 1);
    }
}

void QuerySketcherWidget::onScaleChanged(double)
{
    // The new scale itself is not needed: the text stays and is only placed again.
    m_helpText.place();
}
