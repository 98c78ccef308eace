#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

/// A SMILES, SMARTS or molfile text drawn into a picture of exactly the size; a null picture
/// when the text reads as none of them. Never throws.
QPixmap structurePixmap(const QString& text, QSize size);
