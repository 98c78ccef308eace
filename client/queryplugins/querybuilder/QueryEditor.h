#pragma once

#include "querydocs/OperatorChoices.h"
#include "querydocs/Query.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class QComboBox;
class QLineEdit;
class QMouseEvent;

namespace QueryDisplay {

/// Edits one criterion, which it neither owns nor copies: it reads the criterion when built and
/// writes its operator and values back only in saveQuery.
class QueryEditor : public QWidget
{
    Q_OBJECT

public:
    QueryEditor(CorvaneQuery::QueryItem* criterion, QWidget* parent = nullptr);

    CorvaneQuery::QueryItem* criterion() const { return m_criterion; }

public slots:
    virtual void saveQuery() = 0;

protected:
    /// Keeps presses inside the editor from reaching the view behind it.
    void mousePressEvent(QMouseEvent* event) override;

    /// Fills an operator box with the labels of the choices, each keeping its code as user data,
    /// and selects the entry of the criterion's operator (the first entry when none has it).
    void fillOperatorBox(QComboBox* box, const QList<CorvaneQuery::OperatorChoice>& choices) const;
    static CorvaneQuery::QueryOperator operatorOfEntry(const QComboBox* box, int entry);
    static CorvaneQuery::QueryOperator currentOperator(const QComboBox* box);
    /// The read-only field showing the criterion's property name.
    QLineEdit* createPropertyEdit();
    /// The empty operator box "operatorComboBox".
    QComboBox* createOperatorBox();
    void setUpForm(const QString& name, int width, int height);

private:
    CorvaneQuery::QueryItem* m_criterion = nullptr;
};

/// The settings of the current data source that the criterion editors need; makes the editor of
/// a criterion's field type.
class QueryEditorFactory
{
public:
    /// An empty operator list allows every operator.
    QueryEditorFactory(bool smartsEnabled, const QString& structureQueryOutput,
                       const std::vector<int>& supportedOperators);

    bool smartsEnabled() const { return m_smartsEnabled; }
    const QString& structureQueryOutput() const { return m_structureQueryOutput; }
    const std::vector<int>& supportedOperators() const { return m_supportedOperators; }

    /// A new editor without parent for the criterion, owned by the caller; none for a field type
    /// that has no editor here (COMPOSITE, and STRUCTURE and PREDEFINED until the structure
    /// editor is added to this factory).
    QueryEditor* createQueryEditor(CorvaneQuery::QueryItem* criterion) const;

private:
    bool m_smartsEnabled = false;
    QString m_structureQueryOutput;
    std::vector<int> m_supportedOperators;
};

} // namespace QueryDisplay
