// The modal editors of ConstraintEditing.h: each is preset from the first listed item and its
// result goes to every listed item in one undo step; a cancelled editor changes nothing.

#include "sketcher/ConstraintEditing.h"

#include "sketcher/ConstraintEditStep.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/ItemHelpers.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "sketcher/AtomConstraintDialog.h"
#include "sketcher/AtomConstraintEntries.h"
#include "sketcher/BondConstraintDialog.h"
#include "sketcher/BondTypeSelectionWidget.h"
#include "sketcher/ConditionSelectionWidget.h"
#include "sketcher/ConstraintTexts.h"
#include "sketcher/DialogPlacement.h"
#include "sketcher/EditConstraintsDialog.h"
#include "sketcher/ElementSelectionWidget.h"
#include "utilsqt/DialogHelpers.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSpinBox>

#include <boost/make_shared.hpp>

namespace {

// The fixed context "ConstraintEditing" is the one under which translators find these strings.
// Without a matching translation Qt returns the source text.
QString translated(const char* text)
{
    return QCoreApplication::translate("ConstraintEditing", text);
}

/// Runs the frame dialog titled `title` around the editing widget; true when accepted.
bool runEditor(EditConstraintsDialog& dialog, QWidget* editor, const QString& title,
               const QString& helpText = QString())
{
    // The caller owns the dialog, so the editing widget outlives exec() and its state can still be
    // read after this returns true.
    removeContextHelpButton(&dialog);
    dialog.setWindowTitle(title);
    // An empty help text leaves the frame's help label hidden, as its constructor set it.
    if (!helpText.isEmpty())
        dialog.setHelpText(helpText);
    editor->setContentsMargins(3, 10, 3, 30);
    dialog.addWidget(editor);
    return dialog.exec() == QDialog::Accepted;
}

// Null both for an empty list and for a first item without a query atom; the callers then skip the
// preset and the editor opens with its defaults.
QueryAtomPtr firstQueryAtom(const QList<GraphicsAtom*>& atoms)
{
    return atoms.isEmpty() ? QueryAtomPtr() : atoms.first()->queryAtom();
}

// The class code and mode must have an entry in the table, because the lookup result is
// dereferenced directly.
const AtomConstraintEntry& entryOf(int classCode, int mode)
{
    return *findAtomConstraintEntry(classCode, mode);
}

QueryBondPtr firstQueryBond(const QList<GraphicsBond*>& bonds)
{
    return bonds.isEmpty() ? QueryBondPtr() : bonds.first()->queryBond();
}

/// Puts the dialog's top-left corner at the view's top-right corner, shifted.
} // namespace

void informNothingSelected(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.exec();
}

// Drives every single-constraint atom editor from its table entry: the entry makes the input
// widget, presets it, and turns it back into a constraint on OK. The four editors below differ
// only in the entry and the restricted flag they pass.
void editSelectedAtomEntry(const AtomConstraintEntry& entry, const QList<GraphicsAtom*>& atoms,
                           ChemicalDiagramWidget* view, bool restricted)
{
    // In restricted mode an entry marked as restricted does not open at all; the others open with
    // a narrowed input.
    if (atoms.isEmpty() || (restricted && entry.restricted))
        return;
    EditConstraintsDialog dialog;
    QWidget* input = entry.makeInput(entry, &dialog);
    const QString title = translated(entry.editorTitle);
    // Only condition inputs carry their own label and can be narrowed. For another kind of input
    // the cast gives null and the title shows in the window frame alone.
    if (auto* condition = qobject_cast<ConditionSelectionWidget*>(input)) {
        if (restricted)
            restrictAtomConstraintInput(condition);
        condition->setLabelText(title);
    }
    // Only the first atom is looked at, so on OK its preset replaces differing values on the other
    // atoms even if the user changed nothing.
    if (const QueryAtomPtr first = firstQueryAtom(atoms))
        entry.presetEditor(entry, input, *first);
    if (!runEditor(dialog, input, title))
        return;
    // A null constraint means that the input asks for none, so the existing one is removed; the
    // prototype tells the removal which kind to look for.
    if (const AtomConstraintPtr constraint = entry.apply(entry, input))
        applyAtomConstraintToAtoms(atoms, view, constraint);
    else
        removeAtomConstraintFromAtoms(atoms, view, *entry.prototype(entry));
}

void editSelectedAtomCharge(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                            bool restricted)
{
    editSelectedAtomEntry(entryOf(FormalChargeConstraint::code, AtomConstraintEntry::anyMode),
                          atoms, view, restricted);
}

void editSelectedHydrogenCount(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                               bool restricted)
{
    // Total is the only hydrogen count mode that presetHydrogenCountSelection shows, so the editor
    // reads and writes the same form.
    editSelectedAtomEntry(entryOf(HydrogenCountConstraint::code, HydrogenCountConstraint::Total),
                          atoms, view, restricted);
}

