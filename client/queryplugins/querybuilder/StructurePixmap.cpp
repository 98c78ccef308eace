#include "querybuilder/StructurePixmap.h"

#include "canvas/MoleculeImageRenderer.h"
#include "chemistry/Molecule.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileRecord.h"
#include "molfiles/ToolkitConversion.h"
#include "query/SubstructureSearchQuery.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "smarts/SmartsReader.h"

#include <sstream>
#include <string>

namespace {

/// The text read as one molfile record; empty when it is none or its table does not read.
corvane::MoleculePtr moleculeFromMolfileText(const std::string& text)
{
    try {
        std::istringstream input(text + '\n');
        MolfileReader reader;
        MolfileRecord record;
        return reader.readRecord(record, input).molecule();
    } catch (...) {
        // A malformed field makes the reader throw; such a text simply gives no picture.
        return {};
    }
}

/// Plain SMILES that the molecule sketcher could draw is shown as a molecule, any other query
/// as a query.
bool drawnAsMolecule(const std::string& text, const SubstructureSearchQuery* query)
{
    if (!query)
        return true;
    return !hasSmartsOnlyFeatures(text) && isValidSmarts(text) && isSketchableQuery(*query);
}

} // namespace

QPixmap structurePixmap(const QString& text, QSize size)
{
    try {
        MoleculeImageRenderer renderer;
        renderer.setOrientation(2);

        const std::string utf8 = text.toStdString();
        const boost::shared_ptr<SubstructureSearchQuery> query = parseSmartsQuery(utf8);
        if (drawnAsMolecule(utf8, query.get())) {
            corvane::MoleculePtr molecule = moleculeFromSmiles(utf8);
            if (!molecule)
                molecule = moleculeFromMolfileText(utf8);
            if (!molecule)
                return {};
            return renderer.renderMolecule(molecule, size);
        }

        QueryMoleculeConverter converter(query);
        converter.generateCoordinates();
        return renderer.renderQuery(query, size);
    } catch (...) {
        // Neither reading nor drawing may take the caller down with it.
        return {};
    }
}
