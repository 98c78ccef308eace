/*
 * Draws molecules and queries to images and checks their pixels, then covers saving and copying
 * images and the bounds that keep labels whole at an image's edge. Many pictures are also written
 * to an output folder for viewing. Save dialogs are modal and block the test, so a polling timer
 * has to be started before the call that opens one; it answers from inside the dialog's own event
 * loop. The export tests point the home folder and the settings at temporary folders, so that a
 * run neither reads nor changes the user's own.
 */
#include "../LargeStructures.h"
#include "CanvasTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/ImageExport.h"
#include "canvas/LightGraphicsMolecule.h"
#include "canvas/MoleculeImageRenderer.h"
#include "molfiles/MolfileReader.h"
#include "molfiles/MolfileRecord.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"
#include "query/SubstructureSearchQuery.h"
#include "smarts/SmartsReader.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

const char nciFile[] = "/usr/share/RDKit/Data/NCI/first_200.props.sdf";

// The environment variable takes precedence over the folder compiled in. The subfolder is created
// when missing, because QImage::save does not create folders.
QString outputFolder()
{
    QString folder = qEnvironmentVariable("VARNEX_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR);
    folder = QDir(folder).filePath("depiction");
    QDir().mkpath(folder);
    return folder;
}

// A file that cannot be opened gives an empty list instead of an error; the gallery test notices
// it by its check for 200 molecules.
std::vector<corvane::MoleculePtr> readNciMolecules()
{
    std::vector<corvane::MoleculePtr> molecules;
    std::ifstream input(nciFile);
    MolfileReader reader;
    // Looking ahead with peek ends the loop at the end of the file, before the reader is asked for
    // a record that is not there.
    while (input.good() && input.peek() != EOF) {
        MolfileRecord record;
        reader.readRecord(record, input);
        if (record.molecule() && record.molecule()->atomCount() > 0)
            molecules.push_back(record.molecule());
    }
    return molecules;
}

// An image is blank when all pixels equal the one in the corner, whatever that colour is, so a
// fully transparent image counts too. The image must have at least one pixel.
bool isBlank(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// The match is exact apart from alpha. Antialiased edges are blended with the background, so a hit
// needs a pixel that the stroke covers fully.
bool hasPixelOf(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

/// Answers the next modal file dialog: selects the name, or cancels for an empty one.
void answerNextFileDialog(const QString& fileName)
{
    // Has to be called just before the dialog opens. The timer looks every 10 ms for a modal file
    // dialog and keeps waiting while there is none, so one that is never used up would answer a
    // later dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fileName] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, since deleteLater only takes effect once control returns to the event
        // loop and another tick could come before that.
        timer->stop();
        timer->deleteLater();
        if (fileName.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(fileName);
        // The child with this object name exists in Qt's own file dialog and not in a native one,
        // hence the check for null.
        if (auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            nameEdit->setText(fileName);
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        // Queuing it lets this handler finish before the dialog closes.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    timer->start();
}

/// Closes the next message box and remembers its title.
void closeNextMessageBox(QString* title)
{
    // Can wait alongside the file dialog timer: each one reacts only to its own type of modal
    // window. The title is written when the box appears, so the string pointed to has to live
    // until then.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, title] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        *title = box->windowTitle();
        box->accept();
    });
    timer->start();
}

} // namespace

TEST(ImageRenderTest, PyridineOnWhiteWithBlueNitrogenAndInnerRingLines)
{
    const corvane::MoleculePtr pyridine = moleculeFromSmiles("c1ccncc1");
    ASSERT_TRUE(pyridine);
    MoleculeImageRenderer renderer;
    const QImage image = renderer.renderMolecule(pyridine, QSize(300, 300)).toImage();
    ASSERT_EQ(image.size(), QSize(300, 300));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(299, 299), QColor(Qt::white));
    EXPECT_TRUE(hasPixelOf(image, QColor(0, 40, 169))) << "the N label in its element colour";
    image.save(QDir(outputFolder()).filePath("pyridine.png"));

    std::unique_ptr<LightGraphicsMolecule> depiction(
        renderer.createLightMolecule(pyridine, 1.0, true));
    // A double bond is drawn as two lines and a single bond as one. Pyridine has three of each in
    // its ring, so three bonds with two lines are expected.
    int innerLines = 0;
    for (const LightBond* bond : depiction->bonds())
        innerLines += bond->lines(true).size() == 2 ? 1 : 0;
    EXPECT_EQ(innerLines, 3);
    for (const LightAtom* atom : depiction->atoms())
        if (atom->element == 6) {
            EXPECT_TRUE(atom->labelText().isEmpty());
        }

    auto transparent = boost::make_shared<ChemicalDiagramSettings>();
    transparent->setOpaqueBackground(false);
    renderer.setSettings(transparent);
    const QImage clear = renderer.renderMolecule(pyridine, QSize(300, 300)).toImage();
    // Without an opaque background the corners must be fully transparent; the check for a blank
    // image then makes sure that the drawing itself is still there.
    for (const QPoint corner : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 299), QPoint(299, 299)})
        EXPECT_EQ(qAlpha(clear.pixel(corner)), 0);
    EXPECT_FALSE(isBlank(clear));

    // No molecule still gives a picture of the requested size in one colour, whereas an empty size
    // gives a null pixmap.
    EXPECT_TRUE(isBlank(renderer.renderMolecule({}, QSize(50, 50)).toImage()));
    EXPECT_TRUE(renderer.renderMolecule(pyridine, QSize(0, 0)).isNull());
}

