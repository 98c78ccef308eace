#pragma once

// The graphics view that shows and edits one diagram: one scene molecule, the installed editing
// tool that receives the view's events, the option word, the display settings, the snapshot
// history for undo, the clipboard and the clean-up of the drawn structure.

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/DiagramHistory.h"
#include "canvas/DiagramLayout.h"
#include "chemistry/Molecule.h"

#include <QByteArray>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QVariant>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ChemistrySketcherTool;
class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;
class GraphicsMolecule;
class KeptLayout;
struct SceneSnapshotRecords;
class SubstructureSearchQuery;

enum DiagramOption : std::uint32_t
{
    ReplaceSelectionOnPress = 0x1,
    WheelZoom = 0x2,
    FitOnResize = 0x4,
    UndoRedoKeys = 0x8,
    OwnContextMenu = 0x10,
    PendingChange = 0x20,
    MoleculePaste = 0x40,
    MarkToolAtoms = 0x80,
    KeyZoom = 0x100,
    AtomContextMenu = 0x200,
    BondContextMenu = 0x400,
    LinkerContextMenu = 0x800,
    ExternalContextMenu = 0x1000,
    QueryMode = 0x2000,
    MarkValenceErrors = 0x4000,
    IgnoreMousePresses = 0x8000,
};

/// The options of a new view.
inline constexpr std::uint32_t defaultDiagramOptions = ReplaceSelectionOnPress | WheelZoom |
                                                       UndoRedoKeys | OwnContextMenu |
                                                       MoleculePaste | KeyZoom | MarkValenceErrors;

class ChemicalDiagramWidget : public QGraphicsView
{
    Q_OBJECT

public:
    /// Key zoom steps.
    static constexpr double zoomInFactor = 1.15;
    static constexpr double zoomOutFactor = 1.0 / 1.15;

    explicit ChemicalDiagramWidget(QWidget* parent = nullptr);
    ~ChemicalDiagramWidget() override;

    /// Gives a molecule item shown in this view's scene the view's query mode and forwards what
    /// its items announce (highlights, label edits) to the view; the scene molecule is attached
    /// by the view itself.
    void attachMolecule(GraphicsMolecule* molecule);

    /// Installs the tool (an empty pointer is ignored) and makes the view interactive.
    virtual void setTool(const boost::shared_ptr<ChemistrySketcherTool>& tool);
    boost::shared_ptr<ChemistrySketcherTool> tool() const { return m_tool; }

    // Showing and reading the structure.
    /// Replaces the scene molecule by an empty one; mode 1 also clears the whole scene.
    void clear(int mode = 0);
    void setMolecule(const corvane::MoleculePtr& molecule);
    void setQuery(const boost::shared_ptr<SubstructureSearchQuery>& query, int mode);
    void fitToView();
    /// The drawing as a molecule with perceived stereo and ring bonds; empty without a scene
    /// molecule.
    corvane::MoleculePtr molecule();
    boost::shared_ptr<SubstructureSearchQuery> query(int mode) const;
    GraphicsMolecule* graphicsMolecule() const { return m_molecule; }
    bool isEmpty() const;
    GraphicsAtom* atomAt(const QPoint& viewportPoint) const;
    QList<GraphicsAtom*> atomsAt(const QPoint& viewportPoint) const;
    GraphicsBond* bondAt(const QPoint& viewportPoint) const;
    GraphicsLinker* linkerAt(const QPoint& viewportPoint) const;
    bool glowEnabled() const;

    // Settings and options.
    /// The scene molecule's settings; defaults without one.
    ChemicalDiagramSettings settings() const;
    void setSettings(const ChemicalDiagramSettings& settings);
    std::uint32_t options() const { return m_options; }
    /// Sets or clears the bits in the view's word and in the installed tool's copy.
    void setOption(std::uint32_t bits, bool on);
    /// Called by tools after a completed edit: layout, scene rect, change mark.
    void structureEdited();

