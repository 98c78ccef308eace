/*
 * Assembles a molecule sketcher from a row of tool buttons, a diagram view and a coupling check
 * box, and turns their signals into calls on that one view. The constructor builds the form first,
 * because the later setup and the slots reach the controls through it. Tool clicks install a tool
 * on the view, which then holds the drawn structure; this widget keeps no copy of it. Slots that
 * change the structure wholesale or assign stereo groups record an undo step before the change, so
 * that undo returns to the state before it.
 */
#include "sketcher/ChemistrySketcherWidget.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/HostDisplaySettings.h"
#include "sketcher/RGroupCouplingScaffold.h"
#include "sketcher/SketcherSelection.h"

#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// Model-atom flag of GraphicsAtom: highlight while hovered.
constexpr std::uint32_t hoverHighlightFlag = 2;

} // namespace

void ChemistrySketcherWidget::Form::setupUi(QWidget* widget)
{
    // A name the owner has already given is kept, so style sheets and lookups that use it go on
    // working.
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("ChemistrySketcherWidgetBase"));
    widget->setWindowTitle(QStringLiteral("Form"));

    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("buttonLayout_"));
    buttonLayout->setSpacing(1);
    toolButtons.build(SketcherKind::Molecule, widget, buttonLayout);
    gridLayout->addLayout(buttonLayout, 0, 0);

    // The expanding spacer in the middle column takes the spare width, which keeps the tools at
    // the left edge and Clean and Reset at the right.
    gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);

    horizontalLayout2 = new QHBoxLayout();
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setSpacing(1);
    cleanButton = new QPushButton(QStringLiteral("&Clean"), widget);
    cleanButton->setObjectName(QStringLiteral("clean_button_"));
    cleanButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    resetButton = new QPushButton(QStringLiteral("&Reset"), widget);
    resetButton->setObjectName(QStringLiteral("reset_button_"));
    // A click leaves the keyboard focus on the drawing, so that Ctrl+Z takes the step back.
    cleanButton->setFocusPolicy(Qt::TabFocus);
    resetButton->setFocusPolicy(Qt::TabFocus);
    horizontalLayout2->addWidget(cleanButton);
    horizontalLayout2->addWidget(resetButton);
    gridLayout->addLayout(horizontalLayout2, 0, 2);

    diagramWidget = new ChemicalDiagramWidget(widget);
    diagramWidget->setObjectName(QStringLiteral("chemical_diagram_widget_"));
    diagramWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Row 1, column 0, spanning one row and all three columns, so the drawing lies under the
    // tools, the spacer and the two buttons.
    gridLayout->addWidget(diagramWidget, 1, 0, 1, 3);

    couplingCheckBox = new QCheckBox(QStringLiteral("R-group coupling (no scaffold)"), widget);
    couplingCheckBox->setObjectName(QStringLiteral("coupling_checkbox_"));
    couplingCheckBox->setToolTip(QStringLiteral(
        "Choose this option to enumerate a library by coupling pairs of r-groups together"));
    gridLayout->addWidget(couplingCheckBox, 2, 0);

    QMetaObject::connectSlotsByName(widget);
}

