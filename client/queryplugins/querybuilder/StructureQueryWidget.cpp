#include "querybuilder/StructureQueryWidget.h"

#include "querybuilder/SmartsHierarchySelectionWidget.h"
#include "querybuilder/StructurePixmap.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/DiagramClipboard.h"
#include "chemistry/Molecule.h"
#include "molfiles/EitherStereo.h"
#include "molfiles/MolfileRecord.h"
#include "molfiles/MolfileWriter.h"
#include "molfiles/QueryMolfileWriter.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryGraphOperations.h"
#include "query/SubstructureSearchQuery.h"
#include "querydocs/FieldTypes.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/QueryMoleculeConverter.h"
#include "sketcher/QuerySketcherWidget.h"
#include "sketcher/SketcherClipboard.h"
#include "smarts/SmartsReader.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

namespace QueryDisplay {

using CorvaneQuery::QueryOperator;

namespace {

enum Page
{
    MoleculePage = 0,
    QueryPage = 1,
    HierarchyPage = 2,
};

QString base64(const std::string& text)
{
    return QString::fromLatin1(QByteArray::fromStdString(text).toBase64());
}

/// A copy of the laid-out molecule that the row drawing has of the same text; empty when it
/// draws it as a query or not at all.
corvane::MoleculePtr rowMolecule(const StructureDrawing& drawing)
{
    const boost::shared_ptr<const corvane::Molecule> shown = drawing.molecule();
    return shown ? corvane::MoleculeText::toMolecule(corvane::MoleculeText::fromMolecule(*shown))
                 : corvane::MoleculePtr();
}

corvane::MoleculePtr rowMolecule(const QString& text)
{
    return rowMolecule(*recentStructureDrawing(text));
}

} // namespace

StructureQueryWidget::StructureQueryWidget(CorvaneQuery::QueryItem* criterion, bool smartsEnabled,
                                           const QString& structureQueryOutput,
                                           const std::vector<int>& supportedOperators,
                                           QWidget* parent)
    : QueryEditor(criterion, parent), m_smartsEnabled(smartsEnabled),
      m_structureQueryOutput(structureQueryOutput), m_supportedOperators(supportedOperators)
{
    buildForm();
    m_pages = new QStackedWidget(m_centralWidget);
    m_pages->setObjectName(QStringLiteral("Stack"));
    m_centralWidget->layout()->addWidget(m_pages);
    m_moleculeSketcher = new ChemistrySketcherWidget(this);
    m_moleculeSketcher->setObjectName(QStringLiteral("Sketcher"));
    m_querySketcher = new QuerySketcherWidget(new ChemicalDiagramWidget(), this);
    m_querySketcher->setObjectName(QStringLiteral("Query"));
    m_hierarchySelection = new SmartsHierarchySelectionWidget(this);
    m_pages->addWidget(m_moleculeSketcher);
    m_pages->addWidget(m_querySketcher);
    m_pages->addWidget(m_hierarchySelection);

    m_predefinedAvailable = m_hierarchySelection->hierarchyCount() != 0;
    if (m_predefinedAvailable)
        connect(m_libraryRadioButton, &QRadioButton::released, this,
                &StructureQueryWidget::switchToPredefinedSelector);
    else
        m_libraryRadioButton->setEnabled(false);
    connect(m_userDefinedRadioButton, &QRadioButton::released, this,
            &StructureQueryWidget::switchToUserDefinedSelector);

    m_moleculeSketcher->diagramWidget()->setShowPasteErrors(false);
    m_querySketcher->diagramWidget()->setShowPasteErrors(false);
    m_querySketcher->setLinkerToolsHidden(true);
    m_querySketcher->setParentlessMessageBoxes(true);

    loadCriterion();
    m_openedHistories = histories();
    connect(m_modeComboBox, &QComboBox::currentIndexChanged, this,
            &StructureQueryWidget::queryModeChanged);
}

std::array<int, 4> StructureQueryWidget::histories() const
{
    const ChemicalDiagramWidget* molecule = m_moleculeSketcher->diagramWidget();
    const ChemicalDiagramWidget* query = m_querySketcher->diagramWidget();
    return {molecule->historySize(), molecule->historyIndex(), query->historySize(),
            query->historyIndex()};
}

std::array<std::uint64_t, 2> StructureQueryWidget::dataRevisions() const
{
    return {m_moleculeSketcher->diagramWidget()->dataRevision(),
            m_querySketcher->diagramWidget()->dataRevision()};
}

bool StructureQueryWidget::edited() const
{
    // A source that takes molfiles gets the molfile of the structure written with it.
    return QueryEditor::edited() || histories() != m_openedHistories ||
           m_structureQueryOutput == QLatin1String("molfile");
}

StructureQueryWidget::~StructureQueryWidget() = default;

void StructureQueryWidget::buildForm()
{
    setUpForm(QStringLiteral("StructureQueryWidget"), 204, 250);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setMinimumSize(0, 250);
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_modeComboBox = new QComboBox(this);
    m_modeComboBox->setObjectName(QStringLiteral("modeComboBox"));
    column->addWidget(m_modeComboBox);
    auto* similarityRow = new QHBoxLayout();
    similarityRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_similarityLabel = new QLabel(tr("Similarity:"), this);
    m_similarityLabel->setObjectName(QStringLiteral("label"));
    m_similarityLabel->setEnabled(false);
    similarityRow->addWidget(m_similarityLabel);
    m_similaritySpinBox = new QDoubleSpinBox(this);
    m_similaritySpinBox->setObjectName(QStringLiteral("similaritySpinBox"));
    m_similaritySpinBox->setEnabled(false);
    m_similaritySpinBox->setRange(0.0, 1.0);
    m_similaritySpinBox->setSingleStep(0.01);
    m_similaritySpinBox->setDecimals(2);
    m_similaritySpinBox->setValue(0.7);
    // The shown text is saved and read back as a number, so it must not follow the user's
    // locale ("0,70" would read as 0).
    m_similaritySpinBox->setLocale(QLocale::c());
    similarityRow->addWidget(m_similaritySpinBox);
    column->addLayout(similarityRow);
    auto* inputLabel = new QLabel(tr("Input Method:"), this);
    inputLabel->setObjectName(QStringLiteral("label_2"));
    column->addWidget(inputLabel);
    m_userDefinedRadioButton = new QRadioButton(tr("User Defined"), this);
    m_userDefinedRadioButton->setObjectName(QStringLiteral("userDefinedRadioButton"));
    m_userDefinedRadioButton->setChecked(true);
    column->addWidget(m_userDefinedRadioButton);
    m_libraryRadioButton = new QRadioButton(tr("Library"), this);
    m_libraryRadioButton->setObjectName(QStringLiteral("libraryRadioButton"));
    column->addWidget(m_libraryRadioButton);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    outer->addLayout(column);
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("centralWidget"));
    m_centralWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* pageLayout = new QVBoxLayout(m_centralWidget);
    pageLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    pageLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_centralWidget);
}

