#pragma once

// The sketchers' paste of clipboard text: the text itself, the option word that turns a pasted
// plain structure into a query, SMIRKS text read into a reaction of laid-out component queries,
// and the in-place layout of a reaction's components.

#include "chemistry/Molecule.h"
#include "query/QueryAtom.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class GenericReaction;
class SubstructureSearchQuery;

/// The application clipboard's text as UTF-8; empty when there is no clipboard.
std::string clipboardText();

/// Query-from-molecule options of the query sketcher's paste (0xEC0A1).
QueryBuildOptions pastedQueryOptions();

/// A structure text read for showing: the parsed SMARTS query (empty when the text is no
/// SMARTS or has more than maximumStructureAtoms atoms) and, when the text is plain
/// SMILES whose query the molecule sketcher could draw as well, the molecule read (and laid
/// out) through the toolkit, to be shown in its place.
struct StructureText
{
    boost::shared_ptr<SubstructureSearchQuery> query;
    corvane::MoleculePtr molecule;
    /// The atoms of a text refused only for having more than maximumStructureAtoms; else 0.
    std::size_t refusedAtomCount = 0;
};
StructureText readStructureText(const std::string& text);
/// The same with the molecule, when one is shown, from readMolecule (given the text) instead of
/// read and laid out again.
StructureText
readStructureText(const std::string& text,
                  const std::function<corvane::MoleculePtr(const std::string&)>& readMolecule);

/// The reaction of the SMIRKS text: one component per reactant and product text, each the query
/// of its plain molecule when the text reads as plain SMILES and the parsed SMARTS query
/// otherwise, every component laid out. Empty when a side has no text or a component does not
/// parse as SMARTS.
std::shared_ptr<GenericReaction> reactionFromSmirks(const std::string& text);

/// reactionFromSmirks of the clipboard's text.
std::shared_ptr<GenericReaction> pasteSmirksFromText();

/// Gives every component (reactants first) fresh 2D coordinates in place; a component that gets
/// no defined position has all its atoms at (0, 0).
void layOutReactionComponents(GenericReaction& reaction);