TEST(ImageRenderTest, QueryAndStereoPictures)
{
    const SubstructureSearchQueryPtr benzene = parseSmartsQuery("c1:c:c:c:c:c:1");
    ASSERT_TRUE(benzene);
    // Places the atoms read from SMARTS on a circle of radius 1 in steps of 60 degrees: atom 0 at
    // (1, 0), atom 1 at (0.5, 0.87). Neighbours are then exactly 1 apart, a regular hexagon.
    for (int i = 0; i < 6; ++i)
        benzene->graph()[std::size_t(i)]->setPosition(corvane::XYCoordinate(
            float(std::cos(i * M_PI / 3.0)), float(std::sin(i * M_PI / 3.0))));
    MoleculeImageRenderer renderer;
    const QImage query = renderer.renderQuery(benzene, QSize(300, 300)).toImage();
    EXPECT_FALSE(isBlank(query));
    query.save(QDir(outputFolder()).filePath("query-benzene.png"));

    const corvane::MoleculePtr alanine = moleculeFromSmiles("C[C@@H](C(=O)O)N");
    ASSERT_TRUE(alanine);
    renderer.setOrientation(2);
    const QImage stereo = renderer.renderMolecule(alanine, QSize(300, 200)).toImage();
    EXPECT_FALSE(isBlank(stereo));
    stereo.save(QDir(outputFolder()).filePath("l-alanine.png"));
}

