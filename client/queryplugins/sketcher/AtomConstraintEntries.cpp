/*
 * Describes the atom constraints a user can edit as one constant table, whose entries pair a
 * constraint class and mode with texts, quick values, and functions that create, recognise, preset
 * and read back such a constraint. Most of those functions are templates over the constraint
 * class, with small overloads hiding which classes have a mode; elements get functions of their
 * own. Callers walk the table or look an entry up, then call its function pointers with the entry
 * itself as first argument, since entries of one class differ only by that data. A second table
 * records which classes have entries at all, and compile-time checks keep both tables consistent
 * with the query model's class list.
 */
#include "sketcher/AtomConstraintEntries.h"

#include "query/CombinedAtomConstraints.h"
#include "query/ConstraintClasses.h"
#include "query/QueryAtom.h"
#include "sketcher/ConditionSelectionWidget.h"
#include "sketcher/ConstraintTexts.h"
#include "sketcher/ElementSelectionWidget.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/QueryAtomContextMenu.h"
#include "sketcher/QuerySketcherWidget.h"

#include <QSpinBox>

#include <boost/make_shared.hpp>

#include <array>
#include <cstddef>

namespace {

using Entry = AtomConstraintEntry;

// What a class's entries write of its own members: the count mode or kind, and for bond counts
// every bond rather than ring bonds only.
void setMode(HydrogenCountConstraint& constraint, int mode)
{
    constraint.setCountMode(mode);
}

void setMode(BondCountConstraint& constraint, int mode)
{
    constraint.setCountMode(mode);
}

// A charge has no mode. The empty overload lets the condition templates call setMode for this
// class as for the others.
void setMode(FormalChargeConstraint&, int) {}

bool hasMode(const HydrogenCountConstraint& constraint, int mode)
{
    return constraint.countMode() == mode;
}

// A count limited to ring bonds is refused even if its mode fits. No entry owns it then, and the
// dialog turns to its SMARTS page instead of showing it as a plain bond count.
bool hasMode(const BondCountConstraint& constraint, int mode)
{
    return constraint.countMode() == mode && constraint.ringBondsOnly() == 0;
}

// Elements have a single entry without a mode, so belonging to the class is enough.
bool hasMode(const ElementTypeConstraint&, int)
{
    return true;
}

bool hasMode(const FormalChargeConstraint&, int)
{
    return true;
}

// The class is tested first, then the mode. A heavy-atom count passes the class test of both bond
// count entries, but the mode leaves it to the entry with HeavyAtoms.
template <class Constraint> bool ownsOfClass(const Entry& entry, const AtomConstraint& constraint)
{
    const auto* own = constraintAs<Constraint>(&constraint);
    return own && hasMode(*own, entry.mode);
}

// Makes the constraint without a condition, with nothing but the entry's mode set.
// ElementTypeConstraint has no setMode overload, so the call has to be discarded at compile time;
// an ordinary if would not compile for that class.
template <class Constraint> AtomConstraintPtr defaultOfClass(const Entry& entry)
{
    auto made = boost::make_shared<Constraint>();
    if constexpr (!std::is_same_v<Constraint, ElementTypeConstraint>)
        setMode(*made, entry.mode);
    return made;
}

// Entries whose input is a condition: hydrogen counts, bond counts, charges.

template <class Constraint>
AtomConstraintPtr conditionConstraint(const Entry& entry, const IntConditionPtr& condition)
{
    // The condition alone does not tell a bond count from a heavy-atom count, so the entry's mode
    // is written to the new constraint as well. Quick values and dialog rows both come through
    // here and give the same kind of constraint.
    auto made = boost::make_shared<Constraint>(condition);
    setMode(*made, entry.mode);
    return made;
}

// Turns a quick value into an "equal to" condition: -1 in the charge entry becomes a charge equal
// to -1, and 3 in the heavy-atom entry becomes a count equal to 3 with mode HeavyAtoms.
template <class Constraint> AtomConstraintPtr quickCondition(const Entry& entry, int value)
{
    return conditionConstraint<Constraint>(entry, Conditions::makeEqualTo(value));
}

QWidget* conditionInput(const Entry&, QWidget* parent)
{
    return new ConditionSelectionWidget(parent);
}

QWidget* chargeInput(const Entry& entry, QWidget* parent)
{
    auto* input = static_cast<ConditionSelectionWidget*>(conditionInput(entry, parent));
    // A spin box starts at 0 by default, so negative charges can be entered only after the range
    // is widened.
    input->spinBox()->setRange(-9, 9);
    return input;
}

// The cast is unchecked: the widget must come from conditionInput or chargeInput, which holds as
// long as an entry's functions are given the input made by its own makeInput.
ConditionSelectionWidget& conditionOf(QWidget* input)
{
    return *static_cast<ConditionSelectionWidget*>(input);
}

void presetHydrogenCountEditor(const Entry&, QWidget* input, const QueryAtom& atom)
{
    presetHydrogenCountSelection(conditionOf(input), atom);
}

void presetChargeEditor(const Entry&, QWidget* input, const QueryAtom& atom)
{
    presetChargeSelection(conditionOf(input), atom);
}

// Serves both bond count entries; the flag passed on is true for the heavy-atom entry and false
// for the one that counts all bonds.
void presetNeighbourCountEditor(const Entry& entry, QWidget* input, const QueryAtom& atom)
{
    presetNeighbourCountSelection(conditionOf(input), atom,
                                  entry.mode == BondCountConstraint::HeavyAtoms);
}

/// Shows the atom's own constraints of the entry in turn (its list only), so the last one stays.
template <class Constraint>
bool presetConditionRow(const Entry& entry, QWidget* input, const QueryAtom& atom)
{
    // The ownership test is what makes the cast valid. If the atom has no constraint of this
    // entry, the input keeps what it showed before.
    for (const AtomConstraintPtr& constraint : atom.constraints())
        if (constraint && ownsOfClass<Constraint>(entry, *constraint))
            conditionOf(input).setCondition(
                static_cast<const Constraint&>(*constraint).condition());
    // Returns true even when nothing was found, since an absent condition is no obstacle for the
    // row. Conditions inside a combined constraint are not searched; that class has no entry, so
    // setQueryAtom chooses the SMARTS page for it.
    return true;
}

// An input without a condition gives a null pointer, meaning that the row asks for no constraint.
template <class Constraint>
AtomConstraintPtr applyCondition(const Entry& entry, const QWidget* input)
{
    const IntConditionPtr condition =
        static_cast<const ConditionSelectionWidget*>(input)->condition();
    return condition ? conditionConstraint<Constraint>(entry, condition) : AtomConstraintPtr();
}

// The element entry: an element list, listed or refused.

enum ElementQuickValue
{
    // These numbers travel as the int of a quick value from elementValues to quickElements; they
    // are labels for a choice, not element numbers.
    anyHeteroatom,
    anyHalogen,
    notHydrogen,
};

// Two of the choices are expressed by exclusion. "Any Heteroatom" lists the elements that are not
// heteroatoms and refuses them, "Not Hydrogen" lists hydrogen and refuses it, while "Any Halogen"
// lists the halogens and accepts them.
AtomConstraintPtr quickElements(const Entry&, int value)
{
    constexpr int mustNotMatch = 1;
    // Halogens are the one choice with a positive list. A value that is neither anyHalogen nor
    // anyHeteroatom falls through to the hydrogen list.
    const bool halogen = value == anyHalogen;
    auto constraint = boost::make_shared<ElementTypeConstraint>(
        halogen                  ? halogenElements()
        : value == anyHeteroatom ? nonHeteroatomElements()
                                 : std::vector<corvane::ElementType>{corvane::Hydrogen});
    // Mode 0 accepts the listed elements and 1 refuses them, so the list and the mode must be
    // changed together: the hydrogen list with mode 0 would ask for hydrogen.
    constraint->setMatchMode(halogen ? 0 : mustNotMatch);
    return constraint;
}

QWidget* elementInput(const Entry&, QWidget* parent)
{
    return new ElementSelectionWidget(parent);
}

void presetElementEditor(const Entry&, QWidget* input, const QueryAtom& atom)
{
    static_cast<ElementSelectionWidget*>(input)->loadFromQueryAtom(atom);
}

/// One element constraint, also inside a combined one; the row cannot show several.
bool presetElementRow(const Entry&, QWidget* input, const QueryAtom& atom)
{
    // Zero matches fail as well as several, so an atom without an element constraint makes the row
    // return false, and the dialog opens on the SMARTS page. The input is left untouched in that
    // case.
    const auto elements = findAtomConstraints<ElementTypeConstraint>(atom);
    if (elements.size() != 1)
        return false;
    static_cast<ElementSelectionWidget*>(input)->setConstraint(elements.front());
    return true;
}

AtomConstraintPtr applyElements(const Entry&, const QWidget* input)
{
    return static_cast<const ElementSelectionWidget*>(input)->constraint();
}

// The texts are only marked here; whoever shows them must translate them in the
// QueryAtomContextMenu context.
constexpr QuickValue elementValues[] = {
    {QT_TRANSLATE_NOOP("QueryAtomContextMenu", "Any Heteroatom"), anyHeteroatom},
    {QT_TRANSLATE_NOOP("QueryAtomContextMenu", "Any Halogen"), anyHalogen},
    {QT_TRANSLATE_NOOP("QueryAtomContextMenu", "Not Hydrogen"), notHydrogen},
};
constexpr QuickValue hydrogenValues[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}};
constexpr QuickValue neighbourValues[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}};
constexpr QuickValue chargeValues[] = {{"+1", 1}, {"0", 0}, {"-1", -1}};