    // Undo history.
    /// 0 stores the state before an edit, 1 pushes the stored state, 2 stores and pushes.
    void takeSnapshot(int mode);
    /// Stores the state before an edit; commitStep() pushes it.
    void beginStep() { takeSnapshot(0); }
    /// Pushes the state stored by beginStep(); without one, pushes nothing.
    void commitStep() { takeSnapshot(1); }
    /// Stores the state as it is now and pushes it as one step.
    void recordStep() { takeSnapshot(2); }
    /// recordStep() before an edit that changes only where the drawing lies (Clean, a turn): the
    /// data revision stays.
    void recordLayoutStep();
    /// Changes with every step and every new drawing shown, except layout steps; undo and redo
    /// bring back the revision of the drawing they show.
    std::uint64_t dataRevision() const { return m_dataRevision; }
    void undo();
    void redo();
    /// Replaces the scene molecule by one read from the snapshot.
    void restoreSnapshot(const QByteArray& snapshot);
    int historySize() const { return m_history.size(); }
    int historyIndex() const { return m_history.index(); }
    /// State beside the drawing that undo and redo bring back with it (the reaction arrow):
    /// `take` is asked whenever a step's snapshot is made, `restore` gets the state kept with
    /// the entry that each undo and redo shows.
    void setStepSideState(std::function<QVariant()> take,
                          std::function<void(const QVariant&)> restore)
    {
        m_takeSideState = std::move(take);
        m_restoreSideState = std::move(restore);
    }
    QVariant historySideState(int index) const
    {
        return m_history.sideState(index).toList().value(1);
    }

    // Clipboard and paste.
    void copySelection();
    void cutSelection();
    /// A SMILES or molfile text on the clipboard replaces the drawing; otherwise a snapshot is
    /// merged in at the cursor.
    void paste();
    /// Replaces the drawing by the molecule (read from the clipboard when empty); nothing
    /// unless MoleculePaste is on.
    void setStructure(corvane::MoleculePtr molecule);
    void pasteSnapshot();
    void showPasteFailed();
    void setShowPasteErrors(bool show) { m_showPasteErrors = show; }
    /// Ctrl+V with text on the clipboard goes on to the parent widget without the view's own
    /// paste: a parent that reads the text itself pastes it once.
    void setParentPastesText(bool on) { m_parentPastesText = on; }
    bool pasteHandled() const { return m_pasteHandled; }
    /// Clearing the flag also forgets whether the paste recorded its undo step.
    void setPasteHandled(bool handled)
    {
        m_pasteHandled = handled;
        if (!handled)
            m_pasteRecordedStep = false;
    }
    /// Whether the last paste pushed the state before it onto the history.
    bool pasteRecordedStep() const { return m_pasteRecordedStep; }

    // Clean-up, layout and transforms.
    /// Lays the structure out anew with the toolkit, fitted onto the previous clean-up.
    void clean();
    /// Brings the model and the items into agreement after an edit.
    void layoutStructure();
    /// On (the default), a layout after an edit works only on the parts of the drawing that
    /// differ from what the layout before left; off, every layout reads the whole drawing.
    void setLayoutKept(bool on);
    /// Keeps the molecule inside the scrollable area.
    void updateSceneRect();
    /// Pushes a snapshot, applies the transform and makes the result the alignment reference.
    void transformMolecule(const std::function<void(GraphicsMolecule*)>& transform);
    void flipMoleculeHorizontal();
    void flipMoleculeVertical();
    /// Positive angles turn anticlockwise on screen.
    void rotateMolecule(float degrees);
    corvane::MoleculeText alignmentReference() const { return m_alignmentReference; }
    void setAlignmentReference(const corvane::MoleculeText& reference)
    {
        m_alignmentReference = reference;
    }

