/*
 * Writes several queries as one SMARTS text joined by ".", and gives an empty text when there are
 * no components or one of them cannot be written.
 */
#include "smarts/SmartsWriter.h"

#include "query/SubstructureSearchQuery.h"

std::string SmartsWriter::componentsSmarts(const std::vector<SubstructureSearchQuery>& components)
{
    clearDroppedCodes();
    std::string text;
    std::vector<int> codes;
    bool complete = !components.empty();
    for (const SubstructureSearchQuery& component : components) {
        const std::string smarts = querySmarts(component);
        const std::vector<int> dropped = droppedConstraints();
        codes.insert(codes.end(), dropped.begin(), dropped.end());
        if (smarts.empty()) {
            complete = false;
            break;
        }
        if (!text.empty())
            text += '.';
        text += smarts;
    }
    // Codes gathered so far are recorded on failure too, including those of the component that
    // failed.
    clearDroppedCodes();
    for (int code : codes)
        recordDroppedCode(code);
    return complete ? text : std::string();
}
