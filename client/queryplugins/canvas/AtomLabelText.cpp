/*
 * Turns the constraints of a query atom into short label text and typed label text back into
 * constraints, and paints the small parts around a label. Reading goes from the element
 * constraints through class letters or a symbol list to the text, with the charge appended.
 * Writing first checks the whole text, then removes old constraints, then adds the element, charge
 * and mass constraints parsed from it. The drawing helpers share no state with this and work from
 * the atom item's geometry and the painter's font.
 */
#include "canvas/AtomLabelText.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/ElementColourMap.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "query/CombinedAtomConstraints.h"
#include "query/Conditions.h"

#include <QFontMetrics>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <boost/archive/text_oarchive.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>
#include <sstream>
#include <vector>

namespace {

using ElementList = std::vector<corvane::ElementType>;

ElementList sortedElementsOf(const std::vector<boost::shared_ptr<ElementTypeConstraint>>& found)
{
    // Repeats are kept; sorting makes the result independent of the order in which the constraints
    // list their elements.
    ElementList all;
    for (const auto& constraint : found) {
        const ElementList types = constraint->elementTypes();
        all.insert(all.end(), types.begin(), types.end());
    }
    std::sort(all.begin(), all.end());
    return all;
}

/// True when the element constraints together list the set that lists() tests, each of them
/// in a match mode that lists() accepts.
template <class Lists> bool listTogether(const QueryAtom& atom, Lists lists)
{
    const auto found = findAtomConstraints<ElementTypeConstraint>(atom);
    if (found.empty())
        return false;
    // Each constraint's own mode is tested against the merged list, so one constraint in a mode
    // that does not fit rejects the whole atom.
    const ElementList all = sortedElementsOf(found);
    return std::all_of(found.begin(), found.end(),
                       [&](const auto& constraint) { return lists(constraint->matchMode(), all); });
}

ElementList withoutRepeats(const ElementList& list)
{
    // Keeps the first occurrence of each element in place, so the label follows the order of the
    // constraints: N, O, N becomes N, O.
    ElementList result;
    for (const corvane::ElementType type : list)
        if (std::find(result.begin(), result.end(), type) == result.end())
            result.push_back(type);
    return result;
}

QString chargeText(int charge)
{
    // Zero needs its own text, since a repeated sign would give nothing and look like an atom
    // without a charge constraint. Otherwise the sign is repeated: 2 gives "++" and -1 gives "-".
    if (charge == 0)
        return QStringLiteral("+0");
    return QString(std::abs(charge), charge > 0 ? QLatin1Char('+') : QLatin1Char('-'));
}

} // namespace

QString atomLabelText(const QueryAtomPtr& atom)
{
    QString text = elementListText(atom);
    if (const std::optional<int> charge = equalToCharge(*atom))
        text += chargeText(*charge);
    return text;
}

std::optional<int> equalToCharge(const QueryAtom& atom)
{
    // Two or more charge constraints have no single value to show, so they count as none, as does
    // a condition of another kind, for which the cast below gives null.
    const auto charges = findAtomConstraints<FormalChargeConstraint>(atom);
    if (charges.size() != 1)
        return std::nullopt;
    const auto* equal =
        dynamic_cast<const Conditions::EqualTo<int>*>(charges.front()->condition().get());
    return equal ? std::optional<int>(equal->value()) : std::nullopt;
}

namespace {

bool admitsElement(const QueryAtom& atom, corvane::ElementType element)
{
    // Every element constraint must let the element through. In mode 1 the list names what is
    // forbidden; in other modes it names what is allowed, and an empty list allows everything.
    // AnyAtom in a list stands for each element, so in mode 1 it forbids them all.
    for (const auto& constraint : findAtomConstraints<ElementTypeConstraint>(atom)) {
        const ElementList& listed = constraint->elementTypes();
        const bool inList =
            std::any_of(listed.begin(), listed.end(), [element](corvane::ElementType type) {
                return type == element || type == corvane::AnyAtom;
            });
        if (constraint->matchMode() == 1 ? inList : !(listed.empty() || inList))
            return false;
    }
    return true;
}

} // namespace

corvane::ElementType drawnElement(const QueryAtom& atom)
{
    const corvane::ElementType representative = representativeElement(atom);
    if (admitsElement(atom, representative))
        return representative;
    // Nitrogen, oxygen, sulfur, phosphorus, then the halogens.
    for (const int element : {7, 8, 16, 15, 9, 17, 35, 53})
        if (admitsElement(atom, corvane::ElementType(element)))
            return corvane::ElementType(element);
    // Reached when none of the candidates is admitted either; the caller still gets an element to
    // draw.
    return representative;
}