#define VARNEX_CONDITION_ENTRY_FUNCTIONS(Class, input, editorPreset)                               \
    .quick = quickCondition<Class>, .prototype = defaultOfClass<Class>,                            \
    .owns = ownsOfClass<Class>, .makeInput = input, .presetEditor = editorPreset,                  \
    .presetRow = presetConditionRow<Class>, .apply = applyCondition<Class>

// The entries, in the order of the atom menu and the dialog's rows.
constexpr Entry entries[] = {
    {.classCode = ElementTypeConstraint::code,
     .mode = Entry::anyMode,
     .menuTitle = QT_TRANSLATE_NOOP("QueryAtomContextMenu", "Elements"),
     .quickValues = elementValues,
     .separatorAfterAny = true,
     .quickValuesClearAromaticity = true,
     .editorTitle = QT_TRANSLATE_NOOP("ConstraintEditing", "Set Elements"),
     .rowLabelName = "elementsLabel_",
     .rowLabel = QT_TRANSLATE_NOOP("AtomConstraintDialog", "Elements:"),
     .rowLabelToolTip = "",
     .inputName = "elementSelectionWidget_",
     .inputToolTip = "",
     .restricted = false,
     .quick = quickElements,
     .prototype = defaultOfClass<ElementTypeConstraint>,
     .owns = ownsOfClass<ElementTypeConstraint>,
     .makeInput = elementInput,
     .presetEditor = presetElementEditor,
     .presetRow = presetElementRow,
     .apply = applyElements,
     .request = &QueryAtomContextMenu::editElementTypes,
     .querySlot = &QuerySketcherWidget::onEditElementTypes,
     .reactionSlot = &GenericReactionSketcherWidget::onEditElementTypes},
    {.classCode = HydrogenCountConstraint::code,
     .mode = HydrogenCountConstraint::Total,
     .menuTitle = QT_TRANSLATE_NOOP("QueryAtomContextMenu", "Hydrogen Count"),
     .quickValues = hydrogenValues,
     .separatorAfterAny = true,
     .quickValuesClearAromaticity = false,
     .editorTitle = QT_TRANSLATE_NOOP("ConstraintEditing", "Hydrogen Count"),
     .rowLabelName = "hCountLabel_",
     .rowLabel = QT_TRANSLATE_NOOP("AtomConstraintDialog", "Hydrogen Count:"),
     .rowLabelToolTip = "",
     .inputName = "hydrogenCountWidget_",
     .inputToolTip = QT_TRANSLATE_NOOP("AtomConstraintDialog",
                                       "Constrain the total number of adjacent hydrogen atoms"),
     .restricted = false,
     VARNEX_CONDITION_ENTRY_FUNCTIONS(HydrogenCountConstraint, conditionInput,
                                      presetHydrogenCountEditor),
     .request = &QueryAtomContextMenu::editHydrogenCount,
     .querySlot = &QuerySketcherWidget::onEditHydrogenCount,
     .reactionSlot = &GenericReactionSketcherWidget::onEditHydrogenCount},
    {.classCode = BondCountConstraint::code,
     .mode = BondCountConstraint::AllBonds,
     .menuTitle = QT_TRANSLATE_NOOP("QueryAtomContextMenu", "Bond Count"),
     .quickValues = neighbourValues,
     .separatorAfterAny = false,
     .quickValuesClearAromaticity = false,
     .editorTitle = QT_TRANSLATE_NOOP("ConstraintEditing", "Bond Count"),
     .rowLabelName = "bCountLabel_",
     .rowLabel = QT_TRANSLATE_NOOP("AtomConstraintDialog", "Bond Count:"),
     .rowLabelToolTip =
         QT_TRANSLATE_NOOP("AtomConstraintDialog", "The total number of bonded atoms"),
     .inputName = "bondCountWidget_",
     .inputToolTip =
         QT_TRANSLATE_NOOP("AtomConstraintDialog", "Constrain the total number of bonded atoms"),
     .restricted = false,
     VARNEX_CONDITION_ENTRY_FUNCTIONS(BondCountConstraint, conditionInput,
                                      presetNeighbourCountEditor),
     .request = &QueryAtomContextMenu::editBondCount,
     .querySlot = &QuerySketcherWidget::onEditBondCount,
     .reactionSlot = &GenericReactionSketcherWidget::onEditBondCount},
    {.classCode = BondCountConstraint::code,
     .mode = BondCountConstraint::HeavyAtoms,
     .menuTitle = QT_TRANSLATE_NOOP("QueryAtomContextMenu", "Heavy Atom Count"),
     .quickValues = neighbourValues,
     .separatorAfterAny = false,
     .quickValuesClearAromaticity = false,
     .editorTitle = QT_TRANSLATE_NOOP("ConstraintEditing", "Heavy Atoms"),
     .rowLabelName = "heavyLabel_",
     .rowLabel = QT_TRANSLATE_NOOP("AtomConstraintDialog", "Heavy Atom Count:"),
     .rowLabelToolTip =
         QT_TRANSLATE_NOOP("AtomConstraintDialog", "The number of bonded heavy atoms"),
     .inputName = "heavyAtomsWidget_",
     .inputToolTip =
         QT_TRANSLATE_NOOP("AtomConstraintDialog", "Constrain the number of bonded heavy atoms"),
     .restricted = true,
     VARNEX_CONDITION_ENTRY_FUNCTIONS(BondCountConstraint, conditionInput,
                                      presetNeighbourCountEditor),
     .request = &QueryAtomContextMenu::editHeavyAtoms,
     .querySlot = &QuerySketcherWidget::onEditHeavyAtoms,
     .reactionSlot = nullptr},
    {.classCode = FormalChargeConstraint::code,
     .mode = Entry::anyMode,
     .menuTitle = QT_TRANSLATE_NOOP("QueryAtomContextMenu", "Charge"),
     .quickValues = chargeValues,
     .separatorAfterAny = false,
     .quickValuesClearAromaticity = false,
     .editorTitle = QT_TRANSLATE_NOOP("ConstraintEditing", "Atom Charge"),
     .rowLabelName = "chargeLabel_",
     .rowLabel = QT_TRANSLATE_NOOP("AtomConstraintDialog", "Charge:"),
     .rowLabelToolTip = QT_TRANSLATE_NOOP("AtomConstraintDialog", "Formal charge"),
     .inputName = "chargeConstraintWidget_",
     .inputToolTip = QT_TRANSLATE_NOOP("AtomConstraintDialog", "Constrain the atom formal charge"),
     .restricted = false,
     VARNEX_CONDITION_ENTRY_FUNCTIONS(FormalChargeConstraint, chargeInput, presetChargeEditor),
     .request = &QueryAtomContextMenu::editCharge,
     .querySlot = &QuerySketcherWidget::onEditCharge,
     .reactionSlot = &GenericReactionSketcherWidget::onEditCharge},
};

