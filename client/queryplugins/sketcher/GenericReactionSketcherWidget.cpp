/*
 * Builds the reaction editor around one diagram and one controller, and routes what the user does
 * to them. The constructor creates the form first, hands the diagram to the controller, the help
 * text and the event filter, and then connects buttons and menus. Tool buttons install a tool on
 * the diagram. The constraint slots collect the edited items and change them under a guard that
 * compares the SMIRKS before and after. Reaction text that is read successfully goes through
 * showReadReaction to the controller, while copying writes the controller's reaction as SMIRKS.
 */
#include "sketcher/GenericReactionSketcherWidget.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramClipboard.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/ImageExport.h"
#include "chemistry/RingPerception.h"
#include "molfiles/GenericReaction.h"
#include "molfiles/RxnReader.h"
#include "molfiles/Smirks.h"
#include "sketcher/ChemistrySketcherAtomMapTool.h"
#include "sketcher/ChemistrySketcherButtons.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/ConstraintEditing.h"
#include "sketcher/ConstraintTexts.h"
#include "sketcher/GenericReactionSketcherContextMenu.h"
#include "sketcher/HostDisplaySettings.h"
#include "sketcher/SketcherClipboard.h"
#include "sketcher/SketcherContextMenus.h"
#include "sketcher/SketcherSelection.h"
#include "smarts/SmartsWriter.h"
#include "utilsqt/FileDialogs.h"
#include "utilsqt/ToolButtonWithMenu.h"

#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

#include <filesystem>
#include <sstream>

namespace {

// Shared by copying and saving, so both ask the diagram for a picture of the same width.
constexpr double imageWidth = 1000.0;

// Stands in for tr() in code outside the QObject class, such as Form, which has no tr() of its
// own.
QString translated(const char* text)
{
    // The context equals the class name, which is the one tr() would use inside the widget.
    return QCoreApplication::translate("GenericReactionSketcherWidget", text);
}

/// The message with " : " and the reader's error appended when there is one.
QString withReaderError(const QString& message, const std::string& error)
{
    return error.empty() ? message
                         : message + QStringLiteral(" : ") + QString::fromStdString(error);
}

} // namespace

/// Emits the widget's reactionChanged when the reaction's SMIRKS differs after the edit (or is
/// empty).
class ReactionSmirksGuard
{
public:
    // Takes the text before the edit, so the guard has to be constructed before anything is
    // changed.
    explicit ReactionSmirksGuard(GenericReactionSketcherWidget* widget)
        : m_widget(widget), m_before(widget->currentSmirks())
    {
    }
    // Runs when the slot's scope ends, after the edit. If a dialog is cancelled and the SMIRKS
    // stays the same non-empty text, nothing is emitted; if the text is empty afterwards, the
    // signal goes out even when it was empty before. Directly connected receivers run inside this
    // destructor, which is noexcept, so an exception leaving one of them would end the program.
    ~ReactionSmirksGuard()
    {
        const std::string after = m_widget->currentSmirks();
        if (after.empty() || after != m_before)
            emit m_widget->reactionChanged();
    }
    // A copy would compare and emit a second time for the same edit.
    ReactionSmirksGuard(const ReactionSmirksGuard&) = delete;
    ReactionSmirksGuard& operator=(const ReactionSmirksGuard&) = delete;

private:
    // Not owned; the widget has to outlive the guard, which it does as long as the guard is a
    // local of one of its slots.
    GenericReactionSketcherWidget* m_widget;
    std::string m_before;
};