bool StructureQueryWidget::usesQuerySketcher(int queryOperator) const
{
    return m_smartsEnabled &&
           (queryOperator == CorvaneQuery::IN || queryOperator == CorvaneQuery::NOTIN);
}

void StructureQueryWidget::applyPageRule(int queryOperator)
{
    const bool similarity = queryOperator == CorvaneQuery::LIKE;
    m_similarityLabel->setEnabled(similarity);
    m_similaritySpinBox->setEnabled(similarity);
    m_userDefinedRadioButton->setChecked(true);
    if (!usesQuerySketcher(queryOperator)) {
        m_pages->setCurrentIndex(MoleculePage);
        m_libraryRadioButton->setEnabled(false);
    } else {
        m_pages->setCurrentIndex(QueryPage);
        m_libraryRadioButton->setEnabled(m_predefinedAvailable);
    }
}

void StructureQueryWidget::queryModeChanged(int index)
{
    if (m_fillingMatchTypes)
        return;
    const int fromPage = m_pages->currentIndex();
    const int queryOperator = operatorOfEntry(m_modeComboBox, index);
    applyPageRule(queryOperator);
    carryDrawing(fromPage);
    // The page has left the library: what is saved from now on is the drawing.
    if (criterion()->fieldType() == CorvaneQuery::PREDEFINED)
        writeFieldType(CorvaneQuery::STRUCTURE);
}