/// 1,999 atoms shrink below the scale at which the depiction paints anything; the picture still
/// shows the bonds.
TEST(ImageRenderTest, LargestStructureStillDrawsInSmallPictures)
{
    const corvane::MoleculePtr benzamides = moleculeFromSmiles(varnextest::benzamideChain());
    ASSERT_TRUE(benzamides);
    ASSERT_GE(benzamides->atomCount(), 1999u);
    MoleculeImageRenderer renderer;
    renderer.setOrientation(2);
    for (const QSize size : {QSize(140, 70), QSize(475, 90), QSize(1000, 400)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        const QImage image = renderer.renderMolecule(benzamides, size).toImage();
        ASSERT_EQ(image.size(), size);
        // Counts pixels clearly darker than a light background. More than half the width is
        // required, 70 pixels for the 140 wide picture, so a few stray specks are not enough to
        // pass.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
        EXPECT_GT(inked, size.width() / 2) << "the bonds are drawn";
        image.save(QDir(outputFolder())
                       .filePath(QStringLiteral("benzamides-1999-%1x%2.png")
                                     .arg(size.width())
                                     .arg(size.height())));
    }
}

/// Every record of the NCI file at 300 by 300: a drawing, inside the picture, with labels that
/// keep clear of one another.
TEST(ImageRenderTest, GalleryOfTheNciRecords)
{
    const std::vector<corvane::MoleculePtr> molecules = readNciMolecules();
    ASSERT_EQ(molecules.size(), 200u);
    MoleculeImageRenderer renderer;
    const QString folder = outputFolder();
    const int columns = 8;
    const int cell = 150;
    // Eight columns and six rows of 150 pixels make a sheet of 1200 by 900, with room for the
    // first 48 pictures.
    QImage sheet(columns * cell, 6 * cell, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    int overlapping = 0;
    for (std::size_t i = 0; i < molecules.size(); ++i) {
        SCOPED_TRACE(i + 1);
        std::unique_ptr<LightGraphicsMolecule> depiction(
            renderer.createLightMolecule(molecules[i], 1.0, true));
        const QRectF bounds = depiction->boundingRect();
        // The list starts empty for each molecule, and a label is compared only with those before
        // it, so each pair is counted once. The total is checked after the loop, so one overlap
        // does not keep the remaining pictures from being written.
        QList<QRectF> labels;
        for (const LightAtom* atom : depiction->atoms()) {
            if (!atom->isDisplayed() || atom->labelText().isEmpty())
                continue;
            const QRectF label = atom->labelPath().boundingRect();
            EXPECT_TRUE(bounds.contains(label));
            for (const QRectF& other : labels)
                overlapping += other.intersects(label) ? 1 : 0;
            labels.append(label);
        }
        for (const LightBond* bond : depiction->bonds())
            for (const QPainterPath& path : bond->paths(0, 1, true))
                if (bond->isDisplayed()) {
                    // QRectF::contains returns false for a rectangle without width or height,
                    // which is what an exactly level or upright bond line has. Testing the two
                    // corners as points avoids that.
                    EXPECT_TRUE(bounds.contains(path.boundingRect().topLeft()) &&
                                bounds.contains(path.boundingRect().bottomRight()));
                }

        // The renderer takes over the depiction here, so everything read from it has to come
        // before this call.
        const QPixmap pixmap = renderer.render(depiction.release(), QSize(300, 300));
        const QImage image = pixmap.toImage();
        EXPECT_FALSE(isBlank(image));
        image.save(
            QDir(folder).filePath(QStringLiteral("nci-%1.png").arg(i + 1, 3, 10, QChar('0'))));
        // Cells fill row by row: picture 10, counted from 0, goes to column 2 of row 1, at (300,
        // 150).
        if (i < 48)
            sheetPainter.drawPixmap(
                QRect(int(i % columns) * cell, int(i / columns) * cell, cell, cell), pixmap);
    }
    // The painter has to be finished before the image it paints on is saved.
    sheetPainter.end();
    EXPECT_EQ(overlapping, 0) << "labels of one molecule overlap";
    EXPECT_TRUE(sheet.save(QDir(folder).filePath("nci-contact-sheet.png")));
}

class ImageExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && settingsFolder.isValid());
        previousHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // The path applies to QSettings objects made afterwards, so it is set before the first one
        // here. Clearing then makes sure that no image folder is remembered when a test begins.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        QSettings().clear();
        image = QImage(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
    }
    void TearDown() override { qputenv("HOME", previousHome); }

    static QString storedFolder() { return QSettings().value("General/imagepath").toString(); }

    QTemporaryDir home;
    QTemporaryDir settingsFolder;
    QByteArray previousHome;
    QImage image;
};

