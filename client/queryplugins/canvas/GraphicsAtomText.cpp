// The atom item's text state before it has a label document, the document made from it, and
// the geometry both give.

#include "canvas/GraphicsAtom.h"
#include "canvas/ItemHitGrid.h"
#include "canvas/LayoutWork.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTextDocument>

#include <vector>

namespace {

// Shared by the measuring item and by the document made later. If the two margins differed, a
// label's rect would change the moment its document is made.
constexpr qreal labelDocumentMargin = 4;

/// The colour of a new text item's text.
const QColor& newItemTextColour()
{
    static const QColor colour = QGraphicsTextItem().defaultTextColor();
    return colour;
}

/// The rectangle of a label document holding the plain text under the font, as an atom's text
/// item has it: measured once per font and text on a text item made as the atoms' are (GUI
/// thread only). Labels are typed freely, so what is kept is bounded: once full, it starts over.
QRectF measuredLabelRect(const QFont& font, const QString& text)
{
    // The limit counts texts, not fonts: each text has a list of font and rect pairs that is
    // searched in order. The lookup has already inserted a new text, so the 1024th distinct text
    // reaches the limit and the table restarts with that one entry.
    constexpr qsizetype capacity = 1 << 10;
    static QHash<QString, QList<std::pair<QFont, QRectF>>> measured;
    QList<std::pair<QFont, QRectF>>& ofText = measured[text];
    for (const auto& [known, rect] : std::as_const(ofText))
        if (known == font)
            return rect;
    QGraphicsTextItem item;
    item.document()->setDocumentMargin(labelDocumentMargin);
    item.setTextInteractionFlags(Qt::TextEditorInteraction);
    item.setFont(font);
    item.setPlainText(text);
    const QRectF rect = item.boundingRect();
    if (measured.size() >= capacity) {
        measured.clear();
        // ofText refers into the table that was just cleared, so the list has to be looked up
        // again.
        measured[text].append({font, rect});
    } else {
        ofText.append({font, rect});
    }
    return rect;
}

// Shared by nested holds: how many are alive, and the items waiting for the last one to end. A
// QPointer turns null when its atom is deleted during the hold, so the release can pass over it.
struct LabelHold
{
    int depth = 0;
    std::vector<QPointer<GraphicsAtom>> shown;
};

LabelHold& labelHold()
{
    static LabelHold hold;
    return hold;
}

} // namespace

HeldLabelDocuments::HeldLabelDocuments()
{
    ++labelHold().depth;
}

HeldLabelDocuments::~HeldLabelDocuments()
{
    LabelHold& hold = labelHold();
    if (--hold.depth > 0)
        return;
    const std::vector<QPointer<GraphicsAtom>> shown = std::move(hold.shown);
    hold.shown.clear();
    for (const QPointer<GraphicsAtom>& item : shown) {
        if (!item)
            continue;
        // Cleared for hidden items as well, since add would otherwise turn them away in the next
        // hold. An item that is still hidden keeps its text, and showLabel can make the document
        // later.
        item->m_pendingText.held = false;
        if (item->isVisible() && !item->m_pendingText.text.isEmpty())
            item->makeLabelDocument();
    }
}

bool HeldLabelDocuments::active()
{
    return labelHold().depth > 0;
}

// The held mark keeps an item from being listed twice when its text changes several times during
// one hold. An item with a document has no kept text to wait for.
void HeldLabelDocuments::add(GraphicsAtom* item)
{
    if (item->m_labelDocument || item->m_pendingText.held)
        return;
    item->m_pendingText.held = true;
    labelHold().shown.emplace_back(item);
}

void GraphicsAtom::makeLabelDocument() const
{
    if (m_labelDocument)
        return;
    // Set before the state is moved over, so that the item's own accessors already go to the base
    // class and a nested call returns at once.
    m_labelDocument = true;
    ++layoutWork().labelDocumentsMade;
    auto* self = const_cast<GraphicsAtom*>(this);
    QTextDocument* made = self->QGraphicsTextItem::document();
    made->setDocumentMargin(labelDocumentMargin);
    // The interaction flags as set, without the item flags that setting them changed since.
    const GraphicsItemFlags itemFlags = flags();
    // The base setter also changes the focus and input method flags of the item. Saving and
    // restoring the item flags keeps a change made to them since the interaction was recorded.
    self->QGraphicsTextItem::setTextInteractionFlags(m_pendingText.interaction);
    self->setFlags(itemFlags);
    self->setTabChangesFocus(true);
    connect(made, &QTextDocument::contentsChanged, &self->m_typing, &TypedLabelSession::startTimer);
    // The text item's bounds follow its document's size.
    connect(made->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, self,
            [self] { noteHitGeometry(self); });
    noteHitGeometry(self);
    if (m_pendingText.font)
        self->QGraphicsTextItem::setFont(*m_pendingText.font);
    if (m_pendingText.colour)
        self->QGraphicsTextItem::setDefaultTextColor(*m_pendingText.colour);
    // A contentsChanged signal here would start the typing timer as if the user had typed. The
    // layout is a separate object that is not blocked, so its size change still reaches
    // noteHitGeometry.
    if (!m_pendingText.text.isEmpty()) {
        // Put up quietly, as the text kept instead was.
        const QSignalBlocker blocker(made);
        self->QGraphicsTextItem::setPlainText(m_pendingText.text);
    }
    m_pendingText = {};
}

