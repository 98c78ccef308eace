#pragma once

#include "querydocs/OperatorChoices.h"
#include "querydocs/Query.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include <vector>

class QComboBox;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QVBoxLayout;

namespace QueryDisplay {

/// Edits one criterion, which it neither owns nor copies: it reads the criterion when built and
/// writes its operator and values back only in saveQuery.
class QueryEditor : public QWidget
{
    Q_OBJECT

public:
    QueryEditor(CorvaneQuery::QueryItem* criterion, QWidget* parent = nullptr);

    CorvaneQuery::QueryItem* criterion() const { return m_criterion; }
    /// Called when Enter in a complete value field finishes the edit (the view closes the
    /// editor); none by default.
    void setCommitHandler(std::function<void()> handler) { m_commitHandler = std::move(handler); }
    /// Called after the editor writes into its criterion outside saveQuery (the structure
    /// editor's input method sets the field type at once); none by default.
    void setCriterionWrittenHandler(std::function<void()> handler)
    {
        m_criterionWrittenHandler = std::move(handler);
    }

public slots:
    virtual void saveQuery() = 0;

protected:
    /// Keeps presses inside the editor from reaching the view behind it.
    void mousePressEvent(QMouseEvent* event) override;
    /// Escape and Enter that a field inside left unused stop here: they act in the editor and
    /// never reach the window around it (which would cancel or accept it).
    void keyPressEvent(QKeyEvent* event) override;
    /// Enter in the field that has the focus; by default nothing.
    virtual void commitField(QWidget* field);
    /// The edit is finished: runs the commit handler.
    void requestCommit();
    /// Sets the criterion's field type at once and runs the criterion-written handler.
    void writeFieldType(CorvaneQuery::FieldType fieldType);

    /// Fills an operator box with the labels of the choices, each keeping its code as user data,
    /// and selects the entry of the criterion's operator (the first entry when none has it).
    void fillOperatorBox(QComboBox* box, const QList<CorvaneQuery::OperatorChoice>& choices) const;
    static CorvaneQuery::QueryOperator operatorOfEntry(const QComboBox* box, int entry);
    static CorvaneQuery::QueryOperator currentOperator(const QComboBox* box);
    void setUpForm(const QString& name, int width, int height);
    /// Lays the editor out as one line: "verticalLayout" holding the row "horizontalLayout" of
    /// the property field, the operator box, what addInputs puts on the row, and a space taking
    /// the width left. Returns the operator box.
    QComboBox* setUpSingleRow(const std::function<void(QHBoxLayout*)>& addInputs);
    /// Lays the editor out in two columns of "horizontalLayout_2": on the left "verticalLayout_2"
    /// with the row "horizontalLayout" of the property field (blank unless showsPropertyName)
    /// and the operator box above a stretch; on the right the returned empty column
    /// "verticalLayout" for the inputs.
    QVBoxLayout* setUpTwoColumns(QComboBox*& operatorBox, bool showsPropertyName = true);

private:
    /// The read-only field "propertyEdit", showing the criterion's property name when asked.
    QLineEdit* createPropertyEdit(bool showsName);
    /// The empty operator box "operatorComboBox".
    QComboBox* createOperatorBox();

    CorvaneQuery::QueryItem* m_criterion = nullptr;
    std::function<void()> m_commitHandler;
    std::function<void()> m_criterionWrittenHandler;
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

    /// A new editor without parent for the criterion, owned by the caller; none for COMPOSITE.
    QueryEditor* createQueryEditor(CorvaneQuery::QueryItem* criterion) const;

private:
    bool m_smartsEnabled = false;
    QString m_structureQueryOutput;
    std::vector<int> m_supportedOperators;
};

} // namespace QueryDisplay