QString elementListText(const QueryAtomPtr& atom)
{
    if (atom->constraintCount() == 0 || isAnyElementQueryAtom(*atom))
        return QStringLiteral("A");
    // The class letters come before the list, because a list that stands for a whole class would
    // otherwise be spelled out or end as "VA".
    if (isHeteroatomQueryAtom(atom))
        return QStringLiteral("Q");
    if (isHalogenQueryAtom(atom))
        return QStringLiteral("X");
    const auto found = findAtomConstraints<ElementTypeConstraint>(*atom);
    ElementList list;
    if (found.size() >= 2) {
        const ElementList plain = elementTypeList(*atom, 0);
        const ElementList negated = elementTypeList(*atom, 1);
        // True when there are both allowed and forbidden elements, or neither; one list of symbols
        // cannot express that.
        if (plain.empty() == negated.empty())
            return QStringLiteral("VA");
        list = withoutRepeats(plain.empty() ? negated : plain);
    } else {
        list = found.front()->elementTypes();
    }
    // One mode speaks for the whole list, because atoms that mix both were answered above.
    const bool negatedForm = found.front()->matchMode() != 0;
    QStringList symbols;
    for (const corvane::ElementType type : list) {
        const QString symbol = QString::fromStdString(corvane::elementSymbol(type));
        symbols.append(negatedForm ? QLatin1Char('!') + symbol : symbol);
    }
    // Forbidden symbols are joined without a separator, as "!N!O", the allowed ones as "N,O".
    const QString text = symbols.join(negatedForm ? QString() : QStringLiteral(","));
    // Five characters is the limit: "N,O,S" is shown, while "N,O,S,P" has seven and becomes "VA".
    return text.size() <= 5 ? text : QStringLiteral("VA");
}

bool isHeteroatomQueryAtom(const QueryAtomPtr& atom)
{
    return listTogether(*atom, listsAnyHeteroatom);
}

bool isHalogenQueryAtom(const QueryAtomPtr& atom)
{
    return listTogether(*atom, listsAnyHalogen);
}

QColor atomColour(const QueryAtomPtr& atom, const ElementColourMap& colours)
{
    // This check guards the line below, which takes the first constraint and its first element
    // without testing that they exist.
    if (!isSingleElementQueryAtom(*atom))
        return Qt::black;
    return colours.colourOf(firstElementTypeConstraint(*atom)->elementTypes().front());
}

QString implicitHydrogenLabelText(const GraphicsAtom* atom)
{
    int count = 0;
    // Hydrogens with a defined position are left out of the count, so three without one give "H3"
    // whatever others are present.
    for (const GraphicsAtom* hydrogen : atom->neighboursOfElement(corvane::Hydrogen))
        if (hydrogen->atom() && hydrogen->atom()->position().isUndefined())
            ++count;
    if (count == 0)
        return {};
    return count == 1 ? QStringLiteral("H") : QStringLiteral("H%1").arg(count);
}

bool parseChargeSuffix(const QString& text, int& charge)
{
    // Has to come before the counting, which would read the "+" of "C+0" as a charge of 1.
    if (text.contains(QLatin1String("+0")) || text.contains(QLatin1String("-0"))) {
        charge = 0;
        return true;
    }
    if (!text.contains(QLatin1Char('+')) && !text.contains(QLatin1Char('-')))
        return false;
    // Counts signs wherever they stand: "N++" gives 2 and "O-" gives -1.
    charge = int(text.count(QLatin1Char('+'))) - int(text.count(QLatin1Char('-')));
    return true;
}

int normaliseElementSymbol(const QString& text)
{
    QString symbol;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('0'))
            continue;
        // Case is set by position in the typed text, so both "CL" and "cl-" become "Cl".
        symbol.append(i == 0 ? c.toUpper() : c.toLower());
    }
    if (symbol.isEmpty())
        symbol = QStringLiteral("C");
    return corvane::elementTypeFromSymbol(symbol.toStdString());
}

