/*
 * Edits the text options of a set of columns together. The comparison buttons and the two check
 * boxes write to the columns as soon as they change, while predefined values wait in the editor
 * until the button is pressed. Category and image exclude each other: checking one unchecks the
 * other and replaces the editor text, with the preview values for category and with nothing for
 * images. The constructor fills the controls from the columns, and the slots block the check
 * boxes' signals while they adjust them.
 */
#include "querydocs/widgets/TextPropertyWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace QueryDataSource {

// Holds plain pointers only; the widgets belong to their Qt parents under the form, so this struct
// deletes none of them.
struct TextPropertyForm
{
    QGroupBox* groupBoxTextComp = nullptr;
    QRadioButton* rbCS = nullptr;
    QRadioButton* rbUpper = nullptr;
    QRadioButton* rbLower = nullptr;
    QCheckBox* categoryCheckBox = nullptr;
    QCheckBox* imageCheckBox = nullptr;
    QGroupBox* groupBoxPreDefined = nullptr;
    QPlainTextEdit* predefinedValuesEditor = nullptr;
    QPushButton* editPredefinedValuesButton = nullptr;

    void setupUi(QWidget* form)
    {
        form->setWindowTitle(TextPropertyWidget::tr("Form"));
        form->resize(354, 191);
        auto* grid = new QGridLayout(form);

        groupBoxTextComp = new QGroupBox(TextPropertyWidget::tr("Text comparison"), form);
        groupBoxTextComp->setObjectName(QStringLiteral("groupBoxTextComp"));
        auto* comparison = new QVBoxLayout(groupBoxTextComp);
        rbCS = new QRadioButton(TextPropertyWidget::tr("Case sensitive"), groupBoxTextComp);
        rbCS->setObjectName(QStringLiteral("rbCS"));
        rbUpper = new QRadioButton(TextPropertyWidget::tr("Upper case"), groupBoxTextComp);
        rbUpper->setObjectName(QStringLiteral("rbUpper"));
        rbLower = new QRadioButton(TextPropertyWidget::tr("Lower case"), groupBoxTextComp);
        rbLower->setObjectName(QStringLiteral("rbLower"));
        comparison->addWidget(rbCS);
        comparison->addWidget(rbUpper);
        comparison->addWidget(rbLower);
        comparison->addStretch();
        grid->addWidget(groupBoxTextComp, 0, 0);

        categoryCheckBox = new QCheckBox(TextPropertyWidget::tr("Treat as category data"), form);
        categoryCheckBox->setObjectName(QStringLiteral("categoryCheckBox"));
        categoryCheckBox->setToolTip(
            TextPropertyWidget::tr("Check this to treat the data as categorical"));
        grid->addWidget(categoryCheckBox, 1, 0);

        imageCheckBox = new QCheckBox(TextPropertyWidget::tr("Treat as images"), form);
        imageCheckBox->setObjectName(QStringLiteral("imageCheckBox"));
        imageCheckBox->setToolTip(TextPropertyWidget::tr(
            "<html><head/><body><p>Check this to treat the data as image URLs</p></body></html>"));
        grid->addWidget(imageCheckBox, 2, 0);
        grid->setRowStretch(3, 1);

        groupBoxPreDefined =
            new QGroupBox(TextPropertyWidget::tr("Predefined values (one per line)"), form);
        groupBoxPreDefined->setObjectName(QStringLiteral("groupBoxPreDefined"));
        auto* predefined = new QVBoxLayout(groupBoxPreDefined);
        predefinedValuesEditor = new QPlainTextEdit(groupBoxPreDefined);
        predefinedValuesEditor->setObjectName(QStringLiteral("predefinedValuesEditor"));
        editPredefinedValuesButton =
            new QPushButton(TextPropertyWidget::tr("Set Values"), groupBoxPreDefined);
        editPredefinedValuesButton->setObjectName(QStringLiteral("editPredefinedValuesButton"));
        editPredefinedValuesButton->setMaximumWidth(75);
        // Starts disabled because the editor holds nothing to apply yet; a text change or a
        // checked box enables it.
        editPredefinedValuesButton->setEnabled(false);
        predefined->addWidget(predefinedValuesEditor);
        predefined->addWidget(editPredefinedValuesButton);
        // Spans rows 0 to 3 of the second column, so the editor stands beside the three controls
        // on the left and the stretch row below them.
        grid->addWidget(groupBoxPreDefined, 0, 1, 4, 1);
    }
};

namespace {

// A click can leave a box that started partially checked in that state; it means checked.
Qt::CheckState settledState(QCheckBox* box, int state)
{
    // Setting the state makes the box emit stateChanged, so the caller must block its signals
    // first or its own slot would run again inside this call. For example, a partially checked
    // state updates the box and returns Checked, while Unchecked passes through and leaves the box
    // alone.
    if (state == Qt::PartiallyChecked) {
        box->setCheckState(Qt::Checked);
        return Qt::Checked;
    }
    return Qt::CheckState(state);
}

} // namespace

