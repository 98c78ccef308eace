#pragma once

// The drill-down dialog: the property, ID, value and error of one result value beside the rows
// behind it, with a Copy button. Qt Widgets only; the script hands in every row.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;

/// Shows the data behind one result value: the property, ID, value and error on the left, the
/// underlying rows on the right (link columns open their target on a click), and a Copy button
/// that puts the table on the clipboard as tab-separated text and as HTML.
class DrillDownDialog : public QDialog
{
    Q_OBJECT

public:
    /// Opens a link target; false when it could not be opened.
    using LinkOpener = std::function<bool(const QUrl&)>;

    explicit DrillDownDialog(QWidget* parent = nullptr);
    ~DrillDownDialog() override;

    /// Replaces the desktop services as the opener of clicked links.
    void setLinkOpener(const LinkOpener& opener) { m_openLink = opener; }

    /// The table as copyData puts it on the clipboard.
    QString tableText() const;
    QString tableHtml() const;

public slots:
    /// Runs the dialog modally; true after OK.
    bool run();
    /// Fills the fields from the keys "property", "id", "value" and "error"; absent keys leave
    /// their field unchanged.
    void setItemData(const QVariantMap& data);
    /// One row per element; a map element fills the columns whose header is one of its keys.
    void setDrillDownData(const QVariantList& values);
    void setHeaders(const QStringList& columnNames);
    /// Further link columns besides those whose name contains "URL"; applies to rows set later.
    void setUrlHeaders(const QStringList& linkColumnNames);
    /// Opens a link cell's target; warns when it cannot be opened.
    void displayData(QTableWidgetItem* item);
    void copyData();

private:
    bool isLinkColumn(const QString& columnName) const;
    QString cellText(int row, int column) const;
    QString headerText(int column) const;

    QSplitter* m_splitter = nullptr;
    QLineEdit* m_propertyEdit = nullptr;
    QLineEdit* m_idEdit = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    QLineEdit* m_errorEdit = nullptr;
    QTableWidget* m_resultTable = nullptr;
    QPushButton* m_copyButton = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;

    QStringList headers;
    QStringList urlHeaders;
    LinkOpener m_openLink;
};