// Lays out a grid of three columns: row 0 holds the tool buttons, a spacer and the Clean and Reset
// pair, row 1 holds the diagram. The form keeps plain pointers, while Qt's parent links own the
// layouts, the push buttons and the diagram.
void GenericReactionSketcherWidget::Form::setupUi(QWidget* widget)
{
    // A name that the creator has already set is kept.
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("GenericReactionSketcherWidget"));
    widget->setWindowTitle(translated("Form"));
    widget->resize(780, 235);

    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    // Created without a parent; addLayout below puts it under the grid, which then owns it.
    buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("buttonLayout_"));
    buttonLayout->setSpacing(1);
    toolButtons.build(SketcherKind::Reaction, widget, buttonLayout);
    gridLayout->addLayout(buttonLayout, 0, 0);

    // The expanding spacer takes up spare width, which keeps the tools at the left edge and Clean
    // and Reset at the right.
    gridLayout->addItem(new QSpacerItem(27, 27, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                        1);

    horizontalLayout2 = new QHBoxLayout();
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setSpacing(1);
    cleanButton = new QPushButton(translated("&Clean"), widget);
    cleanButton->setObjectName(QStringLiteral("cleanButton_"));
    cleanButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    resetButton = new QPushButton(translated("&Reset"), widget);
    resetButton->setObjectName(QStringLiteral("resetButton_"));
    // A click leaves the keyboard focus on the drawing, so that Ctrl+Z takes the step back.
    cleanButton->setFocusPolicy(Qt::TabFocus);
    resetButton->setFocusPolicy(Qt::TabFocus);
    horizontalLayout2->addWidget(cleanButton);
    horizontalLayout2->addWidget(resetButton);
    gridLayout->addLayout(horizontalLayout2, 0, 2);

    diagramWidget = new ChemicalDiagramWidget(widget);
    diagramWidget->setObjectName(QStringLiteral("diagramWidget_"));
    diagramWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Row 1, column 0, one row high and three columns wide, so the drawing runs under the whole
    // tool bar.
    gridLayout->addWidget(diagramWidget, 1, 0, 1, 3);
}

