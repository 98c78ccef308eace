#pragma once

// The plain OK/Cancel frame into which the constraint editors put one editing widget.

#include <QDialog>

class QLabel;
class QVBoxLayout;

class EditConstraintsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EditConstraintsDialog(QWidget* parent = nullptr);

    /// Appends the widget below the help text.
    void addWidget(QWidget* widget);
    /// Sets the help text above the editing widget and shows it.
    void setHelpText(const QString& text);

private:
    QLabel* m_helpTextLabel = nullptr;
    QVBoxLayout* m_widgetLayout = nullptr;
};
