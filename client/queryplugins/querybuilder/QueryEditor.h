#pragma once

// The base of the criterion editors, which edit a criterion they neither own nor copy and write
// it back only when saved, and the source settings that choose the editor of a field type. Qt
// Widgets over the criteria and operator choices of querydocs.

#include "querydocs/OperatorChoices.h"
#include "querydocs/Query.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

#include <vector>

class QBoxLayout;
class QComboBox;
class QKeyEvent;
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
    /// Called when Enter in a complete value field finishes the edit (the view closes the
    /// editor); none by default.
    void setCommitHandler(std::function<void()> handler) { m_commitHandler = std::move(handler); }
    /// Called when Escape gives the edit up (the view restores the criterion as it was when the
    /// editor opened); none by default.
    void setCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }
    /// Called after the editor writes into its criterion outside saveQuery (the structure
    /// editor's input method sets the field type at once); none by default.
    void setCriterionWrittenHandler(std::function<void()> handler)
    {
        m_criterionWrittenHandler = std::move(handler);
    }

    /// Starts noting the user's changes: every change of a field, a list's check or a choice
    /// from now on counts. Called once the editor is built and loaded.
    void watchForEdits();
    /// Something in the editor changed since watchForEdits; an editor closed unchanged leaves
    /// its criterion as it was.
    virtual bool edited() const { return m_edited; }

public slots:
    virtual void saveQuery() = 0;

protected:
    /// Keeps presses inside the editor from reaching the view behind it.
    void mousePressEvent(QMouseEvent* event) override;
    /// Escape and Enter that a field inside left unused stop here: they act in the editor (Escape
    /// gives the edit up) and never reach the window around it (which would cancel or accept it).
    void keyPressEvent(QKeyEvent* event) override;
    /// Enter in the field that has the focus; by default nothing.
    virtual void commitField(QWidget* field);
    /// The edit is finished: runs the commit handler.
    void requestCommit();
    /// The edit is given up: runs the cancel handler.
    void requestCancel();
    /// Sets the criterion's field type at once and runs the criterion-written handler.
    void writeFieldType(CorvaneQuery::FieldType fieldType);

    /// Where the four field editors put their value fields.
    enum class InputPlace
    {
        /// On the property row, after the operator box, with a space taking the width left.
        OnTheRow,
        /// In a column to the right of the property row.
        BesideTheRow
    };
    /// Builds the form the number, text, category and date editors share: object name, size
    /// and title "Form" (setUpForm); the row "horizontalLayout" of the read-only "propertyEdit"
    /// (blank unless showsPropertyName) and "operatorComboBox", filled from the choices with the
    /// criterion's operator selected (an empty list leaves it empty); and the value fields that
    /// addInputs adds. On the row, "verticalLayout" holds the row and addInputs gets the row;
    /// beside it, "horizontalLayout_2" holds "verticalLayout_2" (the row above a stretch) and
    /// the column "verticalLayout" that addInputs gets.
    void setUpOperatorRow(const QString& name, QSize size, InputPlace place,
                          const QList<CorvaneQuery::OperatorChoice>& choices,
                          const std::function<void(QBoxLayout*)>& addInputs,
                          bool showsPropertyName = true);
    /// The operator box that setUpOperatorRow made; null before.
    QComboBox* operatorBox() const { return m_operatorBox; }
    CorvaneQuery::QueryOperator currentOperator() const { return currentOperator(m_operatorBox); }
    static CorvaneQuery::QueryOperator operatorOfEntry(const QComboBox* box, int entry);
    static CorvaneQuery::QueryOperator currentOperator(const QComboBox* box);
    void setUpForm(const QString& name, int width, int height);

private:
    /// Fills the operator box with the labels of the choices, each keeping its code as user
    /// data, and selects the entry of the criterion's operator (the first entry when none has it).
    void fillOperatorBox(const QList<CorvaneQuery::OperatorChoice>& choices);

    CorvaneQuery::QueryItem* m_criterion = nullptr;
    QComboBox* m_operatorBox = nullptr;
    std::function<void()> m_commitHandler;
    std::function<void()> m_cancelHandler;
    std::function<void()> m_criterionWrittenHandler;
    bool m_edited = false;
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