void StructureQueryWidget::carryDrawing(int fromPage)
{
    const int toPage = m_pages->currentIndex();
    if (fromPage == toPage || (fromPage != MoleculePage && fromPage != QueryPage))
        return;
    if (toPage == QueryPage) {
        if (const QString smiles = queryText(CorvaneQuery::EQ, false); !smiles.isEmpty())
            showInQuerySketcher(smiles);
        return;
    }
    // A query that the molecule sketcher can draw goes over: by its SMARTS when that reads as
    // SMILES, else atom by atom. Any other (constraints no molecule has) leaves the molecule
    // sketcher as it was.
    const boost::shared_ptr<SubstructureSearchQuery> query = m_querySketcher->query();
    if (!query || !isSketchableQuery(*query))
        return;
    if (showInMoleculeSketcher(queryText(CorvaneQuery::IN, false)))
        return;
    corvane::AtomBondMap map;
    if (const corvane::MoleculePtr molecule = queryToMolecule(map, *query))
        m_moleculeSketcher->setMolecule(molecule);
}

void StructureQueryWidget::switchToPredefinedSelector()
{
    m_pages->setCurrentIndex(HierarchyPage);
    writeFieldType(CorvaneQuery::PREDEFINED);
}

void StructureQueryWidget::switchToUserDefinedSelector()
{
    m_pages->setCurrentIndex(QueryPage);
    writeFieldType(CorvaneQuery::STRUCTURE);
}

void StructureQueryWidget::setMatchTypes(const QList<CorvaneQuery::OperatorChoice>& choices,
                                         int queryOperator)
{
    m_fillingMatchTypes = true;
    m_modeComboBox->clear();
    int selected = 0;
    for (const CorvaneQuery::OperatorChoice& choice : choices) {
        const int code = int(choice.queryOperator);
        if (!m_supportedOperators.empty() &&
            std::find(m_supportedOperators.begin(), m_supportedOperators.end(), code) ==
                m_supportedOperators.end())
            continue;
        m_modeComboBox->addItem(choice.label, code);
        if (code == queryOperator)
            selected = m_modeComboBox->count() - 1;
    }
    m_modeComboBox->setCurrentIndex(m_modeComboBox->count() ? selected : -1);
    m_fillingMatchTypes = false;
    const int code = m_modeComboBox->count() ? operatorOfEntry(m_modeComboBox, selected) : 0;
    applyPageRule(code);
    // A library criterion stays on the library while its match type still allows one.
    if (criterion()->fieldType() == CorvaneQuery::PREDEFINED && usesQuerySketcher(code)) {
        m_pages->setCurrentIndex(HierarchyPage);
        m_libraryRadioButton->setChecked(true);
    }
}

void StructureQueryWidget::loadCriterion()
{
    CorvaneQuery::QueryItem* item = criterion();
    setMatchTypes(CorvaneQuery::operatorChoices(CorvaneQuery::STRUCTURE),
                  int(item->queryOperator()));
    const QVariantList values = item->values();
    if (item->fieldType() == CorvaneQuery::PREDEFINED) {
        m_hierarchySelection->setCheckedSmarts(values);
        m_pages->setCurrentIndex(HierarchyPage);
        m_libraryRadioButton->setChecked(true);
        return;
    }
    if (values.isEmpty())
        return;
    setQueryText(values.first().toString(), int(item->queryOperator()));
    if (values.size() >= 2)
        m_similaritySpinBox->setValue(values.at(1).toString().toDouble());
}

void StructureQueryWidget::markLoaded(const QString& text, int queryOperator)
{
    m_loadedText = text;
    m_loadedOperator = queryOperator;
    m_loadedRevisions = dataRevisions();
}

bool StructureQueryWidget::drawingAsLoaded(int queryOperator) const
{
    if (!m_loadedText || queryOperator != m_loadedOperator ||
        criterion()->fieldType() != CorvaneQuery::STRUCTURE)
        return false;
    // Every edit of a drawing is a step of its undo history that gives it a new revision; an
    // undo back to the drawing as loaded brings its revision back.
    return m_loadedRevisions == dataRevisions();
}

