/*
 * Shows comma-separated preview lines in a table and draws structure columns as pictures on
 * demand. fillTable leaves structure text waiting in items under pendingStructureRole, and
 * drawStructures replaces those items with picture labels: at once for the first eagerPictureRows
 * rows, later for rows that scrolling, resizing or showing brings into view. When the lines are a
 * message instead of results, showAsMessage changes the layout and turns Run off.
 * m_pendingStructures stays false if no structure cell was made, which lets the later drawing
 * calls return at once.
 */
#include "querytool/PreviewDialog.h"

#include "querybuilder/StructurePixmap.h"
#include "querytool/OkCancelButtons.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A negative count means unknown. 20 shown of 500 found gives "20 of 500 rows", 20 shown with -1
// gives "20 rows shown", 1 of 1 gives "1 row", and 3 lines with 0 found give no text.
QString rowCountText(int shown, int found)
{
    const QLocale locale;
    // Lines beyond what the query found are no result rows: the script shows a message.
    if (found >= 0 && found < shown)
        return {};
    if (found > shown)
        return PreviewDialog::tr("%1 of %2 rows")
            .arg(locale.toString(shown), locale.toString(found));
    if (found < 0)
        return shown == 1 ? PreviewDialog::tr("1 row shown")
                          : PreviewDialog::tr("%1 rows shown").arg(locale.toString(shown));
    return shown == 1 ? PreviewDialog::tr("1 row")
                      : PreviewDialog::tr("%1 rows").arg(locale.toString(shown));
}

} // namespace

