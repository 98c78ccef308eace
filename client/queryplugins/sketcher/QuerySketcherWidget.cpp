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
#include "sketcher/ChemistrySketcherDrawTool.h"
#include "sketcher/ChemistrySketcherEraseTool.h"
#include "sketcher/ChemistrySketcherLinkerTool.h"
#include "sketcher/ChemistrySketcherSelectTool.h"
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

QSpacerItem* expandingSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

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

    selectButton = toolbarToolButton(widget, "select_button_", ":/resources/pointer.svg");
    selectButton->setChecked(false);
    drawButton = toolbarToolButton(widget, "draw_button_", ":/resources/single-bond.svg");
    drawButton->setToolTip(
        QStringLiteral("Use this tool to sketch atoms and bonds and to edit bond types"));
    eraseButton = toolbarToolButton(widget, "erase_button_", ":/resources/eraser.svg");
    wedgeButton = toolbarToolButton(widget, "wedge_button_", ":/resources/solid-wedge.svg");
    linkerButton = toolbarToolButton(widget, "linker_button_", ":/resources/linker.svg");
    setBoldFont(linkerButton);
    linkerButton->setToolTip(
        QStringLiteral("Use this tool to constrain the bond path length between two atoms"));
    templateButton = toolbarMenuButton<ChemistrySketcherTemplateButton>(
        widget, "template_button_", ":/resources/cyclopentane.svg");
    templateButton->setCheckable(true);
    flipButton = toolbarMenuButton<ChemistrySketcherFlipButton>(widget, "flip_button_",
                                                                ":/resources/flip-horizontal.svg");
    editConstraintsButton = toolbarMenuButton<UtilsQt::ToolButtonWithMenu>(
        widget, "edit_constraints_button_", ":/resources/edit_property21x21.svg");
    editConstraintsButton->setCheckable(true);
    setBoldFont(editConstraintsButton);
    editConstraintsButton->setToolTip(QStringLiteral("Edit atom and bond constraints"));
    editConstraintsButton->setText(QString());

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

    for (QWidget* button :
         {static_cast<QWidget*>(selectButton), static_cast<QWidget*>(drawButton),
          static_cast<QWidget*>(eraseButton), static_cast<QWidget*>(wedgeButton),
          static_cast<QWidget*>(linkerButton), static_cast<QWidget*>(templateButton),
          static_cast<QWidget*>(flipButton), static_cast<QWidget*>(editConstraintsButton)})
        horizontalLayout2->addWidget(button);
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

QuerySketcherWidget::QuerySketcherWidget(ChemicalDiagramWidget* diagramWidget, QWidget* parent)
    : QWidget(parent), m_form(new Form), m_diagramWidget(diagramWidget), m_toolGroup(this)
{
    m_form->setupUi(this);
    ChemicalDiagramWidget* diagram = m_diagramWidget;
    m_helpText.setView(diagram);

    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_form->selectButton),
                                    static_cast<QAbstractButton*>(m_form->drawButton),
                                    static_cast<QAbstractButton*>(m_form->eraseButton),
                                    static_cast<QAbstractButton*>(m_form->wedgeButton),
                                    static_cast<QAbstractButton*>(m_form->templateButton),
                                    static_cast<QAbstractButton*>(m_form->linkerButton),
                                    static_cast<QAbstractButton*>(m_form->flipButton),
                                    static_cast<QAbstractButton*>(m_form->cutButton),
                                    static_cast<QAbstractButton*>(m_form->selectFragButton)})
        m_toolGroup.addButton(button);

    m_form->editConstraintsButton->setButtonIcon(m_form->editConstraintsButton->icon());

    using Kind = ChemistrySketcherTemplateTool::TemplateKind;
    addRingTemplateAction(m_form->templateButton, Kind::Cyclopentane, this,
                          &QuerySketcherWidget::onCyclopentaneTemplateClicked);
    addRingTemplateAction(m_form->templateButton, Kind::Cyclohexane, this,
                          &QuerySketcherWidget::onCyclohexaneTemplateClicked);
    addRingTemplateAction(m_form->templateButton, Kind::Cycloheptane, this,
                          &QuerySketcherWidget::onCycloheptaneTemplateClicked);
    addRingTemplateAction(m_form->templateButton, Kind::Benzene, this,
                          &QuerySketcherWidget::onBenzeneTemplateClicked);

    addFlipRotateAction(m_form->flipButton, FlipHorizontal, diagram,
                        &ChemicalDiagramWidget::flipMoleculeHorizontal);
    addFlipRotateAction(m_form->flipButton, FlipVertical, diagram,
                        &ChemicalDiagramWidget::flipMoleculeVertical);
    addFlipRotateAction(m_form->flipButton, RotateClockwise, this,
                        &QuerySketcherWidget::onRotateClockwiseClicked);
    addFlipRotateAction(m_form->flipButton, RotateAnticlockwise, this,
                        &QuerySketcherWidget::onRotateAntiClockwiseClicked);

    diagram->setParent(this);
    diagram->setObjectName(QStringLiteral("diagramWidget_"));
    m_form->verticalLayout->addWidget(diagram);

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
    // Through the virtual operations, so that a subclass's reset and erase run.
    connect(m_form->resetButton, &QPushButton::clicked, this, [this] { onResetClicked(); });
    connect(m_form->selectButton, &QToolButton::clicked, this,
            &QuerySketcherWidget::onSelectClicked);
    connect(m_form->drawButton, &QToolButton::clicked, this, &QuerySketcherWidget::onDrawClicked);
    connect(m_form->eraseButton, &QToolButton::clicked, this, [this] { onEraseClicked(); });
    connect(m_form->wedgeButton, &QToolButton::clicked, this, &QuerySketcherWidget::onWedgeClicked);
    connect(m_form->linkerButton, &QToolButton::clicked, this,
            &QuerySketcherWidget::onLinkerClicked);

    QMenu* constraintsMenu = m_form->editConstraintsButton->menu();
    connect(constraintsMenu->addAction(tr("Edit Atom Constraints...")), &QAction::triggered, this,
            &QuerySketcherWidget::onEditAtomConstraints);
    connect(constraintsMenu->addAction(tr("Edit Bond Constraints...")), &QAction::triggered, this,
            &QuerySketcherWidget::onEditBondConstraints);
    m_bondPathAction = constraintsMenu->addAction(tr("Edit Bond Path Constraints..."));
    connect(m_bondPathAction, &QAction::triggered, this, &QuerySketcherWidget::onEditBondPaths);

    m_form->cutButton->hide();
    m_form->selectFragButton->hide();
    m_form->cutResetButton->hide();
    diagram->setShowPasteErrors(false);
    // Ctrl+V pastes clipboard text here, as a query; the view pastes only what holds no text.
    diagram->setParentPastesText(true);
}