#undef VARNEX_CONDITION_ENTRY_FUNCTIONS

/// Whether the sketchers offer entries for a class, or show it on the dialog's SMARTS page only.
enum class Offer
{
    // A class marked Entries must have at least one entry in the table above, and a class marked
    // SmartsPageOnly must have none; classRowsFollowTheClassList checks both directions.
    Entries,
    SmartsPageOnly,
};

struct ClassRow
{
    int classCode;
    Offer offer;
};

#define VARNEX_ATOM_CONSTRAINT_ONE(Class, Code, Key) +1
// Each class in the list expands to +1, so a list of three classes would give 0 +1 +1 +1 = 3. The
// array below thereby takes its size from the query model, and a class added there makes the
// checks demand a row here.
constexpr std::size_t atomClassCount = 0 VARNEX_ATOM_CONSTRAINT_CLASSES(VARNEX_ATOM_CONSTRAINT_ONE);
#undef VARNEX_ATOM_CONSTRAINT_ONE

// One row per atom constraint class of the query model, in the order of its list.
constexpr std::array<ClassRow, atomClassCount> classRows = {{
    {HydrogenCountConstraint::code, Offer::Entries},
    {AnyAtomConstraint::code, Offer::SmartsPageOnly},
    {AtomAromaticityConstraint::code, Offer::SmartsPageOnly},
    {AtomLinkIDConstraint::code, Offer::SmartsPageOnly},
    {AtomStereoCIPConstraint::code, Offer::SmartsPageOnly},
    {AtomValenceConstraint::code, Offer::SmartsPageOnly},
    {BondCountConstraint::code, Offer::Entries},
    {ElementTypeConstraint::code, Offer::Entries},
    {FormalChargeConstraint::code, Offer::Entries},
    {RingSizeConstraint::code, Offer::SmartsPageOnly},
    {RingCountConstraint::code, Offer::SmartsPageOnly},
    {IsotopeConstraint::code, Offer::SmartsPageOnly},
    {MassNumberConstraint::code, Offer::SmartsPageOnly},
    {CombinedAtomConstraint::code, Offer::SmartsPageOnly},
    {RecursiveAtomConstraint::code, Offer::SmartsPageOnly},
}};

