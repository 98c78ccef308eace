#include "canvas/TypedLabelSession.h"

#include "canvas/AtomLabelText.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

namespace {

constexpr std::uint32_t editBits = HoverEditsLabel | KeysEditLabel;

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

bool hasBits(std::uint32_t word, std::uint32_t bits)
{
    return (word & bits) == bits;
}

} // namespace

TypedLabelSession::TypedLabelSession(GraphicsAtom& item) : m_item(item)
{
    connect(&m_timer, &QTimer::timeout, this, &TypedLabelSession::onTimeout);
}

TypedLabelSession::State& TypedLabelSession::state()
{
    return m_item.m_state.typing;
}

const TypedLabelSession::State& TypedLabelSession::state() const
{
    return m_item.m_state.typing;
}

bool TypedLabelSession::isEditing() const
{
    return state().editing;
}

bool TypedLabelSession::commitPending() const
{
    return state().commitPending;
}

bool TypedLabelSession::commitWaiting() const
{
    return m_timer.isActive() || state().commitPending;
}

void TypedLabelSession::setEditing(bool on)
{
    if (!hasBits(m_item.m_state.itemFlags, editBits) || on == state().editing)
        return;
    state().editing = on;
    if (!on) {
        m_item.setTextInteractionFlags(Qt::NoTextInteraction);
        return;
    }
    m_item.setTextInteractionFlags(Qt::TextEditorInteraction);
    m_item.setFocus();
    state().replaceTextOnFirstKey = true;
    moveCursorToEnd();
}

void TypedLabelSession::leaveEditing()
{
    // Also when the tool took the edit bits away meanwhile: an atom left behind still editing
    // would not take the keys when the pointer comes back.
    if (state().editing) {
        state().editing = false;
        m_item.setTextInteractionFlags(Qt::NoTextInteraction);
    }
}

void TypedLabelSession::moveCursorToEnd()
{
    m_item.keepViewsStill();
    QTextCursor cursor = m_item.textCursor();
    cursor.movePosition(QTextCursor::End);
    m_item.setTextCursor(cursor);
}

void TypedLabelSession::stopEditing()
{
    if (!state().commitPending)
        return;
    m_timer.stop();
    finishEditing();
}

void TypedLabelSession::commitTypedLabel()
{
    if (!commitWaiting())
        return;
    m_timer.stop();
    finishEditing();
}

void TypedLabelSession::startTimer()
{
    m_timer.start(commitDelayMs);
}

void TypedLabelSession::onTimeout()
{
    m_timer.stop();
    finishEditing();
}

void TypedLabelSession::finishEditing()
{
    if (state().replaceTextOnFirstKey && !m_item.toPlainText().isEmpty()) {
        const QSignalBlocker blocker(m_item.document());
        QString text = m_item.toPlainText();
        text[0] = text[0].toUpper();
        m_item.setPlainText(text);
    }
    const QString typed = m_item.toPlainText();
    const bool refused = refusesShownText();
    const bool changed = applyTypedLabel(true);
    // Text that is no label is refused where the user sees it: the label shows the model again.
    if (refused) {
        m_item.updateLabel();
        showRefusal(typed);
    }
    if (changed || state().commitPending) {
        if (!m_item.toPlainText().isEmpty())
            m_item.updateLabel();
        {
            const QSignalBlocker blocker(&m_item);
            moveCursorToEnd();
        }
        if (const GraphicsMolecule* parentMolecule = m_item.molecule())
            emit parentMolecule->notifier()->labelCommitted();
    }
    state().commitPending = false;
    // The next typing on the still hovered atom starts a new label.
    if (state().editing)
        state().replaceTextOnFirstKey = true;
}

bool TypedLabelSession::refusesShownText() const
{
    if (m_item.m_state.itemFlags & TypedTextIsQueryLabel)
        return false;
    const QString text = m_item.toPlainText();
    if (showsQueryLabels(&m_item))
        return !isTypedLabelText(text) ||
               (text.contains(QLatin1Char('!')) && text.contains(QLatin1Char(',')));
    const int element = typedLabelElement(text);
    return element == corvane::NoElement || element == corvane::AnyAtom;
}

void TypedLabelSession::showRefusal(const QString& typed) const
{
    const ChemicalDiagramWidget* view = diagramWidgetForItem(&m_item);
    if (!view || typed.trimmed().isEmpty())
        return;
    const QPoint at = view->mapFromScene(m_item.mapToScene(m_item.boundingRect().center()));
    QToolTip::showText(
        view->globalPointOf(at),
        QCoreApplication::translate("GraphicsAtom", "\"%1\" is no atom label: the atom stays %2")
            .arg(typed,
                 m_item.toPlainText().isEmpty() ? QStringLiteral("C") : m_item.toPlainText()),
        view->viewport());
}