void editSelectedAtomNeighbourCount(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                    bool restricted, bool heavyAtoms)
{
    // Both neighbour counts are the same constraint class; the mode alone decides which table
    // entry, and so which editor, is used.
    editSelectedAtomEntry(entryOf(BondCountConstraint::code, heavyAtoms
                                                                 ? BondCountConstraint::HeavyAtoms
                                                                 : BondCountConstraint::AllBonds),
                          atoms, view, restricted);
}

void editSelectedElementTypes(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view)
{
    // Restricted is passed as false, so this editor opens for any non-empty selection.
    editSelectedAtomEntry(entryOf(ElementTypeConstraint::code, AtomConstraintEntry::anyMode), atoms,
                          view, false);
}

void editSelectedBondTypes(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view)
{
    if (bonds.isEmpty() || !view)
        return;
    EditConstraintsDialog dialog;
    auto* widget = new BondTypeSelectionWidget(&dialog);
    if (const QueryBondPtr first = firstQueryBond(bonds))
        widget->setQueryBond(*first);
    if (!runEditor(dialog, widget, translated("Bond Types"),
                   translated("Check which bond types you wish to match:")))
        return;
    // This test must come before the constraint is read: with no type checked, OK leaves the bonds
    // as they are, whereas a null constraint further down removes what they have.
    if (widget->noTypeChecked())
        return;
    // Null here means that the checked types need no constraint; the default-constructed one only
    // names the kind to remove.
    if (const auto constraint = widget->constraint())
        applyBondConstraintToBonds(bonds, view, constraint);
    else
        removeBondConstraintFromBonds(bonds, view, BondTypeConstraint());
}

void editSelectedAtomConstraints(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                 bool restricted, QWidget* messageParent)
{
    // The message comes before the test of the view, so an empty selection is reported even when
    // there is no view.
    if (atoms.isEmpty()) {
        informNothingSelected(messageParent, translated("No Atoms Selected"),
                              translated("Please select the atoms you wish to edit."));
        return;
    }
    if (!view)
        return;
    AtomConstraintDialog dialog(restricted, messageParent);
    removeContextHelpButton(&dialog);
    if (const QueryAtomPtr first = firstQueryAtom(atoms))
        dialog.setQueryAtom(*first);
    // The shift moves the corner 20 pixels left and 20 down: a view whose top-right corner is at
    // (1000, 100) on screen asks for (980, 120). This must precede exec(), since the placement
    // also watches for the dialog's show event.
    placeBesideView(&dialog, view, QPoint(-20, 20));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Recorded after acceptance and once before the loop, so a cancelled dialog leaves no step and
    // all atoms share one.
    recordConstraintEditStep(view);
    for (GraphicsAtom* item : atoms) {
        const QueryAtomPtr queryAtom = item->queryAtom();
        if (!queryAtom)
            continue;
        dialog.applyTo(*queryAtom);
    }
    showDrawnElements(atoms, view);
}

void editSelectedBondConstraints(const QList<GraphicsBond*>& bonds, ChemicalDiagramWidget* view,
                                 QWidget* messageParent)
{
    if (bonds.isEmpty()) {
        informNothingSelected(messageParent, translated("No Bonds Selected"),
                              translated("Please select the bonds you wish to edit"));
        return;
    }
    if (!view)
        return;
    // An item without a bond counts as not wedged, which lets the loops below call this on every
    // item.
    const auto isWedged = [](const GraphicsBond* item) {
        return item->bond() && item->bond()->wedge() != 0;
    };
    // Both flags cover the whole selection, while the other presets come from the first bond. If
    // only the third of three bonds is wedged, anyWedged is still true.
    bool anyWedged = false;
    bool anyMatchesUnspecified = false;
    for (const GraphicsBond* item : bonds) {
        anyWedged = anyWedged || isWedged(item);
        anyMatchesUnspecified =
            anyMatchesUnspecified || item->annotations().boolValue(matchUnspecifiedChiralityKey);
    }
    BondConstraintDialog dialog(messageParent);
    removeContextHelpButton(&dialog);
    if (const QueryBondPtr first = firstQueryBond(bonds))
        dialog.setQueryBond(*first, anyWedged, anyMatchesUnspecified);
    placeBesideView(&dialog, view, QPoint(-30, 20));
    if (dialog.exec() != QDialog::Accepted)
        return;
    recordConstraintEditStep(view);
    for (GraphicsBond* item : bonds) {
        if (const QueryBondPtr queryBond = item->queryBond())
            dialog.applyTo(*queryBond);
        // The choice is stored on wedged bonds only, and false is written as well as true, so
        // clearing it in the dialog undoes an earlier setting. It does not depend on the item
        // having a query bond.
        if (isWedged(item))
            item->annotations().setValue(matchUnspecifiedChiralityKey, dialog.matchUnspecified());
    }
    view->layoutStructure();
}
