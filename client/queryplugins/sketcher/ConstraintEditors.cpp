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

#include <functional>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("ConstraintEditing", text);
}

/// Runs the frame dialog titled `title` around the editing widget; true when accepted.
bool runEditor(EditConstraintsDialog& dialog, QWidget* editor, const QString& title,
               const QString& helpText = QString())
{
    removeContextHelpButton(&dialog);
    dialog.setWindowTitle(title);
    if (!helpText.isEmpty())
        dialog.setHelpText(helpText);
    editor->setContentsMargins(3, 10, 3, 30);
    dialog.addWidget(editor);
    return dialog.exec() == QDialog::Accepted;
}

/// The condition editor preset by `preset`; the chosen condition (empty for "Any") through
/// `chosen`. False when cancelled.
bool runConditionEditor(const QString& title, bool restricted,
                        const std::function<void(ConditionSelectionWidget&)>& preset,
                        Conditions::IntConditionPtr& chosen)
{
    EditConstraintsDialog dialog;
    auto* widget = new ConditionSelectionWidget(&dialog);
    if (restricted)
        widget->restrictToEqualityChoices();
    widget->setLabelText(title);
    preset(*widget);
    if (!runEditor(dialog, widget, title))
        return false;
    chosen = widget->condition();
    return true;
}

/// Applies a new constraint of the chosen condition, or removes the class for "Any".
template <class Constraint>
void applyOrRemoveCondition(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                            const Conditions::IntConditionPtr& condition)
{
    if (condition)
        applyAtomConstraintToAtoms(atoms, view, boost::make_shared<Constraint>(condition));
    else
        removeAtomConstraintFromAtoms(atoms, view, Constraint());
}

QueryAtomPtr firstQueryAtom(const QList<GraphicsAtom*>& atoms)
{
    return atoms.isEmpty() ? QueryAtomPtr() : atoms.first()->queryAtom();
}

/// The condition editor of one constraint class, preset from the first atom.
template <class Constraint>
void editAtomCondition(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                       bool restricted, const QString& title,
                       void (*preset)(ConditionSelectionWidget&, const QueryAtom*))
{
    if (atoms.isEmpty())
        return;
    const QueryAtomPtr first = firstQueryAtom(atoms);
    Conditions::IntConditionPtr condition;
    const auto presetFromFirst = [&](ConditionSelectionWidget& widget) {
        preset(widget, first.get());
    };
    if (runConditionEditor(title, restricted, presetFromFirst, condition))
        applyOrRemoveCondition<Constraint>(atoms, view, condition);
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

void editSelectedAtomCharge(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                            bool restricted)
{
    const auto preset = [](ConditionSelectionWidget& widget, const QueryAtom* first) {
        widget.spinBox()->setRange(-9, 9);
        if (first)
            presetChargeSelection(widget, *first);
    };
    editAtomCondition<FormalChargeConstraint>(atoms, view, restricted, translated("Atom Charge"),
                                              preset);
}

void editSelectedHydrogenCount(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                               bool restricted)
{
    const auto preset = [](ConditionSelectionWidget& widget, const QueryAtom* first) {
        if (first)
            presetHydrogenCountSelection(widget, *first);
    };
    editAtomCondition<HydrogenCountConstraint>(atoms, view, restricted,
                                               translated("Hydrogen Count"), preset);
}

void editSelectedAtomNeighbourCount(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                    bool restricted, bool heavyAtoms)
{
    if (atoms.isEmpty() || (restricted && heavyAtoms))
        return;
    constexpr int heavyAtomKind = BondCountConstraint::HeavyAtoms;
    const int countKind = heavyAtoms ? heavyAtomKind : BondCountConstraint::AllBonds;
    const QueryAtomPtr first = firstQueryAtom(atoms);
    Conditions::IntConditionPtr condition;
    const auto preset = [&](ConditionSelectionWidget& widget) {
        if (first)
            presetNeighbourCountSelection(widget, *first, heavyAtoms);
    };
    const QString title = heavyAtoms ? translated("Heavy Atoms") : translated("Bond Count");
    if (!runConditionEditor(title, restricted, preset, condition))
        return;
    if (condition) {
        auto constraint = boost::make_shared<BondCountConstraint>(condition);
        constraint->setCountMode(countKind);
        applyAtomConstraintToAtoms(atoms, view, constraint);
    } else {
        BondCountConstraint prototype;
        prototype.setCountMode(countKind);
        removeAtomConstraintFromAtoms(atoms, view, prototype);
    }
}

void editSelectedElementTypes(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view)
{
    if (atoms.isEmpty())
        return;
    EditConstraintsDialog dialog;
    auto* widget = new ElementSelectionWidget(&dialog);
    if (const QueryAtomPtr first = firstQueryAtom(atoms))
        widget->loadFromQueryAtom(*first);
    if (!runEditor(dialog, widget, translated("Set Elements")))
        return;
    if (const auto constraint = widget->constraint())
        applyAtomConstraintToAtoms(atoms, view, constraint);
    else
        removeAtomConstraintFromAtoms(atoms, view, ElementTypeConstraint());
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
    if (widget->noTypeChecked())
        return;
    if (const auto constraint = widget->constraint())
        applyBondConstraintToBonds(bonds, view, constraint);
    else
        removeBondConstraintFromBonds(bonds, view, BondTypeConstraint());
}

void editSelectedAtomConstraints(const QList<GraphicsAtom*>& atoms, ChemicalDiagramWidget* view,
                                 bool restricted, QWidget* messageParent)
{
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
    placeBesideView(&dialog, view, QPoint(-20, 20));
    if (dialog.exec() != QDialog::Accepted)
        return;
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
    const auto isWedged = [](const GraphicsBond* item) {
        return item->bond() && item->bond()->wedge() != 0;
    };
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
        if (isWedged(item))
            item->annotations().setValue(matchUnspecifiedChiralityKey, dialog.matchUnspecified());
    }
    view->layoutStructure();
}
