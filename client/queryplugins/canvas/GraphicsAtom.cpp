/*
 * Shows one atom of the drawing as a text label and keeps that label centred on the atom's place
 * in the scene. labelFor chooses the text from the model atom, the query atom and the label flags;
 * refreshText or a deferred layout puts it up, restores the centre and leaves the colour to
 * updateColour. A deferred label only notes its text and centre until finishDeferredLabel or
 * updateLabel lays it out, which saves layouts while a molecule is being built. The highlight ring
 * is a separate item beside the label, so code here that moves or hides the atom also has to look
 * after the ring. Qt's change notifications in itemChange pass moves on to the bonds and keep
 * colour and selectability in step.
 */
#include "canvas/GraphicsAtom.h"

#include "canvas/AtomLabelText.h"
#include "canvas/CanvasGeometry.h"
#include "canvas/DiagramNotifier.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "canvas/ItemHitGrid.h"
#include "canvas/LayoutWork.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>

#include <boost/make_shared.hpp>

namespace {

constexpr qreal labelDocumentMargin = 4;

/// Whether the label document holds nothing a new item's would not: no text, no format of its
/// own and no undo step. Clearing such a document would only lay it out again.
bool isLikeNewDocument(const QTextDocument& document)
{
    // Built once, on first use: a new text item for each call would cost a document every time.
    static const QList<QTextFormat> newFormats = [] {
        QGraphicsTextItem item;
        item.document()->setDocumentMargin(labelDocumentMargin);
        return item.document()->allFormats();
    }();
    return document.isEmpty() && !document.isUndoAvailable() && !document.isRedoAvailable() &&
           document.allFormats() == newFormats;
}

// paint uses this to leave out the stereo text of such a nitrogen. A bond item without a model
// bond counts as not single, so the answer is then false.
bool isThreeSingleBondNitrogen(const GraphicsAtom& item)
{
    if (!item.atom() || item.atom()->elementType() != 7 || item.bonds().size() != 3)
        return false;
    for (const GraphicsBond* bond : item.bonds())
        if (!bond->bond() || bond->bond()->type() != corvane::Bond::Single)
            return false;
    return true;
}

/// A mass number given to an element other than deuterium and tritium, or 0.
int ownMassNumber(const corvane::Atom& atom)
{
    const corvane::ElementType type = atom.elementType();
    if (atom.massNumber() == corvane::unsetMassNumber || type == corvane::Deuterium ||
        type == corvane::Tritium)
        return 0;
    return atom.massNumber();
}

// Writes mass number, symbol and one sign per unit of charge: nitrogen with mass 15 and charge 1
// reads 15N+, oxygen with charge -2 reads O--. For charge 0 the repeat count is 0, so no sign
// appears although the minus branch is taken.
QString chargedSymbol(const corvane::Atom& atom)
{
    const int charge = atom.formalCharge();
    const int mass = ownMassNumber(atom);
    return (mass ? QString::number(mass) : QString()) +
           QString::fromStdString(corvane::elementSymbol(atom.elementType())) +
           QString(std::abs(charge), charge > 0 ? QLatin1Char('+') : QLatin1Char('-'));
}

} // namespace

// True implies that the query atom exists; paint and labelFor dereference it on the strength of
// this answer.
bool showsQueryLabels(const GraphicsAtom* atom)
{
    if (!atom || !atom->queryAtom())
        return false;
    return inQueryMode(atom);
}

GraphicsAtom::GraphicsAtom(const corvane::AtomPtr& atom, QGraphicsItem* parent)
    : QGraphicsTextItem(parent), m_atom(atom)
{
    if (m_atom)
        m_queryAtom = boost::make_shared<QueryAtom>(m_atom->elementType());
    // The label comes before the position, because setCentre works out the item's position from
    // the label's rect.
    updateLabel();
    updatePosition();
    initItem();
}

GraphicsAtom::GraphicsAtom(const corvane::AtomPtr& atom, QGraphicsItem* parent, DeferLabel)
    : QGraphicsTextItem(parent), m_atom(atom)
{
    deferLabel();
    updatePosition();
    initItem();
}

void GraphicsAtom::deferLabel()
{
    if (!m_atom)
        return;
    // The query atom has to exist before displayText below, which may read its label.
    m_queryAtom = boost::make_shared<QueryAtom>(m_atom->elementType());
    // The text the label would take now, before any bond or flag: the final text is chosen
    // against it, as it would be against the laid-out label.
    m_state.deferredText = displayText();
    // Raised only after displayText has run: from here on shownText answers with the noted text,
    // no longer with the item's own.
    m_state.labelDeferred = true;
}

