#pragma once

// Export of diagram images: clipboard, PNG files, and the bounds of a query diagram's texts.

#include <QRectF>
#include <QString>

class GraphicsMolecule;
class QImage;
class QWidget;

/// The scene molecule's bounds grown by the widest hydrogen-count and bond-count texts of its
/// query atoms, and further where a painted atom label would stand out of them; null for a
/// null molecule.
QRectF labelBoundingRect(const GraphicsMolecule* molecule);

/// Puts the image on the application clipboard; a null image or no clipboard does nothing.
void copyImageToClipboard(const QImage& image);
/// Asks for a PNG file name and writes the image; a null image does nothing. Returns whether
/// a file was written.
bool saveImageDialog(const QImage& image, const QString& proposedName, QWidget* parent);