// Compares the rows with the class list position by position, so a swapped pair fails just as a
// missing row does.
constexpr bool classRowsFollowTheClassList()
{
    for (std::size_t i = 0; i < atomClassCount; ++i) {
        if (classRows[i].classCode != constraintclasses::atomCodes[i])
            return false;
        // One entry is enough: BondCountConstraint has two, AllBonds and HeavyAtoms, and still
        // counts as a single offered class.
        bool hasEntry = false;
        for (const Entry& entry : entries)
            hasEntry = hasEntry || entry.classCode == classRows[i].classCode;
        // Fails both for an offered class without entries and for a class left to the SMARTS page
        // that has gained one.
        if (hasEntry != (classRows[i].offer == Offer::Entries))
            return false;
    }
    return true;
}

// Class and mode together act as the key of an entry. With a repeated key, findAtomConstraintEntry
// would return the first one and the second could not be reached. The bond count entries share
// their class code and pass because their modes differ.
constexpr bool entriesAreDistinct()
{
    for (std::size_t i = 0; i < std::size(entries); ++i)
        for (std::size_t j = i + 1; j < std::size(entries); ++j)
            if (entries[i].classCode == entries[j].classCode && entries[i].mode == entries[j].mode)
                return false;
    return true;
}

// Callers use the function pointers without testing them, so a forgotten member should stop the
// build. The reaction slot alone may be null, and only in a restricted entry such as the
// heavy-atom count.
constexpr bool entriesHaveEveryFunction()
{
    for (const Entry& entry : entries)
        if (!entry.quick || !entry.prototype || !entry.owns || !entry.makeInput ||
            !entry.presetEditor || !entry.presetRow || !entry.apply || !entry.request ||
            !entry.querySlot || (!entry.reactionSlot && !entry.restricted) ||
            entry.quickValues.empty())
            return false;
    return true;
}

