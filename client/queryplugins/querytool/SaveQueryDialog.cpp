/*
 * Asks for a query name and one of the given folders, and joins the two into a path once the
 * dialog is accepted. The folder box is filled in the order of m_folders, so its current index
 * picks the folder directly.
 */
#include "querytool/SaveQueryDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SaveQueryDialog::SaveQueryDialog(const QList<QDir>& folders, const QString& caption,
                                 QWidget* parent)
    : QDialog(parent), m_folders(folders)
{
    setObjectName(QStringLiteral("SaveQueryDialog"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_nameEdit = new QLineEdit(this);
    // The name the shared file dialogs give their name field, which the host's scripts fill.
    m_nameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    m_nameEdit->setMinimumWidth(280);
    form->addRow(tr("Query name:"), m_nameEdit);
    m_folderBox = new QComboBox(this);
    m_folderBox->setObjectName(QStringLiteral("folderComboBox"));
    for (const QDir& folder : folders)
        m_folderBox->addItem(QDir::toNativeSeparators(folder.absolutePath()));
    // With one folder there is nothing to choose, but the box still shows where the query goes.
    m_folderBox->setEnabled(folders.size() > 1);
    form->addRow(tr("In folder:"), m_folderBox);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    // The name field starts empty and textChanged fires only on a change, so the starting state is
    // set by hand.
    save->setEnabled(false);
    connect(m_nameEdit, &QLineEdit::textChanged, save,
            [save](const QString& text) { save->setEnabled(!text.isEmpty()); });
}

QString SaveQueryDialog::chosenPath() const
{
    const QString name = m_nameEdit->text();
    const int folder = m_folderBox->currentIndex();
    // The index is -1 when no folders were given.
    if (name.isEmpty() || folder < 0 || folder >= m_folders.size())
        return {};
    // An absolute name overrides the folder box.
    if (QDir::isAbsolutePath(name))
        return name;
    // Joined as text: a name that leads elsewhere ("../x", "a/b") stays visible to the check.
    QString path = m_folders.at(folder).path();
    // A root folder such as "/" already ends with the separator.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name;
}