void GraphicsAtom::finishDeferredLabel()
{
    if (!m_state.labelDeferred)
        return;
    const QString text = displayText();
    // A changed text takes the settings' label font and the outline of the item's flags; an
    // unchanged one keeps the font set since and the constructor's plain format.
    const bool changed = text != m_state.deferredText;
    // Stays empty when the text is unchanged or there is no parent molecule; layOutDeferredLabel
    // then leaves the font alone.
    std::optional<QFont> font;
    if (const GraphicsMolecule* parentMolecule = molecule(); changed && parentMolecule)
        font = parentMolecule->settings().labelFont();
    layOutDeferredLabel(text, font, changed);
}

// Gives the result of two label updates, one with ordinary labels and one in the given query mode,
// with a single layout where possible. Example: a nitrogen noted as "N" that has since got charge
// 1 has the first text "N+", so firstChanged is true; if the query mode gives "N+" as well, that
// text is laid out once, in firstFont.
void GraphicsAtom::finishDeferredLabel(bool queryMode, const QFont& firstFont)
{
    if (!m_state.labelDeferred)
        return;
    // The text of the first layout and the one the query mode puts up after it: a text that
    // changes takes the font of the settings at that moment, and the outline.
    const QString firstText = labelFor(false, m_state.deferredText);
    // The first text is passed as the one shown, because labelFor keeps a "*" that is already on
    // display.
    const QString text = labelFor(queryMode && m_queryAtom, firstText);
    const bool firstChanged = firstText != m_state.deferredText;
    const GraphicsMolecule* parentMolecule = molecule();
    std::optional<QFont> font;
    if (text == firstText || firstText.isEmpty()) {
        // Nothing or an empty text to lay out first: both steps as they are, one layout.
        if (firstChanged && parentMolecule)
            font = firstFont;
        layOutDeferredLabel(firstText, font, firstChanged);
        // The deferral is over by now, so this takes the ordinary path through refreshText and
        // lays out again only if the text differs.
        updateLabel();
        return;
    }
    // The first text would be replaced at once: only the second is laid out.
    if (parentMolecule)
        font = parentMolecule->settings().labelFont();
    layOutDeferredLabel(text, font, true);
}

void GraphicsAtom::layOutDeferredLabel(const QString& text, const std::optional<QFont>& font,
                                       bool outline)
{
    // The flag goes down first: while it is up, setCentre would note the centre as still waiting
    // and shownText would return the noted text.
    m_state.labelDeferred = false;
    m_state.deferredText.clear();
    const QPointF oldCentre = m_state.deferredCentre;
    // The font is set before the text, so that the text is laid out once, in its final font.
    if (font && this->font() != *font)
        setFont(*font);
    // A deferred label starts out empty, so an empty text needs no layout.
    if (!text.isEmpty())
        setLabelTextQuietly(text);
    if (outline)
        reapplyOutline();
    // Font and text have changed the size of the rect, so the position is worked out again from
    // the noted centre.
    setCentre(oldCentre);
    updateColour(false);
}

// During a deferral the item itself holds no text yet, so toPlainText would hide a noted "*" from
// labelFor.
QString GraphicsAtom::shownText() const
{
    return m_state.labelDeferred ? m_state.deferredText : toPlainText();
}

GraphicsAtom::GraphicsAtom(const QueryAtomPtr& queryAtom, QGraphicsItem* parent)
    : GraphicsAtom(queryAtom, parent, false)
{
}

GraphicsAtom::GraphicsAtom(const QueryAtomPtr& queryAtom, QGraphicsItem* parent, DeferLabel)
    : GraphicsAtom(queryAtom, parent, true)
{
}

GraphicsAtom::GraphicsAtom(const QueryAtomPtr& queryAtom, QGraphicsItem* parent, bool defer)
    : QGraphicsTextItem(parent), m_queryAtom(queryAtom)
{
    if (m_queryAtom) {
        // Only a query atom was given, so a model atom is built from it for the code that reads
        // element, charge and position. With a null query atom m_atom stays null too, and the
        // label and position updates return without doing anything.
        m_atom = boost::make_shared<corvane::Atom>(drawnElement(*m_queryAtom));
        m_atom->setPosition(m_queryAtom->position());
        // The drawn atom carries the charge the query asks for, as a nitro group's N+ and O-.
        if (const std::optional<int> charge = equalToCharge(*m_queryAtom))
            m_atom->setFormalCharge(*charge);
    }
    initItem();
    // Deferring needs a defined position: layOutDeferredLabel centres the label on the noted
    // centre, which updatePosition sets only for such an atom. Without one the label is laid out
    // at once.
    if (m_atom && defer && m_atom->position().isDefined()) {
        // Against a new item's empty text, so that any label laid out takes the font and the
        // outline as refreshText gives them; the centre follows from the position below.
        m_state.labelDeferred = true;
    } else if (m_atom) {
        refreshText();
        updateColour(false);
    }
    updatePosition();
}