static_assert(classRowsFollowTheClassList(),
              "every atom constraint class of query/ConstraintClasses.h needs its row here, in "
              "the order of that list, and an offered class its entries");
static_assert(entriesAreDistinct(), "two atom constraint entries share a class and mode");
// The undefined-behaviour sanitizer takes a function's address for a run-time value.
#if !defined(__SANITIZE_ADDRESS__)
static_assert(entriesHaveEveryFunction(),
              "every atom constraint entry needs its quick values, functions, request and slots "
              "(a reaction sketcher slot unless the entry is restricted)");
#endif

} // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep it or
// pointers to its entries. Its order is the one the dialog's row lists are indexed by.
std::span<const AtomConstraintEntry> atomConstraintEntries()
{
    return entries;
}

// The mode must match exactly. For elements and charges this means passing
// AtomConstraintEntry::anyMode, which is compared like an ordinary value and does not act as a
// wildcard. Null is returned if no entry has the pair.
const AtomConstraintEntry* findAtomConstraintEntry(int classCode, int mode)
{
    for (const Entry& entry : entries)
        if (entry.classCode == classCode && entry.mode == mode)
            return &entry;
    return nullptr;
}

// Asks the entries in table order and returns the first that recognises the constraint. Null means
// that no row can show it, as for a ring size or a ring-only bond count; setQueryAtom then opens
// the SMARTS page.
const AtomConstraintEntry* owningAtomConstraintEntry(const AtomConstraint& constraint)
{
    for (const Entry& entry : entries)
        if (entry.owns(entry, constraint))
            return &entry;
    return nullptr;
}

void restrictAtomConstraintInput(QWidget* input)
{
    // Inputs of another type, such as the element selection, fail the cast and stay as they are,
    // so the dialog can call this for each visible row without asking what it holds.
    if (auto* condition = qobject_cast<ConditionSelectionWidget*>(input))
        condition->restrictToEqualityChoices();
}
