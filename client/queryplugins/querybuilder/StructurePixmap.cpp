#include "querybuilder/StructurePixmap.h"

#include "canvas/MoleculeImageRenderer.h"
#include "chemistry/Molecule.h"
#include "chemistry/MoleculeGraph.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileRecord.h"
#include "molfiles/ToolkitConversion.h"
#include "query/AtomConstraints.h"
#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"
#include "query/SubstructureSearcher.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "smarts/SmartsReader.h"

#include <boost/graph/adjacency_list.hpp>

#include <QList>

#include <sstream>
#include <string>
#include <utility>

namespace {

/// The text read as one molfile record; empty when it is none or its table does not read.
corvane::MoleculePtr moleculeFromMolfileText(const std::string& text)
{
    try {
        std::istringstream input(text + '\n');
        MolfileReader reader;
        MolfileRecord record;
        corvane::MoleculePtr molecule = reader.readRecord(record, input).molecule();
        if (molecule && molecule->atomCount() > maximumStructureAtoms())
            return {};
        return molecule;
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

/// Query atoms that are not plain hydrogens: the sketchers write the hydrogens they show as atoms
/// of their own, which the bound on a paste did not count.
std::size_t heavyQueryAtoms(const SubstructureSearchQuery& query)
{
    std::size_t count = 0;
    for (const std::size_t vertex : corvane::vertexRange(query.graph())) {
        const auto& atom = corvane::graphVertex(query.graph(), vertex);
        const auto elements = atom ? findAtomConstraints<ElementTypeConstraint>(*atom)
                                   : std::vector<boost::shared_ptr<ElementTypeConstraint>>();
        const bool hydrogen = elements.size() == 1 && elements.front()->matchMode() == 0 &&
                              elements.front()->elementTypes() ==
                                  std::vector<corvane::ElementType>{corvane::Hydrogen};
        if (!hydrogen)
            ++count;
    }
    return count;
}

} // namespace

StructureDrawing::StructureDrawing(const QString& text) : m_text(text)
{
    try {
        const std::string utf8 = text.toStdString();
        const boost::shared_ptr<SubstructureSearchQuery> query = parseSmartsQuery(utf8);
        if (drawnAsMolecule(utf8, query.get())) {
            m_molecule = moleculeFromSmiles(utf8);
            if (!m_molecule)
                m_molecule = moleculeFromMolfileText(utf8);
            return;
        }
        if (boost::num_vertices(query->graph()) > 3 * maximumStructureAtoms() ||
            heavyQueryAtoms(*query) > maximumStructureAtoms())
            return;
        QueryMoleculeConverter converter(query);
        converter.generateCoordinates();
        m_query = query;
    } catch (...) {
        // Neither reading may take the caller down with it.
        m_molecule.reset();
        m_query.reset();
    }
}

QPixmap StructureDrawing::pixmap(QSize size) const
{
    if (isNull())
        return {};
    // The structure never changes after construction, so a picture of one size stays right.
    if (!m_lastPicture.isNull() && size == m_lastSize)
        return m_lastPicture;
    try {
        MoleculeImageRenderer renderer;
        renderer.setOrientation(2);
        // A single atom or a small group keeps the size of its labels in the sketcher.
        renderer.setMaximumScale(1.0);
        m_lastPicture = m_molecule ? renderer.renderMolecule(m_molecule, size)
                                   : renderer.renderQuery(m_query, size);
        m_lastSize = size;
        return m_lastPicture;
    } catch (...) {
        return {};
    }
}

bool StructureDrawing::smartsFindsMolecule() const
{
    if (!m_smartsFindsMolecule) {
        // The sketcher shows a copy through the byte stream: the answer is the copy's.
        const corvane::MoleculePtr shown =
            m_molecule ? corvane::MoleculeText::toMolecule(
                             corvane::MoleculeText::fromMolecule(*m_molecule))
                       : corvane::MoleculePtr();
        m_smartsFindsMolecule = shown && ::smartsFindsMolecule(m_text.toStdString(), *shown);
    }
    return *m_smartsFindsMolecule;
}

bool smartsFindsMolecule(const std::string& text, const corvane::Molecule& molecule)
{
    try {
        const boost::shared_ptr<SubstructureSearchQuery> query = parseSmartsQuery(text);
        if (!query)
            return false;
        ++smartsFindsMoleculeSearches();
        SubstructureSearcher searcher;
        searcher.setMaxMatches(1);
        return !searcher.search(molecule, query).empty();
    } catch (...) {
        return false;
    }
}

std::size_t& smartsFindsMoleculeSearches()
{
    static std::size_t searches = 0;
    return searches;
}

std::shared_ptr<const StructureDrawing> recentStructureDrawing(const QString& text)
{
    constexpr qsizetype kept = 16;
    static QList<std::pair<QString, std::shared_ptr<const StructureDrawing>>> recent;
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (recent.at(i).first == text) {
            recent.move(i, 0);
            return recent.first().second;
        }
    }
    recent.prepend({text, std::make_shared<const StructureDrawing>(text)});
    if (recent.size() > kept)
        recent.removeLast();
    return recent.first().second;
}

QPixmap structurePixmap(const QString& text, QSize size)
{
    return StructureDrawing(text).pixmap(size);
}