// The order matters: setupUi has to come first because everything after it uses the diagram or the
// buttons, and the first tool is installed last, when the controller already has its diagram.
GenericReactionSketcherWidget::GenericReactionSketcherWidget(QWidget* parent)
    : QWidget(parent), m_form(new Form)
{
    m_form->setupUi(this);
    ChemicalDiagramWidget* diagram = m_form->diagramWidget;
    m_helpText.setView(diagram);

    m_form->toolButtons.addToGroup(m_toolGroup);

    diagram->setOption(QueryMode, true);
    diagram->setSettings(withHostDisplaySettings(querySketcherSettings()));
    m_controller.setDiagram(diagram);
    // Qt calls directly connected receivers in the order of connection, so listeners of the
    // widget's reactionChanged run before the mapping button is updated by the second connection.
    // A signal emitted by ReactionSmirksGuard starts at the widget and does not pass through
    // either connection.
    connect(&m_controller, &ChemicalDiagramGenericReactionController::reactionChanged, this,
            &GenericReactionSketcherWidget::reactionChanged);
    connect(&m_controller, &ChemicalDiagramGenericReactionController::reactionChanged, this,
            &GenericReactionSketcherWidget::updateMapperMenuEnabledState);

    // The background menu is supplied by this widget: the diagram only asks for it, and
    // showContextMenu builds it.
    diagram->setOption(OwnContextMenu, false);
    diagram->setOption(ExternalContextMenu, true);
    connect(diagram, &ChemicalDiagramWidget::contextMenuRequested, this,
            &GenericReactionSketcherWidget::showContextMenu);
    diagram->setOption(AtomContextMenu, true);
    connect(diagram, &ChemicalDiagramWidget::atomContextMenuRequested, this,
            &GenericReactionSketcherWidget::showAtomContextMenu);
    diagram->setOption(BondContextMenu, true);
    connect(diagram, &ChemicalDiagramWidget::bondContextMenuRequested, this,
            &GenericReactionSketcherWidget::showBondContextMenu);
    connect(diagram, &ChemicalDiagramWidget::atomHighlighted, this,
            &GenericReactionSketcherWidget::showAtomConstraints);
    connect(diagram, &ChemicalDiagramWidget::bondHighlighted, this,
            &GenericReactionSketcherWidget::showBondConstraints);
    // A change of the structure can put another item, or none, under a resting cursor, so the
    // hover text is worked out again.
    connect(diagram, &ChemicalDiagramWidget::structureChanged, this,
            &GenericReactionSketcherWidget::onStructureChanged);
    // Lets eventFilter see the diagram's key presses before the diagram handles them.
    diagram->installEventFilter(this);

    // Clean goes straight to the controller, while Reset passes through the widget's public slot,
    // which other code can call too.
    connect(m_form->cleanButton, &QPushButton::clicked, &m_controller,
            &ChemicalDiagramGenericReactionController::clean);
    connect(m_form->resetButton, &QPushButton::clicked, this,
            &GenericReactionSketcherWidget::reset);
    m_form->toolButtons.connectClicks(this, &GenericReactionSketcherWidget::onToolButtonClicked);

    using Kind = ChemistrySketcherTemplateTool::TemplateKind;
    auto* templates =
        m_form->toolButtons.get<ChemistrySketcherTemplateButton>(SketcherTool::Template);
    addRingTemplateAction(templates, Kind::Cyclopentane, this,
                          &GenericReactionSketcherWidget::onCyclopentaneTemplateClicked);
    addRingTemplateAction(templates, Kind::Cyclohexane, this,
                          &GenericReactionSketcherWidget::onCyclohexaneTemplateClicked);
    // The entry is made from a SMILES string with seven ring carbons and has an empty text, so the
    // picture alone identifies it. addMenuAction can return null, in which case nothing is
    // connected.
    if (QAction* action =
            templates->addMenuAction(templateIcon(QStringLiteral("C1CCCCCC1"), 0.0), QString()))
        connect(action, &QAction::triggered, this,
                &GenericReactionSketcherWidget::onCycloheptaneTemplateClicked);
    templates->setCheckable(true);
    // Lower-case atoms in SMILES are aromatic, so this gives the six-membered benzene ring.
    if (QAction* action =
            templates->addMenuAction(templateIcon(QStringLiteral("c1ccccc1"), 0.0), QString()))
        connect(action, &QAction::triggered, this,
                &GenericReactionSketcherWidget::onBenzeneTemplateClicked);
    templates->setCheckable(true);

    auto* constraints =
        m_form->toolButtons.get<UtilsQt::ToolButtonWithMenu>(SketcherTool::EditConstraints);
    constraints->setButtonIcon(constraints->icon());
    connect(constraints->menu()->addAction(translated("Edit Atom Constraints...")),
            &QAction::triggered, this, &GenericReactionSketcherWidget::onEditAtomConstraints);
    connect(constraints->menu()->addAction(translated("Edit Bond Constraints...")),
            &QAction::triggered, this, &GenericReactionSketcherWidget::onEditBondConstraints);

    // Mapping by hand installs a tool that waits for the user, whereas the other two entries act
    // on the reaction at once.
    auto* mapping =
        m_form->toolButtons.get<UtilsQt::ToolButtonWithMenu>(SketcherTool::MappingOptions);
    mapping->setButtonIcon(mapping->icon());
    connect(mapping->menu()->addAction(translated("By hand")), &QAction::triggered, this,
            &GenericReactionSketcherWidget::onMapperButtonClicked);
    connect(mapping->menu()->addAction(translated("Automatic")), &QAction::triggered, this,
            &GenericReactionSketcherWidget::onAutoMapClicked);
    connect(mapping->menu()->addAction(translated("Clear")), &QAction::triggered, this,
            &GenericReactionSketcherWidget::onClearMappingsClicked);
    // Sets the button's first state, since no change signal has arrived yet.
    updateMapperMenuEnabledState();

    // A menu button gives up the focus when its menu closes: it goes back to the drawing, so
    // that Ctrl+Z right after a choice reaches it.
    for (UtilsQt::ToolButtonWithMenu* button : {constraints, mapping})
        connect(button->menu(), &QMenu::aboutToHide, diagram, [diagram] {
            // aboutToHide comes before the menu has closed, so the focus is set from the next pass
            // of the event loop. The diagram is the context object, so the call is dropped if the
            // diagram is destroyed in the meantime.
            QTimer::singleShot(0, diagram, [diagram] { diagram->setFocus(Qt::OtherFocusReason); });
        });

    // Gives the diagram a tool from the start, the same one that the Select button installs.
    onSelectClicked();
}

