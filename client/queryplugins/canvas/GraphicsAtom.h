#pragma once

// The scene item of one atom: its label with charges and constraint texts, the sub-labels around
// it, the hover ring, in-place retyping of the label and the bond items that end at it.

#include "canvas/TypedLabelSession.h"
#include "chemistry/Atom.h"
#include "query/QueryAtom.h"

#include <QFont>
#include <QGraphicsTextItem>
#include <QList>
#include <QTextCursor>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <optional>

class GraphicsBond;
class GraphicsMolecule;
class QGraphicsEllipseItem;

/// Behaviour and display bits of an atom item.
enum GraphicsAtomFlag : std::uint32_t
{
    HoverEditsLabel = 0x1,
    HoverHighlights = 0x2,
    ValenceErrorLabel = 0x4,
    KeysEditLabel = 0x8,
    Deletable = 0x10,
    FramedLabel = 0x20,
    OutlinedLabel = 0x40,
    TakesHydrogens = 0x80,
    FollowsVisibilityRule = 0x100,
    UsesElementColours = 0x200,
    TypedTextIsQueryLabel = 0x400,
    ShowsAtomName = 0x800,
};

class GraphicsAtom : public QGraphicsTextItem
{
    Q_OBJECT

public:
    enum
    {
        Type = UserType + 1
    };
    int type() const override { return Type; }

    /// Delay between the last typed key and the commit of the label.
    static constexpr int editCommitDelayMs = TypedLabelSession::commitDelayMs;

    GraphicsAtom(const corvane::AtomPtr& atom, QGraphicsItem* parent);
    GraphicsAtom(const QueryAtomPtr& queryAtom, QGraphicsItem* parent);
    /// An atom item whose label is not laid out until finishDeferredLabel, for items read in
    /// bulk before their bonds exist.
    struct DeferLabel
    {
    };
    GraphicsAtom(const corvane::AtomPtr& atom, QGraphicsItem* parent, DeferLabel);
    GraphicsAtom(const QueryAtomPtr& queryAtom, QGraphicsItem* parent, DeferLabel);
    ~GraphicsAtom() override;
    /// Lays out the label of an item made with DeferLabel, once, ending as the label of an item
    /// made without it would after the same calls and a final updateLabel.
    void finishDeferredLabel();
    /// Lays out the deferred label once, ending as finishDeferredLabel under firstFont as the
    /// settings' label font, then a switch to the query mode and updateLabel, would leave it.
    void finishDeferredLabel(bool queryMode, const QFont& firstFont);

    corvane::AtomPtr atom() const { return m_atom; }
    QueryAtomPtr queryAtom() const { return m_queryAtom; }
    void setQueryAtom(const QueryAtomPtr& queryAtom) { m_queryAtom = queryAtom; }
    GraphicsMolecule* molecule() const;

    std::uint32_t itemFlags() const { return m_state.itemFlags; }
    /// Sets or clears the bits, then re-applies the label outline.
    void setItemFlag(std::uint32_t bits, bool on);
    void setItemFlags(std::uint32_t flags) { m_state.itemFlags = flags; }
    std::uint8_t toolFlag() const { return m_state.toolFlag; }
    void setToolFlag(std::uint8_t flag) { m_state.toolFlag = flag; }
    /// How uncharged carbon is labelled: 0 never, 1 always, 2 only when isolated.
    int labelOption() const { return m_state.labelOption; }
    void setLabelOption(int option);
    /// Sets the formal charge, and the query charge constraint in query editing; the label is
    /// refreshed by the caller.
    void setCharge(int charge);
    QString labelText() const { return toPlainText(); }
    QColor labelColour() const { return defaultTextColor(); }
    void setLabelColour(const QColor& colour) { setDefaultTextColor(colour); }

