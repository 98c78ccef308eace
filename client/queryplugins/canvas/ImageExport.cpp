#include "canvas/ImageExport.h"

#include "canvas/AtomLabelText.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "query/QueryAtom.h"
#include "utilsqt/FileDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>

namespace {

const QString imagePathKey = QStringLiteral("General/imagepath");

/// Writes the PNG through a temporary file so that a failure leaves any old file as it was;
/// returns the reason of a failure, empty on success.
QString writePng(const QImage& image, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!image.save(&file, "PNG", 100)) {
        file.cancelWriting();
        return QCoreApplication::translate("ImageExport", "The image could not be encoded.");
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

QRectF labelBoundingRect(const GraphicsMolecule* molecule)
{
    if (!molecule)
        return {};
    QRectF rect = molecule->sceneBoundingRect();
    double leftExtra = 0.0;
    double rightExtra = 0.0;
    double verticalExtra = 0.0;
    for (const GraphicsAtom* atom : molecule->atoms()) {
        const QueryAtomPtr queryAtom = atom->queryAtom();
        if (!queryAtom)
            continue;
        const QFontMetricsF metrics(atom->font());
        double widest = 0.0;
        for (const std::string& text :
             {hydrogenCountLabel(*queryAtom), bondCountLabel(*queryAtom)}) {
            if (text.empty())
                continue;
            verticalExtra = 4.0;
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)));
        }
        double& extra = prefersRightSide(atom) ? rightExtra : leftExtra;
        extra = std::max(extra, widest);
    }
    return rect.adjusted(-leftExtra, -verticalExtra, rightExtra, verticalExtra);
}

void copyImageToClipboard(const QImage& image)
{
    if (image.isNull() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image, QClipboard::Clipboard);
}

bool saveImageDialog(const QImage& image, const QString& proposedName, QWidget* parent)
{
    if (image.isNull())
        return false;
    QSettings settings;
    const QString folder = settings.value(imagePathKey, QDir::homePath()).toString();
    const QString startPath = QFileInfo(QDir(folder), proposedName).absoluteFilePath();
    QString fileName = UtilsQt::fileDialogGetSaveFileName(
        parent, QCoreApplication::translate("ImageExport", "Select image file to save"), startPath,
        QCoreApplication::translate("ImageExport", "Portable Network Graphics (*.png)"));
    if (fileName.isEmpty())
        return false;
    if (!fileName.endsWith(QLatin1String(".png"), Qt::CaseSensitive))
        fileName += QLatin1String(".png");
    const QString failure = writePng(image, fileName);
    if (!failure.isEmpty()) {
        QMessageBox::warning(
            parent, QCoreApplication::translate("ImageExport", "Save Image"),
            QCoreApplication::translate("ImageExport", "The image could not be saved to %1: %2")
                .arg(QDir::toNativeSeparators(fileName), failure));
        return false;
    }
    const QString savedFolder = QFileInfo(fileName).absolutePath();
    if (QDir(savedFolder) != QDir(folder))
        settings.setValue(imagePathKey, savedFolder);
    return true;
}