namespace {

/// The symbol of a label written with its hydrogens, "NH" or "CH3" for N or C: an element
/// symbol followed by a capital H and digits. Other text is returned as it is.
QString withoutHydrogens(const QString& text)
{
    // The H must be a capital, which keeps symbols such as "Rh" whole; "OH" and "NH4" give "O" and
    // "N". A lone "H" does not match, since a symbol has to stand before it.
    static const QRegularExpression written(QStringLiteral("^([A-Z][a-z]?)H[0-9]*$"));
    const QRegularExpressionMatch match = written.match(text);
    if (!match.hasMatch() || normaliseElementSymbol(match.captured(1)) == corvane::AnyAtom)
        return text;
    return match.captured(1);
}

/// Typed text without its charge signs ("+0" and "-0" whole) and its leading mass number.
QString symbolPartOf(const QString& text)
{
    static const QRegularExpression signs(QStringLiteral("[+-]0?"));
    static const QRegularExpression mass(QStringLiteral("^[0-9]+"));
    QString rest = text;
    // Signs go first, so that a mass number behind a sign is at the start when the next pattern
    // looks for it. The zero goes with its sign: "C+0" leaves "C".
    rest.remove(signs);
    rest.remove(mass);
    return rest;
}

} // namespace

int typedMassNumber(const QString& text)
{
    static const QRegularExpression mass(QStringLiteral("^[0-9]+"));
    const QRegularExpressionMatch match = mass.match(text);
    // At most four digits are converted, so a long run of digits cannot overflow the int:
    // "123456C" gives 1234.
    return match.hasMatch() ? match.captured(0).left(4).toInt() : 0;
}

int typedLabelElement(const QString& text)
{
    // Text with neither a mass number nor hydrogens takes the plain route. "13C" fails the first
    // test and "NH4+" the second, as "NH4" shortens to "N"; both go on to the line below.
    if (!typedMassNumber(text) && withoutHydrogens(symbolPartOf(text)) == symbolPartOf(text))
        return normaliseElementSymbol(text);
    return normaliseElementSymbol(withoutHydrogens(symbolPartOf(text)));
}