ChemistrySketcherWidget::ChemistrySketcherWidget(QWidget* parent)
    : QWidget(parent), m_form(new Form)
{
    m_form->setupUi(this);
    ChemicalDiagramWidget* diagram = m_form->diagramWidget;

    diagram->setOption(AtomContextMenu, true);
    diagram->setSettings(withHostDisplaySettings(diagram->settings()));
    connect(diagram, &ChemicalDiagramWidget::atomContextMenuRequested, this,
            &ChemistrySketcherWidget::onAtomContextMenuRequested);

    // The stored word decides what is shown. The default 0x4f has bits 0x40, 0x08, 0x04, 0x02 and
    // 0x01 set; 0x4f & 0x80 is 0, so the coupling check box starts hidden.
    m_toolVisibility = defaultToolVisibility;
    m_form->toolButtons.applyVisibility(m_toolVisibility);
    m_form->couplingCheckBox->setVisible(m_toolVisibility & CouplingCheckBox);

    // A QButtonGroup is exclusive by default: among its checkable buttons, checking one unchecks
    // the one before.
    m_form->toolButtons.addToGroup(m_toolGroup);

    auto* templates =
        m_form->toolButtons.get<ChemistrySketcherTemplateButton>(SketcherTool::Template);
    using Kind = ChemistrySketcherTemplateTool::TemplateKind;
    // Each menu entry pairs a template kind with the slot that installs the same kind. The two are
    // matched only by hand here, so a new ring needs both its kind and its own slot.
    addRingTemplateAction(templates, Kind::Cyclopentane, this,
                          &ChemistrySketcherWidget::onCyclopentaneTemplateClicked);
    addRingTemplateAction(templates, Kind::Cyclohexane, this,
                          &ChemistrySketcherWidget::onCyclohexaneTemplateClicked);
    addRingTemplateAction(templates, Kind::Cycloheptane, this,
                          &ChemistrySketcherWidget::onCycloheptaneTemplateClicked);
    addRingTemplateAction(templates, Kind::Benzene, this,
                          &ChemistrySketcherWidget::onBenzeneTemplateClicked);

    auto* flip = m_form->toolButtons.get<ChemistrySketcherFlipButton>(SketcherTool::Flip);
    // The flips need no argument and go straight to the view. The rotations go through slots of
    // this widget, because those supply the angle.
    addFlipRotateAction(flip, FlipHorizontal, diagram,
                        &ChemicalDiagramWidget::flipMoleculeHorizontal);
    addFlipRotateAction(flip, FlipVertical, diagram, &ChemicalDiagramWidget::flipMoleculeVertical);
    addFlipRotateAction(flip, RotateClockwise, this,
                        &ChemistrySketcherWidget::onRotateClockwiseClicked);
    addFlipRotateAction(flip, RotateAnticlockwise, this,
                        &ChemistrySketcherWidget::onRotateAntiClockwiseClicked);

    // Installs the Select tool directly, so the view has a tool before the first click on the
    // toolbar.
    onSelectClicked();

    connect(m_form->cleanButton, &QPushButton::clicked, this,
            &ChemistrySketcherWidget::onCleanClicked);
    connect(m_form->resetButton, &QPushButton::clicked, this,
            &ChemistrySketcherWidget::onResetClicked);
    m_form->toolButtons.connectClicks(this, &ChemistrySketcherWidget::onToolButtonClicked);
    connect(m_form->couplingCheckBox, &QCheckBox::toggled, this,
            &ChemistrySketcherWidget::onCouplingToggled);

    diagram->setStyleSheet(
        QStringLiteral("QGraphicsView:hover { border: 1px solid palette(highlight); }"));
}

ChemistrySketcherWidget::~ChemistrySketcherWidget()
{
    // Form is not a QObject, so no parent deletes it. The controls created with this widget as
    // parent are destroyed later, by the QWidget destructor.
    delete m_form;
}

ChemicalDiagramWidget* ChemistrySketcherWidget::diagramWidget() const
{
    return m_form->diagramWidget;
}

corvane::MoleculePtr ChemistrySketcherWidget::molecule() const
{
    // The view keeps an empty scene molecule after a reset; that is no drawn molecule.
    if (m_form->diagramWidget->isEmpty())
        return {};
    corvane::MoleculePtr drawn = m_form->diagramWidget->molecule();
    if (drawn)
        drawn->setOriginKind(3);
    return drawn;
}

void ChemistrySketcherWidget::setMolecule(const corvane::MoleculePtr& molecule)
{
    m_form->diagramWidget->setMolecule(molecule);
}

