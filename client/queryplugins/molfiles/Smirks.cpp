/*
 * Joins the SMARTS of a reaction's two sides into SMIRKS text and cuts such text back into the
 * SMARTS of its components. Both component functions go through splitSmirks, so a text without
 * exactly one arrow gives them one empty piece, not an empty list.
 */
#include "molfiles/Smirks.h"

#include "molfiles/GenericReaction.h"
#include "smarts/SmartsWriter.h"

#include <algorithm>
#include <cctype>

namespace {

std::vector<std::string> splitAtDots(const std::string& side)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = side.find('.', start);
        pieces.push_back(side.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos)
            return pieces;
        start = dot + 1;
    }
}

} // namespace

std::string reactionSmirks(const GenericReaction& reaction, SmartsWriter& writer)
{
    const std::string reactants = writer.componentsSmarts(reaction.reactants());
    if (reactants.empty())
        return {};
    // Each side's codes are copied right after it is written; the report is then cleared and
    // refilled, reactants first, so it covers both sides whatever the second call left there. This
    // also happens when the products turn out empty.
    const std::vector<int> reactantCodes = writer.droppedConstraints();
    const std::string products = writer.componentsSmarts(reaction.products());
    const std::vector<int> productCodes = writer.droppedConstraints();
    writer.clearDroppedCodes();
    for (const std::vector<int>* codes : {&reactantCodes, &productCodes})
        for (int code : *codes)
            writer.recordDroppedCode(code);
    if (products.empty())
        return {};
    return reactants + ">>" + products;
}

std::pair<std::string, std::string> splitSmirks(std::string text)
{
    // Whitespace goes first, so "> >" also counts as an arrow.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](unsigned char c) { return std::isspace(c) != 0; }),
               text.end());
    const std::size_t arrow = text.find(">>");
    if (arrow == std::string::npos || text.find(">>", arrow + 2) != std::string::npos)
        return {};
    return {text.substr(0, arrow), text.substr(arrow + 2)};
}

std::vector<std::string> reactantsSmartsFromSmirks(const std::string& smirks)
{
    return splitAtDots(splitSmirks(smirks).first);
}

std::vector<std::string> productsSmartsFromSmirks(const std::string& smirks)
{
    return splitAtDots(splitSmirks(smirks).second);
}