QFont GraphicsAtom::font() const
{
    if (m_labelDocument)
        return QGraphicsTextItem::font();
    return m_pendingText.font ? *m_pendingText.font : QFont();
}

void GraphicsAtom::setFont(const QFont& font)
{
    if (m_labelDocument) {
        QGraphicsTextItem::setFont(font);
        return;
    }
    // Measured before anything is stored, because prepareGeometryChange must run while the item
    // still reports its old bounds.
    const QRectF rect = measuredLabelRect(font, m_pendingText.text);
    if (rect != labelRect())
        prepareGeometryChange();
    noteHitGeometry(this);
    m_pendingText.font = font;
    m_pendingText.rect = rect;
}

QColor GraphicsAtom::defaultTextColor() const
{
    if (m_labelDocument)
        return QGraphicsTextItem::defaultTextColor();
    return m_pendingText.colour.value_or(newItemTextColour());
}

void GraphicsAtom::setDefaultTextColor(const QColor& colour)
{
    if (m_labelDocument) {
        QGraphicsTextItem::setDefaultTextColor(colour);
        return;
    }
    if (colour != defaultTextColor())
        update();
    m_pendingText.colour = colour;
}

Qt::TextInteractionFlags GraphicsAtom::textInteractionFlags() const
{
    return m_labelDocument ? QGraphicsTextItem::textInteractionFlags() : m_pendingText.interaction;
}

void GraphicsAtom::setTextInteractionFlags(Qt::TextInteractionFlags interaction)
{
    if (m_labelDocument) {
        QGraphicsTextItem::setTextInteractionFlags(interaction);
        return;
    }
    // The item flags follow as a text item's do.
    const GraphicsItemFlags inputFlags = ItemIsFocusable | ItemAcceptsInputMethod;
    setFlags(interaction == Qt::NoTextInteraction ? flags() & ~inputFlags : flags() | inputFlags);
    m_pendingText.interaction = interaction;
}

void GraphicsAtom::setPlainText(const QString& text)
{
    // Unlike setLabelTextQuietly, this leaves the document's signals on, so a changed text starts
    // the typing timer unless the caller has blocked them.
    makeLabelDocument();
    QGraphicsTextItem::setPlainText(text);
}

QString GraphicsAtom::toPlainText() const
{
    return m_labelDocument ? QGraphicsTextItem::toPlainText() : m_pendingText.text;
}

void GraphicsAtom::setLabelTextQuietly(const QString& text)
{
    const bool held = HeldLabelDocuments::active();
    // A visible item outside a hold gets its document here, through document(). During a hold, or
    // while hidden, the text is only kept and measured.
    if (m_labelDocument || (!held && isVisible())) {
        const QSignalBlocker blocker(document());
        setPlainText(text);
        return;
    }
    if (text == m_pendingText.text)
        return;
    const QRectF rect = measuredLabelRect(font(), text);
    // Switching between empty and filled counts as a geometry change even when both texts measure
    // the same.
    if (rect != labelRect() || text.isEmpty() != m_pendingText.text.isEmpty())
        prepareGeometryChange();
    noteHitGeometry(this);
    m_pendingText.text = text;
    m_pendingText.rect = rect;
    if (isVisible()) {
        update();
        HeldLabelDocuments::add(this);
    }
}

void GraphicsAtom::showLabel()
{
    if (m_labelDocument || m_pendingText.text.isEmpty())
        return;
    if (HeldLabelDocuments::active())
        HeldLabelDocuments::add(this);
    else
        makeLabelDocument();
}

QTextDocument* GraphicsAtom::document() const
{
    makeLabelDocument();
    return QGraphicsTextItem::document();
}

QTextCursor GraphicsAtom::textCursor() const
{
    makeLabelDocument();
    return QGraphicsTextItem::textCursor();
}

void GraphicsAtom::setTextCursor(const QTextCursor& cursor)
{
    makeLabelDocument();
    QGraphicsTextItem::setTextCursor(cursor);
}

// The rect is cached on first request. The setters that change the kept font or text store a new
// rect with it, so the cache doesn't fall behind.
QRectF GraphicsAtom::labelRect() const
{
    if (m_labelDocument)
        return QGraphicsTextItem::boundingRect();
    if (!m_pendingText.rect)
        m_pendingText.rect = measuredLabelRect(font(), m_pendingText.text);
    return *m_pendingText.rect;
}

bool GraphicsAtom::labelIsEmpty() const
{
    return m_labelDocument ? document()->isEmpty() : m_pendingText.text.isEmpty();
}

// The base class works on its own document and bypasses the kept state, so the document must exist
// before these events are passed on. Other events go through without creating one.
bool GraphicsAtom::sceneEvent(QEvent* event)
{
    // Events the text item hands to its document's editing.
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseDoubleClick:
    case QEvent::GraphicsSceneHoverEnter:
    case QEvent::GraphicsSceneDragEnter:
    case QEvent::GraphicsSceneDrop:
    case QEvent::GraphicsSceneContextMenu:
        makeLabelDocument();
        break;
    default:
        break;
    }
    return QGraphicsTextItem::sceneEvent(event);
}
