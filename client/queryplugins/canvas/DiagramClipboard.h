#pragma once

// Clipboard reading of the diagram view's paste, and moving pasted items into place.

#include "chemistry/Molecule.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <string>

class GraphicsAtom;
class QWidget;

/// The clipboard format that holds SMILES when the clipboard has no plain text.
inline constexpr char smilesClipboardMimeType[] = "application/x-qt-windows-mime;value=\"SMILES\"";

/// A molecule read from the clipboard's text as SMILES or else as an MDL molfile; empty when
/// there is no clipboard, no text, or the text reads as no molecule with atoms.
corvane::MoleculePtr clipboardSmilesMolecule();
/// moleculeFromSmiles of pasted text, read once for the last text given: the view and the
/// sketcher that both take one Ctrl+V lay the structure out once. A new molecule every call.
corvane::MoleculePtr pastedSmilesMolecule(const std::string& text);
/// True when the clipboard holds a diagram snapshot.
bool clipboardHasMoleculeSnapshot();
/// Moves the items so that the centroid of their centres lands on the point.
void moveItemsTo(const QList<GraphicsAtom*>& atoms, const QPointF& point);
/// The modal "Paste Failed" information box: %1 of the message is the pasted text, cut to its
/// first 497 characters and "..." when longer than 500, shown as plain text.
void showPasteFailedMessage(QWidget* parent, const QString& title, const QString& message,
                            const QString& pastedText);