PreviewDialog::PreviewDialog(const QStringList& rows, const QStringList& structureColumns,
                             QWidget* parent, int rowsFound)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PreviewDialog"));
    resize(400, 300);
    setWindowTitle(tr("Query Preview"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_tableWidget = new QTableWidget(this);
    m_tableWidget->setObjectName(QStringLiteral("tableWidget"));
    m_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableWidget->horizontalHeader()->setDefaultSectionSize(140);
    m_tableWidget->verticalHeader()->setVisible(false);
    m_tableWidget->verticalHeader()->setDefaultSectionSize(70);
    layout->addWidget(m_tableWidget);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    buttons->addWidget(m_countLabel);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_backButton =
        createPushButton(this, "backButton", tr("Back"), tr("Return to editing the query"));
    buttons->addWidget(m_backButton);
    m_runButton = createPushButton(this, "runButton", tr("Run"),
                                   tr("Run the query and load results into Brisvane"));
    buttons->addWidget(m_runButton);
    layout->addLayout(buttons);

    connect(m_backButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_runButton, &QPushButton::clicked, this, &QDialog::accept);

    // The table is filled first because the count label reads its row count and showAsMessage
    // measures its items.
    fillTable(rows, structureColumns);
    m_countLabel->setText(rowCountText(m_tableWidget->rowCount(), rowsFound));
    if (showsMessage(rows, rowsFound))
        showAsMessage();
    // Runs after showAsMessage, which may have changed the column width that this measures.
    fitColumns();
    connect(m_tableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PreviewDialog::drawVisibleStructures);
    // The viewport gets its real size only when the dialog is laid out and shown, and a resize can
    // reveal rows without moving the scroll bar, so both events have to trigger drawing.
    m_tableWidget->viewport()->installEventFilter(this);
}

PreviewDialog::~PreviewDialog() = default;

// One line is the heading and does not count as a row. Four lines with 0 found are a message (0 <
// 3); a lone heading with 0 found is just an empty result (0 < 0 fails).
bool PreviewDialog::showsMessage(const QStringList& rows, int rowsFound)
{
    return rowsFound >= 0 && rowsFound < rows.size() - 1;
}

// A list with only a heading, or with nothing, gives an empty string.
QString PreviewDialog::messageText(const QStringList& rows)
{
    return rows.mid(1).join(QLatin1Char('\n'));
}

void PreviewDialog::showAsMessage()
{
    m_runButton->setEnabled(false);
    m_runButton->setToolTip(tr("The query could not be previewed: change it and preview again"));
    // One column as wide as the longest line, within reason; longer lines wrap.
    const QFontMetrics metrics = m_tableWidget->fontMetrics();
    int widest = 0;
    for (int row = 0; row < m_tableWidget->rowCount(); ++row)
        if (const QTableWidgetItem* item = m_tableWidget->item(row, 0))
            widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    const int padding = 2 * metrics.averageCharWidth() + 8;
    // With a padding of 22, a 300 pixel line gets the minimum of 500, a 600 pixel line gets 622,
    // and a 900 pixel line is held to 720 and wraps.
    m_tableWidget->setColumnWidth(0, std::clamp(widest + padding, 500, 720));
    m_tableWidget->setWordWrap(true);
    // Row heights depend on column width and wrapping, so both must be set before this.
    m_tableWidget->resizeRowsToContents();
}

void PreviewDialog::fitColumns()
{
    const QHeaderView* header = m_tableWidget->horizontalHeader();
    // Without lines there are no columns, and the dialog keeps its initial size.
    if (header->count() == 0)
        return;
    // Room for the vertical scroll bar is included whether or not it is showing. Five columns of
    // 140 need 700 plus the extras, so the dialog grows beyond its initial 400.
    const int tableWidth = header->length() + 2 * m_tableWidget->frameWidth() +
                           m_tableWidget->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    int wanted = tableWidth + margins.left() + margins.right();
    if (const QScreen* shown = screen())
        wanted = std::min(wanted, shown->availableGeometry().width());
    // Only ever widens the dialog; the height is left alone.
    resize(std::max(width(), wanted), height());
}

void PreviewDialog::fillTable(const QStringList& rows, const QStringList& structureColumns)
{
    if (rows.isEmpty())
        return;
    const QChar separator(QLatin1Char(','));
    const QStringList names = rows.first().split(separator, Qt::KeepEmptyParts);
    // Structure columns are remembered by position, so the row loop needs no name lookup and
    // repeated names are all covered.
    QSet<int> structurePositions;
    for (int position = 0; position < names.size(); ++position) {
        if (structureColumns.contains(names[position], Qt::CaseSensitive))
            structurePositions.insert(position);
    }

    const int columnCount = int(names.size());
    m_tableWidget->setColumnCount(columnCount);
    m_tableWidget->setHorizontalHeaderLabels(names);
    m_tableWidget->horizontalHeader()->setCascadingSectionResizes(true);
    m_tableWidget->setRowCount(int(rows.size()) - 1);

    for (int row = 0; row + 1 < rows.size(); ++row) {
        const QStringList fields = rows[row + 1].split(separator, Qt::KeepEmptyParts);
        // Fields past the last column have no cell to go to.
        const int fieldCount = std::min(int(fields.size()), columnCount);
        for (int column = 0; column < fieldCount; ++column) {
            if (!structurePositions.contains(column)) {
                m_tableWidget->setItem(row, column, new QTableWidgetItem(fields[column]));
                continue;
            }
            // The structure waits in an item without text until its row is drawn.
            auto* pending = new QTableWidgetItem();
            pending->setData(pendingStructureRole, fields[column]);
            m_tableWidget->setItem(row, column, pending);
            m_pendingStructures = true;
        }
    }
    drawStructures(0, eagerPictureRows - 1);
}

// Accepts a range that reaches past the table and trims it. A row may be passed repeatedly: its
// waiting items are gone after the first pass, so it is not drawn twice.
void PreviewDialog::drawStructures(int firstRow, int lastRow)
{
    if (!m_pendingStructures)
        return;
    const QSize pictureSize(m_tableWidget->horizontalHeader()->defaultSectionSize(),
                            m_tableWidget->verticalHeader()->defaultSectionSize());
    lastRow = std::min(lastRow, m_tableWidget->rowCount() - 1);
    for (int row = std::max(firstRow, 0); row <= lastRow; ++row) {
        for (int column = 0; column < m_tableWidget->columnCount(); ++column) {
            const QTableWidgetItem* item = m_tableWidget->item(row, column);
            if (!item || !item->data(pendingStructureRole).isValid())
                continue;
            // The text is copied out first because the next line deletes the item that holds it.
            const QString text = item->data(pendingStructureRole).toString();
            // takeItem hands over ownership, hence the delete. The item goes even if no picture
            // results, so a failed structure leaves an empty cell and is not tried again.
            delete m_tableWidget->takeItem(row, column);
            const QPixmap picture = structurePixmap(text, pictureSize);
            if (picture.isNull())
                continue;
            auto* label = new QLabel(m_tableWidget);
            label->setAlignment(Qt::AlignCenter);
            label->setPixmap(picture);
            m_tableWidget->setCellWidget(row, column, label);
        }
    }
}

// rowAt gives -1 where there is no row. At the top that means there is nothing to draw; at the
// bottom it means the rows end above the edge, so the range runs to the last row.
void PreviewDialog::drawVisibleStructures()
{
    const QWidget* viewport = m_tableWidget->viewport();
    const int first = m_tableWidget->rowAt(0);
    if (first < 0)
        return;
    const int last = m_tableWidget->rowAt(viewport->height() - 1);
    drawStructures(first, last < 0 ? m_tableWidget->rowCount() - 1 : last);
}

// Only reacts to the event and then passes it on, so the viewport still handles its own resize and
// show.
bool PreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tableWidget->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        drawVisibleStructures();
    return QDialog::eventFilter(watched, event);
}
