#pragma once

// The atom constraints the sketchers offer, one entry per constraint class and mode: the atom
// menu's sub-menu and quick values, the "Other..." editor, the atom dialog's row, whether
// restricted editing leaves it out, and the functions that make, preset and read its input. The
// query atom menu, both sketchers' requests, the editors and the atom dialog are made from it.
// Every class of the query model's list (query/ConstraintClasses.h) has its row in the class
// table beside it, and every entry names all its functions: a class or a function left out fails
// to compile. Uses the query model and the sketcher's own input widgets.

#include "query/AtomConstraints.h"

#include <span>

class GenericReactionSketcherWidget;
class QueryAtom;
class QueryAtomContextMenu;
class QuerySketcherWidget;
class QWidget;

/// One value of an entry's sub-menu: its text and what the entry's quick function is given.
struct QuickValue
{
    const char* text;
    int value;
};

struct AtomConstraintEntry
{
    /// For an entry that writes every constraint of its class alike.
    static constexpr int anyMode = -1;

    int classCode; ///< type code of the constraint class
    int mode;      ///< count mode or count kind the entry writes, or anyMode
    const char* menuTitle;
    std::span<const QuickValue> quickValues;
    bool separatorAfterAny;
    /// The quick values first remove the aromaticity constraints.
    bool quickValuesClearAromaticity;
    const char* editorTitle;
    const char* rowLabelName;
    const char* rowLabel;
    const char* rowLabelToolTip;
    const char* inputName;
    const char* inputToolTip;
    /// Not offered while editing is restricted: no sub-menu, editor or dialog row.
    bool restricted;

    /// The constraint of a quick value.
    AtomConstraintPtr (*quick)(const AtomConstraintEntry& entry, int value);
    /// A default constraint of the entry's class and mode: what "Any" removes.
    AtomConstraintPtr (*prototype)(const AtomConstraintEntry& entry);
    /// True when the constraint is the entry's own: its class and mode.
    bool (*owns)(const AtomConstraintEntry& entry, const AtomConstraint& constraint);
    /// The input widget of the editor and of the dialog row, with every choice.
    QWidget* (*makeInput)(const AtomConstraintEntry& entry, QWidget* parent);
    /// The "Other..." editor's preset from the first atom.
    void (*presetEditor)(const AtomConstraintEntry& entry, QWidget* input, const QueryAtom& atom);
    /// The dialog row's preset; false when the row cannot show the atom's constraints.
    bool (*presetRow)(const AtomConstraintEntry& entry, QWidget* input, const QueryAtom& atom);
    /// The constraint the input yields; empty for "Any".
    AtomConstraintPtr (*apply)(const AtomConstraintEntry& entry, const QWidget* input);

    /// The menu's request for the "Other..." editor, and the sketchers' slots that answer it
    /// (the reaction sketcher, always restricted, has none for restricted entries).
    void (QueryAtomContextMenu::*request)();
    void (QuerySketcherWidget::*querySlot)();
    void (GenericReactionSketcherWidget::*reactionSlot)();
};

/// The entries in menu and dialog order.
std::span<const AtomConstraintEntry> atomConstraintEntries();
/// The entry of the class and mode; null when the sketchers offer none.
const AtomConstraintEntry* findAtomConstraintEntry(int classCode, int mode);
/// The entry that owns the constraint; null when none does.
const AtomConstraintEntry* owningAtomConstraintEntry(const AtomConstraint& constraint);
/// Takes out of an entry's input the choices that restricted editing does not offer.
void restrictAtomConstraintInput(QWidget* input);