    /// The scene rendered at the width, the height following the drawing's aspect ratio.
    QImage toImage(double width) const;
    void showContextMenu(const QPoint& globalPosition);
    /// Where the viewport point is on the screen, also when the view is shown through a proxy
    /// item in another view's scene.
    QPoint globalPointOf(QPoint viewportPoint) const;

signals:
    void structureChanged();
    void atomContextMenuRequested(GraphicsAtom* atom);
    void bondContextMenuRequested(GraphicsBond* bond);
    void linkerContextMenuRequested(GraphicsLinker* linker);
    void contextMenuRequested();
    void atomHighlighted(GraphicsAtom* atom, bool highlighted);
    void bondHighlighted(GraphicsBond* bond, bool highlighted);
    void linkerHighlighted(GraphicsLinker* linker, bool highlighted);
    void selectionChanged();
    void scaleChanged(double newScaleFactor);
    void stereoSettingsChanged(bool on);
    void snapshotTaken();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void onSceneChanged();
    /// A typed label was applied: lay out, announce the change and push the step.
    void onLabelCommitted();

private:
    /// Shows, at the atom under the pointer, a label key that went to no atom.
    void showUntypedLabelKey(const QKeyEvent* event);
    /// Takes the keys for this view. Shown through a proxy item, it also gives the keyboard
    /// focus to the view showing that item and the item the scene's focus: the window's keys
    /// reach this view only through them.
    void takeKeyboardFocus();
    void zoom(double factor);
    /// Ends the installed tool's gesture before an edit from outside the tool; the tool's own
    /// edits, made inside its event handlers, leave it running.
    void endToolGesture();
    /// Hands an event to the installed tool.
    template <class Handler> void forwardToTool(Handler handler);
    /// Applies the typed labels still waiting for their commit, each as its own undo step.
    void commitTypedLabels();
    /// Scrolls to a drawing outside the visible area, zooming out when it is larger.
    void showWholeMolecule();
    /// Hands the side state of the entry just shown to its owner.
    void restoreSideState();
    /// The scene bond length kept with the entry at the history's index, under which a restore
    /// of it reads; a new molecule's when none was kept.
    double stepBondLength() const;
    void newDataRevision() { m_dataRevision = ++m_dataRevisionsMade; }
    /// Runs the step with the steps it pushes taken as layout steps.
    void asLayoutStep(const std::function<void()>& step);
    /// Deletes the scene molecule and installs the given one, empty or filled.
    void replaceMolecule(GraphicsMolecule* molecule);
    /// A new scene molecule filled from the molecule, framed, with its valence errors marked.
    void showMolecule(const corvane::MoleculePtr& molecule);
    /// Scene rect around the molecule, centred in the view's scene rect.
    void frameMolecule();
    void activateTool();
    /// restoreSnapshot with the whole scene's records as they are now, when known.
    void restoreEntry(const QByteArray& snapshot, const SceneSnapshotRecords* liveRecords);
    void restoreEntry(const SceneSnapshotRecords& records, const SceneSnapshotRecords* liveRecords);
    /// The parts every restore shares: what it ends first, the read of a new scene molecule
    /// when the items cannot be kept, and what follows.
    void beginRestore();
    void readAnew(const QByteArray& snapshot, double bondLength);
    void finishRestore();

    GraphicsMolecule* m_molecule = nullptr;
    boost::shared_ptr<ChemistrySketcherTool> m_tool;
    std::uint32_t m_options = defaultDiagramOptions;
    DiagramHistory m_history;
    std::function<QVariant()> m_takeSideState;
    std::function<void(const QVariant&)> m_restoreSideState;
    std::uint64_t m_dataRevision = 0;
    std::uint64_t m_dataRevisionsMade = 0;
    /// Set while a layout step is pushed.
    bool m_layoutStep = false;
    /// The state before the typed label waiting for its commit.
    std::optional<SceneSnapshotRecords> m_labelSnapshot;
    /// Depth of the calls into the tool's event handlers.
    int m_toolEventDepth = 0;
    /// The mouse buttons held down on the view: a gesture is under way.
    Qt::MouseButtons m_heldButtons;
    /// Where the pointer rests on the viewport, while it is there.
    std::optional<QPoint> m_pointer;
    bool m_pasteRecordedStep = false;
    ChemicalDiagramSettings m_settings;
    bool m_glowShown = false;
    corvane::MoleculeText m_alignmentReference{std::string(), 1};
    bool m_layoutKept = true;
    /// What the last layouts after edits left; made by the first.
    std::shared_ptr<KeptLayout> m_keptLayout;
    /// The view's own scene rect as updateSceneRect last set it.
    QRectF m_updatedSceneRect;
    bool m_showPasteErrors = true;
    bool m_parentPastesText = false;
    bool m_pasteHandled = false;
    /// Every drawing this view has shown, and so every step of its history, held the valence
    /// marks of a whole pass: a layout of part of the drawing marks that part alone.
    bool m_marksKept = true;
    /// The atom items the last marks went over.
    MarkedAtomItems m_markedItems;
};
