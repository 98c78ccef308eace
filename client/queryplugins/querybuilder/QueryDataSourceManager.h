#pragma once

// The data sources loaded into the query window: what the window knows of each, by name and by
// position, and the property manager that shows their trees. Qt Core over querydocs and the
// property models of this folder.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace CorvaneQuery {

class PropertyManager;
class PropertySearchModel;

/// What the query window knows of one loaded data source.
struct QueryDataSource
{
    QueryDataSource(const QString& name, bool isAggregate, bool smartsEnabled);
    /// Hands the property model to the event loop for deletion.
    ~QueryDataSource();
    QueryDataSource(const QueryDataSource&) = delete;
    QueryDataSource& operator=(const QueryDataSource&) = delete;

    bool isAggregate = false;
    QStringList aggregationLevels;
    bool smartsEnabled = false;
    QString structureQueryOutput;
    /// Operator codes the source accepts for structure criteria.
    std::vector<int> supportedOperators;
    bool telvaraSearchable = false;
    PropertySearchModel* propertyModel = nullptr;
    QString name;
};

/// The loaded data sources, by name (first loaded wins) and by position, with the property
/// manager that shows their trees.
class QueryDataSourceManager : public QObject
{
    Q_OBJECT

public:
    /// Display mode 0 shows the sources as tabs, any other as a combo box above pages.
    explicit QueryDataSourceManager(int displayMode, QObject* parent = nullptr);
    ~QueryDataSourceManager() override;

    virtual bool setCurrentSource(const QString& name);
    virtual QString currentSourceName() const;
    virtual int currentSourceIndex() const;
    /// Adds a source and its property tree read from property-details XML; a name loaded again
    /// adds a second source that name lookups never reach.
    virtual void loadSourceDetails(const QString& sourceName, const QString& propertyDetails,
                                   bool isAggregate, bool smartsEnabled);
    virtual void setStructureQueryOutput(const QString& sourceName, const QString& outputType);
    virtual void setAggregationLevelsForSource(const QString& sourceName,
                                               const QStringList& levels);

    void setTelvaraSearchable(const QString& sourceName, bool searchable);
    void setSupportedCompTerms(const QString& sourceName, const std::vector<int>& operators);

    /// Whether the source at that position is aggregated, and its levels.
    std::pair<bool, QStringList> aggregationSettings(int index) const;
    bool isTelvaraSearchable(int index) const;
    PropertySearchModel* propertyModel(int index) const;
    /// Whether the source at that position takes SMARTS, and its structure output type.
    std::pair<bool, QString> structureQuerySettings(int index) const;
    std::vector<int> supportedOperators(int index) const;
    std::vector<int> sourceTerms(const QString& sourceName) const;

    /// Created without a parent; whoever places it in a layout owns it.
    PropertyManager* propertyManager() const { return m_propertyManager; }
    int sourceCount() const { return int(m_sources.size()); }

private:
    QueryDataSource* sourceNamed(const QString& name) const;
    QueryDataSource* sourceAt(int index) const;

    PropertyManager* m_propertyManager = nullptr;
    QList<std::shared_ptr<QueryDataSource>> m_sources;
};

} // namespace CorvaneQuery