void TypedLabelSession::dropCarriedHydrogens()
{
    GraphicsMolecule* parentMolecule = m_item.molecule();
    if (!parentMolecule)
        return;
    for (GraphicsAtom* hydrogen : m_item.neighbours())
        if (isPlainHydrogenAtomItem(hydrogen) && hydrogen->bonds().size() == 1)
            parentMolecule->removeAtom(hydrogen);
}

bool TypedLabelSession::applyTypedLabel(bool applyToQuery)
{
    const QString text = m_item.toPlainText();
    int element = typedLabelElement(text);
    const QueryAtomPtr& queryAtom = m_item.m_queryAtom;
    // A label that changes only the query (carbon typed on a "not hydrogen" atom drawn as
    // carbon) is a change as much as a new element.
    bool queryChanged = false;
    if (applyToQuery && showsQueryLabels(&m_item)) {
        const QString shown = atomLabelText(queryAtom);
        if (shown != text && !(shown == QLatin1String("C") && text.isEmpty()) &&
            isTypedLabelText(text)) {
            const std::string before = queryAtomArchiveText(queryAtom);
            applyAtomLabelText(queryAtom, text);
            queryChanged = queryAtomArchiveText(queryAtom) != before;
            element = drawnElement(*queryAtom);
            m_item.setItemFlag(FollowsVisibilityRule, false);
        }
    }
    if ((m_item.m_state.itemFlags & TypedTextIsQueryLabel) && queryAtom)
        queryAtom->setLabel(text.toStdString());
    int charge = 0;
    parseChargeSuffix(text, charge);
    const corvane::AtomPtr& atom = m_item.m_atom;
    if (!atom || element == corvane::NoElement || element == corvane::AnyAtom)
        return queryChanged;
    bool changed = queryChanged;
    // The element with the typed mass number, or its own ("2H" is deuterium, "C" any carbon).
    corvane::Atom typed{corvane::ElementType(element)};
    if (const int mass = typedMassNumber(text); mass > 0)
        typed.setIsotope(corvane::Isotope(corvane::ElementType(element), mass));
    if (typed.isotope() != atom->isotope()) {
        atom->setIsotope(typed.isotope());
        changed = true;
        if (atom->atomicNumber() == 1)
            dropCarriedHydrogens();
    }
    if (charge != atom->formalCharge()) {
        atom->setFormalCharge(charge);
        changed = true;
    }
    return changed;
}

void TypedLabelSession::focusOut()
{
    if (!(m_item.m_state.itemFlags & KeysEditLabel))
        return;
    if (applyTypedLabel(true))
        state().commitPending = true;
    m_item.updateLabel();
}

void TypedLabelSession::keyPress(QKeyEvent* event)
{
    if (!(m_item.m_state.itemFlags & KeysEditLabel)) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Enter) {
        m_timer.stop();
        finishEditing();
    }
    // The drawing's own keys (undo, redo and its clipboard) go on past the label, so that the
    // sketcher holding the drawing sees them too.
    if ((event->modifiers() & Qt::ControlModifier) &&
        (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y || event->key() == Qt::Key_C ||
         event->key() == Qt::Key_V || event->key() == Qt::Key_X)) {
        event->ignore();
        return;
    }
    // Shift pressed for a capital letter arrives as a key of its own; it types nothing, so the
    // letter after it still replaces the label.
    if (isModifierKey(event->key())) {
        m_item.QGraphicsTextItem::keyPressEvent(event);
        return;
    }
    const QPointF oldCentre = m_item.centre();
    const QString oldText = m_item.toPlainText();
    // A letter, or the digit of a mass number ("13C"), starts a new label.
    const bool startsLabel = (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) ||
                             (event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9);
    if (state().replaceTextOnFirstKey && startsLabel) {
        const QSignalBlocker blocker(m_item.document());
        m_item.setPlainText(QString());
        m_item.setCentre(oldCentre);
    }
    // The first key of a typing stores the state before the label.
    if (const GraphicsMolecule* parentMolecule = m_item.molecule();
        parentMolecule && !commitWaiting())
        emit parentMolecule->notifier()->labelEditStarted();
    {
        const QSignalBlocker blocker(m_item.document());
        m_item.QGraphicsTextItem::keyPressEvent(event);
    }
    m_item.setCentre(oldCentre);
    m_item.refreshHighlightRect();
    moveCursorToEnd();
    state().replaceTextOnFirstKey = false;
    if (m_item.toPlainText() != oldText)
        m_timer.start(commitDelayMs);
}
