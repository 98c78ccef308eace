#pragma once

// The progress window shown while the host's script runs a long search: a growing row of dots
// and a Cancel button the script polls. Qt Widgets only.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;

/// Window shown while the host's script runs a long search: a message followed by a row of dots
/// that grows at every tick, and a Cancel button that the script polls through `cancelled`.
class QueryProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QueryProgressDialog(QWidget* parent = nullptr);
    ~QueryProgressDialog() override;

public slots:
    /// Closes the dialog and marks it cancelled for good (Cancel, Escape, the close button).
    void reject() override;
    bool cancelled() const;
    /// Shows the text and starts the dots again.
    void setMessage(const QString& text);
    void setTitle(const QString& title);
    /// Appends one dot; past 40 characters the message is shown alone again.
    void tick();

private:
    QLabel* m_label = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    bool cancelledFlag = false;
    QString message;
};