GraphicsAtom::~GraphicsAtom() = default;

void GraphicsAtom::initItem()
{
    ++layoutWork().atomItemsMade;
    setFlag(ItemIsFocusable, true);
    setFlag(ItemSendsGeometryChanges, true);
    for (const std::uint32_t bit : {0x1u, 0x2u, 0x8u, 0x10u, 0x80u, 0x100u, 0x200u})
        setItemFlag(bit, true);
    setItemFlag(FramedLabel, false);
    setItemFlag(ShowsAtomName, false);
    setAcceptHoverEvents(true);
    setEnabled(true);
    // Label and ring are siblings, so their z values decide the order: the ring at 1.5 lies behind
    // the label, and at 2.5, for a framed label, in front of it.
    setZValue(2);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    // This searches the item's children for the text control, so it affects only a control that
    // exists by now.
    keepViewsStill();
    applyLabelFont();
}

void GraphicsAtom::keepViewsStill()
{
    // Whenever its cursor moves, as it does when a hovered label starts editing, the text item
    // scrolls every view to keep the cursor 50 pixels inside the edge. A label is always shown
    // whole, and the view stays where the chemist left it.
    for (QObject* child : children())
        if (child->inherits("QWidgetTextControl"))
            QObject::disconnect(child, SIGNAL(visibilityRequest(QRectF)), nullptr, nullptr);
}

// Null when the item has no parent or a parent of another kind. Callers have to handle that, since
// settings and bond length come from the molecule.
GraphicsMolecule* GraphicsAtom::molecule() const
{
    return dynamic_cast<GraphicsMolecule*>(parentItem());
}

// Changes only the given bits: with flags 0x9, switching 0x1 off leaves 0x8. The outline is
// applied again on each call, because one of the bits decides whether there is one.
void GraphicsAtom::setItemFlag(std::uint32_t bits, bool on)
{
    m_state.itemFlags = on ? (m_state.itemFlags | bits) : (m_state.itemFlags & ~bits);
    reapplyOutline();
}