GenericReactionSketcherWidget::~GenericReactionSketcherWidget()
{
    // Frees only the struct. The diagram and the push buttons are children of the widget and are
    // deleted by the QWidget base, after m_controller and m_helpText are gone.
    delete m_form;
}

ChemicalDiagramWidget* GenericReactionSketcherWidget::diagramWidget() const
{
    return m_form->diagramWidget;
}

// Writes the whole reaction anew on each call. The guard calls it twice for an edit and compares
// the texts, so a change that does not show in the SMIRKS counts as no change.
std::string GenericReactionSketcherWidget::currentSmirks() const
{
    const std::shared_ptr<GenericReaction> reaction = m_controller.reaction();
    if (!reaction)
        return {};
    SmartsWriter writer(0);
    return reactionSmirks(*reaction, writer);
}

// Tools.

void GenericReactionSketcherWidget::onToolButtonClicked(SketcherTool tool)
{
    // The table row decides which tool is created; it gets both the diagram and the controller so
    // that one call form serves all rows.
    sketcherToolRow(tool).install({diagramWidget(), &m_controller});
}

void GenericReactionSketcherWidget::onSelectClicked()
{
    onToolButtonClicked(SketcherTool::Select);
}

void GenericReactionSketcherWidget::onDrawClicked()
{
    onToolButtonClicked(SketcherTool::Draw);
}

void GenericReactionSketcherWidget::onWedgeClicked()
{
    onToolButtonClicked(SketcherTool::Wedge);
}

void GenericReactionSketcherWidget::onEraseClicked()
{
    onToolButtonClicked(SketcherTool::Erase);
}

// The ring templates share one tool class, so they bypass the tool table: the tool is installed
// first and then told which ring to place. The kind is a TemplateKind value passed as an int.
void GenericReactionSketcherWidget::installTemplateTool(int kind)
{
    installTool<ChemistrySketcherTemplateTool>(diagramWidget())->setTemplate(kind);
}

void GenericReactionSketcherWidget::onCyclopentaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cyclopentane);
}

void GenericReactionSketcherWidget::onCyclohexaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cyclohexane);
}

void GenericReactionSketcherWidget::onCycloheptaneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Cycloheptane);
}

void GenericReactionSketcherWidget::onBenzeneTemplateClicked()
{
    installTemplateTool(ChemistrySketcherTemplateTool::Benzene);
}

void GenericReactionSketcherWidget::onReactionArrowButtonClicked()
{
    onToolButtonClicked(SketcherTool::ReactionArrow);
}

void GenericReactionSketcherWidget::onMapperButtonClicked()
{
    // Installed directly, as this is a choice from the mapping menu; the tool gets the controller
    // as well as the diagram.
    installTool<ChemistrySketcherAtomMapTool>(diagramWidget(), &m_controller);
}

// Mapping and reset.

void GenericReactionSketcherWidget::onAutoMapClicked()
{
    // No guard is used for mapping and reset: these slots leave the reporting of a change to the
    // controller's own reactionChanged, which the constructor forwards.
    m_controller.autoMap();
}

void GenericReactionSketcherWidget::onClearMappingsClicked()
{
    m_controller.clearAtomMappings();
}

void GenericReactionSketcherWidget::reset()
{
    m_controller.reset();
}

void GenericReactionSketcherWidget::updateMapperMenuEnabledState()
{
    // Mapping pairs atoms across the arrow, so both sides need at least one structure. One
    // reactant and no product, for example, leaves the button disabled.
    const std::shared_ptr<GenericReaction> reaction = m_controller.reaction();
    m_form->toolButtons[SketcherTool::MappingOptions]->setEnabled(
        reaction && !reaction->reactants().empty() && !reaction->products().empty());
}

