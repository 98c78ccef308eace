/*
 * Reads pasted text into query structures and reactions. A structure text is parsed as SMARTS
 * first, and a molecule is read in addition only if the text passes the tests for a plain
 * structure. SMIRKS text is split into its reactant and product texts, each goes through that same
 * structure reading, and the finished reaction is laid out as a last step. Failure is returned as
 * an empty result.
 */
#include "sketcher/SketcherClipboard.h"

#include "canvas/DiagramClipboard.h"
#include "molfiles/GenericReaction.h"
#include "molfiles/Smirks.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "smarts/SmartsReader.h"

#include <QClipboard>
#include <QGuiApplication>

#include <boost/make_shared.hpp>

#include <cfloat>

std::string clipboardText()
{
    // Reads the ordinary copy-and-paste buffer, not the separate mouse selection that some
    // platforms keep.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {};
    return clipboard->text(QClipboard::Clipboard).toStdString();
}

QueryBuildOptions pastedQueryOptions()
{
    return QueryBuildOption::SketcherStructure;
}

StructureText readStructureText(const std::string& text)
{
    return readStructureText(text, pastedSmilesMolecule);
}

StructureText
readStructureText(const std::string& text,
                  const std::function<corvane::MoleculePtr(const std::string&)>& readMolecule)
{
    StructureText read;
    read.query = parseSmartsQuery(text);
    if (!read.query)
        return read;
    // A text with exactly the maximum number of atoms still passes. The count is stored before the
    // query is dropped, so a caller can tell a structure that is too large from text that did not
    // parse, where it stays 0.
    if (boost::num_vertices(read.query->graph()) > maximumStructureAtoms()) {
        read.refusedAtomCount = boost::num_vertices(read.query->graph());
        read.query.reset();
        return read;
    }
    // The toolkit reading lays the molecule out, so it is made only when it would be shown.
    if (!hasSmartsOnlyFeatures(text) && isValidSmarts(text) && isSketchableQuery(*read.query))
        read.molecule = readMolecule(text);
    // The molecule can be null while the query is set; the query is then the only result to show.
    return read;
}

std::shared_ptr<GenericReaction> reactionFromSmirks(const std::string& text)
{
    const std::vector<std::string> reactantTexts = reactantsSmartsFromSmirks(text);
    const std::vector<std::string> productTexts = productsSmartsFromSmirks(text);
    if (reactantTexts.empty() || productTexts.empty())
        return {};

    auto reaction = std::make_shared<GenericReaction>();
    // One component per text; false when a text is no SMARTS.
    auto addComponents = [&](const std::vector<std::string>& texts, bool reactants) {
        for (const std::string& componentText : texts) {
            // An empty piece ("C..C", ">>C") names no component.
            if (componentText.empty())
                return false;
            // A component above the atom limit also comes back without a query, so it rejects the
            // whole reaction just as unreadable text does.
            const StructureText read = readStructureText(componentText);
            if (!read.query)
                return false;
            // The toolkit's own reading: the copy kept for pastes goes through the byte stream,
            // which has no room for the map numbers.
            const corvane::MoleculePtr molecule =
                read.molecule ? moleculeFromSmiles(componentText) : corvane::MoleculePtr();
            // Should the second reading give no molecule, the component falls back on the parsed
            // query.
            const SubstructureSearchQuery component =
                molecule ? SubstructureSearchQuery(*molecule, QueryBuildOption::ReactionPaste)
                         : *read.query;
            if (reactants)
                reaction->addReactant(component);
            else
                reaction->addProduct(component);
        }
        return true;
    };
    // Reactants are read first, and a failure there skips the products. The partly filled reaction
    // is dropped, so a caller gets all components or none.
    if (!addComponents(reactantTexts, true) || !addComponents(productTexts, false))
        return {};
    layOutReactionComponents(*reaction);
    return reaction;
}

std::shared_ptr<GenericReaction> pasteSmirksFromText()
{
    return reactionFromSmirks(clipboardText());
}

void layOutReactionComponents(GenericReaction& reaction)
{
    for (SubstructureSearchQuery* component : reaction.components()) {
        // The converter works on a shared pointer while the reaction hands out plain ones, so a
        // copy is laid out and its value assigned back into the component.
        auto copy = boost::make_shared<SubstructureSearchQuery>(*component);
        QueryMoleculeConverter converter(copy);
        converter.generateCoordinates();
        *component = *copy;
        // One defined position is enough to keep the generated layout.
        if (hasAnyDefinedPosition(*component))
            continue;
        for (const QueryAtomPtr& atom : queryAtomList(*component))
            atom->setPosition(corvane::XYCoordinate(0.0f, 0.0f));
    }
}
