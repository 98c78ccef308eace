// Clipboard text as the sketchers read it for a paste, without the widgets: SMARTS first, the
// atom bound, plain SMILES through the toolkit, else a molfile; a query gets the layout of its
// layout molecule. Seeds include structures at and beyond the bound.

#include "../LargeStructures.h"
#include "FuzzCore.h"
#include "FuzzSeeds.h"

#include "molfiles/MolfileReader.h"
#include "molfiles/OEMoleculeBridge.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"

#include <boost/graph/adjacency_list.hpp>

#include <string>

using namespace fuzz;

namespace {

using varnextest::repeated;

// Takes one text through the branch that fits it. A text that no parser accepts simply returns;
// only a molecule that was made is checked.
void readPastedText(const std::string& text)
{
    if (text.empty())
        return;
    if (const auto query = parseSmartsQuery(text)) {
        // The size is tested on the parsed query, before a molecule is made or laid out, so an
        // oversized text costs little more than its parse.
        if (boost::num_vertices(query->graph()) > maximumStructureAtoms())
            return;
        if (!hasSmartsOnlyFeatures(text) && isValidSmarts(text) && isSketchableQuery(*query)) {
            if (const auto molecule = moleculeFromSmiles(text)) {
                requireConsistent(*molecule);
                // The molecule is held to three times the bound that the query graph has just
                // passed, so it may have more atoms than the query has vertices.
                if (molecule->atomCount() > 3 * maximumStructureAtoms())
                    fail("a molecule beyond the bound was read: " + text.substr(0, 80));
            }
            return;
        }
        corvane::AtomBondMap map;
        if (const auto layout = queryToMolecule(map, *query)) {
            generate2DCoordinates(*layout);
            requireConsistent(*layout);
        }
        return;
    }
    // Reached only when the text is not SMARTS. The molfile reader gets the text even if the
    // SMILES reader accepted it.
    if (const auto molecule = moleculeFromSmiles(text))
        requireConsistent(*molecule);
    if (const auto molecule = moleculeFromMolfile(stripMolfileTrailer(text))) {
        // Positions given by the file are kept; a layout is generated only when none is defined.
        if (!molecule->hasAnyDefinedPosition())
            generate2DCoordinates(*molecule);
        requireConsistent(*molecule);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Reader reader;
    reader.name = "clipboard_text";
    // A file that cannot be opened gives no entries, and the run then rests on the seeds written
    // out below.
    for (const std::string& smiles : firstFields("/usr/share/RDKit/Data/NCI/first_5K.smi", 200))
        reader.seeds.push_back(smiles);
    for (const std::string& record : sdRecords("/usr/share/RDKit/Data/NCI/first_200.props.sdf", 20))
        reader.seeds.push_back(record);
    reader.seeds.push_back("n1ccccc1");
    reader.seeds.push_back("[C,N]1CC[C;R]CC1");
    // One unit has nine heavy atoms (six in the ring, then C, O and N), so 100 units and the last
    // C make 901 and 222 units make 1999.
    reader.seeds.push_back(repeated("c1ccc(cc1)C(=O)N", 100, "C"));
    reader.seeds.push_back(repeated("c1ccc(cc1)C(=O)N", 222, "C"));
    reader.seeds.push_back(repeated("C", 2001, ""));
    reader.seeds.push_back(repeated("C", 12000, ""));
    reader.seeds.push_back(repeated("[C,N]", 2001, ""));
    reader.dictionary = {"(",     ")", "1",  "%10",   "c1ccc(cc1)", "C(=O)N", "[nH]",
                         "=",     "#", "@",  "@@",    "/",          "\\",     ".",
                         "[C,N]", ";", "$(", "V2000", "M  END",     "$$$$",   "999"};
    reader.read = readPastedText;
    return run(argc, argv, reader);
}