// Constraint slots.

QList<GraphicsAtom*> GenericReactionSketcherWidget::editedAtoms() const
{
    // Collected afresh on each call, so the same slots serve the tool bar's menu, which works on
    // the selection, and the context menu, which adds the item it was opened on.
    return selectedAtomItemsWith(diagramWidget(), m_contextAtom,
                                 ContextItemListing::ContextItemOnce);
}

QList<GraphicsBond*> GenericReactionSketcherWidget::editedBonds() const
{
    return selectedBondItemsWith(diagramWidget(), m_contextBond,
                                 ContextItemListing::ContextItemOnce);
}

// The guard in this and the following slots needs a name: an unnamed temporary would be destroyed
// at the end of its own statement, before the edit, and would compare two equal texts.
void GenericReactionSketcherWidget::onEditAtomConstraints()
{
    ReactionSmirksGuard guard(this);
    editSelectedAtomConstraints(editedAtoms(), diagramWidget(), true, this);
}

void GenericReactionSketcherWidget::onEditHydrogenCount()
{
    ReactionSmirksGuard guard(this);
    editSelectedHydrogenCount(editedAtoms(), diagramWidget(), true);
}

void GenericReactionSketcherWidget::onEditBondCount()
{
    ReactionSmirksGuard guard(this);
    editSelectedAtomNeighbourCount(editedAtoms(), diagramWidget(), true, false);
}

void GenericReactionSketcherWidget::onEditCharge()
{
    ReactionSmirksGuard guard(this);
    editSelectedAtomCharge(editedAtoms(), diagramWidget(), true);
}

void GenericReactionSketcherWidget::onEditElementTypes()
{
    ReactionSmirksGuard guard(this);
    editSelectedElementTypes(editedAtoms(), diagramWidget());
}

// The constraint is already complete when it arrives, so it is applied to the edited atoms without
// a dialog from this slot.
void GenericReactionSketcherWidget::onAtomConstraintSelected(AtomConstraintPtr constraint)
{
    ReactionSmirksGuard guard(this);
    applyAtomConstraintToAtoms(editedAtoms(), diagramWidget(), constraint);
}

void GenericReactionSketcherWidget::onAtomConstraintRemoved(const AtomConstraint& prototype)
{
    ReactionSmirksGuard guard(this);
    removeAtomConstraintFromAtoms(editedAtoms(), diagramWidget(), prototype);
}

void GenericReactionSketcherWidget::onEditBondConstraints()
{
    ReactionSmirksGuard guard(this);
    editSelectedBondConstraints(editedBonds(), diagramWidget(), this);
}

void GenericReactionSketcherWidget::onEditBondTypes()
{
    ReactionSmirksGuard guard(this);
    editSelectedBondTypes(editedBonds(), diagramWidget());
}

void GenericReactionSketcherWidget::onBondConstraintSelected(BondConstraintPtr constraint)
{
    ReactionSmirksGuard guard(this);
    applyBondConstraintToBonds(editedBonds(), diagramWidget(), constraint);
}

void GenericReactionSketcherWidget::onBondConstraintRemoved(const BondConstraint& prototype)
{
    ReactionSmirksGuard guard(this);
    removeBondConstraintFromBonds(editedBonds(), diagramWidget(), prototype);
}

void GenericReactionSketcherWidget::onMatchCisOrTrans(bool matchCisOrTrans)
{
    ReactionSmirksGuard guard(this);
    setBondsMatchCisOrTrans(editedBonds(), diagramWidget(), matchCisOrTrans);
}

void GenericReactionSketcherWidget::onMatchUnspecifiedUpDownBond(bool matchUnspecifiedUpDown)
{
    ReactionSmirksGuard guard(this);
    setBondsMatchUnspecifiedUpDown(editedBonds(), diagramWidget(), matchUnspecifiedUpDown);
}

// Context menus.