namespace {

// A label entry without negation, comparison signs, charge signs and digits.
QString labelEntryRemainder(const QString& entry)
{
    static const QRegularExpression stripped(QStringLiteral("[!+-><=0123456789]"));
    QString remainder = entry;
    remainder.remove(stripped);
    return remainder;
}

bool isElementClassLetter(const QString& remainder)
{
    // Must name the same letters that elementConstraintFromLabel() handles, or a label would pass
    // the check and then be read as an element symbol.
    for (const char* letter : {"A", "Q", "X"})
        if (remainder.compare(QLatin1String(letter), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool isTypedLabelText(const QString& text)
{
    // "VA" anywhere accepts the text unread, because applyAtomLabelText() then leaves the element
    // part alone.
    if (text.contains(QLatin1String("VA")))
        return true;
    for (const QString& entry : text.split(QLatin1Char(','))) {
        const QString remainder = labelEntryRemainder(entry);
        // An empty remainder is a valid entry: "+" alone has no symbol and is read as a charged
        // carbon.
        if (remainder.isEmpty() || remainder == QLatin1String("*") ||
            isElementClassLetter(remainder))
            continue;
        // Digits are already gone here, so "NH4+" arrives as "NH" and still gives "N".
        if (normaliseElementSymbol(withoutHydrogens(remainder)) == corvane::AnyAtom)
            return false;
    }
    return true;
}

boost::shared_ptr<ElementTypeConstraint> elementConstraintFromLabel(const QString& text)
{
    const bool negate = text.startsWith(QLatin1Char('!'));
    auto constraint = boost::make_shared<ElementTypeConstraint>();
    const QString remainder = labelEntryRemainder(text);
    if (remainder.isEmpty())
        constraint->addElementType(corvane::ElementType(6));
    // The class letters are tested before any symbol lookup. "A" ends with an empty list, which in
    // the plain mode allows every element.
    if (remainder.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0) {
        constraint->clear();
    } else if (remainder.compare(QLatin1String("Q"), Qt::CaseInsensitive) == 0) {
        constraint = makeHeteroatomConstraint();
    } else if (remainder.compare(QLatin1String("X"), Qt::CaseInsensitive) == 0) {
        constraint = makeHalogenConstraint();
    } else {
        const int element = normaliseElementSymbol(withoutHydrogens(remainder));
        if (element != corvane::AnyAtom)
            constraint->addElementType(corvane::ElementType(element));
    }
    // Flips the mode instead of setting it to 1, because the ready-made class constraints bring a
    // mode of their own, and "!" must mean the opposite of whichever that is.
    if (negate)
        constraint->setMatchMode(constraint->matchMode() == 0 ? 1 : 0);
    return constraint;
}

void addEqualToCharge(QueryAtom& atom, int charge)
{
    // Only appends, so an earlier charge constraint has to be removed first; with two of them
    // equalToCharge() reports no charge.
    atom.addConstraintWithOperator(atom.logicCombination().joiningOperator(),
                                   boost::make_shared<FormalChargeConstraint>(
                                       boost::make_shared<Conditions::EqualTo<int>>(charge)));
}

bool applyAtomLabelText(const QueryAtomPtr& atom, const QString& text)
{
    // Both refusals come before the first change, so a refused text leaves the atom as it was. A
    // "!" together with a list is refused because the combined constraint below has one mode for
    // all its elements.
    if ((text.contains(QLatin1Char('!')) && text.contains(QLatin1Char(','))) ||
        !isTypedLabelText(text))
        return false;
    // With an OR in the logic everything goes, not just the classes removed below, and the new
    // constraints start from an empty atom.
    if (atom->logicCombination().containsOr())
        atom->clearConstraints();
    // The default-made objects serve only to name the class to remove.
    removeConstraintsOfSameClass(AtomAromaticityConstraint(), *atom);
    removeConstraintsOfSameClass(FormalChargeConstraint(), *atom);
    removeConstraintsOfSameClass(MassNumberConstraint(), *atom);
    removeConstraintsOfSameClass(AtomValenceConstraint(), *atom);
    removeConstraintsOfSameClass(IsotopeConstraint(), *atom);
    removeConstraintsOfSameClass(RecursiveAtomConstraint(), *atom);
    removeConstraintsOfSameClass(AnyAtomConstraint(), *atom);
    const std::string before = queryAtomArchiveText(atom);

    // elementListText() writes "VA" for element constraints it cannot spell out, so that text
    // carries no elements to read back. Those constraints are kept while the charge is still
    // replaced: "VA+" only sets a charge of 1.
    if (!text.contains(QLatin1String("VA"))) {
        removeConstraintsOfSameClass(ElementTypeConstraint(), *atom);
        // All entries go into one constraint: "N,O" gives a single list with both elements.
        // Separate constraints would be separate conditions on the atom. A "!" gets here only in a
        // text without commas, so the mode it sets applies to that one entry.
        auto combined = boost::make_shared<ElementTypeConstraint>();
        for (const QString& part : text.split(QLatin1Char(','))) {
            const auto entry = elementConstraintFromLabel(part);
            combined->addElementTypes(entry->elementTypes());
            combined->setMatchMode(entry->matchMode());
        }
        atom->addConstraint(combined);
    }
    int charge = 0;
    // Text without a sign adds nothing, which leaves the atom with no charge constraint, while
    // "+0" adds one that demands zero.
    if (parseChargeSuffix(text, charge))
        addEqualToCharge(*atom, charge);
    // One element typed with its mass number ("13C") matches that isotope only.
    if (const int mass = typedMassNumber(text); mass > 0 && !text.contains(QLatin1Char(',')))
        atom->addConstraintWithOperator(atom->logicCombination().joiningOperator(),
                                        boost::make_shared<MassNumberConstraint>(
                                            boost::make_shared<Conditions::EqualTo<int>>(mass)));
    return queryAtomArchiveText(atom) != before;
}

std::string queryAtomArchiveText(const QueryAtomPtr& atom)
{
    std::ostringstream stream;
    {
        // The inner block destroys the archive before the stream is read, because a Boost archive
        // may finish its output only in its destructor.
        boost::archive::text_oarchive archive(stream);
        // Boost.Serialization expects objects to be saved through const access, and saving the
        // body instead of the pointer puts the constraints themselves in the text.
        const QueryAtom& body = *atom;
        archive << body;
    }
    return stream.str();
}

void drawAtomLabelText(QPainter* painter, const GraphicsAtom* atom, const QString& text,
                       bool background, int position)
{
    const QFontMetrics metrics(painter->font());
    const int height = metrics.height();
    const int width = metrics.horizontalAdvance(text);
    QPointF point = atom->centre();
    if (position == FreeSidePosition) {
        const GraphicsMolecule* molecule = atom->molecule();
        // An atom without a molecule falls back to a bond length of 34, which puts the text 13.6
        // from the centre.
        const double bondLength = molecule ? molecule->settings().bondLength() : 34.0;
        point = freePositionAroundAtom(atom, bondLength / 2.5);
    } else {
        // The geometry picks the side except for the two positions that name one, so a map number
        // and a hydrogen count drawn together end up on opposite sides.
        bool right = prefersRightSide(atom);
        if (position == RightRaisedPosition)
            right = true;
        else if (position == LeftRaisedPosition)
            right = false;
        // Half of each width puts the two boxes edge to edge: an atom 20 wide and text 8 wide are
        // 14 apart, centre to centre.
        const double shift = atom->boundingRect().width() / 2.0 + width / 2.0;
        point.rx() += right ? shift : -shift;
        if (position == BesideRaisedPosition || position == LeftRaisedPosition ||
            position == RightRaisedPosition)
            point.ry() -= height / 2.0;
        else if (position == BesideLoweredPosition)
            point.ry() += height / 2.0;
    }
    QRectF rect(0, 0, width, height);
    // The point was worked out in the parent's coordinates, but the painter draws in the item's
    // own.
    rect.moveCenter(atom->mapFromParent(point));
    QTextOption option(Qt::AlignCenter);
    // The rect is only as wide as the text's rounded advance, so wrapping could push part of the
    // text out of sight.
    option.setWrapMode(QTextOption::NoWrap);
    if (background) {
        // The pen is switched off to fill the patch without a border and must be put back, because
        // the text is drawn with it.
        const QPen pen = painter->pen();
        painter->setBrush(painter->background());
        painter->setPen(Qt::NoPen);
        painter->drawRect(rect);
        painter->setPen(pen);
    }
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->drawText(rect, text, option);
}

bool prefersRightSide(const GraphicsAtom* atom)
{
    if (!atom)
        return false;
    QList<QPointF> centres;
    for (const GraphicsAtom* neighbour : atom->neighbours())
        if (neighbour && neighbour->isVisible())
            centres.append(neighbour->centre());
    // With no visible neighbour both sides are free, and right is the default.
    if (centres.isEmpty())
        return true;
    const QPointF centre = atom->centre();
    // Tries one point on each side and picks the one whose closest neighbour is farther away. For
    // an atom at 0 with its neighbour at x = 34, the offset is 13.6, the left point is 47.6 away
    // and the right one 20.4, so the parts go left.
    const double offset = vectorLength(centre, centres.front()) / 2.5;
    const QPointF left = centre - QPointF(offset, 0);
    const QPointF right = centre + QPointF(offset, 0);
    double nearestLeft = std::numeric_limits<double>::max();
    double nearestRight = nearestLeft;
    for (const QPointF& p : centres) {
        nearestLeft = std::min(nearestLeft, vectorLength(left, p));
        nearestRight = std::min(nearestRight, vectorLength(right, p));
    }
    // A tie goes right, for example when the only neighbour is straight above.
    return nearestLeft <= nearestRight;
}

QRectF paddedRectAround(const QPointF& centre, const QRectF& rect, float margin)
{
    // Only the size of the rect counts, since its position is replaced below: 10 by 8 with a
    // margin of 2 gives 14 by 12 around the centre.
    QRectF padded = rect.adjusted(-margin, -margin, margin, margin);
    padded.moveCenter(centre);
    return padded;
}

namespace {

/// An atom item without its label document would have its kept text state bypassed.
bool holdsLabelDocument(const QGraphicsTextItem* item)
{
    return item->type() != GraphicsAtom::Type ||
           static_cast<const GraphicsAtom*>(item)->hasLabelDocument();
}

} // namespace

void setTextItemOutline(QGraphicsTextItem* item, const QPen& pen)
{
    Q_ASSERT(holdsLabelDocument(item));
    QTextCursor cursor = item->textCursor();
    if (cursor.charFormat().textOutline() == pen)
        return;
    // Keeps the document's signals from reaching listeners while only the look of the text
    // changes.
    const QSignalBlocker blocker(item->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setTextOutline(pen);
    // Merging changes the outline alone and leaves the font and colour of each character as they
    // are.
    cursor.mergeCharFormat(format);
    // Without this the item would take over a cursor with the whole text selected and show it
    // highlighted.
    cursor.clearSelection();
    item->setTextCursor(cursor);
}

void clearTextItemOutline(QGraphicsTextItem* item)
{
    Q_ASSERT(holdsLabelDocument(item));
    QTextCursor cursor = item->textCursor();
    QTextCharFormat format = cursor.charFormat();
    if (format.textOutline() == QPen(Qt::NoPen))
        return;
    const QSignalBlocker blocker(item->document());
    // The outline is removed by writing the text again in the format read above. That format and
    // the text must both be saved before the item is emptied, and the whole text ends up in this
    // one format.
    const QString text = item->toPlainText();
    item->setPlainText(QString());
    format.setTextOutline(QPen(Qt::NoPen));
    // Fetched again because the earlier cursor belongs to the content that was just replaced.
    cursor = item->textCursor();
    cursor.insertText(text, format);
    item->setTextCursor(cursor);
}
