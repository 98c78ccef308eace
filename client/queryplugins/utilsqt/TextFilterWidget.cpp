/*
 * Turns each change of a search field into a regular expression and sets it on the attached proxy
 * model. The form struct builds the field and its layouts, the constructor connects the field to
 * the slot, and the slot filters before it emits its own signal. Listeners therefore see the model
 * already filtered.
 */
#include "utilsqt/TextFilterWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

// Holds plain pointers only: the widgets and layouts belong to the form's Qt object tree, so
// destroying this struct deletes none of them.
struct TextFilterForm
{
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLineEdit* searchEdit = nullptr;

    void setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("TextFilterWidget"));
        form->resize(400, 30);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        searchEdit = new QLineEdit(form);
        searchEdit->setObjectName(QStringLiteral("searchEdit"));
        searchEdit->setClearButtonEnabled(true);
        horizontalLayout->addWidget(searchEdit);
        verticalLayout->addLayout(horizontalLayout);
        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        form->setWindowTitle(QCoreApplication::translate("TextFilterWidget", "Form"));
        searchEdit->setPlaceholderText(
            QCoreApplication::translate("TextFilterWidget", "Search..."));
    }
};

TextFilterWidget::TextFilterWidget(QWidget* parent)
    : QWidget(parent), m_form(std::make_unique<TextFilterForm>())
{
    // Has to run before the connect, since it creates the search field.
    m_form->setupUi(this);
    connect(m_form->searchEdit, &QLineEdit::textChanged, this, &TextFilterWidget::onTextEdited);
}

// Defined here, where TextFilterForm is complete, as unique_ptr needs the full type to delete it.
TextFilterWidget::~TextFilterWidget() = default;

void TextFilterWidget::setModel(QSortFilterProxyModel* model)
{
    // Does not apply text already in the field; the new model is first filtered at the next
    // change.
    m_model = model;
}

QRegularExpression TextFilterWidget::filterExpression(const QString& text, bool wildcard,
                                                      QRegularExpression::PatternOptions options)
{
    // Here "*" is escaped too, so "C*" finds only a literal star after the C.
    if (!wildcard)
        return QRegularExpression(QRegularExpression::escape(text), options);

    QString pattern = text;
    pattern.replace(QLatin1Char('*'), QStringLiteral(".*"));
    QRegularExpression expression(pattern, options);
    // "C*N" becomes "C.*N" and is returned here. "C(*" gives the invalid "C(.*", so it goes on to
    // the literal form "C\(.*".
    if (expression.isValid())
        return expression;

    // A text such as "C(" is no expression: match it literally, keeping "*" as the wildcard.
    QStringList literals = text.split(QLatin1Char('*'));
    for (QString& literal : literals)
        literal = QRegularExpression::escape(literal);
    return QRegularExpression(literals.join(QStringLiteral(".*")), options);
}

void TextFilterWidget::onTextEdited(const QString& text)
{
    if (m_model) {
        // Read on every change, so a switched setting takes effect at the next keystroke.
        const bool wildcard = QSettings().value(QStringLiteral("General/wildcard"), true).toBool();
        m_model->setFilterRegularExpression(filterExpression(text, wildcard, m_patternOptions));
    }
    emit textEdited(text);
}