void GraphicsAtom::reapplyOutline()
{
    if (m_state.itemFlags & OutlinedLabel)
        applyTextOutline(QPen(QBrush(Qt::white), 0.6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    else
        applyTextOutline(QPen(Qt::NoPen));
}

void GraphicsAtom::applyTextOutline(const QPen& pen)
{
    // A new document has no outline to clear.
    if (pen == QPen(Qt::NoPen)) {
        if (m_labelDocument)
            clearTextItemOutline(this);
        return;
    }
    makeLabelDocument();
    setTextItemOutline(this, pen);
}

// Brings a used item back to the state the deferring constructor leaves, now for another atom.
// Focus, mouse grab and selection go first, because giving them up runs event handlers that still
// work with the old atom and flags.
void GraphicsAtom::renew(const corvane::AtomPtr& atom)
{
    static const QColor newItemColour = QGraphicsTextItem().defaultTextColor();
    if (hasFocus())
        clearFocus();
    // Qt warns when an item that is not the mouse grabber ungrabs the mouse, hence the test.
    if (scene() && scene()->mouseGrabberItem() == this)
        ungrabMouse();
    if (m_highlightRing)
        m_highlightRing->hide();
    m_typing.stopTimer();
    // Deselecting passes through itemChange, which ends editing and recolours the label; the
    // resets of state and text colour below therefore have to follow it.
    setSelected(false);
    setFlag(ItemIsMovable, false);
    setFlag(ItemIsSelectable, false);
    // A text kept without a document goes before the item is shown, which would make one.
    if (!m_labelDocument && !m_pendingText.text.isEmpty()) {
        // Qt has to be told before the bounding rect changes, or the scene's index and the area to
        // repaint go stale.
        prepareGeometryChange();
        noteHitGeometry(this);
        m_pendingText.text.clear();
        m_pendingText.rect.reset();
    }
    setVisible(true);
    m_atom = atom;
    m_queryAtom.reset();
    m_state = {};
    if (m_labelDocument) {
        // Blocked so that emptying the document sends its listeners no change signal about the old
        // atom's text.
        const QSignalBlocker blocker(document());
        if (!isLikeNewDocument(*document()))
            document()->clear();
        // A fresh cursor drops the old position and selection.
        setTextCursor(QTextCursor(document()));
    }
    if (defaultTextColor() != newItemColour)
        setDefaultTextColor(newItemColour);
    // Centres are placed relative to the position, so rounding follows a new item's only from
    // its origin.
    setPos(QPointF());
    deferLabel();
    updatePosition();
    initItem();
}

// The option matters only to an uncharged carbon without a mass number of its own. A label still
// deferred is laid out by this call.
void GraphicsAtom::setLabelOption(int option)
{
    m_state.labelOption = option;
    updateLabel();
}

void GraphicsAtom::setCharge(int charge)
{
    if (m_atom)
        m_atom->setFormalCharge(charge);
    if (!m_queryAtom || !inQueryMode(this))
        return;
    // Charge 0 removes the constraint instead of asking for a charge of 0, so the query then
    // places no charge condition on the atom.
    if (charge != 0)
        m_queryAtom->setConstraint(
            boost::make_shared<FormalChargeConstraint>(Conditions::makeEqualTo(charge)));
    else
        removeConstraintsOfSameClass(FormalChargeConstraint(), *m_queryAtom);
}

// A label with text is trimmed by 2 at the sides and 5 at top and bottom, so a rect of 20 by 24
// becomes 16 by 14. An empty label gets a 12 by 12 square around the same centre, which leaves a
// bare vertex something to point at and has room for the selection dot, 10 across, that paint
// draws.
QRectF GraphicsAtom::boundingRect() const
{
    const QRectF rect = labelRect();
    if (labelIsEmpty()) {
        QRectF square(0, 0, 12, 12);
        square.moveCenter(rect.center());
        return square;
    }
    return rect.adjusted(2, 5, -2, -5);
}

QPainterPath GraphicsAtom::shape() const
{
    QPainterPath path;
    path.addEllipse(boundingRect().adjusted(-2, -2, 2, 2));
    return path;
}

bool GraphicsAtom::contains(const QPointF& point) const
{
    return labelRect().contains(point);
}

// In the parent's coordinates, the same ones setCentre takes.
QPointF GraphicsAtom::centre() const
{
    ++layoutWork().centreComputations;
    return mapToParent(labelRect().center());
}

// Puts the middle of the label, not its corner, on the point: for the point (100, 50) and a label
// rect centred at (8, 12), the position becomes (92, 38).
void GraphicsAtom::setCentre(const QPointF& point)
{
    ++layoutWork().itemsPlaced;
    // The label still to come may have another size, so the centre is noted for
    // layOutDeferredLabel. The item is placed now all the same.
    if (m_state.labelDeferred)
        m_state.deferredCentre = point;
    // Placed from the label alone, not from where the item was: an item given the same centre
    // under the same label lies at the same position, whatever its way there.
    if (transform().isIdentity())
        setPos(point - labelRect().center());
    else
        setPos(pos() + point - centre());
    // The ring is not a child of this item and does not move with it.
    refreshHighlightRect();
}

// The parent's bond length sets the scale from model to scene, so without a parent molecule the
// item stays where it is.
void GraphicsAtom::updatePosition()
{
    const GraphicsMolecule* parentMolecule = molecule();
    if (!m_atom || !parentMolecule || m_atom->position().isUndefined())
        return;
    const corvane::XYCoordinate& p = m_atom->position();
    setCentre(modelToScene(QPointF(p.x(), p.y()), parentMolecule->bondLength()));
}

// Null and repeated bonds are ignored, because the visibility rules take the length of the list as
// the number of bonds.
void GraphicsAtom::addBond(GraphicsBond* bond)
{
    if (bond && !m_bonds.contains(bond))
        m_bonds.append(bond);
}

void GraphicsAtom::removeBond(GraphicsBond* bond)
{
    if (bond)
        m_bonds.removeAll(bond);
}

// Holds one entry per bond, in bond order. An entry may be null, so callers test it before use.
QList<GraphicsAtom*> GraphicsAtom::neighbours() const
{
    QList<GraphicsAtom*> result;
    result.reserve(m_bonds.size());
    for (const GraphicsBond* bond : m_bonds)
        result.append(bond->otherAtom(this));
    return result;
}

QList<GraphicsAtom*> GraphicsAtom::neighboursOfElement(int elementType) const
{
    QList<GraphicsAtom*> result;
    for (GraphicsAtom* neighbour : neighbours())
        if (neighbour && neighbour->atom() && neighbour->atom()->elementType() == elementType)
            result.append(neighbour);
    return result;
}

GraphicsBond* GraphicsAtom::bondTo(const GraphicsAtom* other) const
{
    for (GraphicsBond* bond : m_bonds)
        if (bond->otherAtom(this) == other)
            return bond;
    return nullptr;
}

QString GraphicsAtom::displayText() const
{
    return labelFor(showsQueryLabels(this), shownText());
}

// The first rule that applies wins: query atom's own label, query text, atom name, a "*" already
// shown, symbol with mass and charge, and last the label option for plain carbon. A carbon with
// charge -1 thus reads "C-" under any option, while a neutral one is blank under option 0 and "C"
// under option 1. queryLabels may be true only when there is a query atom.
QString GraphicsAtom::labelFor(bool queryLabels, const QString& shown) const
{
    if (!m_atom)
        return QStringLiteral("!");
    if (m_queryAtom && !m_queryAtom->label().empty())
        return QString::fromStdString(m_queryAtom->label());
    if (queryLabels) {
        const QString text = atomLabelText(m_queryAtom);
        if (text != QLatin1String("C"))
            return text;
        // A query text of plain "C" is written only when one hydrogen count or some bond count
        // goes with it. Otherwise the ordinary rules below decide, which may leave the vertex
        // blank.
        if (findAtomConstraints<HydrogenCountConstraint>(*m_queryAtom).size() == 1 ||
            !findAtomConstraints<BondCountConstraint>(*m_queryAtom).empty())
            return text;
    }
    if ((m_state.itemFlags & ShowsAtomName) && !m_atom->name().empty())
        return QString::fromStdString(m_atom->name());
    if (shown == QLatin1String("*"))
        return QStringLiteral("*");
    if (m_atom->elementType() != 6 || m_atom->formalCharge() != 0 || ownMassNumber(*m_atom))
        return chargedSymbol(*m_atom);
    if (m_state.labelOption == 0)
        return {};
    if (m_state.labelOption == 1)
        return QStringLiteral("C");
    const QList<GraphicsAtom*> around = neighbours();
    if (m_state.labelOption == 2)
        for (const GraphicsAtom* neighbour : around)
            if (neighbour && neighbour->isVisible())
                return {};
    // Equal counts mean that there are no neighbours but hydrogens: 0 of 0 for a lone carbon and 4
    // of 4 for methane give "C", while 3 of 4, a methyl group on a chain, stays blank.
    const qsizetype hydrogens = neighboursOfElement(corvane::Hydrogen).size();
    return around.size() != hydrogens ? QString() : QStringLiteral("C");
}

void GraphicsAtom::refreshText()
{
    const QString text = displayText();
    if (text == toPlainText())
        return;
    // A new text changes the size of the label, so the centre is read beforehand and restored at
    // the end. Without that the label would slip off its bonds.
    const QPointF oldCentre = centre();
    setLabelTextQuietly(text);
    applyLabelFont();
    reapplyOutline();
    setCentre(oldCentre);
}

void GraphicsAtom::updateLabel()
{
    if (!m_atom)
        return;
    ++layoutWork().labelUpdates;
    if (m_state.labelDeferred) {
        finishDeferredLabel();
        return;
    }
    refreshText();
    updateColour(false);
}

// Disabled outranks valence error, which outranks selection, which outranks the element colour.
// forceUnselected is for itemChange, which runs while isSelected still reports the old state.
void GraphicsAtom::updateColour(bool forceUnselected)
{
    const GraphicsMolecule* parentMolecule = molecule();
    QColor colour;
    if (!isEnabled()) {
        colour = Qt::lightGray;
    } else if (m_state.itemFlags & ValenceErrorLabel) {
        colour = Qt::magenta;
    } else if (!parentMolecule) {
        colour = QColor();
    } else if (isSelected() && !forceUnselected) {
        colour = parentMolecule->settings().selectionColour();
    } else if (!(m_state.itemFlags & UsesElementColours)) {
        // Without this flag the text keeps the colour it has.
        return;
    } else {
        const ElementColourMap& colours = parentMolecule->settings().elementColours;
        if (showsQueryLabels(this))
            colour = atomColour(m_queryAtom, colours);
        else
            colour = m_atom ? colours.colour(*m_atom) : Qt::black;
    }
    setDefaultTextColor(colour);
}

void GraphicsAtom::applyLabelFont()
{
    // Setting a font lays the label out again, even the same font.
    if (const GraphicsMolecule* parentMolecule = molecule())
        if (const QFont wanted = parentMolecule->settings().labelFont(); font() != wanted)
            setFont(wanted);
}

bool GraphicsAtom::isDisplayed() const
{
    return isDisplayedWith(molecule() ? molecule()->settings().flags() : 0);
}

// Only a hydrogen with exactly one bond inside a molecule can be hidden. With ShowHeteroHydrogens
// alone, one on oxygen is shown, and one on carbon only if its bond is a wedge. The flags are a
// parameter so that isDisplayOnlyHydrogen can ask what fewer settings would show.
bool GraphicsAtom::isDisplayedWith(std::uint32_t flags) const
{
    if (!m_atom || m_atom->elementType() != corvane::Hydrogen || !molecule() || m_bonds.size() != 1)
        return true;
    if (m_atom->position().isUndefined())
        return false;
    const GraphicsAtom* neighbour = m_bonds.front()->otherAtom(this);
    if (!neighbour || !neighbour->atom())
        return true;
    const bool carbon = neighbour->atom()->elementType() == 6;
    const corvane::BondPtr bond = m_bonds.front()->bond();
    return (carbon && (flags & ShowCarbonHydrogens)) ||
           (!carbon && (flags & ShowHeteroHydrogens)) || (bond && bond->wedge() != 0) ||
           ((flags & ShowChiralHydrogens) && neighbour->atom()->isChiral());
}

bool GraphicsAtom::isDisplayOnlyHydrogen() const
{
    if (!m_atom || m_atom->elementType() != corvane::Hydrogen)
        return false;
    const GraphicsMolecule* parentMolecule = molecule();
    // Asks for the atom's visibility relative to its parent, so hiding the whole molecule does not
    // make its hydrogens count as hidden.
    if (!isVisibleTo(parentItem()))
        return true;
    if (!parentMolecule || !(m_state.itemFlags & FollowsVisibilityRule))
        return false;
    // The two plain hydrogen settings are taken out, and the display rule is asked again at the
    // end. A hydrogen that would then vanish is there for display only, whereas one on a wedge
    // bond remains and counts as structure.
    std::uint32_t drawnBy = parentMolecule->settings().flags() &
                            ~std::uint32_t(ShowCarbonHydrogens | ShowHeteroHydrogens);
    // A hydrogen shown for its atom's R or S label is part of the structure as the hydrogen of a
    // stereo centre, which has four bonds; on any other atom it would be written as an atom of
    // its own, which no structure with implicit hydrogens holds.
    const GraphicsAtom* neighbour =
        m_bonds.size() == 1 ? m_bonds.front()->otherAtom(this) : nullptr;
    if (neighbour && neighbour->bonds().size() != 4)
        drawnBy &= ~std::uint32_t(ShowChiralHydrogens);
    return !isDisplayedWith(drawnBy);
}

// A bond is shown only while both of its ends are, so an atom's change carries over to its bonds.
// Without FollowsVisibilityRule nothing is touched.
void GraphicsAtom::updateVisibility()
{
    if (!(m_state.itemFlags & FollowsVisibilityRule))
        return;
    setVisible(isDisplayed());
    for (GraphicsBond* bond : m_bonds) {
        const GraphicsAtom* other = bond->otherAtom(this);
        const bool shown = isVisible() && other && other->isVisible();
        bond->setVisible(shown);
        if (!shown)
            bond->setHighlighted(false);
    }
    // Qt hides children along with an item, but the ring is a sibling and has to be hidden here.
    if (!isVisible() && m_highlightRing && m_highlightRing->isVisible())
        m_highlightRing->hide();
}

// A hidden ring may have an outdated rect, so the waiting one is applied before the ring is handed
// out.
QGraphicsEllipseItem* GraphicsAtom::highlightItem()
{
    applyWaitingRingRect();
    return ring();
}

QGraphicsEllipseItem* GraphicsAtom::ring()
{
    if (!m_highlightRing) {
        // Made on first use as a child of the atom's parent, so that its rect is in the same
        // coordinates as centre().
        m_highlightRing = new QGraphicsEllipseItem(highlightRect(0), parentItem());
        m_highlightRing->setPen(QPen(Qt::red, 2));
        m_highlightRing->setZValue(1.5);
        // Only a highlight shows the ring; a pen set on a fresh one must not.
        m_highlightRing->hide();
    }
    return m_highlightRing;
}

// While the ring is hidden its new rect is only noted, so moving many atoms does not update rings
// nobody sees. With shown true the ring has to exist already.
void GraphicsAtom::setRingRect(const QRectF& rect, bool shown)
{
    if (!shown) {
        m_waitingRingRect = rect;
        return;
    }
    m_waitingRingRect.reset();
    if (m_highlightRing->rect() == rect)
        return;
    ++layoutWork().ringRectsSet;
    m_highlightRing->setRect(rect);
}

bool GraphicsAtom::ringShown() const
{
    // Shown by the highlight, also while the molecule item is hidden.
    return m_highlightRing->isVisibleTo(m_highlightRing->parentItem());
}

void GraphicsAtom::applyWaitingRingRect()
{
    if (!m_waitingRingRect)
        return;
    setRingRect(*m_waitingRingRect, true);
}

// The waiting rect goes with the ring: applyWaitingRingRect would otherwise use a null ring.
void GraphicsAtom::deleteHighlightItem()
{
    delete m_highlightRing;
    m_highlightRing = nullptr;
    m_waitingRingRect.reset();
}

// An empty label gets a 9 by 9 rect in place of its 12 by 12 bounding square. Colour index 1 pads
// by 5, the others by 2.
QRectF GraphicsAtom::highlightRect(int colourIndex) const
{
    QRectF rect = boundingRect();
    if (labelIsEmpty())
        rect.setSize(QSizeF(9, 9));
    return paddedRectAround(centre(), rect, colourIndex == 1 ? 5.0f : 2.0f);
}

void GraphicsAtom::setHighlighted(bool highlighted, int colourIndex)
{
    QGraphicsEllipseItem* ring = this->ring();
    // The rect is set before the ring is shown, so the ring does not appear at an old place. If it
    // is neither shown nor about to be, the rect only waits.
    setRingRect(highlightRect(colourIndex), highlighted || ringShown());
    ring->setVisible(highlighted);
    ring->setZValue((m_state.itemFlags & FramedLabel) ? 2.5 : 1.5);
    setShapeItemPenColour(ring, colourIndex == 0   ? QColor(Qt::red)
                                : colourIndex == 1 ? QColor(Qt::blue)
                                                   : QColor());
    if (const GraphicsMolecule* parentMolecule = molecule())
        emit parentMolecule->notifier()->atomHighlighted(this, highlighted);
}

void GraphicsAtom::refreshHighlightRect()
{
    if (m_highlightRing)
        setRingRect(highlightRect(0), ringShown());
}

void GraphicsAtom::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const GraphicsMolecule* parentMolecule = molecule();
    if (m_state.itemFlags & FramedLabel)
        painter->drawRect(boundingRect());
    const bool queryLabels = showsQueryLabels(this);
    const QString hydrogenCount =
        queryLabels ? QString::fromStdString(hydrogenCountLabel(*m_queryAtom)) : QString();
    const corvane::OptionalUnsigned mapId =
        queryLabels ? corvane::reactionMapId(*m_queryAtom) : corvane::OptionalUnsigned();
    const QString bondCount =
        queryLabels ? QString::fromStdString(bondCountLabel(*m_queryAtom)) : QString();
    // Most atoms carry none of these parts, and a font set on the painter costs.
    if (!hydrogenCount.isEmpty() || mapId.present || !bondCount.isEmpty()) {
        painter->save();
        QFont smaller = painter->font();
        if (smaller.pointSizeF() > 1.0)
            smaller.setPointSizeF(smaller.pointSizeF() - 1.0);
        painter->setFont(smaller);
        // With both a hydrogen count and a map number, the count goes to the right and the number
        // to the left; either one alone takes the raised place beside the label.
        if (!hydrogenCount.isEmpty())
            drawAtomLabelText(painter, this, hydrogenCount, true,
                              mapId.present ? RightRaisedPosition : BesideRaisedPosition);
        if (mapId.present)
            drawAtomLabelText(painter, this, QString::number(mapId.value), true,
                              hydrogenCount.isEmpty() ? BesideRaisedPosition : LeftRaisedPosition);
        if (!bondCount.isEmpty())
            drawAtomLabelText(painter, this, bondCount, true, BesideLoweredPosition);
        painter->restore();
    }
    // An empty label has no text to take the selection colour, so a half-transparent dot marks the
    // selected vertex.
    if (isSelected() && toPlainText().isEmpty() && parentMolecule) {
        painter->save();
        painter->setOpacity(0.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(parentMolecule->settings().selectionColour());
        painter->drawEllipse(boundingRect().center(), 5.0, 5.0);
        painter->restore();
    }
    // Only a hold left open over a paint leaves a shown label without its document.
    if (!hasLabelDocument() && !labelIsEmpty())
        makeLabelDocument();
    // QGraphicsTextItem draws a dashed frame around a selected item; with the state bit removed,
    // the label's colour or the dot marks the selection instead.
    QStyleOptionGraphicsItem unselected(*option);
    unselected.state &= ~QStyle::State_Selected;
    QGraphicsTextItem::paint(painter, &unselected, widget);

    if (!parentMolecule || !m_atom)
        return;
    const std::uint32_t settingsFlags = parentMolecule->settings().flags();
    if ((settingsFlags & ShowStereo) && (m_atom->isChiral() || m_atom->hasStereoGroup()) &&
        !isThreeSingleBondNitrogen(*this)) {
        painter->save();
        QPen pen = painter->pen();
        QColor penColour = pen.color();
        penColour.setAlpha(labelColour().alpha());
        pen.setColor(penColour);
        painter->setPen(pen);
        painter->setFont(QFont());
        drawAtomLabelText(painter, this, QString::fromStdString(m_atom->stereoText()), false,
                          FreeSidePosition);
        painter->restore();
    }
    // Hydrogens are not written at carbon, nor while m_typing still has a commit pending.
    if ((settingsFlags & ShowHeteroHydrogens) && m_atom->elementType() != 6 &&
        !m_typing.commitPending()) {
        const QString hydrogens = implicitHydrogenLabelText(this);
        if (!hydrogens.isEmpty()) {
            painter->setFont(font());
            painter->setPen(parentMolecule->settings().elementColours.colourOf(corvane::Hydrogen));
            drawAtomLabelText(painter, this, hydrogens, false, BesideCentrePosition);
        }
    }
}

void GraphicsAtom::focusOutEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusOutEvent(event);
    m_typing.focusOut();
}

void GraphicsAtom::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsTextItem::hoverEnterEvent(event);
    // Noted even if the atom is hidden and enterHover does nothing, so that replayHover can act
    // later.
    m_hovered = true;
    enterHover();
}

