/*
 * Shows four read-only fields beside a table of rows and exports that table to the clipboard.
 * setHeaders has to run before setDrillDownData, which looks cells up by the stored column names
 * and needs the table's columns to exist; setUrlHeaders also comes first, since link cells are
 * marked while the rows are built. A link cell carries its target in Qt::UserRole, and displayData
 * reads it back on a click. Copying reads the table's items, not the rows handed in, so the
 * clipboard matches what the cells show.
 */
#include "querytool/DrillDownDialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Matched case-sensitively anywhere in a column name: "Report URL" is a link column, "Report Url"
// only if urlHeaders lists it.
const QString linkMarker = QStringLiteral("URL");

QLineEdit* readOnlyField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    edit->setMinimumWidth(100);
    return edit;
}

QLabel* namedLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Escapes the text so that characters such as "<" or "&" in the data show up as themselves instead
// of being read as HTML.
QString htmlCell(const QString& text)
{
    return QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
}

} // namespace

// The opener is set from the start because displayData calls it without testing for an empty
// function; whatever setLinkOpener puts in its place must be callable too.
DrillDownDialog::DrillDownDialog(QWidget* parent)
    : QDialog(parent), m_openLink([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("DrillDownDialog"));
    resize(708, 300);
    setWindowTitle(tr("Drill Down Data"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    auto* fields = new QWidget(m_splitter);
    fields->setObjectName(QStringLiteral("layoutWidget"));
    auto* fieldLayout = new QVBoxLayout(fields);
    fieldLayout->setObjectName(QStringLiteral("verticalLayout"));
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    m_propertyEdit = readOnlyField(fields, "propertyEdit");
    m_idEdit = readOnlyField(fields, "idEdit");
    m_valueEdit = readOnlyField(fields, "valueEdit");
    m_errorEdit = readOnlyField(fields, "errorEdit");
    fieldLayout->addWidget(namedLabel(tr("Property:"), fields, "label"));
    fieldLayout->addWidget(m_propertyEdit);
    fieldLayout->addWidget(namedLabel(tr("ID:"), fields, "label_2"));
    fieldLayout->addWidget(m_idEdit);
    fieldLayout->addWidget(namedLabel(tr("Value:"), fields, "label_3"));
    fieldLayout->addWidget(m_valueEdit);
    fieldLayout->addWidget(namedLabel(tr("Error:"), fields, "label_4"));
    fieldLayout->addWidget(m_errorEdit);
    // Takes up the spare height so that the fields stay together at the top.
    fieldLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_splitter->addWidget(fields);

    m_resultTable = new QTableWidget(m_splitter);
    m_resultTable->setObjectName(QStringLiteral("resultTable"));
    m_resultTable->verticalHeader()->hide();
    m_splitter->addWidget(m_resultTable);
    // The splitter scales these to its real width, so they act as a ratio: the table gets about
    // 4.5 times the width of the fields.
    m_splitter->setSizes({100, 450});
    layout->addWidget(m_splitter);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_copyButton = new QPushButton(tr("Copy"), this);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_copyButton->setToolTip(tr("Copy the table to the clipboard"));
    buttons->addWidget(m_copyButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Only the button is hidden. Escape or closing the window still rejects the dialog, and run
    // then returns false.
    m_buttonBox->button(QDialogButtonBox::Cancel)->hide();
    buttons->addWidget(m_buttonBox);
    layout->addLayout(buttons);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_resultTable, &QTableWidget::itemClicked, this, &DrillDownDialog::displayData);
    // Connected to pressed, so the copy happens when the button goes down, not when it is
    // released.
    connect(m_copyButton, &QPushButton::pressed, this, &DrillDownDialog::copyData);
}

DrillDownDialog::~DrillDownDialog() = default;

bool DrillDownDialog::run()
{
    return exec() == QDialog::Accepted;
}

// Tests for the key rather than for an empty value, so a key that is present with an empty value
// clears its field while a missing key keeps the old text.
void DrillDownDialog::setItemData(const QVariantMap& data)
{
    if (data.contains(QStringLiteral("property"))) {
        const QString text = data.value(QStringLiteral("property")).toString();
        m_propertyEdit->setText(text);
        // The tool tip keeps a long text readable when the field is too narrow for it.
        m_propertyEdit->setToolTip(text);
    }
    if (data.contains(QStringLiteral("id"))) {
        const QString text = data.value(QStringLiteral("id")).toString();
        m_idEdit->setText(text);
        m_idEdit->setToolTip(text);
    }
    if (data.contains(QStringLiteral("value")))
        m_valueEdit->setText(data.value(QStringLiteral("value")).toString());
    if (data.contains(QStringLiteral("error")))
        m_errorEdit->setText(data.value(QStringLiteral("error")).toString());
}

// Columns follow the header order, not the order of the keys. With headers "ID" and "Value", a row
// holding "Value" = 5 and "Note" = x leaves column 0 empty, puts 5 in column 1 and drops "Note",
// which has no column.
void DrillDownDialog::setDrillDownData(const QVariantList& values)
{
    // Rows of an earlier call must not survive in cells the new rows leave empty.
    m_resultTable->setRowCount(0);
    m_resultTable->setRowCount(int(values.size()));
    for (int row = 0; row < values.size(); ++row) {
        const QVariant& value = values.at(row);
        // An element that is not a map keeps its blank row, so table rows and list positions stay
        // aligned.
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap rowData = value.toMap();
        for (int column = 0; column < headers.size(); ++column) {
            const QString& columnName = headers.at(column);
            const auto found = rowData.constFind(columnName);
            // No item is created for a missing key; cellText turns the resulting null item into an
            // empty string.
            if (found == rowData.constEnd())
                continue;
            const QString text = found->toString();
            auto* item = new QTableWidgetItem(text);
            if (isLinkColumn(columnName)) {
                QFont font = item->font();
                font.setUnderline(true);
                item->setFont(font);
                item->setForeground(QBrush(Qt::blue, Qt::SolidPattern));
                // Only link cells get this role, which is how displayData tells them from ordinary
                // cells.
                item->setData(Qt::UserRole, text);
            }
            m_resultTable->setItem(row, column, item);
        }
    }
}

void DrillDownDialog::setHeaders(const QStringList& columnNames)
{
    headers = columnNames;
    m_resultTable->setColumnCount(int(headers.size()));
    // Labels are applied only to columns that exist, so the column count has to be set first.
    m_resultTable->setHorizontalHeaderLabels(headers);
    m_resultTable->horizontalHeader()->setStretchLastSection(true);
    m_resultTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void DrillDownDialog::setUrlHeaders(const QStringList& linkColumnNames)
{
    urlHeaders = linkColumnNames;
}

// Tries the target as a URL first and as a local path second. "/data/a.pdf" is a valid URL without
// a scheme, so the opener sees it in that form; if it declines, the file URL made from the same
// path is tried, and the warning appears only after both fail.
void DrillDownDialog::displayData(QTableWidgetItem* item)
{
    if (!item)
        return;
    const QString target = item->data(Qt::UserRole).toString();
    // Covers ordinary cells, which have no data in this role, as well as link cells with empty
    // text.
    if (target.isEmpty())
        return;
    const QUrl url(target, QUrl::TolerantMode);
    if (url.isValid() && m_openLink(url))
        return;
    const QUrl fileUrl = QUrl::fromLocalFile(target);
    if (fileUrl.isValid() && m_openLink(fileUrl))
        return;
    QMessageBox::warning(this, tr("Brisvane"), tr("Unable to open link"), QMessageBox::Ok);
}

// Both formats go into one QMimeData so that the pasting program can choose. The clipboard takes
// ownership of the object, so it must not be deleted here.
void DrillDownDialog::copyData()
{
    auto* mimeData = new QMimeData();
    mimeData->setText(tableText());
    mimeData->setHtml(tableHtml());
    QGuiApplication::clipboard()->setMimeData(mimeData);
}

// The first line holds the headings. Each row adds its line break in front, so the text has no
// trailing one: headings A and B with one row 1 and 2 give two lines and a single break.
QString DrillDownDialog::tableText() const
{
    QStringList cells;
    for (int column = 0; column < m_resultTable->columnCount(); ++column)
        cells.append(headerText(column));
    QString text = cells.join(QLatin1Char('\t'));
    for (int row = 0; row < m_resultTable->rowCount(); ++row) {
        cells.clear();
        for (int column = 0; column < m_resultTable->columnCount(); ++column)
            cells.append(cellText(row, column));
        text += QLatin1Char('\n') + cells.join(QLatin1Char('\t'));
    }
    return text;
}

// Mirrors tableText, with the headings as an ordinary first row; a table without rows still yields
// that heading row.
QString DrillDownDialog::tableHtml() const
{
    QString html = QStringLiteral("<html><table><tr>");
    for (int column = 0; column < m_resultTable->columnCount(); ++column)
        html += htmlCell(headerText(column));
    html += QStringLiteral("</tr>");
    for (int row = 0; row < m_resultTable->rowCount(); ++row) {
        html += QStringLiteral("<tr>");
        for (int column = 0; column < m_resultTable->columnCount(); ++column)
            html += htmlCell(cellText(row, column));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></html>");
}

// Names in urlHeaders must match the whole column name exactly, unlike the marker, which may occur
// anywhere in it.
bool DrillDownDialog::isLinkColumn(const QString& columnName) const
{
    return columnName.contains(linkMarker, Qt::CaseSensitive) || urlHeaders.contains(columnName);
}

QString DrillDownDialog::cellText(int row, int column) const
{
    const QTableWidgetItem* item = m_resultTable->item(row, column);
    return item ? item->text() : QString();
}

// A column without a label has no header item and exports an empty heading.
QString DrillDownDialog::headerText(int column) const
{
    const QTableWidgetItem* item = m_resultTable->horizontalHeaderItem(column);
    return item ? item->text() : QString();
}