void StructureQueryWidget::setQueryText(const QString& text, int queryOperator)
{
    m_loadedText.reset();
    if (!usesQuerySketcher(queryOperator)) {
        if (showInMoleculeSketcher(text))
            markLoaded(text, queryOperator);
        return;
    }
    // The text is written again only where it means the drawing to every reader: as SMARTS it
    // finds what it drew (a Kekulé ring handed in as SMILES reads as aliphatic SMARTS, and does
    // not), and no chiral atom with its hydrogen opens it.
    bool textMeansDrawing = false;
    if (showInQuerySketcher(text, &textMeansDrawing) && textMeansDrawing &&
        !opensWithChiralHydrogenAtom(text.toStdString()))
        markLoaded(text, queryOperator);
}

bool StructureQueryWidget::showInMoleculeSketcher(const QString& text)
{
    corvane::MoleculePtr molecule = rowMolecule(text);
    if (!molecule)
        molecule = moleculeFromSmiles(text.toStdString());
    if (!molecule) {
        // An unreadable text leaves no earlier drawing behind to be saved in its place.
        m_moleculeSketcher->diagramWidget()->clear();
        return false;
    }
    // What the text leaves open stays open, not E or Z as the layout happens to draw it.
    openUnstatedDoubleBonds(*molecule);
    m_moleculeSketcher->setMolecule(molecule);
    return true;
}

bool StructureQueryWidget::showInQuerySketcher(const QString& text, bool* textMeansDrawing)
{
    // The stored structure is where the drawing starts: unlike a paste, its loading is no undo
    // step, so undo never leads back to an empty drawing.
    const std::string structure = text.toStdString();
    // The row's drawing of the text, asked only when the text is shown as a molecule.
    std::shared_ptr<const StructureDrawing> drawing;
    const StructureText read = readStructureText(
        structure, [&text, &drawing](const std::string& smiles) -> corvane::MoleculePtr {
            std::shared_ptr<const StructureDrawing> row = recentStructureDrawing(text);
            if (corvane::MoleculePtr molecule = rowMolecule(*row)) {
                drawing = std::move(row);
                return molecule;
            }
            return pastedSmilesMolecule(smiles);
        });
    if (!read.query) {
        // No box: this editor shows no paste errors, and a script must not wait for an answer.
        ChemicalDiagramWidget* diagram = m_querySketcher->diagramWidget();
        diagram->clear();
        diagram->structureEdited();
        return false;
    }
    if (read.molecule) {
        // The drawing of the text keeps its answer: a later open asks it again.
        if (textMeansDrawing)
            *textMeansDrawing = drawing ? drawing->smartsFindsMolecule()
                                        : smartsFindsMolecule(structure, *read.molecule);
        m_querySketcher->setQuery(read.molecule, pastedQueryOptions());
        return true;
    }
    if (textMeansDrawing)
        *textMeansDrawing = true;
    QueryMoleculeConverter(read.query).generateCoordinates();
    ChemicalDiagramWidget* diagram = m_querySketcher->diagramWidget();
    diagram->setQuery(read.query, 1);
    diagram->structureEdited();
    return true;
}

QString StructureQueryWidget::queryText(int queryOperator, bool molfile) const
{
    const auto moleculeText = [this, molfile]() -> QString {
        const corvane::MoleculePtr molecule = m_moleculeSketcher->molecule();
        if (!molecule)
            return {};
        if (!molfile)
            return QString::fromStdString(moleculeToSmiles(molecule, 125));
        MolfileRecord record;
        record.setMolecule(molecule);
        std::ostringstream text;
        MolfileWriter().writeRecord(record, text, true);
        return base64(text.str());
    };
    switch (queryOperator) {
    case CorvaneQuery::EQ:
    case CorvaneQuery::LIKE:
        return moleculeText();
    case CorvaneQuery::IN:
    case CorvaneQuery::NOTIN: {
        if (criterion()->fieldType() == CorvaneQuery::PREDEFINED)
            return m_hierarchySelection->checkedSmartsNames().join(QStringLiteral(", "));
        if (!m_smartsEnabled)
            return moleculeText();
        const boost::shared_ptr<SubstructureSearchQuery> query = m_querySketcher->query();
        if (!query)
            return {};
        if (molfile)
            return base64(writeQueryMolfileV2000(*query));
        std::string report;
        return QString::fromStdString(m_querySketcher->smarts(report));
    }
    default:
        return {};
    }
}