QuerySketcherWidget::~QuerySketcherWidget()
{
    delete m_form;
}

ChemicalDiagramWidget* QuerySketcherWidget::diagramWidget() const
{
    return m_diagramWidget;
}

void QuerySketcherWidget::setLinkerToolsHidden(bool hidden)
{
    m_restricted = hidden;
    m_form->linkerButton->setVisible(!hidden);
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

void QuerySketcherWidget::installTemplateTool(int kind)
{
    installTool<ChemistrySketcherTemplateTool>(diagramWidget())->setTemplate(kind);
}

void QuerySketcherWidget::onResetClicked()
{
    ChemicalDiagramWidget* diagram = diagramWidget();
    diagram->recordStep();
    diagram->clear(0);
    diagram->updateSceneRect();
    // The keys that follow go to the drawing, also where the sketcher is shown in a scene.
    diagram->setFocus(Qt::OtherFocusReason);
}

void QuerySketcherWidget::onSelectClicked()
{
    installTool<ChemistrySketcherSelectTool>(diagramWidget());
}

void QuerySketcherWidget::onDrawClicked()
{
    installTool<ChemistrySketcherDrawTool>(diagramWidget());
}

void QuerySketcherWidget::onEraseClicked()
{
    installTool<ChemistrySketcherEraseTool>(diagramWidget());
}

void QuerySketcherWidget::onWedgeClicked()
{
    installTool<ChemistrySketcherDrawTool>(diagramWidget())->setWedgeMode(true);
}

void QuerySketcherWidget::onLinkerClicked()
{
    installTool<ChemistrySketcherLinkerTool>(diagramWidget(), true);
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
    m_diagramWidget->rotateMolecule(-90.0f);
}

void QuerySketcherWidget::onRotateAntiClockwiseClicked()
{
    m_diagramWidget->rotateMolecule(90.0f);
}

void QuerySketcherWidget::onCleanClicked()
{
    ChemicalDiagramWidget* diagram = diagramWidget();
    diagram->recordStep();
    const boost::shared_ptr<SubstructureSearchQuery> query = diagram->query(0);
    GraphicsMolecule* scene = diagram->graphicsMolecule();
    if (!query || !scene)
        return;
    QueryMoleculeConverter(query).generateCoordinates();

    const double modelLength = firstBondLength(*query);
    if (modelLength >= 1e-9)
        scene->setBondLength(diagram->settings().bondLength() / modelLength);

    // The laid-out query as a molecule, fitted onto the previous clean-up.
    corvane::AtomBondMap map;
    const corvane::MoleculePtr laidOut = queryToMolecule(map, *query);
    diagram->setAlignmentReference(fitToAlignmentReference(laidOut, diagram->alignmentReference()));

    QSet<const GraphicsAtom*> laidOutItems;
    for (GraphicsAtom* item : scene->atoms()) {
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

    resolveAtomOverlaps(scene);
    applyChiralityConstraints(*scene, *query, 1);
    diagram->updateSceneRect();
    scene->setCentre(diagram->sceneRect().center());
    showWholeDrawing(*diagram);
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
    m_contextLinker = linker;
    if (!linker)
        return;
    linker->setOption(LinkerHoverHighlights, false);
    {
        class LinkerContextMenu menu(this);
        menu.connectTo(this);
        menu.setAllowCyclic(linker->cyclicity() != 2);
        menu.setCyclicityMenuVisible(!linker->constraint());
        menu.exec(QCursor::pos());
    }
    GraphicsMolecule* scene = diagramWidget()->graphicsMolecule();
    if (scene && scene->linkers().contains(linker)) {
        linker->setOption(LinkerHoverHighlights, true);
        linker->setHighlighted(false);
    }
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

void QuerySketcherWidget::showLinkerConstraints(GraphicsLinker* linker, bool highlighted)
{
    if (!linker)
        return;
    m_helpText.show(highlighted ? bondConstraintSummary(*linker) : QString(), highlighted);
}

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
    m_helpText.place();
}
