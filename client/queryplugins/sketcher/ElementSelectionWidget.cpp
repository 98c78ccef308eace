/*
 * Converts between typed element symbols and an element constraint. Each text change runs through
 * onTextChanged, which capitalises the text, parses it into m_elements and signals whether it was
 * valid; constraint() then combines m_elements with the combo box choice and does not read the
 * text again. Loading runs the other way: loadFromQueryAtom merges the atom's element constraints,
 * and setConstraint writes the text, whose change signal refills m_elements.
 */
#include "sketcher/ElementSelectionWidget.h"

#include "sketcher/ConstraintTexts.h"

#include "query/AtomConstraints.h"
#include "query/QueryAtom.h"

#include <boost/make_shared.hpp>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStringList>

#include <set>

std::vector<corvane::ElementType> elementCodesFromText(const QString& text, bool* valid)
{
    static const QRegularExpression separator(QStringLiteral(",| "));
    std::vector<corvane::ElementType> codes;
    bool allValid = true;
    // Commas and spaces both separate, so "C, N" has an empty token between them, which
    // SkipEmptyParts drops.
    for (const QString& token : text.split(separator, Qt::SkipEmptyParts)) {
        const corvane::ElementType code = corvane::elementTypeFromSymbol(token.toStdString());
        // An unknown or any-atom symbol clears the flag but does not stop the parsing, so the
        // caller still gets the recognised codes. Empty text gives no codes and counts as valid.
        if (code == corvane::NoElement || code == corvane::AnyAtom)
            allValid = false;
        else
            codes.push_back(code);
    }
    if (valid)
        *valid = allValid;
    return codes;
}

ElementSelectionWidget::ElementSelectionWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ElementSelectionWidget"));
    setWindowTitle(QStringLiteral("Form"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);

    m_label = new QLabel(QStringLiteral("Elements:"), this);
    m_label->setObjectName(QStringLiteral("label_"));
    grid->addWidget(m_label, 0, 0);

    m_matchCombo = new QComboBox(this);
    m_matchCombo->setObjectName(QStringLiteral("matchCombo_"));
    // The order must match AnyElement, MustMatch and MustNotMatch, because the code compares and
    // sets the combo box by index.
    m_matchCombo->addItems(
        {QStringLiteral("Any"), QStringLiteral("Must match"), QStringLiteral("Must not match")});
    m_matchCombo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    grid->addWidget(m_matchCombo, 0, 1);

    m_elementsEdit = new QLineEdit(this);
    m_elementsEdit->setObjectName(QStringLiteral("elementsEdit_"));
    m_elementsEdit->setMinimumSize(90, 0);
    m_elementsEdit->setToolTip(QStringLiteral("Enter element symbols. For example, C, O, N"));
    grid->addWidget(m_elementsEdit, 0, 2);

    connect(m_elementsEdit, &QLineEdit::textChanged, this, &ElementSelectionWidget::onTextChanged);
    connect(m_matchCombo, &QComboBox::currentTextChanged, this,
            &ElementSelectionWidget::updateEnableStates);
    // The first item was selected before the signal was connected, so the text field has to be
    // disabled by hand here.
    updateEnableStates();
}

boost::shared_ptr<ElementTypeConstraint> ElementSelectionWidget::constraint() const
{
    const int index = m_matchCombo->currentIndex();
    // Null stands for no restriction: either "Any" is chosen, whatever text remains in the field,
    // or no symbol was recognised.
    if (index == AnyElement || m_elements.empty())
        return {};
    auto result = boost::make_shared<ElementTypeConstraint>(m_elements);
    result->setMatchMode(index == MustNotMatch ? 1 : 0);
    return result;
}

void ElementSelectionWidget::setConstraint(
    const boost::shared_ptr<ElementTypeConstraint>& constraint)
{
    if (!constraint || constraint->elementTypes().empty()) {
        // The typed text stays in the field; the "Any" choice alone makes constraint() return
        // null.
        m_matchCombo->setCurrentIndex(AnyElement);
        return;
    }
    QStringList symbols;
    for (const corvane::ElementType code : constraint->elementTypes())
        symbols.append(QString::fromStdString(corvane::elementSymbol(code)));
    // Setting the text also updates m_elements through textChanged, so constraint() gives the new
    // elements without a further call.
    m_elementsEdit->setText(symbols.join(QLatin1Char(',')));
    m_matchCombo->setCurrentIndex(constraint->matchMode() != 0 ? MustNotMatch : MustMatch);
}

bool ElementSelectionWidget::loadFromQueryAtom(const QueryAtom& atom)
{
    if (atom.logicCombination().containsOr())
        return false;
    auto merged = boost::make_shared<ElementTypeConstraint>();
    std::set<int> modes;
    for (const AtomConstraintPtr& each : atom.constraints()) {
        const auto* element = dynamic_cast<const ElementTypeConstraint*>(each.get());
        if (!element)
            continue;
        merged->addElementTypes(element->elementTypes());
        merged->setMatchMode(element->matchMode());
        modes.insert(element->matchMode());
    }
    // No element constraint leaves the set empty, and a mix of modes leaves two entries. One combo
    // box can show neither, so the widget stays untouched and the caller gets false.
    if (modes.size() != 1)
        return false;
    setConstraint(merged);
    return true;
}

int ElementSelectionWidget::comboWidth() const
{
    return m_matchCombo->width();
}

void ElementSelectionWidget::changeEvent(QEvent* event)
{
    // Enabling or disabling the whole widget parses the text again and repeats elementsChanged, so
    // listeners can update. The pointer test covers events that arrive before the field exists.
    if (event->type() == QEvent::EnabledChange && m_elementsEdit)
        onTextChanged(m_elementsEdit->text());
    QWidget::changeEvent(event);
}

void ElementSelectionWidget::onTextChanged(const QString& text)
{
    const QString capitalised = capitaliseElementText(text);
    if (capitalised != m_elementsEdit->text()) {
        // Blocking the signals keeps setText from calling this slot again. setText also moves the
        // cursor to the end, so its position is restored; capitalising keeps the length, and
        // typing inside the text can go on.
        const QSignalBlocker blocker(m_elementsEdit);
        const int cursor = m_elementsEdit->cursorPosition();
        m_elementsEdit->setText(capitalised);
        m_elementsEdit->setCursorPosition(cursor);
    }
    bool valid = true;
    // Parsed even when the text needed no capitalising, so m_elements follows every edit.
    m_elements = elementCodesFromText(capitalised, &valid);
    emit elementsChanged(valid);
}

void ElementSelectionWidget::updateEnableStates()
{
    m_elementsEdit->setEnabled(m_matchCombo->currentIndex() != AnyElement);
}
