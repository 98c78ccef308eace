/*
 * Builds a two-page dialog that edits a query atom's constraints either through one input row per
 * entry of the constraint table or through a single SMARTS expression. Loading an atom fills both
 * pages and moves to the SMARTS page when the rows cannot express the atom; applying reads back
 * just the page whose radio button is checked. The row inputs and labels sit in two lists that
 * share their index with the table, so presetting, restricting and applying walk them side by
 * side. Two cached flags, one per page, decide whether OK is enabled. The form must be built
 * before the connections are made, because these use the widgets created there.
 */
#include "sketcher/AtomConstraintDialog.h"

#include "chemistry/Annotations.h"
#include "query/ConstraintList.h"
#include "query/QueryAtom.h"
#include "sketcher/AtomConstraintEntries.h"
#include "sketcher/ConditionSelectionWidget.h"
#include "sketcher/ElementSelectionWidget.h"
#include "smarts/SmartsReader.h"
#include "smarts/SmartsWriter.h"
#include "utilsqt/DialogHelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <initializer_list>

namespace {

// The table of entries holds its texts as plain literals marked for translation, so they are
// looked up here at run time. The context must equal the one used in the marks, otherwise the
// lookup finds no translation and the source text is shown.
QString dialogText(const char* text)
{
    return QCoreApplication::translate("AtomConstraintDialog", text);
}

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

/// The constraints and their operators of `source` appended to `target`, which is empty.
void takeConstraintsOf(const QueryAtom& source, QueryAtom& target)
{
    // Where no operator is reported before a position, as for a constraint with nothing in front
    // of it, a high-precedence AND is passed. The operators are copied with the constraints
    // because the same constraints joined by OR would mean something else.
    const auto& constraints = source.constraints();
    for (std::size_t i = 0; i < constraints.size(); ++i)
        target.addConstraintWithOperator(
            chemistry::operatorBeforePosition(source.logicCombination().operators(), i)
                .value_or(chemistry::HighPrecedenceAnd),
            constraints[i]);
}

} // namespace

void replaceAtomConstraint(QueryAtom& atom, const AtomConstraintPtr& constraint)
{
    atom.setConstraint(constraint);
}

AtomConstraintDialog::AtomConstraintDialog(bool restricted, QWidget* parent) : QDialog(parent)
{
    buildForm();
    removeContextHelpButton(this);

    // Index 0 is the page of rows, which matches the radio button that buildForm checks.
    m_stackedWidget->setCurrentIndex(0);
    // The row label says it already.
    if (auto* ownLabel = m_elementWidget->findChild<QLabel*>(QStringLiteral("label_")))
        ownLabel->hide();
    // The element widget reports its validity by signal; the flag keeps the last report so that
    // updateOkButton can use it after a page change too.
    connect(m_elementWidget, &ElementSelectionWidget::elementsChanged, this, [this](bool valid) {
        m_elementsValid = valid;
        updateOkButton();
    });

    // The dialog starts on the rows, so the text field starts disabled. onSmartsToggled changes
    // this later, together with the inputs of the other page.
    m_smartsEdit->setEnabled(false);
    connect(m_smartsRadio, &QRadioButton::toggled, this, &AtomConstraintDialog::onSmartsToggled);
    connect(m_smartsEdit, &QPlainTextEdit::textChanged, this,
            &AtomConstraintDialog::validateSmarts);

    // With an element combo width of 120, a row whose choice needs 150 gets a maximum of 150, and
    // one that needs 90 gets 120.
    const int comboWidth = m_elementWidget->comboWidth();
    // The rows line up with the element choice, but never cut a choice's text short.
    for (QWidget* input : m_rowInputs)
        if (auto* widget = qobject_cast<ConditionSelectionWidget*>(input)) {
            const auto* choice = widget->findChild<QComboBox*>(QStringLiteral("operatorComboBox_"));
            widget->setChoiceMaximumWidth(
                std::max(comboWidth, choice ? choice->sizeHint().width() : 0));
        }

    // Hidden rows stay in both lists. The indexes therefore still match the table, and
    // setQueryAtom and applyTo still visit those rows.
    if (restricted) {
        const auto entries = atomConstraintEntries();
        for (qsizetype row = 0; row < m_rowInputs.size(); ++row) {
            if (entries[static_cast<std::size_t>(row)].restricted) {
                m_rowInputs.at(row)->hide();
                m_rowLabels.at(row)->hide();
            } else {
                restrictAtomConstraintInput(m_rowInputs.at(row));
            }
        }
    }
}

AtomConstraintDialog::~AtomConstraintDialog() = default;

