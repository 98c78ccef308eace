/*
 * Tests the preview dialog, which takes comma-separated lines, the first being the header, and the
 * names of columns to draw as chemical structures. Small tables are flattened to text and compared
 * whole, while the buttons are tested by running the dialog modally under a ModalDriver. The last
 * test loads a larger data file to check that pictures further down are drawn only once their rows
 * are scrolled into view.
 */
#include "../querydocs/widgets/WidgetTestSupport.h"

#include "querytool/PreviewDialog.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace widgettest;

namespace {

/// The table as text: header labels, then per row each cell's text, "<picture>" for a cell
/// showing a picture and "" for an empty cell.
QStringList tableTexts(const QTableWidget* table)
{
    QStringList lines;
    QStringList header;
    for (int column = 0; column < table->columnCount(); ++column)
        header.append(table->horizontalHeaderItem(column)->text());
    lines.append(header.join('|'));
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            // The widget is checked before the item because pictures live in a label placed over
            // the cell. A label without a pixmap gets its own marker, so it cannot pass for a
            // picture or for an empty cell.
            if (auto* label = qobject_cast<QLabel*>(table->cellWidget(row, column)))
                cells.append(label->pixmap().isNull() ? "<empty label>" : "<picture>");
            else if (const QTableWidgetItem* item = table->item(row, column))
                cells.append(item->text());
            else
                cells.append(QString());
        }
        lines.append(cells.join('|'));
    }
    return lines;
}

} // namespace

TEST(PreviewDialogTest, RowsAreSplitAtEveryCommaIntoTheirColumns)
{
    // `rows` starts with the header line, `structures` names the columns to draw, and `expected`
    // is the tableTexts() form, with cells joined by '|'.
    struct Case
    {
        const char* name;
        QStringList rows;
        QStringList structures;
        QStringList expected;
    };
    // The header fixes the number of columns: "1,2,3,4" under "A,B" keeps only 1 and 2, and "1"
    // under "A,B,C" gives "1||". Quotes do not protect a comma, so 7,"a,b" becomes three cells.
    // Header names are compared untrimmed, so " SMILES" is not the structure column "SMILES" and
    // its value stays text.
    const QList<Case> cases{
        {"only the header", {"ID,Name"}, {}, {"ID|Name"}},
        {"empty fields count", {"ID,Name,Site", "1,,x", ",,"}, {}, {"ID|Name|Site", "1||x", "||"}},
        {"quotes are ordinary characters",
         {"ID,Name,Site", "7,\"a,b\""},
         {},
         {"ID|Name|Site", "7|\"a|b\""}},
        {"a longer row fills the columns only", {"A,B", "1,2,3,4"}, {}, {"A|B", "1|2"}},
        {"a shorter row leaves cells empty", {"A,B,C", "1"}, {}, {"A|B|C", "1||"}},
        {"a name with a leading blank is another column",
         {"ID, SMILES", "1,c1ccccc1"},
         {"SMILES"},
         {"ID| SMILES", "1|c1ccccc1"}},
        {"an unreadable structure leaves its cell empty and the others in place",
         {"ID,SMILES,Note", "1,not a molecule ((,after"},
         {"SMILES"},
         {"ID|SMILES|Note", "1||after"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        PreviewDialog dialog(each.rows, each.structures);
        EXPECT_EQ(tableTexts(dialog.tableWidget()), each.expected);
    }

    // With no lines there is no header either, so the table has neither columns nor rows.
    PreviewDialog empty({}, {});
    EXPECT_EQ(empty.tableWidget()->columnCount(), 0);
    EXPECT_EQ(empty.tableWidget()->rowCount(), 0);
}

TEST(PreviewDialogTest, FormAndButtons)
{
    PreviewDialog dialog({"ID,Name", "1,benzene", "2,toluene"}, {});
    EXPECT_EQ(dialog.windowTitle(), "Query Preview");
    QTableWidget* table = dialog.tableWidget();
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The dialog is not on screen yet; isVisibleTo() asks whether the header would be visible if
    // the dialog were shown.
    EXPECT_FALSE(table->verticalHeader()->isVisibleTo(&dialog));
    EXPECT_EQ(table->horizontalHeader()->defaultSectionSize(), 140);
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 70);
    EXPECT_EQ(child<QPushButton>(&dialog, "runButton")->toolTip(),
              "Run the query and load results into Brisvane");
    EXPECT_FALSE(saveScreenshot(&dialog, "preview_dialog_text.png").isEmpty());

    struct Ending
    {
        const char* name;
        std::function<void(QDialog*)> act;
        int result;
    };
    const QList<Ending> endings{
        {"Run",
         [](QDialog* shown) {
             QTest::mouseClick(shown->findChild<QPushButton*>("runButton"), Qt::LeftButton);
         },
         QDialog::Accepted},
        {"Back",
         [](QDialog* shown) {
             QTest::mouseClick(shown->findChild<QPushButton*>("backButton"), Qt::LeftButton);
         },
         QDialog::Rejected},
        {"close button", [](QDialog* shown) { shown->close(); }, QDialog::Rejected},
    };
    // Each ending gets its own dialog and driver, as a driver acts only once. The driver has to be
    // created before exec(), which blocks until the action ends the dialog.
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        PreviewDialog shown({"ID", "1"}, {});
        const auto driver = std::make_unique<ModalDriver>(
            [&](QWidget* modal) { ending.act(qobject_cast<QDialog*>(modal)); });
        EXPECT_EQ(shown.exec(), ending.result);
        EXPECT_TRUE(driver->ran());
    }
}

TEST(PreviewDialogTest, RowsBelowTheFirstScreenAreDrawnWhenScrolledTo)
{
    QFile file(QStringLiteral("/usr/share/RDKit/Data/NCI/first_200.tpsa.csv"));
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "rdkit-data is not installed";
    QStringList rows{"SMILES,TPSA"};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Blank lines and lines starting with '#' are skipped, because the test adds its own
        // header line above.
        if (!line.isEmpty() && !line.startsWith('#'))
            rows.append(line);
    }
    // One header plus 200 data lines. The row numbers below depend on this: the last table row is
    // 199.
    ASSERT_EQ(rows.size(), 201);

    PreviewDialog dialog(rows, {"SMILES"});
    QTableWidget* table = dialog.tableWidget();
    // A drawn cell has a label whose pixmap is exactly 140 x 70, the same as the default column
    // width and row height. A row not drawn yet may have no label, which counts as no picture.
    const auto hasPicture = [table](int row) {
        auto* label = qobject_cast<QLabel*>(table->cellWidget(row, 0));
        return label && label->pixmap().size() == QSize(140, 70);
    };
    // The dialog has not been shown yet, so these pictures must come from the constructor; row 199
    // lies beyond them and is still undrawn.
    for (int row = 0; row < PreviewDialog::eagerPictureRows; ++row)
        EXPECT_TRUE(hasPicture(row)) << row;
    EXPECT_FALSE(hasPicture(199));
    EXPECT_EQ(table->item(199, 1)->text(), rows.last().section(',', 1));

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    table->scrollToBottom();
    QApplication::processEvents();
    EXPECT_TRUE(hasPicture(199));
    // Scrolling jumps straight to the end, so the rows in between are passed over without being
    // drawn.
    EXPECT_FALSE(hasPicture(100)); // never in view
    // A structure cell holds its picture in the label only; no text item lies underneath.
    EXPECT_EQ(table->item(199, 0), nullptr);
    EXPECT_FALSE(saveScreenshot(&dialog, "preview_dialog_nci_bottom.png").isEmpty());
}