void GraphicsAtom::enterHover()
{
    if (!isVisible())
        return;
    if (m_state.itemFlags & HoverHighlights)
        setHighlighted(true, 0);
    m_typing.setEditing(true);
}

// Qt sends no second enter event while the pointer stays on the item, so the hover effects are
// repeated from the noted state.
void GraphicsAtom::replayHover()
{
    if (m_hovered)
        enterHover();
}

void GraphicsAtom::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsTextItem::hoverLeaveEvent(event);
    m_hovered = false;
    if (m_state.itemFlags & HoverHighlights)
        setHighlighted(false, 0);
    // A selected atom stays in editing when the pointer leaves; deselecting ends it, in
    // itemChange.
    if (!isSelected())
        m_typing.leaveEditing();
}

void GraphicsAtom::keyPressEvent(QKeyEvent* event)
{
    m_typing.keyPress(event);
}

void GraphicsAtom::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseMoveEvent(event);
    // A drag by Qt moves the item without going through setCentre, so the ring has to be brought
    // along here.
    refreshHighlightRect();
}

void GraphicsAtom::inputMethodEvent(QInputMethodEvent* event)
{
    QGraphicsTextItem::inputMethodEvent(event);
}

QVariant GraphicsAtom::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt sends this before the state changes, so isSelected being true means the atom is about to
    // be deselected. For the same reason the selection colour is set directly below: updateColour
    // would still see an unselected atom.
    if (change == ItemSelectedChange) {
        if (isSelected()) {
            m_typing.leaveEditing();
            updateColour(true);
        } else if (const GraphicsMolecule* parentMolecule = molecule()) {
            setDefaultTextColor(parentMolecule->settings().selectionColour());
        }
    } else if (change == ItemPositionHasChanged) {
        // Qt reports position changes only because initItem sets ItemSendsGeometryChanges; without
        // that flag the bonds would not follow a moved atom.
        for (GraphicsBond* bond : m_bonds)
            bond->atomMoved();
    } else if (change == ItemFlagsChange && !isVisible()) {
        // A hidden atom is never selectable: nothing may select and delete what nobody sees.
        return QVariant::fromValue(uint(value.toUInt() & ~uint(ItemIsSelectable)));
    } else if (change == ItemVisibleChange && value.toBool()) {
        showLabel();
    } else if (change == ItemVisibleHasChanged && !value.toBool()) {
        // Clearing the flag when the atom is hidden completes the rule above, which stops it from
        // being set again while the atom stays hidden.
        setFlag(ItemIsSelectable, false);
    }
    noteHitItemChange(this, change);
    return QGraphicsTextItem::itemChange(change, value);
}
