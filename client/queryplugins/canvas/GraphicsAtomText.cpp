// The atom item's text state before it has a label document, the document made from it, and
// the geometry both give.

#include "canvas/GraphicsAtom.h"
#include "canvas/LayoutWork.h"

#include <QEvent>
#include <QTextDocument>

namespace {

constexpr qreal labelDocumentMargin = 4;

/// The colour of a new text item's text.
const QColor& newItemTextColour()
{
    static const QColor colour = QGraphicsTextItem().defaultTextColor();
    return colour;
}

/// The rectangle of an empty label document under the font, as an atom's text item has it:
/// measured once per font on a text item made as the atoms' are (GUI thread only).
QRectF emptyLabelRect(const QFont& font)
{
    static QList<std::pair<QFont, QRectF>> measured;
    for (const auto& [known, rect] : std::as_const(measured))
        if (known == font)
            return rect;
    QGraphicsTextItem item;
    item.document()->setDocumentMargin(labelDocumentMargin);
    item.setTextInteractionFlags(Qt::TextEditorInteraction);
    item.setFont(font);
    measured.append({font, item.boundingRect()});
    return measured.constLast().second;
}

} // namespace

void GraphicsAtom::makeLabelDocument() const
{
    if (m_labelDocument)
        return;
    m_labelDocument = true;
    ++layoutWork().labelDocumentsMade;
    auto* self = const_cast<GraphicsAtom*>(this);
    QTextDocument* made = self->QGraphicsTextItem::document();
    made->setDocumentMargin(labelDocumentMargin);
    // The interaction flags as set, without the item flags that setting them changed since.
    const GraphicsItemFlags itemFlags = flags();
    self->QGraphicsTextItem::setTextInteractionFlags(m_pendingText.interaction);
    self->setFlags(itemFlags);
    self->setTabChangesFocus(true);
    connect(made, &QTextDocument::contentsChanged, &self->m_typing, &TypedLabelSession::startTimer);
    if (m_pendingText.font)
        self->QGraphicsTextItem::setFont(*m_pendingText.font);
    if (m_pendingText.colour)
        self->QGraphicsTextItem::setDefaultTextColor(*m_pendingText.colour);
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
    if (emptyLabelRect(this->font()) != emptyLabelRect(font))
        prepareGeometryChange();
    m_pendingText.font = font;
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
    makeLabelDocument();
    QGraphicsTextItem::setPlainText(text);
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

QRectF GraphicsAtom::labelRect() const
{
    return m_labelDocument ? QGraphicsTextItem::boundingRect() : emptyLabelRect(font());
}

bool GraphicsAtom::labelIsEmpty() const
{
    return !m_labelDocument || document()->isEmpty();
}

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
