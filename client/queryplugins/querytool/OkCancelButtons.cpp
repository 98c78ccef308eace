#include "querytool/OkCancelButtons.h"

#include <QDialog>
#include <QDialogButtonBox>

QDialogButtonBox* createOkCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
