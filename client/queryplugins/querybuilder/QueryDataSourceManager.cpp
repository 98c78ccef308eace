/*
 * Keeps a record of settings for each loaded data source and passes questions about the current
 * source on to the property manager, which shows the trees. loadSourceDetails adds a source to
 * both sides in the same call, so an index from currentSourceIndex also selects the record in
 * m_sources. Setters find the record by name, most getters by index. A failed lookup is no error:
 * setters do nothing and getters return false, empty or null values.
 */
#include "querybuilder/QueryDataSourceManager.h"

#include "querybuilder/PropertySearchModel.h"
#include "querybuilder/PropertyStackWidget.h"
#include "querybuilder/PropertyTabWidget.h"
#include "querydocs/OperatorChoices.h"

namespace CorvaneQuery {

namespace {

std::vector<int> structureOperatorCodes()
{
    std::vector<int> codes;
    for (const OperatorChoice& choice : structureOperatorChoices())
        codes.push_back(choice.queryOperator);
    return codes;
}

} // namespace

// A new source starts with the output type "smarts" and the codes of all structure operator
// choices; setStructureQueryOutput and setSupportedCompTerms replace these defaults.
QueryDataSource::QueryDataSource(const QString& name, bool isAggregate, bool smartsEnabled)
    : isAggregate(isAggregate), smartsEnabled(smartsEnabled),
      structureQueryOutput(QStringLiteral("smarts")), supportedOperators(structureOperatorCodes()),
      propertyModel(new PropertySearchModel()), name(name)
{
}

QueryDataSource::~QueryDataSource()
{
    // The model survives until control returns to the event loop, so code still running in the
    // current call can reach it.
    propertyModel->deleteLater();
}

// The mode matters only here; all later calls go through the PropertyManager interface.
QueryDataSourceManager::QueryDataSourceManager(int displayMode, QObject* parent) : QObject(parent)
{
    if (displayMode != 0)
        m_propertyManager = new PropertyStackWidget();
    else
        m_propertyManager = new PropertyTabWidget();
}

QueryDataSourceManager::~QueryDataSourceManager() = default;

bool QueryDataSourceManager::setCurrentSource(const QString& name)
{
    return m_propertyManager->setCurrentSource(name);
}

QString QueryDataSourceManager::currentSourceName() const
{
    return m_propertyManager->currentSourceName();
}

int QueryDataSourceManager::currentSourceIndex() const
{
    return m_propertyManager->currentSourceIndex();
}

void QueryDataSourceManager::loadSourceDetails(const QString& sourceName,
                                               const QString& propertyDetails, bool isAggregate,
                                               bool smartsEnabled)
{
    auto source = std::make_shared<QueryDataSource>(sourceName, isAggregate, smartsEnabled);
    // The model is filled before it gets a page, so the page is created over a model that has been
    // loaded.
    loadPropertyDetailsXml(source->propertyModel, propertyDetails);
    m_propertyManager->addSource(sourceName, source->propertyModel);
    // Appending keeps the record's position equal to that of the page just added. Inserting or
    // sorting on one side alone would make index lookups return another source's settings.
    m_sources.append(std::move(source));
}

void QueryDataSourceManager::setStructureQueryOutput(const QString& sourceName,
                                                     const QString& outputType)
{
    if (QueryDataSource* source = sourceNamed(sourceName))
        source->structureQueryOutput = outputType;
}

void QueryDataSourceManager::setAggregationLevelsForSource(const QString& sourceName,
                                                           const QStringList& levels)
{
    if (QueryDataSource* source = sourceNamed(sourceName))
        source->aggregationLevels = levels;
}

void QueryDataSourceManager::setTelvaraSearchable(const QString& sourceName, bool searchable)
{
    if (QueryDataSource* source = sourceNamed(sourceName))
        source->telvaraSearchable = searchable;
}

// Replaces the whole operator list, including the defaults; an empty vector leaves the source with
// no operators.
void QueryDataSourceManager::setSupportedCompTerms(const QString& sourceName,
                                                   const std::vector<int>& operators)
{
    if (QueryDataSource* source = sourceNamed(sourceName))
        source->supportedOperators = operators;
}

// Returns copies, so later changes to the source don't show in a result already taken. An index of
// -1, as given when nothing is current, yields false and an empty list.
std::pair<bool, QStringList> QueryDataSourceManager::aggregationSettings(int index) const
{
    const QueryDataSource* source = sourceAt(index);
    return source ? std::pair(source->isAggregate, source->aggregationLevels)
                  : std::pair(false, QStringList());
}

bool QueryDataSourceManager::isTelvaraSearchable(int index) const
{
    const QueryDataSource* source = sourceAt(index);
    return source && source->telvaraSearchable;
}

// The model still belongs to the source; callers must not delete it.
PropertySearchModel* QueryDataSourceManager::propertyModel(int index) const
{
    const QueryDataSource* source = sourceAt(index);
    return source ? source->propertyModel : nullptr;
}

std::pair<bool, QString> QueryDataSourceManager::structureQuerySettings(int index) const
{
    const QueryDataSource* source = sourceAt(index);
    return source ? std::pair(source->smartsEnabled, source->structureQueryOutput)
                  : std::pair(false, QString());
}

std::vector<int> QueryDataSourceManager::supportedOperators(int index) const
{
    const QueryDataSource* source = sourceAt(index);
    return source ? source->supportedOperators : std::vector<int>();
}

std::vector<int> QueryDataSourceManager::sourceTerms(const QString& sourceName) const
{
    const QueryDataSource* source = sourceNamed(sourceName);
    return source ? source->supportedOperators : std::vector<int>();
}

// Compares names exactly, including case, and stops at the first match. The pointer stays valid
// when more sources are appended, because the list holds shared pointers and not the records
// themselves.
QueryDataSource* QueryDataSourceManager::sourceNamed(const QString& name) const
{
    for (const auto& source : m_sources)
        if (source->name == name)
            return source.get();
    return nullptr;
}

QueryDataSource* QueryDataSourceManager::sourceAt(int index) const
{
    if (index < 0 || index >= m_sources.size())
        return nullptr;
    return m_sources.at(index).get();
}

} // namespace CorvaneQuery
