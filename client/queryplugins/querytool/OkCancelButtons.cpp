/*
 * Creates button widgets that belong to their parent and that the caller still has to place in a
 * layout.
 */
#include "querytool/OkCancelButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

// The dialog is both owner and receiver, so box and connections end with it and the caller has
// nothing to clean up.
QDialogButtonBox* createOkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QPushButton* createPushButton(QWidget* parent, const char* objectName, const QString& text,
                              const QString& toolTip)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}
