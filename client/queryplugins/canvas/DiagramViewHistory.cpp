// Undo and redo steps, copy, cut and paste of the diagram view.

#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramClipboard.h"
#include "canvas/DiagramLayout.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"

#include <QClipboard>
#include <QCursor>
#include <QDataStream>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QStringList>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr qsizetype pasteTextLimit = 500;
constexpr qsizetype pasteLineLength = 72;

corvane::MoleculePtr withAtoms(corvane::MoleculePtr molecule)
{
    return molecule && molecule->atomCount() > 0 ? molecule : corvane::MoleculePtr();
}

} // namespace

corvane::MoleculePtr pastedSmilesMolecule(const std::string& text)
{
    // GUI thread only, as every paste.
    static std::string lastText;
    static std::optional<corvane::MoleculeText> lastMolecule;
    // The byte stream keeps no annotations (unpaired electrons among them): they are kept aside.
    static std::vector<std::vector<corvane::Annotations::Entry>> lastAnnotations;
    if (text.empty())
        return {};
    if (text != lastText) {
        const corvane::MoleculePtr molecule = moleculeFromSmiles(text);
        lastText = text;
        lastMolecule.reset();
        lastAnnotations.clear();
        if (molecule) {
            lastMolecule = corvane::MoleculeText::fromMolecule(*molecule);
            for (const corvane::AtomPtr& atom : molecule->atoms())
                lastAnnotations.push_back(atom->entries());
        }
    }
    if (!lastMolecule)
        return {};
    corvane::MoleculePtr molecule = corvane::MoleculeText::toMolecule(*lastMolecule);
    if (molecule && molecule->atomCount() == lastAnnotations.size()) {
        const std::vector<corvane::AtomPtr> atoms = molecule->atoms();
        for (std::size_t i = 0; i < atoms.size(); ++i)
            for (const auto& [key, value] : lastAnnotations[i])
                atoms[i]->setValue(key, value);
    }
    return molecule;
}

corvane::MoleculePtr clipboardSmilesMolecule()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {};
    QByteArray text = clipboard->text(QClipboard::Clipboard).toUtf8();
    if (text.isEmpty()) {
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        if (data && data->hasFormat(QString::fromLatin1(smilesClipboardMimeType))) {
            text = data->data(QString::fromLatin1(smilesClipboardMimeType));
            if (const qsizetype end = text.indexOf('\0'); end >= 0)
                text.truncate(end);
        }
    }
    if (text.isEmpty())
        return {};
    const std::string plain = text.toStdString();
    if (corvane::MoleculePtr molecule = withAtoms(pastedSmilesMolecule(plain)))
        return molecule;
    corvane::MoleculePtr molecule = withAtoms(moleculeFromMolfile(stripMolfileTrailer(plain)));
    if (molecule && !molecule->hasAnyDefinedPosition())
        generate2DCoordinates(*molecule);
    return molecule;
}

bool clipboardHasMoleculeSnapshot()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    return data && data->hasFormat(QString::fromLatin1(graphicsMoleculeSnapshotMimeType));
}

void moveItemsTo(const QList<GraphicsAtom*>& atoms, const QPointF& point)
{
    if (atoms.isEmpty())
        return;
    const QPointF offset = point - graphicsAtomsCentroid(atoms);
    for (GraphicsAtom* atom : atoms)
        atom->setCentre(atom->centre() + offset);
}

void ChemicalDiagramWidget::takeSnapshot(int mode)
{
    if (!m_molecule)
        return;
    if (mode == 0 || mode == 2) {
        // A new step begins: a gesture in progress ends, and a typed label waiting for its
        // commit becomes its own step before this one.
        endToolGesture();
        commitTypedLabels();
    }
    switch (mode) {
    case 0:
        m_history.storePending(m_molecule->snapshotRecords(0));
        break;
    case 1:
        m_history.pushPending();
        break;
    case 2:
        m_history.storePending(m_molecule->snapshotRecords(0));
        m_history.pushPending();
        break;
    default:
        break;
    }
}

void ChemicalDiagramWidget::undo()
{
    endToolGesture();
    commitTypedLabels();
    if (!m_molecule || m_history.size() == 0)
        return;
    // The diagram shown is written once: the history keeps it for redo, and the restore takes
    // the texts its model objects write from it.
    const SceneSnapshotRecords live = m_molecule->snapshotRecords(0);
    if (const auto entry = m_history.undoRecords([&live] { return live; })) {
        restoreEntry(*entry, &live);
        restoreSideState();
    }
}

