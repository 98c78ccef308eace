#pragma once

// The dialog that edits the list of query folders; nothing is checked on disk. Qt Widgets over
// utilsqt's folder dialog.

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QList>
#include <QString>

#include <functional>

class QDialogButtonBox;
class QListWidget;
class QPushButton;

/// Edits the list of folders that hold saved query files; nothing is checked on disk.
class QueryPathDialog : public QDialog
{
    Q_OBJECT

public:
    /// Asks for a folder: parent, caption, start folder, options; empty when cancelled.
    using FolderChooser =
        std::function<QString(QWidget*, const QString&, const QString&, QFileDialog::Options)>;

    explicit QueryPathDialog(QWidget* parent = nullptr);
    ~QueryPathDialog() override;

    /// One row per folder, showing its absolute path.
    void setPaths(const QList<QDir>& dirs);
    QList<QDir> paths() const;
    /// Replaces the shared folder dialog (tests answer it); an empty chooser restores it.
    void setFolderChooser(FolderChooser chooser);

public slots:
    void pathSelectedSlot();
    void addPathSlot();
    void deletePathSlot();

private:
    QListWidget* m_pathListWidget = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    FolderChooser m_folderChooser;
};
