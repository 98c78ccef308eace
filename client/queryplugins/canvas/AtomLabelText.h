#pragma once

// Label text of query atoms, typed label text back into element and charge constraints, and
// the painter of the small label parts placed around an atom label.

#include "query/AtomConstraints.h"
#include "query/QueryAtom.h"

#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <optional>
#include <string>

class ElementColourMap;
class GraphicsAtom;
class QGraphicsTextItem;
class QPainter;

/// Where drawAtomLabelText places a label part.
enum AtomLabelPosition : int
{
    FreeSidePosition = 0,      ///< stereo text, on the atom's free side
    BesideCentrePosition = 1,  ///< implicit hydrogens
    BesideRaisedPosition = 2,  ///< hydrogen count or map number alone
    LeftRaisedPosition = 3,    ///< map number next to a hydrogen count
    RightRaisedPosition = 4,   ///< hydrogen count next to a map number
    BesideLoweredPosition = 5, ///< bond count
};

/// Element part and charge part ("N,O", "!N", "Q", "X", "VA", "A+", "C+0").
QString atomLabelText(const QueryAtomPtr& atom);
/// The value of the query atom's charge constraint when it has one, an equal-to test.
std::optional<int> equalToCharge(const QueryAtom& atom);
/// The element of the atom drawn for a query atom: its representative element when the atom's
/// element constraints admit that element, else the first common heteroatom they admit, so that
/// the drawing is always a molecule its own query finds (a heteroatom query is never carbon).
corvane::ElementType drawnElement(const QueryAtom& atom);
QString elementListText(const QueryAtomPtr& atom);
bool isHeteroatomQueryAtom(const QueryAtomPtr& atom);
bool isHalogenQueryAtom(const QueryAtomPtr& atom);
/// The element colour of a single-element query atom, otherwise black.
QColor atomColour(const QueryAtomPtr& atom, const ElementColourMap& colours);
/// "H", "H" and a count, or empty, for the item's hydrogen neighbours without a position.
QString implicitHydrogenLabelText(const GraphicsAtom* atom);

/// Number of "+" minus number of "-"; 0 for "+0" or "-0". False, and the charge untouched,
/// when the text has no sign.
bool parseChargeSuffix(const QString& text, int& charge);
/// The element code of typed text: signs and zeros dropped, the first character upper-cased,
/// the rest lower-cased; empty gives carbon, unknown text the any-atom code.
int normaliseElementSymbol(const QString& text);
/// The mass number that typed text starts with ("13C" gives 13), or 0.
int typedMassNumber(const QString& text);
/// The element code of typed text as a chemist writes a label: a mass number before the symbol
/// and hydrogens after it ("13C", "NH4+", "OH-") are read apart from the symbol; otherwise as
/// normaliseElementSymbol.
int typedLabelElement(const QString& text);
/// The element constraint of one list entry of typed text.
boost::shared_ptr<ElementTypeConstraint> elementConstraintFromLabel(const QString& text);
/// True when every ","-separated entry of typed text names an element, "A", "Q", "X", "*" or
/// nothing once negation, signs and digits are set aside, or the text holds "VA".
bool isTypedLabelText(const QString& text);
/// Appends a charge constraint equal to `charge` that holds for the whole atom: after an OR it
/// is joined by the low-precedence AND ("[C,N;+1]", not "C, or N that is +1").
void addEqualToCharge(QueryAtom& atom, int charge);
/// Rewrites the atom's element and charge constraints from typed text; true when the stored
/// form changed. Text with both "!" and "," and text that is no label are refused.
bool applyAtomLabelText(const QueryAtomPtr& atom, const QString& text);
/// The query atom's text archive; equal texts mean equal constraints.
std::string queryAtomArchiveText(const QueryAtomPtr& atom);

/// Paints text at a label position around the atom item, in the painter's font and pen.
void drawAtomLabelText(QPainter* painter, const GraphicsAtom* atom, const QString& text,
                       bool background, int position);
/// True when the label parts go to the right of the atom (away from its neighbours).
bool prefersRightSide(const GraphicsAtom* atom);
/// The rect grown by the margin on every side and centred on the point.
QRectF paddedRectAround(const QPointF& centre, const QRectF& rect, float margin);

// The outline helpers work through QGraphicsTextItem's non-virtual methods, which an atom item
// hides to keep its text state until it has a label document: an atom item must have its
// document (GraphicsAtom::hasLabelDocument) before it is handed to them.
void setTextItemOutline(QGraphicsTextItem* item, const QPen& pen);
void clearTextItemOutline(QGraphicsTextItem* item);
