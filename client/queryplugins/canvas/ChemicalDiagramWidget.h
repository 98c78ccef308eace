#pragma once

// The graphics view that shows and edits one diagram. This class holds what the scene items
// call on their view: the option word, the change mark, the snapshot calls around an edit and
// the highlight signals.

#include <QByteArray>
#include <QGraphicsView>
#include <QList>

#include <cstdint>

class GraphicsAtom;
class GraphicsBond;
class GraphicsLinker;
class GraphicsMolecule;
class ChemicalDiagramSettings;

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

class ChemicalDiagramWidget : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ChemicalDiagramWidget(QWidget* parent = nullptr);
    ~ChemicalDiagramWidget() override;

    std::uint32_t options() const { return m_options; }
    void setOption(std::uint32_t bits, bool on);

    GraphicsMolecule* graphicsMolecule() const { return m_molecule; }
    /// Copies the settings into the scene molecule.
    void setSettings(const ChemicalDiagramSettings& settings);

    /// 0 stores the state before an edit, 1 pushes the stored state, 2 stores and pushes.
    void takeSnapshot(int mode);
    int historySize() const { return int(m_history.size()); }
    /// Brings the model and the items into agreement after an edit.
    void layoutStructure();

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

private slots:
    void onSceneChanged();

private:
    void pushPendingSnapshot();

    GraphicsMolecule* m_molecule = nullptr;
    std::uint32_t m_options = 0;
    QList<QByteArray> m_history;
    int m_historyIndex = -1;
    bool m_liveStateUnsaved = true;
    QByteArray m_pendingSnapshot;
};