void AtomConstraintDialog::buildForm()
{
    setObjectName(QStringLiteral("AtomConstraintDialog"));
    setWindowTitle(tr("Atom Constraints"));
    auto* mainGrid = new QGridLayout(this);
    mainGrid->setObjectName(QStringLiteral("gridLayout_4"));

    auto* radioRow = new QHBoxLayout();
    radioRow->setObjectName(QStringLiteral("horizontalLayout"));
    radioRow->setContentsMargins(-1, -1, -1, 9);
    m_constraintsRadio = new QRadioButton(tr("Choose Constraints"), this);
    m_constraintsRadio->setObjectName(QStringLiteral("constraintsRadio_"));
    // Radio buttons with the same parent exclude one another, so checking one unchecks the other.
    // That is why listening to the SMARTS button alone is enough to follow both.
    m_constraintsRadio->setChecked(true);
    m_constraintsRadio->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_smartsRadio = new QRadioButton(tr("Enter SMARTS"), this);
    m_smartsRadio->setObjectName(QStringLiteral("smartsRadio_"));
    radioRow->addWidget(m_constraintsRadio);
    radioRow->addWidget(m_smartsRadio);
    mainGrid->addLayout(radioRow, 0, 0);

    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget_"));
    mainGrid->addWidget(m_stackedWidget, 1, 0);

    // Page 0: one labelled input row per constraint.
    auto* constraintPage = new QWidget();
    constraintPage->setObjectName(QStringLiteral("page"));
    auto* pageGrid = new QGridLayout(constraintPage);
    pageGrid->setObjectName(QStringLiteral("gridLayout_3"));
    pageGrid->setContentsMargins(0, 0, 0, 0);
    auto* rowsGrid = new QGridLayout();
    rowsGrid->setObjectName(QStringLiteral("gridLayout_2"));
    int row = 0;
    // The order of the table fixes the order of the rows on screen and in both lists.
    for (const AtomConstraintEntry& entry : atomConstraintEntries()) {
        QLabel* label = makeLabel(QString::fromLatin1(entry.rowLabelName),
                                  dialogText(entry.rowLabel), constraintPage);
        label->setToolTip(dialogText(entry.rowLabelToolTip));
        label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        QWidget* input = entry.makeInput(entry, constraintPage);
        input->setObjectName(QString::fromLatin1(entry.inputName));
        input->setToolTip(dialogText(entry.inputToolTip));
        // The element input is picked out by its type. The constructor uses m_elementWidget
        // without a null test, so the table has to hold an entry that makes one.
        if (auto* elements = qobject_cast<ElementSelectionWidget*>(input))
            m_elementWidget = elements;
        rowsGrid->addWidget(label, row, 0);
        rowsGrid->addWidget(input, row, 1);
        // Label and input are appended in the same pass, which keeps both lists at one element per
        // entry.
        m_rowLabels.append(label);
        m_rowInputs.append(input);
        ++row;
    }
    pageGrid->addLayout(rowsGrid, 0, 0);
    pageGrid->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    // Pages are numbered in the order they are added; onSmartsToggled relies on the rows being 0
    // and the SMARTS page being 1.
    m_stackedWidget->addWidget(constraintPage);

    // Page 1: one SMARTS expression.
    auto* smartsPage = new QWidget();
    smartsPage->setObjectName(QStringLiteral("page_2"));
    auto* smartsGrid = new QGridLayout(smartsPage);
    smartsGrid->setObjectName(QStringLiteral("gridLayout"));
    smartsGrid->setContentsMargins(0, 0, 0, 0);
    smartsGrid->addWidget(makeLabel(QStringLiteral("label"),
                                    tr("Enter a SMARTS pattern for an individual atom:"),
                                    smartsPage),
                          0, 0);
    auto* editRow = new QHBoxLayout();
    editRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_smartsEdit = new QPlainTextEdit(smartsPage);
    m_smartsEdit->setObjectName(QStringLiteral("smartsEdit_"));
    m_smartsEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_smartsEdit->setMaximumHeight(60);
    // A long pasted text without spaces lays out quickly only when it may break anywhere.
    m_smartsEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    m_smartsWarningLabel = makeLabel(QStringLiteral("smartsWarningLabel_"), QString(), smartsPage);
    editRow->addWidget(m_smartsEdit);
    editRow->addWidget(m_smartsWarningLabel);
    smartsGrid->addLayout(editRow, 1, 0, 1, 2);
    QLabel* replaceNote = makeLabel(QStringLiteral("label_2"),
                                    tr("Existing atom constraints will be replaced"), smartsPage);
    replaceNote->setWordWrap(true);
    smartsGrid->addWidget(replaceNote, 2, 0, 1, 2);
    smartsGrid->addItem(new QSpacerItem(20, 87, QSizePolicy::Minimum, QSizePolicy::Expanding), 3,
                        1);
    m_stackedWidget->addWidget(smartsPage);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    mainGrid->addWidget(m_buttonBox, 2, 0);
    // OK merely closes the dialog with an accepted result. Writing to an atom takes a separate
    // call of applyTo.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The flag of the page not chosen is ignored: an invalid element text disables OK on the rows, but
// switching to an empty SMARTS text enables it again.
void AtomConstraintDialog::updateOkButton()
{
    m_buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(m_smartsRadio->isChecked() ? m_smartsValid : m_elementsValid);
}

void AtomConstraintDialog::onSmartsToggled(bool smarts)
{
    m_stackedWidget->setCurrentIndex(smarts ? 1 : 0);
    // Enabling or disabling the element widget makes it report whether its text is valid.
    for (QWidget* input : m_rowInputs)
        input->setEnabled(!smarts);
    for (QLabel* label : m_rowLabels)
        label->setEnabled(!smarts);
    m_smartsEdit->setEnabled(smarts);
    // Clears a warning left from an earlier visit; when the page is being entered, validateSmarts
    // sets it anew from the current text.
    m_smartsWarningLabel->clear();
    if (smarts)
        validateSmarts();
    // Needed when going back to the rows, where validateSmarts is not run and OK has to follow the
    // element flag again.
    updateOkButton();
}

// Runs on each text change, also when setQueryAtom fills the field while the rows are showing. An
// empty text counts as valid because applyTo takes it as "no constraints".
void AtomConstraintDialog::validateSmarts()
{
    const QString text = m_smartsEdit->toPlainText();
    m_smartsValid = text.isEmpty() || isValidSmartsAtomExpression(text.toStdString());
    m_smartsWarningLabel->setText(m_smartsValid ? QString() : tr("Invalid"));
    updateOkButton();
}

void AtomConstraintDialog::setQueryAtom(const QueryAtom& atom)
{
    SmartsWriter writer(0);
    const std::string smarts = writer.atomSmarts(atom, AtomSmartsFlags::BracketAtom, {}, true);
    // If the writer met a constraint that SMARTS cannot express, the field is left empty instead
    // of showing a text that says less than the atom does.
    m_smartsEdit->setPlainText(
        writer.hasUnrepresentableConstraints() ? QString() : QString::fromStdString(smarts));

    // The rows state conditions that hold together, so a combination with an OR cannot be shown
    // there. The rows are preset even then; only the choice of page depends on this flag.
    bool useSmarts = atom.logicCombination().containsOr();
    const auto entries = atomConstraintEntries();
    for (std::size_t row = 0; row < entries.size(); ++row)
        if (!entries[row].presetRow(entries[row], m_rowInputs.at(static_cast<qsizetype>(row)),
                                    atom))
            useSmarts = true;
    // A constraint that no row shows is left to the SMARTS page.
    for (const AtomConstraintPtr& constraint : atom.constraints())
        if (!constraint || !owningAtomConstraintEntry(*constraint))
            useSmarts = true;
    // Checking the button triggers onSmartsToggled, which switches the page, enables the text
    // field and validates the text set above.
    if (useSmarts)
        m_smartsRadio->setChecked(true);
}

// Parsing comes before clearing, so a text that fails to parse leaves the atom untouched, while an
// empty text removes its constraints and adds none.
void AtomConstraintDialog::applyTo(QueryAtom& atom) const
{
    if (m_smartsRadio->isChecked()) {
        const QString text = m_smartsEdit->toPlainText();
        const QueryAtomPtr parsed =
            text.isEmpty() ? QueryAtomPtr() : parseSmartsAtomExpression(text.toStdString());
        if (!text.isEmpty() && !parsed)
            return; // not a single atom: the atom stays as it was
        atom.clearConstraints();
        if (!parsed)
            return;
        // Only what the expression says: the atom keeps its label, position and annotations.
        takeConstraintsOf(*parsed, atom);
        // The map number is copied only if the expression has one; without it, the number the atom
        // already carries is not touched here.
        if (corvane::hasReactionMapId(*parsed))
            corvane::setReactionMapId(atom, corvane::reactionMapId(*parsed).value);
        return;
    }

    // Clearing first also drops constraints that no row stands for, so the result comes from the
    // rows alone.
    atom.clearConstraints();
    const auto entries = atomConstraintEntries();
    for (std::size_t row = 0; row < entries.size(); ++row)
        atom.setConstraint(
            entries[row].apply(entries[row], m_rowInputs.at(static_cast<qsizetype>(row))));
}