void ChemicalDiagramWidget::redo()
{
    endToolGesture();
    commitTypedLabels();
    if (!m_molecule || !m_history.canRedo())
        return;
    // As for undo: the texts the items write now tell the restore which of them it may keep.
    const SceneSnapshotRecords live = m_molecule->snapshotRecords(0);
    if (const auto entry = m_history.redoRecords()) {
        restoreEntry(*entry, &live);
        restoreSideState();
    }
}

double ChemicalDiagramWidget::stepBondLength() const
{
    // A step taken after a Clean or a paste had set another scale than a new molecule's keeps
    // its own, so that the drawing writes the coordinates it wrote at that step.
    bool kept = false;
    const double length = m_history.sideState(m_history.index()).toList().value(2).toDouble(&kept);
    return kept && std::isfinite(length) && length > 0 ? length
                                                       : ChemicalDiagramSettings().bondLength();
}

void ChemicalDiagramWidget::restoreSnapshot(const QByteArray& snapshot)
{
    // Bytes from outside may hold other marks than a whole pass gives.
    m_marksKept = false;
    restoreEntry(snapshot, nullptr);
    newDataRevision();
}

void ChemicalDiagramWidget::restoreEntry(const QByteArray& snapshot,
                                         const SceneSnapshotRecords* liveRecords)
{
    beginRestore();
    // Bytes from outside the history read as into a new molecule.
    const double bondLength = ChemicalDiagramSettings().bondLength();
    // An undo step changes a few items: the others stay, which spares making a text document
    // for each, and each label is laid out once, in the query mode.
    if (m_molecule)
        m_molecule->setBondLength(bondLength);
    if (!m_molecule ||
        !m_molecule->restoreKeepingItems(snapshot, (m_options & QueryMode) != 0, liveRecords))
        readAnew(snapshot, bondLength);
    finishRestore();
}

void ChemicalDiagramWidget::restoreEntry(const SceneSnapshotRecords& records,
                                         const SceneSnapshotRecords* liveRecords)
{
    beginRestore();
    // The atoms lie where a read under the step's scale places them.
    const double bondLength = stepBondLength();
    if (m_molecule)
        m_molecule->setBondLength(bondLength);
    if (!m_molecule ||
        !m_molecule->restoreKeepingItems(records, (m_options & QueryMode) != 0, liveRecords))
        readAnew(encodedSceneSnapshot(records), bondLength);
    else
        // The history's texts are this writer's: the next snapshot (a press, a label edit)
        // takes them as they were read.
        m_molecule->keepRestoredQueryTexts();
    finishRestore();
}

void ChemicalDiagramWidget::beginRestore()
{
    endToolGesture();
    m_history.clearPending();
    m_labelSnapshot.reset();
}

void ChemicalDiagramWidget::readAnew(const QByteArray& snapshot, double bondLength)
{
    replaceMolecule(nullptr);
    auto* molecule = new GraphicsMolecule;
    molecule->setBondLength(bondLength);
    QDataStream stream(snapshot);
    molecule->readSnapshot(stream);
    replaceMolecule(molecule);
    for (GraphicsAtom* atom : m_molecule->atoms())
        atom->updateLabel();
}

void ChemicalDiagramWidget::finishRestore()
{
    setOption(PendingChange, true);
    activateTool();
    // What the tool set on the items is as it sets it on a fresh read: the next restore keeps them.
    m_molecule->noteToolState();
    // A kept item under the pointer was entered before the restore, and the scene sends it no
    // new hover enter; an item that moved away gets its hover leave on the next pointer move.
    // One look-up, under one union of the drawing's bounds, finds the atom and the bond there.
    QList<QGraphicsItem*> under;
    {
        const GraphicsMolecule::KeptBounds keptBounds(*m_molecule);
        under = items(viewport()->mapFromGlobal(QCursor::pos()));
    }
    GraphicsAtom* atom = nullptr;
    GraphicsBond* bond = nullptr;
    for (QGraphicsItem* item : under) {
        if (!atom)
            atom = qgraphicsitem_cast<GraphicsAtom*>(item);
        if (!bond)
            bond = qgraphicsitem_cast<GraphicsBond*>(item);
    }
    if (atom)
        atom->replayHover();
    else if (bond)
        bond->replayHover();
    viewport()->update();
}

