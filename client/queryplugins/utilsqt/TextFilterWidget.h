#pragma once

#include <QPointer>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QString>
#include <QWidget>

#include <memory>

struct TextFilterForm;

/// A one-line search field that filters a proxy model as the user types. With the setting
/// "General/wildcard" (default true) "*" stands for any run of characters and the other
/// characters keep their regular-expression meaning; otherwise the text is a plain literal.
class TextFilterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TextFilterWidget(QWidget* parent = nullptr);
    ~TextFilterWidget() override;

    /// The proxy model whose filter the widget drives; not owned.
    void setModel(QSortFilterProxyModel* model);
    QSortFilterProxyModel* model() const { return m_model; }

    QRegularExpression::PatternOptions patternOptions() const { return m_patternOptions; }

    /// The filter expression for a text: with wildcards, "*" becomes ".*"; when that is no valid
    /// expression, the text is taken literally with "*" still standing for any run of characters.
    static QRegularExpression filterExpression(const QString& text, bool wildcard,
                                               QRegularExpression::PatternOptions options);

signals:
    void textEdited(const QString& text);

private slots:
    void onTextEdited(const QString& text);

private:
    std::unique_ptr<TextFilterForm> m_form;
    QPointer<QSortFilterProxyModel> m_model;
    QRegularExpression::PatternOptions m_patternOptions = QRegularExpression::CaseInsensitiveOption;
};
