#pragma once

// The preview dialog: the sample rows of a query, structures drawn as pictures, with Back and
// Run. Qt Widgets over querybuilder's structure pictures.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

/// The sample rows of a query preview, structures drawn as pictures; Back returns to the query,
/// Run accepts.
class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    /// `rows`: comma-separated lines without quoting, the first naming the columns;
    /// `structureColumns`: the names of the columns that hold structure text; `rowsFound`: how
    /// many rows the query found (-1 when not known), of which `rows` are the first.
    PreviewDialog(const QStringList& rows, const QStringList& structureColumns,
                  QWidget* parent = nullptr, int rowsFound = -1);
    ~PreviewDialog() override;

    QTableWidget* tableWidget() const { return m_tableWidget; }
    /// How many rows are shown, and of how many found when fewer.
    QLabel* countLabel() const { return m_countLabel; }

    /// Whether the lines are a message rather than result rows: the script found fewer rows
    /// than it handed back lines (a failed preview hands back its reason with 0 rows found).
    static bool showsMessage(const QStringList& rows, int rowsFound);
    /// The lines of a message after its heading, one per line.
    static QString messageText(const QStringList& rows);

    /// Rows whose pictures are drawn at once; further rows are drawn when scrolled into view.
    static constexpr int eagerPictureRows = 20;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int pendingStructureRole = Qt::UserRole + 1;

    void fillTable(const QStringList& rows, const QStringList& structureColumns);
    /// Replaces the waiting structure cells of those rows by their pictures (or nothing).
    void drawStructures(int firstRow, int lastRow);
    void drawVisibleStructures();
    /// A message gets one wide column whose lines wrap; the Run button is off.
    void showAsMessage();
    /// Widens the dialog so that every column is in sight, as far as the screen allows.
    void fitColumns();

    QTableWidget* m_tableWidget = nullptr;
    QLabel* m_countLabel = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_runButton = nullptr;
    bool m_pendingStructures = false;
};
