#pragma once

// SMIRKS text of reactions: the reactants' SMARTS joined by ".", ">>", the products' SMARTS;
// atom maps as ":" and the number inside the mapped atoms.

#include <string>
#include <utility>
#include <vector>

class GenericReaction;
class SmartsWriter;

/// SMIRKS of the reaction written with the writer; empty when either side is empty or one of
/// its components has no SMARTS. The writer's report holds the codes of both sides.
std::string reactionSmirks(const GenericReaction& reaction, SmartsWriter& writer);

/// Reactant and product side of the text with all whitespace removed; two empty texts unless
/// the text holds ">>" exactly once (">>>" counts once: the third ">" begins the products).
std::pair<std::string, std::string> splitSmirks(std::string text);
/// The side's texts cut at every "."; empty pieces stay, an empty side gives one empty text.
std::vector<std::string> reactantsSmartsFromSmirks(const std::string& smirks);
std::vector<std::string> productsSmartsFromSmirks(const std::string& smirks);
