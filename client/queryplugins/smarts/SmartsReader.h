#pragma once

// Reading SMARTS text into substructure queries, and the tests that tell SMARTS from SMILES.

#include <boost/shared_ptr.hpp>

#include <string>

class QueryAtom;
class SubstructureSearchQuery;

/// The query read from the trimmed text; a query without atoms for an empty or blank text, an
/// empty pointer when the text cannot be read. Never throws.
boost::shared_ptr<SubstructureSearchQuery> parseSmartsQuery(std::string text);

/// The only atom of the query read from the text; empty when the text cannot be read or does
/// not describe exactly one atom. Never throws.
boost::shared_ptr<QueryAtom> parseSmartsAtomExpression(std::string text);

/// True exactly when parseSmartsAtomExpression would return an atom, found without building it.
bool isValidSmartsAtomExpression(std::string text);

/// True when the trimmed text is also valid SMILES (or blank).
bool isValidSmarts(std::string text);

/// True when the text contains a token that only SMARTS gives a meaning ("+0", "-0", ",",
/// ";", "&", "?", "H0" to "H3"); a plain substring test.
bool hasSmartsOnlyFeatures(std::string text);

/// True when a part of the text (its start, after "." or after "$(") opens with a bracket atom
/// that carries a chirality mark and a hydrogen: a text whose handedness SMARTS readers do not
/// all read as the SMILES convention has it. A plain text test that may also answer true for
/// texts read alike.
bool opensWithChiralHydrogenAtom(const std::string& text);

/// Inserts "*" after the "[" of every bracket written as [H1], [H1+], [H1+n], [mH1], [mH1+] or
/// [mH1+n], so that an explicit hydrogen count of one reads as a count on any atom rather than
/// as a hydrogen atom.
void normalizeExplicitHydrogenBrackets(std::string& text);