TextPropertyWidget::TextPropertyWidget(const ColumnInfoPtrs& columns, QWidget* parent)
    : PropertyEditor(columns, parent), m_form(std::make_unique<TextPropertyForm>())
{
    m_form->setupUi(this);
    const DataSource::ColumnInfo common = commonValues();
    {
        const QSignalBlocker categoryBlocker(m_form->categoryCheckBox);
        const QSignalBlocker imageBlocker(m_form->imageCheckBox);
        m_form->categoryCheckBox->setChecked(false);
        // Case sensitive is the fallback: a function other than "upper" or "lower" leaves this
        // button checked. Nothing is written to the columns, since updateFunction is connected
        // further down.
        m_form->rbCS->setChecked(true);
        if (common.details.function == u"upper")
            m_form->rbUpper->setChecked(true);
        else if (common.details.function == u"lower")
            m_form->rbLower->setChecked(true);
        showTribool(m_form->categoryCheckBox, common.details.category);
        showTribool(m_form->imageCheckBox, common.details.image);
    }

    for (QRadioButton* button : {m_form->rbCS, m_form->rbUpper, m_form->rbLower})
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            // Switching between exclusive buttons emits toggled twice, once for the button that
            // goes off and once for the one that goes on. Reacting only to the second stores the
            // function once per change.
            if (checked)
                updateFunction();
        });
    connect(m_form->categoryCheckBox, &QCheckBox::stateChanged, this,
            &TextPropertyWidget::categoryToggled);
    connect(m_form->imageCheckBox, &QCheckBox::stateChanged, this,
            &TextPropertyWidget::imagesToggled);
    connect(m_form->predefinedValuesEditor, &QPlainTextEdit::textChanged, this,
            &TextPropertyWidget::predefinedValuesChanged);
    connect(m_form->editPredefinedValuesButton, &QPushButton::clicked, this,
            &TextPropertyWidget::setPredefinedValues);

    // The lists of the columns are appended one after another with duplicates kept: a, b from one
    // column and b from the next show as the three lines a, b, b.
    QStringList lines;
    forEachColumn([&lines](const DataSource::ColumnInfo& column) {
        lines += column.details.prePopulatedValues;
    });
    // The textChanged connection already exists here, so without the blocker this first fill would
    // enable the button although the user has edited nothing.
    const QSignalBlocker editorBlocker(m_form->predefinedValuesEditor);
    m_form->predefinedValuesEditor->setPlainText(lines.join(u'\n'));
}

TextPropertyWidget::~TextPropertyWidget() = default;

void TextPropertyWidget::updateFunction()
{
    QString function = QStringLiteral("CS");
    if (m_form->rbUpper->isChecked())
        function = QStringLiteral("upper");
    else if (m_form->rbLower->isChecked())
        function = QStringLiteral("lower");
    forEachColumn(
        [&function](DataSource::ColumnInfo& column) { column.details.function = function; });
}

void TextPropertyWidget::imagesToggled(int checkState)
{
    // Both boxes stay blocked until the slot returns; otherwise unchecking the category box below
    // would call categoryToggled in the middle of this change.
    const QSignalBlocker categoryBlocker(m_form->categoryCheckBox);
    const QSignalBlocker imageBlocker(m_form->imageCheckBox);
    if (settledState(m_form->imageCheckBox, checkState) == Qt::Checked) {
        m_form->categoryCheckBox->setCheckState(Qt::Unchecked);
        // Clears only the editor. The columns keep their stored values until setPredefinedValues
        // runs, which is why the button is enabled next.
        m_form->predefinedValuesEditor->clear();
        m_form->editPredefinedValuesButton->setEnabled(true);
    }
    // Read after the adjustments above, so a newly checked image box yields category false and
    // image true. Both flags are written whichever box changed, and a box still partially checked
    // counts as false.
    const bool category = m_form->categoryCheckBox->checkState() == Qt::Checked;
    const bool image = m_form->imageCheckBox->checkState() == Qt::Checked;
    forEachColumn([category, image](DataSource::ColumnInfo& column) {
        column.details.category = category;
        column.details.image = image;
    });
}

void TextPropertyWidget::categoryToggled(int newCheckState)
{
    const QSignalBlocker categoryBlocker(m_form->categoryCheckBox);
    const QSignalBlocker imageBlocker(m_form->imageCheckBox);
    if (settledState(m_form->categoryCheckBox, newCheckState) == Qt::Checked) {
        m_form->imageCheckBox->setCheckState(Qt::Unchecked);
        // Replaces whatever the editor held with the values last passed to setPreviewTextData, or
        // with empty text if there were none. As with images, the columns receive them only
        // through the button.
        m_form->predefinedValuesEditor->setPlainText(m_previewTextData.join(u'\n'));
        m_form->editPredefinedValuesButton->setEnabled(true);
    }
    const bool category = m_form->categoryCheckBox->checkState() == Qt::Checked;
    const bool image = m_form->imageCheckBox->checkState() == Qt::Checked;
    forEachColumn([category, image](DataSource::ColumnInfo& column) {
        column.details.category = category;
        column.details.image = image;
    });
}

void TextPropertyWidget::setPreviewTextData(const QStringList& textValues)
{
    // Only remembers the values; an editor already filled keeps its text until the category box is
    // checked again.
    m_previewTextData = textValues;
}

void TextPropertyWidget::predefinedValuesChanged()
{
    // Also runs when the check box slots replace the text, because they block the boxes but not
    // the editor.
    m_form->editPredefinedValuesButton->setEnabled(true);
}

void TextPropertyWidget::setPredefinedValues()
{
    // Blank lines are kept as empty values, so an empty editor yields a list with one empty
    // string. Every column gets the same list, replacing its own.
    QStringList values = m_form->predefinedValuesEditor->toPlainText().split(u'\n');
    // Sorts by character code, so b, a, B is stored as B, a, b; the editor keeps the order in
    // which the lines were typed.
    values.sort(Qt::CaseSensitive);
    forEachColumn(
        [&values](DataSource::ColumnInfo& column) { column.details.prePopulatedValues = values; });
    m_form->editPredefinedValuesButton->setEnabled(false);
}

} // namespace QueryDataSource
