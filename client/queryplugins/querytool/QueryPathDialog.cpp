/*
 * Shows a list of folders with Add and Delete buttons and hands the edited list back; it applies
 * nothing itself. The caller fills it with setPaths, runs it and reads paths once it was accepted,
 * as QueryTool::manageFilesSlot does. The rows of the list widget are the only store: each holds a
 * path as text, and the folder objects are built anew from that text on the way out.
 */
#include "querytool/QueryPathDialog.h"

#include "querytool/OkCancelButtons.h"
#include "utilsqt/FileDialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

QueryPathDialog::QueryPathDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryPathDialog"));
    resize(381, 164);
    setWindowTitle(tr("Query File Paths"));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_3"));
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));

    auto* listColumn = new QVBoxLayout();
    listColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* label = new QLabel(tr("Query file paths:"), this);
    label->setObjectName(QStringLiteral("label"));
    listColumn->addWidget(label);
    m_pathListWidget = new QListWidget(this);
    m_pathListWidget->setObjectName(QStringLiteral("pathListWidget"));
    m_pathListWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pathListWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listColumn->addWidget(m_pathListWidget);
    row->addLayout(listColumn);

    auto* buttonColumn = new QVBoxLayout();
    buttonColumn->setObjectName(QStringLiteral("verticalLayout"));
    m_addButton = createPushButton(this, "addButton", tr("Add..."), tr("Add a new file path"));
    buttonColumn->addWidget(m_addButton);
    m_deleteButton =
        createPushButton(this, "deleteButton", tr("Delete"), tr("Delete the selected file path"));
    // Nothing is selected yet, so Delete starts off; pathSelectedSlot turns it on.
    m_deleteButton->setEnabled(false);
    m_deleteButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    buttonColumn->addWidget(m_deleteButton);
    // Takes up the spare height, so both buttons stay at the top of the column.
    buttonColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(buttonColumn);
    outer->addLayout(row);

    m_buttonBox =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(m_pathListWidget, &QListWidget::itemSelectionChanged, this,
            &QueryPathDialog::pathSelectedSlot);
    connect(m_addButton, &QPushButton::clicked, this, &QueryPathDialog::addPathSlot);
    connect(m_deleteButton, &QPushButton::clicked, this, &QueryPathDialog::deletePathSlot);
}

QueryPathDialog::~QueryPathDialog() = default;

void QueryPathDialog::setPaths(const QList<QDir>& dirs)
{
    m_pathListWidget->clear();
    for (const QDir& dir : dirs)
        m_pathListWidget->addItem(dir.absolutePath());
}

QList<QDir> QueryPathDialog::paths() const
{
    QList<QDir> result;
    for (int row = 0; row < m_pathListWidget->count(); ++row)
        result.append(QDir(m_pathListWidget->item(row)->text()));
    return result;
}

void QueryPathDialog::setFolderChooser(FolderChooser chooser)
{
    m_folderChooser = std::move(chooser);
}

void QueryPathDialog::pathSelectedSlot()
{
    m_deleteButton->setEnabled(!m_pathListWidget->selectedItems().isEmpty());
}

void QueryPathDialog::addPathSlot()
{
    const QString caption = tr("Select Query File Path");
    const QFileDialog::Options options =
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    const QString folder =
        m_folderChooser
            ? m_folderChooser(this, caption, QDir::homePath(), options)
            : UtilsQt::fileDialogGetExistingDirectory(this, caption, QDir::homePath(), options);
    // A path that is already listed gets a second row, since no comparison is made.
    if (!folder.isEmpty())
        m_pathListWidget->addItem(folder);
}

void QueryPathDialog::deletePathSlot()
{
    QList<int> rows;
    // The row numbers are gathered before anything is removed, and the selected items need not
    // come in row order.
    for (const QListWidgetItem* item : m_pathListWidget->selectedItems())
        rows.append(m_pathListWidget->row(item));
    // Highest row first, so that a removal never shifts a row still to be removed. With rows 1 and
    // 3 selected, 3 goes and then 1; the other way round, the old row 3 would have become row 2
    // and the wrong entry would go.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // takeItem only detaches the item and passes it to the caller, which must delete it.
    for (int row : rows)
        delete m_pathListWidget->takeItem(row);
    pathSelectedSlot();
}