void ChemistrySketcherWidget::onCleanClicked()
{
    // Recorded before the layout runs, so the step holds the coordinates as the user drew them.
    m_form->diagramWidget->recordLayoutStep();
    m_form->diagramWidget->clean();
    // The keys that follow go to the drawing, also where the sketcher is shown in a scene.
    m_form->diagramWidget->setFocus(Qt::OtherFocusReason);
}

void ChemistrySketcherWidget::onResetClicked()
{
    // The step has to come before the clearing; recorded afterwards it would hold an empty drawing
    // and undo could not bring the structure back.
    m_form->diagramWidget->recordStep();
    m_form->diagramWidget->clear(0);
    m_form->diagramWidget->updateSceneRect();
    m_form->diagramWidget->setFocus(Qt::OtherFocusReason);
}

void ChemistrySketcherWidget::onToolButtonClicked(SketcherTool tool)
{
    // The enum value selects a row of the tool table and the row does the installing, so a further
    // plain tool needs no branch here. Templates take another path, as they also carry a ring
    // kind.
    sketcherToolRow(tool).install({m_form->diagramWidget});
}

void ChemistrySketcherWidget::onSelectClicked()
{
    onToolButtonClicked(SketcherTool::Select);
}

void ChemistrySketcherWidget::onDrawClicked()
{
    onToolButtonClicked(SketcherTool::Draw);
}

void ChemistrySketcherWidget::onRGroupClicked()
{
    onToolButtonClicked(SketcherTool::RGroup);
}

void ChemistrySketcherWidget::onAnyAtomClicked()
{
    onToolButtonClicked(SketcherTool::AnyAtom);
}

void ChemistrySketcherWidget::onEraseClicked()
{
    onToolButtonClicked(SketcherTool::Erase);
}

void ChemistrySketcherWidget::onWedgeClicked()
{
    onToolButtonClicked(SketcherTool::Wedge);
}

void ChemistrySketcherWidget::installTemplateTool(int kind)
{
    // The ring kind is set on the tool that the installation returns, so every template choice
    // installs the tool and then tells it what to draw.
    installTool<ChemistrySketcherTemplateTool>(m_form->diagramWidget)->setTemplate(kind);
}

void ChemistrySketcherWidget::onCycloheptaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cycloheptane);
}

void ChemistrySketcherWidget::onCyclohexaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cyclohexane);
}

void ChemistrySketcherWidget::onBenzeneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Benzene);
}

void ChemistrySketcherWidget::onCyclopentaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cyclopentane);
}

// Null items and items without a model atom are dropped here. assignStereoGroup relies on that, as
// it dereferences the model atom of each item without a test.
QList<GraphicsAtom*> enhancedStereoCandidates(const QList<GraphicsAtom*>& atoms)
{
    QList<GraphicsAtom*> kept;
    for (GraphicsAtom* atom : atoms)
        if (atom && atom->atom() && isWedgeStereoCentre(atom) && atom->atom()->cipLabel() != 0)
            kept.append(atom);
    return kept;
}

void assignStereoGroup(const QList<GraphicsAtom*>& atoms, const corvane::Molecule& molecule,
                       int kind)
{
    // Old groups are cleared before a number is asked for, so these atoms no longer occupy one. If
    // they alone made up And group 1, that number is not held by them when the next free group is
    // looked up.
    for (GraphicsAtom* atom : atoms)
        atom->atom()->setStereoGroup(corvane::StereoGroup());
    if (kind == corvane::StereoGroup::NoGroup)
        return;
    // Fetched once, outside the loop, so that all the atoms land in the same group; asking again
    // per atom could give each its own number.
    const corvane::StereoGroup group = molecule.nextStereoGroup(kind);
    for (GraphicsAtom* atom : atoms)
        atom->atom()->setStereoGroup(group);
}

