#pragma once

// Edits all constraints of a query atom at once: a page of input rows (elements, hydrogen count,
// bond count, heavy-atom count, charge) or one SMARTS expression for a single atom.

#include "query/AtomConstraints.h"

#include <QDialog>
#include <QList>

class ElementSelectionWidget;
class QueryAtom;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;

class AtomConstraintDialog : public QDialog
{
    Q_OBJECT

public:
    /// Restricted: only "Any", "Equal to" and "Not equal to", and no heavy-atom row.
    explicit AtomConstraintDialog(bool restricted, QWidget* parent = nullptr);
    ~AtomConstraintDialog() override;

    /// Presets both pages from the atom; opens the SMARTS page when the rows cannot show it.
    void setQueryAtom(const QueryAtom& atom);
    /// Rewrites the atom's constraints and their logic combination from the chosen page. The
    /// atom's label, position and annotations stay; a map number written in the SMARTS is set.
    void applyTo(QueryAtom& atom) const;

private slots:
    void onSmartsToggled(bool smarts);
    void validateSmarts();

private:
    void buildForm();
    /// OK follows the chosen page: a valid element text, or a parseable or empty SMARTS text.
    void updateOkButton();

    QRadioButton* m_constraintsRadio = nullptr;
    QRadioButton* m_smartsRadio = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    ElementSelectionWidget* m_elementWidget = nullptr;
    /// One input and label per entry of atomConstraintEntries(), in its order.
    QList<QWidget*> m_rowInputs;
    QList<QLabel*> m_rowLabels;
    QPlainTextEdit* m_smartsEdit = nullptr;
    QLabel* m_smartsWarningLabel = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    bool m_elementsValid = true;
    bool m_smartsValid = true;
};

/// Removes the atom's constraints of the constraint's class, then appends it, joined by a
/// low-precedence AND when the atom's combination holds an OR, else by a high-precedence AND.
void replaceAtomConstraint(QueryAtom& atom, const AtomConstraintPtr& constraint);
