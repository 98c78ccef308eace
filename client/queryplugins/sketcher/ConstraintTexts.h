#pragma once

// Texts shared by the sketchers and the constraint dialogs: what SMARTS cannot carry of a
// drawn query, a linker's summary, help texts of query atoms and bonds, the capitalisation of
// typed element symbols, and the presets of the charge, hydrogen-count and neighbour-count
// editors.

#include <QString>

#include <string>
#include <vector>

class ConditionSelectionWidget;
class GraphicsLinker;
class QueryAtom;
class QueryBond;
class SubstructureSearchQuery;

/// Constraints of the query that SMARTS cannot express, each once, in ascending byte order.
std::vector<std::string> substructureConstraintSummary(const SubstructureSearchQuery& query);
/// "bond path length between <length> [acylic ]bonds".
QString bondConstraintSummary(const GraphicsLinker& linker);

QString atomConstraintHelpText(const QueryAtom& atom);
QString bondConstraintHelpText(const QueryBond& bond);

/// Upper-cases every letter that does not follow another letter: "cl, n" gives "Cl, N".
QString capitaliseElementText(const QString& text);

/// Presets the widget from the atom's one charge (hydrogen-count) constraint, or "Any" when it
/// has none; false, and the widget untouched, when the atom's constraints hold an OR or more
/// than one such constraint, the one constraint follows an OR, or it is a count of implicit
/// hydrogens (the editor sets total counts).
bool presetChargeSelection(ConditionSelectionWidget& widget, const QueryAtom& atom);
bool presetHydrogenCountSelection(ConditionSelectionWidget& widget, const QueryAtom& atom);
/// Shows the atom's bond-count conditions of the editor's kind (heavy-atom counts, or any other
/// kind) in turn, so the last one stays; counts of ring bonds only are left out.
void presetNeighbourCountSelection(ConditionSelectionWidget& widget, const QueryAtom& atom,
                                   bool heavyAtoms);