void StructureQueryWidget::saveQuery()
{
    const int queryOperator =
        m_modeComboBox->count() ? int(currentOperator(m_modeComboBox)) : int(CorvaneQuery::EQ);
    CorvaneQuery::QueryItem* item = criterion();
    item->setQueryOperator(QueryOperator(queryOperator));
    // An untouched drawing is saved as the text it was loaded from: writing and reading it
    // again would give the same structure, at the cost of a new picture for a large one.
    QVariantList values{drawingAsLoaded(queryOperator) ? *m_loadedText
                                                       : queryText(queryOperator, false)};
    if (m_similaritySpinBox->isEnabled())
        values.append(m_similaritySpinBox->text());
    if (m_structureQueryOutput == QLatin1String("molfile"))
        values.append(queryText(queryOperator, true));
    item->setValues(values);
}

QStringList StructureQueryWidget::queryParts()
{
    saveQuery();
    const CorvaneQuery::QueryItem* item = criterion();
    const QVariantList values = item->values();
    float threshold = 0;
    if (item->queryOperator() == CorvaneQuery::LIKE && values.size() > 1)
        threshold = values.at(1).toString().toFloat();
    QStringList parts{values.value(0).toString(),
                      CorvaneQuery::operatorToString(item->queryOperator()),
                      QStringLiteral("%1").arg(threshold),
                      item->fieldType() == CorvaneQuery::PREDEFINED ? QStringLiteral("PREDEFINED")
                                                                    : QStringLiteral("SMARTS")};
    if (m_structureQueryOutput == QLatin1String("molfile") && !values.isEmpty())
        parts.append(values.last().toString());
    return parts;
}

void StructureQueryWidget::setQueryParts(const QStringList& parts)
{
    if (parts.size() < 3)
        return;
    CorvaneQuery::QueryItem* item = criterion();
    item->setQueryOperator(CorvaneQuery::operatorFromString(parts.at(1)));
    item->setValues({parts.at(0), parts.at(2).toDouble()});
    // A fourth entry names the kind; a stored drawing does not stay a library criterion.
    if (parts.size() > 3)
        item->setFieldType(parts.at(3) == QLatin1String("PREDEFINED") ? CorvaneQuery::PREDEFINED
                                                                      : CorvaneQuery::STRUCTURE);
    loadCriterion();
}

void writeStructureCriterion(CorvaneQuery::QueryItem& criterion, bool smartsEnabled,
                             const QString& structureQueryOutput,
                             const std::vector<int>& supportedOperators)
{
    if (criterion.fieldType() == CorvaneQuery::COMPOSITE) {
        QList<CorvaneQuery::QueryItem> alternatives = criterion.subItems();
        for (CorvaneQuery::QueryItem& alternative : alternatives)
            writeStructureCriterion(alternative, smartsEnabled, structureQueryOutput,
                                    supportedOperators);
        criterion.setSubItems(alternatives);
        return;
    }
    const int queryOperator = int(criterion.queryOperator());
    const bool structureMatch =
        queryOperator == CorvaneQuery::IN || queryOperator == CorvaneQuery::NOTIN ||
        queryOperator == CorvaneQuery::EQ || queryOperator == CorvaneQuery::LIKE;
    const bool offered = supportedOperators.empty() ||
                         std::find(supportedOperators.begin(), supportedOperators.end(),
                                   queryOperator) != supportedOperators.end();
    if (criterion.fieldType() != CorvaneQuery::STRUCTURE || !structureMatch || !offered ||
        criterion.values().isEmpty() || criterion.values().first().toString().isEmpty())
        return;
    // A new text is drawn and written once more, as its editor will draw it when opened: so that
    // opening the editor untouched writes what is written here (a molfile follows the drawing's
    // layout, and the new text may be laid out otherwise than the stored one).
    CorvaneQuery::QueryItem written = criterion;
    for (int pass = 0; pass < 3; ++pass) {
        const QString before = written.values().first().toString();
        StructureQueryWidget editor(&written, smartsEnabled, structureQueryOutput,
                                    supportedOperators);
        editor.saveQuery();
        // A text that no sketcher reads stays as stored: nothing is lost.
        if (written.values().isEmpty() || written.values().first().toString().isEmpty())
            return;
        if (written.values().first().toString() == before)
            break;
    }
    criterion = written;
}

} // namespace QueryDisplay