void GenericReactionSketcherWidget::showAtomContextMenu(GraphicsAtom* atom)
{
    // m_contextAtom is handed over with the atom because the slots started from the menu find
    // their target through it, in editedAtoms.
    runQueryAtomContextMenu(this, m_contextAtom, atom, true);
}

void GenericReactionSketcherWidget::showBondContextMenu(GraphicsBond* bond)
{
    // Works like the atom menu, with m_contextBond read by editedBonds.
    runQueryBondContextMenu(this, m_contextBond, bond);
}

// Hover help text.

void GenericReactionSketcherWidget::showAtomConstraints(GraphicsAtom* atom, bool highlighted)
{
    m_helpText.showFor(atom, highlighted);
}

void GenericReactionSketcherWidget::showBondConstraints(GraphicsBond* bond, bool highlighted)
{
    m_helpText.showFor(bond, highlighted);
}

// Repeats the hover test for the current cursor position. An atom is looked for before a bond, so
// the atom wins where both are hit, and the text is hidden when neither is found.
void GenericReactionSketcherWidget::onStructureChanged()
{
    ChemicalDiagramWidget* diagram = diagramWidget();
    // The lookups take viewport coordinates. With the viewport's corner at (300, 200) on the
    // screen, a cursor at (350, 260) becomes (50, 60), and one at (290, 260) becomes (-10, 60),
    // outside the viewport.
    const QPoint point = diagram->viewport()->mapFromGlobal(QCursor::pos());
    if (GraphicsAtom* atom = diagram->atomAt(point)) {
        showAtomConstraints(atom, true);
    } else if (GraphicsBond* bond = diagram->bondAt(point)) {
        showBondConstraints(bond, true);
    } else if (QGraphicsTextItem* text = m_helpText.item()) {
        // The item is only hidden and stays available for the next hover; it can be null, hence
        // the test.
        text->hide();
    }
}