TEST_F(ImageExportTest, SaveAppendsTheExtensionAndRemembersANewFolder)
{
    const QString other = QDir(home.path()).filePath("pictures");
    ASSERT_TRUE(QDir().mkpath(other));

    struct Case
    {
        QString chosen;
        QString written;
        QString folderAfter;
    };
    // The cases run in this order and build on one another. Saving straight into the home folder
    // stores no folder, while another folder is remembered. The extension is compared with its
    // case: "second.PNG" does not count as having one and becomes "second.PNG.png", but
    // "third.png" is left alone.
    const std::vector<Case> cases{
        {QDir(home.path()).filePath("first"), QDir(home.path()).filePath("first.png"), {}},
        {QDir(other).filePath("second.PNG"), QDir(other).filePath("second.PNG.png"), other},
        {QDir(other).filePath("third.png"), QDir(other).filePath("third.png"), other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        answerNextFileDialog(c.chosen);
        EXPECT_TRUE(saveImageDialog(image, "DiagramImage", nullptr));
        // Reading the file back proves that it exists under the expected name; a missing file
        // would give a null image of size 0 by 0.
        EXPECT_EQ(QImage(c.written).size(), image.size());
        EXPECT_EQ(storedFolder(), c.folderAfter);
    }

    answerNextFileDialog({});
    EXPECT_FALSE(saveImageDialog(image, "DiagramImage", nullptr)) << "cancelled";
    // No answer is prepared for this call, so it has to return before opening a dialog; an open
    // one would wait without end.
    EXPECT_FALSE(saveImageDialog(QImage(), "DiagramImage", nullptr)) << "nothing to save";
}

TEST_F(ImageExportTest, SavedDiagramImageIsCompressed)
{
    // A drawing rendered at the sketchers' export width, saved as a person does.
    ChemicalDiagramWidget view;
    view.setMolecule(moleculeFromSmiles("CC(=O)Nc1ccc(O)cc1"));
    const QImage drawing = view.toImage(1000);
    ASSERT_EQ(drawing.width(), 1000);
    const QString saved = QDir(home.path()).filePath("paracetamol.png");
    answerNextFileDialog(saved);
    ASSERT_TRUE(saveImageDialog(drawing, "DiagramImage", nullptr));

    // Encodes the same drawing in memory with the same PNG writer, which makes its size directly
    // comparable with the saved file. In Qt a PNG quality of -1 means the default compression and
    // 100 means none.
    const auto encodedSize = [&drawing](int quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        drawing.save(&buffer, "PNG", quality);
        return bytes.size();
    };
    const qint64 written = QFileInfo(saved).size();
    EXPECT_EQ(written, encodedSize(-1)) << "Qt's default PNG compression";
    EXPECT_LT(written * 2, encodedSize(100)) << "far smaller than an uncompressed PNG";
    // A PNG may be read back in another pixel format, and QImage's comparison takes the format
    // into account, so it is converted before the pixels are compared.
    EXPECT_EQ(QImage(saved).convertToFormat(drawing.format()), drawing) << "no loss";
}

TEST_F(ImageExportTest, FailedSaveWarnsAndLeavesWhatWasThere)
{
    // "picture" gets ".png", which names a folder: the write must fail.
    const QString folder = QDir(home.path()).filePath("pictures");
    const QString blocked = QDir(folder).filePath("picture.png");
    ASSERT_TRUE(QDir().mkpath(blocked));
    QString title;
    // Both answers are prepared before the call, because the file dialog and the warning that
    // follows it are opened within that one call.
    answerNextFileDialog(QDir(folder).filePath("picture"));
    closeNextMessageBox(&title);
    EXPECT_FALSE(saveImageDialog(image, "DiagramImage", nullptr));
    EXPECT_EQ(title, QString("Save Image"));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // Hidden files are listed too, so that a temporary file with a leading dot would also be
    // found.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no stray file";
    EXPECT_TRUE(storedFolder().isEmpty()) << "a failed save does not move the remembered folder";
}

TEST_F(ImageExportTest, CopyPutsTheImageOnTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    copyImageToClipboard(image);
    EXPECT_EQ(clipboard->image().size(), image.size());
    // The text serves as a marker: copying a null image must leave the clipboard's content in
    // place instead of clearing it.
    clipboard->setText("kept");
    copyImageToClipboard(QImage());
    EXPECT_EQ(clipboard->text(), QString("kept"));
}

TEST(LabelBoundsTest, GrowByTheWidestQueryTextsOnTheirSide)
{
    EXPECT_TRUE(labelBoundingRect(nullptr).isNull());
    canvastest::Diagram diagram;
    const QueryAtomPtr counted = parseSmartsAtomExpression("[C;H2]");
    ASSERT_TRUE(counted);
    ASSERT_EQ(hydrogenCountLabel(*counted), "H2");
    GraphicsAtom* atom = canvastest::addQueryAtomAt(diagram.molecule(), counted, QPointF(0, 0));
    const QRectF plain = diagram.molecule()->sceneBoundingRect();
    const double width = QFontMetricsF(atom->font()).horizontalAdvance("H2");
    // The bounds grow to the right by the width of "H2" and by 4 above and below. The left side
    // stays where it is, since no text of this atom is painted there.
    EXPECT_EQ(labelBoundingRect(diagram.molecule()), plain.adjusted(0, -4, width, 4))
        << "a lone atom keeps its texts on the right";
}

/// Whether any pixel on the image's outermost rows and columns carries ink: a label cut there.
bool inkOnTheEdges(const QImage& image)
{
    // Pixels with a brightness of 250 or more pass as background, so the faintest antialiasing
    // does not count as a cut label.
    const auto dark = [&](int x, int y) {
        return image.pixelColor(x, y).value() < 250;
    };
    for (int x = 0; x < image.width(); ++x)
        if (dark(x, 0) || dark(x, image.height() - 1))
            return true;
    for (int y = 0; y < image.height(); ++y)
        if (dark(0, y) || dark(image.width() - 1, y))
            return true;
    return false;
}

TEST(LabelBoundsTest, TightImageKeepsTheLabelsAtItsEdgesWhole)
{
    // A vertical HO-CH2-CH2-OH whose oxygen labels are the topmost and lowest ink; the query
    // atoms also paint a raised hydrogen count above the top label.
    const struct
    {
        const char* name;
        const char* endAtom;
    } cases[] = {{"plain oxygens", nullptr}, {"hydrogen-count queries", "[O;H1]"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        canvastest::Diagram diagram;
        diagram.view->setOption(QueryMode, true);
        GraphicsMolecule* molecule = diagram.molecule();
        QList<GraphicsAtom*> chain;
        for (int i = 0; i < 4; ++i) {
            // The zigzag runs downwards through (0, -51), (12, -17), (0, 17) and (12, 51), which
            // leaves the two end labels as the outermost ink at top and bottom.
            const QPointF point(i % 2 ? 12 : 0, -51 + 34 * i);
            const bool end = i == 0 || i == 3;
            if (end && testCase.endAtom) {
                const QueryAtomPtr query = parseSmartsAtomExpression(testCase.endAtom);
                ASSERT_TRUE(query);
                chain.append(canvastest::addQueryAtomAt(molecule, query, point));
            } else {
                chain.append(canvastest::addAtomAt(molecule, end ? 8 : 6, point));
            }
        }
        for (int i = 0; i + 1 < chain.size(); ++i)
            canvastest::addBondBetween(chain[i], chain[i + 1], corvane::Bond::Single);
        // Comes after the bonds, so that the labels checked below belong to the finished chain.
        canvastest::refreshItems(molecule);
        // Without a label at the end there would be nothing to cut, and the check of the edges
        // would pass for the wrong reason.
        ASSERT_FALSE(chain.front()->labelText().isEmpty());

        const QRectF bounds = labelBoundingRect(molecule);
        EXPECT_TRUE(bounds.contains(molecule->sceneBoundingRect()));
        for (GraphicsAtom* atom : {chain.front(), chain.back()}) {
            // The line of the label text, without the text document's margins (its leading
            // may stand out a fraction of a pixel).
            const QRectF text = atom->QGraphicsTextItem::boundingRect();
            // The text rectangle comes from the Qt base class and includes the document's empty
            // margin on all sides. Taking that margin off leaves the line of text, the part that
            // has to lie inside the bounds.
            const double margin = atom->document()->documentMargin();
            EXPECT_TRUE(bounds.adjusted(-0.5, -0.5, 0.5, 0.5)
                            .contains(atom->mapRectToScene(
                                text.adjusted(margin, margin, -margin, -margin))))
                << atom->labelText().toStdString();
        }
        const QImage image = diagram.view->toImage(400);
        ASSERT_FALSE(image.isNull());
        EXPECT_FALSE(inkOnTheEdges(image)) << "a label is cut at the image's edge";
        EXPECT_TRUE(image.save(QDir(outputFolder())
                                   .filePath(QStringLiteral("tight-image-%1.png")
                                                 .arg(testCase.endAtom ? "query" : "plain"))));
    }
}
