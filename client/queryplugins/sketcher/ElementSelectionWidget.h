#pragma once

// An element list typed as symbols ("C, O, N") with a match choice, read as and written from
// one ElementTypeConstraint.

#include "chemistry/Elements.h"

#include <boost/shared_ptr.hpp>

#include <QWidget>

#include <vector>

class ElementTypeConstraint;
class QComboBox;
class QLabel;
class QLineEdit;
class QueryAtom;

class ElementSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    /// Indices of the match choices.
    enum MatchChoice : int
    {
        AnyElement = 0,
        MustMatch = 1,
        MustNotMatch = 2,
    };

    explicit ElementSelectionWidget(QWidget* parent = nullptr);

    /// A new constraint of the listed elements; empty for "Any" or an empty list.
    boost::shared_ptr<ElementTypeConstraint> constraint() const;
    /// Shows the constraint's elements and match mode; "Any" for none or an empty list.
    void setConstraint(const boost::shared_ptr<ElementTypeConstraint>& constraint);
    /// Shows the atom's element constraints merged into one; false, and nothing changed, when
    /// the atom's constraints hold an OR, it has none, or their match modes differ.
    bool loadFromQueryAtom(const QueryAtom& atom);
    int comboWidth() const;

    /// The element codes of the current text, in typed order, duplicates kept.
    const std::vector<corvane::ElementType>& elements() const { return m_elements; }

signals:
    /// True when every non-empty token of the text is an element symbol.
    void elementsChanged(bool valid);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onTextChanged(const QString& text);
    void updateEnableStates();

private:
    QLabel* m_label = nullptr;
    QComboBox* m_matchCombo = nullptr;
    QLineEdit* m_elementsEdit = nullptr;
    std::vector<corvane::ElementType> m_elements;
};

/// The element codes of the tokens (split at each comma or space, empty tokens skipped);
/// `valid` tells whether every token was an element symbol. Invalid tokens are not listed.
std::vector<corvane::ElementType> elementCodesFromText(const QString& text, bool* valid);