    // The text item's state, kept on the item until it has a text document: an atom whose label
    // stays empty and that nobody types into makes none (a document costs more than the rest
    // of the item), nor does a hidden atom until it is shown. Reading the document or its
    // cursor, a typed text or a focus makes it, with this state applied, as a text item would
    // have it; the label's size without a document is measured on a text item of that state.
    // These hide non-virtual QGraphicsTextItem methods: a call made through a QGraphicsTextItem
    // pointer bypasses the kept state and reads or edits a document that does not hold it. Code
    // that takes a QGraphicsTextItem* must not be handed an atom item without a label document
    // (hasLabelDocument); the outline helpers of AtomLabelText.h are the only such callers.
    QFont font() const;
    void setFont(const QFont& font);
    QColor defaultTextColor() const;
    void setDefaultTextColor(const QColor& colour);
    Qt::TextInteractionFlags textInteractionFlags() const;
    void setTextInteractionFlags(Qt::TextInteractionFlags flags);
    /// Makes the label document and sets its text, as a text item does.
    void setPlainText(const QString& text);
    QString toPlainText() const;
    QTextDocument* document() const;
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor& cursor);
    bool hasLabelDocument() const { return m_labelDocument; }
    /// The label document's rectangle, margins included (the text item's bounding rectangle),
    /// also before the item has a document.
    QRectF labelRect() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    /// Centre of the label in the parent's coordinates.
    QPointF centre() const;
    void setCentre(const QPointF& point);
    /// Centres the item on the atom's model position scaled by the molecule's bond length.
    void updatePosition();

    const QList<GraphicsBond*>& bonds() const { return m_bonds; }
    void addBond(GraphicsBond* bond);
    void removeBond(GraphicsBond* bond);
    QList<GraphicsAtom*> neighbours() const;
    QList<GraphicsAtom*> neighboursOfElement(int elementType) const;
    GraphicsBond* bondTo(const GraphicsAtom* other) const;

    QString displayText() const;
    void updateLabel();
    void updateColour(bool forceUnselected);
    void applyLabelFont();
    void applyTextOutline(const QPen& pen);
    bool isDisplayed() const;
    /// The visibility rule under the given display flags.
    bool isDisplayedWith(std::uint32_t settingsFlags) const;
    /// A hydrogen kept for the layout that no drawing of it makes part of the structure: hidden,
    /// or following the visibility rule and shown only because hydrogens of carbons or
    /// heteroatoms are shown, or for the R or S label of an atom that has other than four bonds.
    bool isDisplayOnlyHydrogen() const;
    void updateVisibility();

    /// The ring, made on first use, holding the rect last given to it.
    QGraphicsEllipseItem* highlightItem();
    /// Deletes the ring, when there is one.
    void deleteHighlightItem();
    QRectF highlightRect(int colourIndex) const;
    /// Shows or hides the ring (index 0 red, 1 blue) and reports it to the view.
    void setHighlighted(bool highlighted, int colourIndex = 0);

    /// What a new item starts with and renew resets, apart from the model objects and the Qt
    /// item state; values that follow the molecule's settings are applied after it.
    struct ResettableState
    {
        std::uint32_t itemFlags = 0;
        /// 0 never, 1 always, 2 only when isolated.
        int labelOption = 2;
        TypedLabelSession::State typing;
        std::uint8_t toolFlag = 0;
        bool labelDeferred = false;
        /// While the label is deferred: the text the constructor would have put up.
        QString deferredText;
        /// While the label is deferred: the centre last asked for, kept when the label is laid
        /// out.
        QPointF deferredCentre;

        bool operator==(const ResettableState&) const = default;
    };
    const ResettableState& resettableState() const { return m_state; }

    bool isEditing() const { return m_typing.isEditing(); }
    bool commitPending() const { return m_typing.commitPending(); }
    /// Makes the item over as a new item of the atom with its label deferred, keeping only its
    /// Qt objects (the text document above all). The item must have no bonds.
    void renew(const corvane::AtomPtr& atom);
    /// Under the pointer since before a renew, the item takes the hover again: the scene sends
    /// no new hover enter to an item it has not seen leave.
    void replayHover();
    void setEditing(bool on) { m_typing.setEditing(on); }
    /// Commits text applied on focus loss.
    void stopEditing() { m_typing.stopEditing(); }
    /// Typed text, or a label applied on focus out, waits for its commit.
    bool labelCommitWaiting() const { return m_typing.commitWaiting(); }
    /// Commits the waiting label now.
    void commitTypedLabel() { m_typing.commitTypedLabel(); }
    void finishEditing() { m_typing.finishEditing(); }
    /// Applies the shown text to the model; true when element or charge changed.
    bool applyTypedLabel(bool applyToQuery) { return m_typing.applyTypedLabel(applyToQuery); }

