#include "sketcher/ConstraintTexts.h"

#include "sketcher/ConditionSelectionWidget.h"

#include "canvas/GraphicsLinker.h"
#include "query/AtomConstraints.h"
#include "query/LinkerConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/ConstraintHelpTexts.h"

#include <set>

namespace {

/// The SMARTS writer has no form for less-than and greater-than conditions.
bool hasOrderingCondition(const std::string& helpText)
{
    return helpText.find_first_of("<>") != std::string::npos;
}

bool isHeavyAtomCount(const AtomConstraint& constraint)
{
    const auto* count = dynamic_cast<const BondCountConstraint*>(&constraint);
    return count && count->countMode() == BondCountConstraint::HeavyAtoms;
}

/// True for the constraint forms that the count editors write: every constraint of the class,
/// but only total hydrogen counts ("h1" counts implicit hydrogens, which the editor cannot set).
bool editorWritesForm(const FormalChargeConstraint&)
{
    return true;
}

bool editorWritesForm(const HydrogenCountConstraint& count)
{
    return count.countMode() == HydrogenCountConstraint::Total;
}

template <class ConstraintClass>
bool presetFromConstraint(ConditionSelectionWidget& widget, const QueryAtom& atom)
{
    if (atom.logicCombination().containsOr())
        return false;
    const auto found = findAtomConstraints<ConstraintClass>(atom);
    if (found.empty()) {
        widget.reset();
        return true;
    }
    if (found.size() > 1 || !editorWritesForm(*found.front()))
        return false;
    // A constraint inside a combined one is not in the atom's list and counts as led by AND.
    const auto before = atom.operatorBefore(found.front());
    if (before && *before == chemistry::Or)
        return false;
    widget.setCondition(found.front()->condition());
    return true;
}

} // namespace

std::vector<std::string> substructureConstraintSummary(const SubstructureSearchQuery& query)
{
    std::set<std::string> texts;
    for (const QueryAtomPtr& atom : queryAtomList(query)) {
        if (!atom)
            continue;
        for (const AtomConstraintPtr& constraint : atom->constraints()) {
            if (!constraint)
                continue;
            const std::string text = memberHelpText(constraint);
            if (hasOrderingCondition(text))
                texts.insert(text);
            if (isHeavyAtomCount(*constraint))
                texts.insert("heavy atom neighbours");
        }
    }
    if (!findSubstructureConstraints<PathLengthConstraintBase>(query).empty())
        texts.insert("bond path length constraint");
    return {texts.begin(), texts.end()};
}

QString bondConstraintSummary(const GraphicsLinker& linker)
{
    QString text =
        QStringLiteral("bond path length between ") + QString::fromStdString(linker.lengthText());
    if (linker.cyclicity() == LinkerConstraint::noRingBonds)
        text += QStringLiteral(" acylic");
    return text + QStringLiteral(" bonds");
}

QString atomConstraintHelpText(const QueryAtom& atom)
{
    return QString::fromStdString(queryAtomHelpText(atom));
}

QString bondConstraintHelpText(const QueryBond& bond)
{
    return QString::fromStdString(queryBondHelpText(bond));
}

QString capitaliseElementText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool afterLetter = false;
    for (const QChar character : text) {
        const bool letter = character.isLetter();
        result.append(letter && !afterLetter ? character.toUpper() : character);
        afterLetter = letter;
    }
    return result;
}

bool presetChargeSelection(ConditionSelectionWidget& widget, const QueryAtom& atom)
{
    return presetFromConstraint<FormalChargeConstraint>(widget, atom);
}

bool presetHydrogenCountSelection(ConditionSelectionWidget& widget, const QueryAtom& atom)
{
    return presetFromConstraint<HydrogenCountConstraint>(widget, atom);
}

void presetNeighbourCountSelection(ConditionSelectionWidget& widget, const QueryAtom& atom,
                                   bool heavyAtoms)
{
    // Shown one after another, so the last one the widget can show stays. A count of ring bonds
    // ("x2") is not the editors' to show: they write counts of every bond.
    for (const auto& found : findAtomConstraints<BondCountConstraint>(atom))
        if (isHeavyAtomCount(*found) == heavyAtoms && found->ringBondsOnly() == 0)
            widget.setCondition(found->condition());
}