// Offers the stereo menu for the clicked atom together with the selection, and applies the choice
// to the atoms that qualify. When none qualifies no menu opens and nothing is changed.
void ChemistrySketcherWidget::onAtomContextMenuRequested(GraphicsAtom* atom)
{
    if (!atom || !atom->atom())
        return;
    ChemicalDiagramWidget* diagram = m_form->diagramWidget;
    const QList<GraphicsAtom*> kept = enhancedStereoCandidates(
        selectedAtomItemsWith(diagram, atom, ContextItemListing::ContextItemAlways));
    if (kept.isEmpty())
        return;

    // Hover highlighting of the clicked atom is off while the menu is open. It is switched on
    // again after the menu closes, also when the user dismisses it, so no early return may be
    // added in between.
    atom->setItemFlag(hoverHighlightFlag, false);
    QMenu menu(this);
    QMenu* stereoMenu = menu.addMenu(tr("Enhanced Stereochemistry"));
    QAction* absolute = stereoMenu->addAction(tr("Absolute"));
    QAction* mixture = stereoMenu->addAction(tr("Mixture (And)"));
    QAction* relative = stereoMenu->addAction(tr("Relative (Or)"));
    stereoMenu->addSeparator();
    QAction* none = stereoMenu->addAction(tr("None"));
    // Blocks until the menu closes, and gives null when it is dismissed without a choice.
    QAction* chosen = menu.exec(QCursor::pos());

    if (chosen) {
        // "None" keeps NoGroup, which makes assignStereoGroup only clear the atoms; "Mixture
        // (And)" turns it into AndGroup, and so on.
        int kind = corvane::StereoGroup::NoGroup;
        if (chosen == absolute)
            kind = corvane::StereoGroup::Absolute;
        else if (chosen == mixture)
            kind = corvane::StereoGroup::AndGroup;
        else if (chosen == relative)
            kind = corvane::StereoGroup::OrGroup;
        else if (chosen != none)
            chosen = nullptr;
        if (chosen) {
            // Recorded only once a choice is certain, so opening and dismissing the menu leaves no
            // undo step.
            diagram->recordStep();
            ChemicalDiagramSettings settings = diagram->settings();
            settings.setFlag(ShowStereo, true);
            diagram->setSettings(settings);
            if (corvane::MoleculePtr drawn = diagram->molecule()) {
                drawn->setOriginKind(3);
                assignStereoGroup(kept, *drawn, kind);
            }
        }
    }

    atom->setItemFlag(hoverHighlightFlag, true);
    atom->setHighlighted(false);
    // The label is rebuilt last, after the group may have changed.
    atom->updateLabel();
}

// Switching on locks the drawing controls and replaces the user's editing with the coupling
// scaffold. Switching off only unlocks them; the diagram's content is left as it is.
void ChemistrySketcherWidget::onCouplingToggled(bool on)
{
    for (QAbstractButton* button : m_form->toolButtons.all())
        button->setEnabled(!on);
    // The check box is not in this list, so the user can still leave the mode. The casts give the
    // braced list one element type, without which the loop would not compile.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_form->cleanButton), static_cast<QWidget*>(m_form->resetButton),
          static_cast<QWidget*>(m_form->diagramWidget)})
        widget->setEnabled(!on);
    if (!on)
        return;
    ChemicalDiagramWidget* diagram = m_form->diagramWidget;
    // The drawing is recorded before the scaffold is put on the view, and the view is told of the
    // edit only when the scaffold is in place.
    diagram->recordStep();
    showRGroupScaffold(diagram, *couplingScaffold());
    diagram->structureEdited();
}

void ChemistrySketcherWidget::onRotateClockwiseClicked()
{
    // The two rotate actions differ only in sign: minus 90 here and plus 90 in the anticlockwise
    // slot, so one of each adds up to no turn.
    m_form->diagramWidget->rotateMolecule(-90.0f);
}

void ChemistrySketcherWidget::onRotateAntiClockwiseClicked()
{
    m_form->diagramWidget->rotateMolecule(90.0f);
}