protected:
    bool sceneEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    friend class TypedLabelSession;
    friend class HeldLabelDocuments;

    /// Makes the label document once, with the state set on the item so far.
    void makeLabelDocument() const;
    bool labelIsEmpty() const;
    /// Puts the label text up without the document's signals: kept on the item while it has
    /// no document and is hidden or held, else set in the document.
    void setLabelTextQuietly(const QString& text);
    /// The item is being shown: a text kept without a document gets one, now or at the hold's
    /// end.
    void showLabel();
    GraphicsAtom(const QueryAtomPtr& queryAtom, QGraphicsItem* parent, bool defer);
    void initItem();
    /// Stops the text item from scrolling the views to its cursor.
    void keepViewsStill();
    void deferLabel();
    void enterHover();
    /// The display text with query labels on or off, after the shown text.
    QString labelFor(bool queryLabels, const QString& shown) const;
    /// Ends the deferral: the text goes up under the font when one is given, and the flags'
    /// outline is applied when asked.
    void layOutDeferredLabel(const QString& text, const std::optional<QFont>& font, bool outline);
    /// Puts the display text up when it differs from the shown text, keeping the centre.
    void refreshText();
    /// The label text, or while a label is deferred the text it would show.
    QString shownText() const;
    void reapplyOutline();
    void refreshHighlightRect();
    /// The ring, made on first use, without the rect a hidden ring waits for.
    QGraphicsEllipseItem* ring();
    /// Gives the ring the rect when it is shown, or keeps the rect for when the ring is shown or
    /// handed out: a ring's bounds for the scene's update stroke its outline, which is dear.
    void setRingRect(const QRectF& rect, bool shown);
    bool ringShown() const;
    void applyWaitingRingRect();

    corvane::AtomPtr m_atom;
    QueryAtomPtr m_queryAtom;
    QList<GraphicsBond*> m_bonds;
    QGraphicsEllipseItem* m_highlightRing = nullptr;
    /// Kept by renew: the scene sends no new hover enter to an item it has not seen leave.
    bool m_hovered = false;
    ResettableState m_state;
    TypedLabelSession m_typing{*this};
    /// Set on the item before it has a label document; unset values are a new document's.
    struct PendingText
    {
        std::optional<QFont> font;
        std::optional<QColor> colour;
        Qt::TextInteractionFlags interaction = Qt::NoTextInteraction;
        QString text;
        /// The label rect of the font and text, measured when first asked.
        std::optional<QRectF> rect;
        /// Remembered by the hold in force.
        bool held = false;
    };
    mutable PendingText m_pendingText;
    mutable bool m_labelDocument = false;
    /// The rect the hidden ring takes before it is shown or handed out.
    std::optional<QRectF> m_waitingRingRect;
};

/// While one lives, atom items shown or not keep the label texts put up on them without a
/// document; when the last one ends, those then shown make their documents. A drawing built in
/// bulk decides which atoms it hides before their labels cost a document. GUI thread only.
class HeldLabelDocuments
{
public:
    HeldLabelDocuments();
    ~HeldLabelDocuments();
    HeldLabelDocuments(const HeldLabelDocuments&) = delete;
    HeldLabelDocuments& operator=(const HeldLabelDocuments&) = delete;

    static bool active();
    /// Remembers an item shown while its text waits for the hold's end.
    static void add(GraphicsAtom* item);
};

/// True when the item has a query atom and its view is in query mode.
bool showsQueryLabels(const GraphicsAtom* atom);
