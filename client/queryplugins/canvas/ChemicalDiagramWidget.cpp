#include "canvas/ChemicalDiagramWidget.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/GraphicsMolecule.h"

#include <QGraphicsScene>

ChemicalDiagramWidget::ChemicalDiagramWidget(QWidget* parent)
    : QGraphicsView(parent), m_molecule(new GraphicsMolecule)
{
    auto* scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(Qt::white);
    for (const std::uint32_t bit :
         {UndoRedoKeys, ReplaceSelectionOnPress, WheelZoom, OwnContextMenu})
        setOption(bit, true);
    setOption(PendingChange, false);
    for (const std::uint32_t bit : {MoleculePaste, KeyZoom, MarkValenceErrors})
        setOption(bit, true);
    setScene(scene);
    connect(scene, &QGraphicsScene::changed, this, &ChemicalDiagramWidget::onSceneChanged);
    connect(scene, &QGraphicsScene::selectionChanged, this,
            &ChemicalDiagramWidget::selectionChanged);
    setCacheMode(CacheBackground);
    setViewportUpdateMode(FullViewportUpdate);
    setRenderHint(QPainter::Antialiasing, true);
    setTransformationAnchor(AnchorViewCenter);
    setInteractive(false);
    scene->addItem(m_molecule);
    scene->setSceneRect(-100, -100, 200, 200);
    m_molecule->setCentre(QPointF(0, 0));
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
}

ChemicalDiagramWidget::~ChemicalDiagramWidget()
{
    if (scene())
        scene()->disconnect(this);
}

void ChemicalDiagramWidget::setOption(std::uint32_t bits, bool on)
{
    m_options = on ? (m_options | bits) : (m_options & ~bits);
}

void ChemicalDiagramWidget::setSettings(const ChemicalDiagramSettings& settings)
{
    if (m_molecule)
        m_molecule->setSettings(settings);
}

void ChemicalDiagramWidget::takeSnapshot(int mode)
{
    if (!m_molecule)
        return;
    switch (mode) {
    case 0:
        m_pendingSnapshot = m_molecule->snapshot(false);
        break;
    case 1:
        if (!m_pendingSnapshot.isEmpty())
            pushPendingSnapshot();
        break;
    case 2:
        m_pendingSnapshot = m_molecule->snapshot(false);
        pushPendingSnapshot();
        break;
    default:
        break;
    }
}

void ChemicalDiagramWidget::pushPendingSnapshot()
{
    m_history.append(m_pendingSnapshot);
    m_pendingSnapshot.clear();
    m_liveStateUnsaved = true;
    m_historyIndex = int(m_history.size()) - 1;
    emit snapshotTaken();
}

void ChemicalDiagramWidget::layoutStructure()
{
    // Items refresh their own labels after a typed edit; the structure clean-up runs here.
}

void ChemicalDiagramWidget::onSceneChanged()
{
    if (!(m_options & PendingChange))
        return;
    setOption(PendingChange, false);
    emit structureChanged();
}
