#pragma once

// The dialog asking for the name and folder under which a query is saved; the name is returned
// as typed for the caller to check. Qt Widgets only.

#include <QDialog>
#include <QDir>
#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;

/// Asks for the name under which a query is saved in one of the query folders. The name is
/// returned as typed: the caller checks it, so that nothing typed is dropped or reinterpreted.
class SaveQueryDialog : public QDialog
{
    Q_OBJECT

public:
    SaveQueryDialog(const QList<QDir>& folders, const QString& caption, QWidget* parent = nullptr);

    /// The typed name in the chosen folder ("folder/name"), or empty when nothing was typed.
    QString chosenPath() const;

    QLineEdit* nameEdit() const { return m_nameEdit; }
    QComboBox* folderBox() const { return m_folderBox; }

private:
    QList<QDir> m_folders;
    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_folderBox = nullptr;
};