bool GenericReactionSketcherWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The type check also makes the cast below valid, since a KeyPress event is a QKeyEvent.
    if (watched == diagramWidget() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only the Control bit is tested, so Ctrl+Shift+V pastes too. On macOS Qt reports the
        // Command key as this modifier.
        if (key->key() == Qt::Key_V && key->modifiers().testFlag(Qt::ControlModifier)) {
            pasteSmirksFromClipboard();
            // Ends the event here, so the diagram does not handle the same key press as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Reading and writing reactions.

void GenericReactionSketcherWidget::showContextMenu()
{
    // The menu lives on the stack. exec below blocks until it closes, and the chosen slot runs
    // before exec returns, while the menu still exists.
    GenericReactionSketcherContextMenu menu(this);
    menu.setRxnActionsVisible(true);
    // Without a reaction the SMIRKS is empty, and copying it would replace the clipboard's content
    // with an empty text.
    if (!m_controller.reaction())
        menu.copySmirksAction()->setEnabled(false);
    connect(&menu, &GenericReactionSketcherContextMenu::copySmirks, this,
            &GenericReactionSketcherWidget::copySmirksToClipboard);
    connect(&menu, &GenericReactionSketcherContextMenu::pasteSmirks, this,
            &GenericReactionSketcherWidget::pasteSmirksFromClipboard);
    connect(&menu, &GenericReactionSketcherContextMenu::pasteRxn, this,
            &GenericReactionSketcherWidget::pasteRxnFromClipboard);
    connect(&menu, &GenericReactionSketcherContextMenu::loadRxn, this,
            &GenericReactionSketcherWidget::loadRxnFromFile);
    connect(&menu, &GenericReactionSketcherContextMenu::copyImage, this,
            &GenericReactionSketcherWidget::copyImageToClipBoard);
    connect(&menu, &GenericReactionSketcherContextMenu::saveImage, this,
            &GenericReactionSketcherWidget::saveImage);
    menu.exec(QCursor::pos());
}

void GenericReactionSketcherWidget::showReadReaction(
    const std::shared_ptr<GenericReaction>& reaction)
{
    // The pointer is dereferenced without a test, so callers pass only a reaction they have
    // checked.
    m_controller.showReadReaction(*reaction);
}

void GenericReactionSketcherWidget::loadRxnFromFile()
{
    const QString fileName = UtilsQt::fileDialogGetOpenFileName(
        this, translated("Open RXN File"), QString(), QStringLiteral("(*.rxn)"));
    // A cancelled dialog gives an empty name. That case and an unreadable file both end here with
    // the drawing untouched and no message.
    if (fileName.isEmpty() || !QFileInfo(fileName).isReadable())
        return;
    RxnReader reader;
    const RxnReadResult result = reader.readRxnFile(std::filesystem::path(fileName.toStdString()));
    // The result carries no error text; it is fetched from the reader, which therefore has to live
    // until the message is built.
    if (!result.reaction) {
        QMessageBox::information(
            this, translated("Load Failed"),
            withReaderError(translated("Unable to read RXN file"), reader.errorMessage()),
            QMessageBox::Ok);
        return;
    }
    showReadReaction(result.reaction);
    // Sent after the reaction is shown, so receivers already find the new drawing. The name
    // decides: a header with a comment but an empty name sends nothing.
    if (!result.name.empty())
        emit reactionMetaDataChanged(QString::fromStdString(result.name),
                                     QString::fromStdString(result.comment));
}

void GenericReactionSketcherWidget::pasteRxnFromClipboard()
{
    std::istringstream text(clipboardText());
    RxnReader reader;
    const RxnReadResult result = reader.readRxn(text);
    // The clipboard is examined only after the read has failed, to tell a missing clipboard from
    // text that is not a reaction.
    if (!result.reaction) {
        const QString message =
            QGuiApplication::clipboard()
                ? withReaderError(translated("The RXN string could not be converted to a reaction"),
                                  reader.errorMessage())
                : translated("Could not retrieve text from clipboard");
        QMessageBox::information(this, translated("Paste RXN Failed"), message, QMessageBox::Ok);
        return;
    }
    showReadReaction(result.reaction);
    if (!result.name.empty())
        emit reactionMetaDataChanged(QString::fromStdString(result.name),
                                     QString::fromStdString(result.comment));
}

// Serves both the menu entry and Ctrl+V in the drawing. The drawing is replaced only when a
// reaction was obtained; a failure leaves it as it was.
void GenericReactionSketcherWidget::pasteSmirksFromClipboard()
{
    if (const std::shared_ptr<GenericReaction> reaction = pasteSmirksFromText()) {
        showReadReaction(reaction);
        return;
    }
    // Fetched again for the message alone, which quotes the text that could not be converted.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        QMessageBox::information(this, translated("Paste Failed"),
                                 translated("Could not retrieve text from clipboard"),
                                 QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    // Long clipboard text (a whole RXN file) is cut so that the box fits on the screen.
    showPasteFailedMessage(
        this, translated("Paste Failed"),
        translated("The SMIRKS string:\n\n%1\n\ncould not be converted to a reaction"),
        clipboard->text());
}

void GenericReactionSketcherWidget::copySmirksToClipboard()
{
    const std::string smirks = currentSmirks();
    // The length is passed along, so the conversion does not depend on a terminating zero. The
    // mode names the ordinary clipboard and not the X11 mouse selection.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromUtf8(smirks.data(), qsizetype(smirks.size())),
                           QClipboard::Clipboard);
}

void GenericReactionSketcherWidget::copyImageToClipBoard()
{
    // Calls the free function, whose name differs from this method only in the lower-case b, so
    // this is no recursion.
    copyImageToClipboard(diagramWidget()->toImage(imageWidth));
}

void GenericReactionSketcherWidget::saveImage()
{
    // The picture is rendered before the dialog is opened, so it shows the drawing as it was when
    // the entry was chosen.
    saveImageDialog(diagramWidget()->toImage(imageWidth), QStringLiteral("DiagramImage"), this);
}
