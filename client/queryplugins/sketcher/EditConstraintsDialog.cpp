/*
 * Builds a frame with four rows: help text, editing widget, stretch and buttons. A caller adds its
 * widget, runs the dialog and reads the widget afterwards; the dialog itself knows nothing of
 * constraints and reports only accept or reject.
 */
#include "sketcher/EditConstraintsDialog.h"

#include "utilsqt/DialogHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

EditConstraintsDialog::EditConstraintsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditConstraintsDialog"));
    setWindowTitle(QStringLiteral("Add Constraint"));
    resize(239, 76);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    m_helpTextLabel = new QLabel(this);
    m_helpTextLabel->setObjectName(QStringLiteral("helpTextLabel_"));
    grid->addWidget(m_helpTextLabel, 0, 0);

    m_widgetLayout = new QVBoxLayout();
    m_widgetLayout->setObjectName(QStringLiteral("widgetLayout_"));
    grid->addLayout(m_widgetLayout, 1, 0);

    // The expanding row takes up spare height, which keeps the editing widget at the top and the
    // buttons at the bottom.
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_5"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton_"));
    buttons->addWidget(okButton);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton_"));
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 3, 0);

    removeContextHelpButton(this);
    // Hidden until setHelpText is called, so editors without help text lose no space to an empty
    // row.
    m_helpTextLabel->hide();
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void EditConstraintsDialog::addWidget(QWidget* widget)
{
    // The layout belongs to the dialog, so the widget becomes the dialog's child and is deleted
    // with it.
    m_widgetLayout->addWidget(widget);
}

void EditConstraintsDialog::setHelpText(const QString& text)
{
    m_helpTextLabel->setText(text);
    m_helpTextLabel->show();
}
