#pragma once

// Changes the substructure constraints of the atom and bond items the user picked: one
// ready-made constraint applied or removed, or a small modal editor preset from the first item
// whose result goes to every item. Each call that changes something is one undo step of the
// view. Also the two bond stereo options and the help-text item along the bottom of a view.

#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"

#include <QList>

struct AtomConstraintEntry;
class ChemicalDiagramWidget;
class GraphicsAtom;
class GraphicsBond;
class QGraphicsTextItem;
class QGraphicsView;
class QString;
class QWidget;

// Without a view the atom functions still change the atoms but take no snapshot; the bond
// functions and the two full editors then do nothing. With `restricted` the editors offer only
// "Any", "Equal to" and "Not equal to" and no heavy-atom count.

void applyAtomConstraintToAtoms(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                const AtomConstraintPtr& constraint);
/// Removes the constraints of the prototype's class (bond counts: of its kind and ring flag).
void removeAtomConstraintFromAtoms(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                   const AtomConstraint& prototype);
void applyBondConstraintToBonds(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                                const BondConstraintPtr& constraint);
void removeBondConstraintFromBonds(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                                   const BondConstraint& prototype);

/// The "Atom Charge" editor.
void editSelectedAtomCharge(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                            bool restricted);
/// The "Hydrogen Count" editor.
void editSelectedHydrogenCount(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                               bool restricted);
/// The "Heavy Atoms" (heavyAtoms true; never when restricted) or "Bond Count" editor.
void editSelectedAtomNeighbourCount(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                    bool restricted, bool heavyAtoms);
/// The "Set Elements" editor.
void editSelectedElementTypes(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view);
/// The "Other..." editor of an entry of atomConstraintEntries(), which the four above are:
/// preset from the first atom, its constraint applied to every atom, or "Any" removing the
/// entry's kind. A restricted entry opens nothing when editing is restricted.
void editSelectedAtomEntry(const AtomConstraintEntry& entry, const QList<GraphicsAtom*>& atoms,
                           ChemicalDiagramWidget* view, bool restricted);
/// The "Bond Types" editor.
void editSelectedBondTypes(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view);
/// The atom constraint dialog; an empty list reports "No Atoms Selected" to the message parent.
void editSelectedAtomConstraints(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                 bool restricted, QWidget* messageParent);
/// The bond constraint dialog; an empty list reports "No Bonds Selected".
void editSelectedBondConstraints(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                                 QWidget* messageParent);

/// Double-bond stereo "either" (3), or back to what the drawing shows.
void setBondsMatchCisOrTrans(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                             bool matchCisOrTrans);
/// Stores the bool as the bonds' "MatchUnspecifiedChirality" annotation.
void setBondsMatchUnspecifiedUpDown(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                                    bool matchUnspecifiedUpDown);

/// The drawn atoms follow their query atoms after an edit, a removal included: each is drawn as
/// an element its query atom admits, and when an element changed, the structure is edited: the
/// layout gives the new elements their hydrogens and the rings their aromaticity, and the query
/// bonds follow the rings.
void showDrawnElements(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view);

/// An empty text item added to the view's scene and placed; null without a view or scene.
QGraphicsTextItem* createConstraintHelpText(QGraphicsView* view);
/// Full view width, bottom left of the view above the horizontal scroll bar.
void placeConstraintHelpText(QGraphicsTextItem* item, QGraphicsView* view);

/// A sketcher's help text along the bottom of its view: the constraints of the hovered atom or
/// bond while it is highlighted, hidden otherwise. The item is made on first use.
class ConstraintHelpText
{
public:
    void setView(QGraphicsView* view) { m_view = view; }
    /// The item, made on first use; null when it cannot be made.
    QGraphicsTextItem* item();
    /// The item when it was made, else null.
    QGraphicsTextItem* existingItem() const { return m_item; }
    /// Shows the text while shown, hides the item otherwise, and places it.
    void show(const QString& text, bool shown);
    /// The constraints of the atom's query atom; nothing for an atom without one.
    void showFor(const GraphicsAtom* atom, bool highlighted);
    /// The constraints of the bond's query bond; nothing for a bond without one.
    void showFor(const GraphicsBond* bond, bool highlighted);
    /// Places the item again, when it was made.
    void place();

private:
    QGraphicsView* m_view = nullptr;
    QGraphicsTextItem* m_item = nullptr;
};

/// The modal information box of an empty selection, with one OK button.
void informNothingSelected(QWidget* parent, const QString& title, const QString& text);

/// True when the item is still one of the view's scene-molecule items. A layout after a bond
/// edit may delete hydrogen items with their bonds, so a remembered item is checked before use.
bool isAtomItemOfView(const ChemicalDiagramWidget* view, const GraphicsAtom* atom);
bool isBondItemOfView(const ChemicalDiagramWidget* view, const GraphicsBond* bond);
