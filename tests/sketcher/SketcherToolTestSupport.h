#pragma once

// A shown diagram view driven with QTest as a person would: positions of items in viewport
// coordinates, drags, counts of heavy atoms and a screenshot helper.

#include "canvas/ChemicalDiagramWidget.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <memory>

class GraphicsAtom;
class GraphicsBond;

namespace sketchertest {

/// A 400 x 300 view shown offscreen.
std::unique_ptr<ChemicalDiagramWidget> shownView();
QPoint viewPointOf(const ChemicalDiagramWidget& view, const GraphicsAtom* atom);
/// The middle of the bond's centre line.
QPoint viewPointOf(const ChemicalDiagramWidget& view, const GraphicsBond* bond);
/// A move without buttons to the point, as the pointer arrives there.
void hover(ChemicalDiagramWidget& view, QPoint at);
/// Hover, press, moves in steps, release with the left button (and the modifiers).
void drag(ChemicalDiagramWidget& view, QPoint from, QPoint to,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void click(ChemicalDiagramWidget& view, QPoint at);
int heavyAtomCount(const ChemicalDiagramWidget& view);
/// The non-hydrogen atom of that index in child order, or null.
GraphicsAtom* heavyAtomAt(const ChemicalDiagramWidget& view, int index);
/// Bonds between two non-hydrogen atoms, in child order.
QList<GraphicsBond*> heavyBonds(const ChemicalDiagramWidget& view);
/// Types the text as a keyboard does: a capital letter comes after a Shift press of its own.
void typeAsKeyboard(ChemicalDiagramWidget& view, const QString& text);
/// Waits until a typed label is committed.
void waitForCommit();
/// Hovers the atom from empty space, types the label, leaves and waits for the commit.
void retype(ChemicalDiagramWidget& view, GraphicsAtom* atom, const QString& label);
/// Saves the widget (a view, a dialog) into the test output folder; empty on failure.
QString saveScreenshot(QWidget& view, const QString& fileName);

} // namespace sketchertest
