#pragma once

// A shown query sketcher driven as a person would: right clicks, Ctrl+V, the background menu,
// and the message boxes it answers.

#include "ConstraintEditingTestSupport.h"

#include "sketcher/QuerySketcherWidget.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class ChemicalDiagramWidget;
class GraphicsAtom;

namespace querysketchertest {

/// A message box as it was shown.
struct ShownBox
{
    bool shown = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

/// Records the first message box and presses its OK button.
std::unique_ptr<editingtest::ModalDriver> recordMessageBox(ShownBox& shown);

/// A shown sketcher with the gestures that drive it.
struct QuerySketcherDriver
{
    /// Creates and shows the sketcher.
    void open();
    /// Closes the pop-ups left open.
    void close();

    /// The right click of a person at the viewport point.
    void rightClick(QPoint at) const;
    /// Opens the background menu on empty space and chooses the entry.
    void chooseBackgroundMenuEntry(const QString& entry) const;
    /// Opens the atom's menu and walks the path of entries.
    void chooseAtomMenuPath(GraphicsAtom* atom, const QStringList& path) const;
    /// Puts the text on the clipboard and presses Ctrl+V on the diagram.
    void pasteWithKeys(const QString& text) const;
    /// The drawing's SMARTS; fails the test on a non-empty report unless it is allowed.
    std::string exportedSmarts(bool reportAllowed = false) const;
    /// Heavy atoms of the scene in child order.
    QList<GraphicsAtom*> heavyAtoms() const;
    QString saveScreenshot(const QString& fileName) const;

    std::unique_ptr<QuerySketcherWidget> sketcher;
    ChemicalDiagramWidget* view = nullptr;
};

struct QuerySketcherSession : ::testing::Test, QuerySketcherDriver
{
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

} // namespace querysketchertest