void ChemicalDiagramWidget::copySelection()
{
    if (m_molecule)
        copySnapshotToClipboard(m_molecule->snapshot(1));
}

void ChemicalDiagramWidget::cutSelection()
{
    endToolGesture();
    copySelection();
    if (!m_molecule)
        return;
    if (m_molecule->selectedAtoms(true).isEmpty() && m_molecule->selectedBonds(true).isEmpty() &&
        m_molecule->selectedLinkers().isEmpty())
        return;
    recordStep();
    for (GraphicsAtom* atom : m_molecule->selectedAtoms(false))
        if (atom->itemFlags() & Deletable)
            m_molecule->removeAtom(atom);
    for (GraphicsBond* bond : m_molecule->selectedBonds(false)) {
        const GraphicsAtom* first = bond->beginAtom();
        const GraphicsAtom* second = bond->endAtom();
        if (first && second && !first->isSelected() && !second->isSelected())
            m_molecule->removeBond(bond);
    }
    for (GraphicsAtom* atom : m_molecule->atoms())
        atom->updateLabel();
    for (GraphicsLinker* linker : m_molecule->selectedLinkers())
        if (linker->firstAtom() && linker->secondAtom())
            m_molecule->removeLinker(linker);
    layoutStructure();
    updateSceneRect();
    setOption(PendingChange, true);
}

void ChemicalDiagramWidget::paste()
{
    endToolGesture();
    m_pasteHandled = false;
    m_pasteRecordedStep = false;
    if (const corvane::MoleculePtr molecule = clipboardSmilesMolecule()) {
        setStructure(molecule);
    } else {
        pasteSnapshot();
        m_pasteHandled = true;
    }
}

void ChemicalDiagramWidget::setStructure(corvane::MoleculePtr molecule)
{
    if (!(m_options & MoleculePaste))
        return;
    if (!molecule)
        molecule = clipboardSmilesMolecule();
    if (!molecule) {
        showPasteFailed();
    } else {
        if (m_molecule) {
            recordStep();
            m_pasteRecordedStep = true;
        }
        showMolecule(molecule);
        layoutStructure();
        showWholeMolecule();
        setOption(PendingChange, true);
    }
    m_pasteHandled = true;
}

void ChemicalDiagramWidget::pasteSnapshot()
{
    endToolGesture();
    if (!clipboardHasMoleculeSnapshot()) {
        showPasteFailed();
        return;
    }
    QByteArray bytes;
    snapshotFromClipboard(bytes);
    if (!m_molecule || bytes.isEmpty())
        return;
    // The step is recorded only once the snapshot has been read.
    const SceneSnapshotRecords before = m_molecule->snapshotRecords(0);
    QList<GraphicsAtom*> atoms;
    QList<GraphicsBond*> bonds;
    if (!m_molecule->pasteSnapshot(bytes, atoms, bonds)) {
        showPasteFailed();
        return;
    }
    m_history.push(before);
    m_pasteRecordedStep = true;
    scene()->clearSelection();
    activateTool();
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    moveItemsTo(atoms, m_molecule->mapFromScene(mapToScene(cursor)));
    for (GraphicsAtom* atom : atoms)
        atom->setSelected(true);
    for (GraphicsBond* bond : bonds)
        bond->setSelected(true);
    layoutStructure();
    updateSceneRect();
    setOption(PendingChange, true);
}

void ChemicalDiagramWidget::showPasteFailed()
{
    if (!m_showPasteErrors)
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    showPasteFailedMessage(this, tr("Paste Failed"),
                           tr("The string:\n\n%1\n\ncould not be converted to a molecule"),
                           clipboard ? clipboard->text(QClipboard::Clipboard) : QString());
}

void showPasteFailedMessage(QWidget* parent, const QString& title, const QString& message,
                            const QString& pastedText)
{
    QString text = pastedText;
    if (text.size() > pasteTextLimit)
        text = text.left(pasteTextLimit - 3) + QStringLiteral("...");
    // A structure text has no blanks to wrap at: the box breaks it into lines of its own, so
    // that it sizes itself to the whole text.
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        for (qsizetype start = 0; start == 0 || start < line.size(); start += pasteLineLength)
            lines.append(line.mid(start, pasteLineLength));
    text = lines.join(QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Information, title, message.arg(text), QMessageBox::Ok, parent);
    // Clipboard text is shown as it is, never interpreted as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
