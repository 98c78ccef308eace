#pragma once

// A shown reaction sketcher driven as a person drives it: menus picked as they open, the mapping
// button's menu, RXN files answered in the file dialog, SMIRKS pasted with Ctrl+V and copied
// through the background menu.

#include "canvas/ChemicalDiagramWidget.h"
#include "sketcher/GenericReactionSketcherWidget.h"

#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class GenericReaction;

namespace RDKit {
class ChemicalReaction;
} // namespace RDKit
class GraphicsAtom;

namespace reactiontest {

/// Picks the entries along the path (top menu first) in the next pop-up menu that opens; a
/// menu without the entry is closed.
void pickFromNextMenu(QStringList path, QMenu* expected = nullptr, int tries = 150);
/// Answers the next modal file dialog with the file (rejects it for an empty name).
void answerNextFileDialog(const QString& file);
/// The atom's map number; 0 without one.
int mapNumber(const GraphicsAtom* atom);
/// Map number -> (reactant element, product element), from RDKit's reading of a SMIRKS.
using MapPairs = std::map<int, std::pair<int, int>>;
MapPairs rdkitMapPairs(const RDKit::ChemicalReaction& reaction);
/// The same from the text; empty when RDKit reads no reaction.
MapPairs rdkitMapPairs(const std::string& smirks);
/// The RXN block RDKit writes for the reaction SMARTS, its templates laid out in 2D.
std::string rdkitRxnBlock(const std::string& smarts);
/// What RDKit's RunReactants makes of the reactants (SMILES, one per template) under the
/// reaction SMARTS: the sorted SMILES of every outcome's products; empty when RDKit reads no
/// reaction.
std::multiset<std::string> rdkitOutcomes(const std::string& smirks,
                                         const std::vector<std::string>& reactants);

struct ReactionSketcherSession : ::testing::Test
{
    void SetUp() override;

    template <typename T> T* child(const char* name) const
    {
        T* found = sketcher->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void settle();
    /// A right click on the diagram's empty corner, picking the entry of the background menu.
    void chooseFromBackgroundMenu(const QString& entry);
    /// Presses the mapping button and picks the entry of its menu.
    void chooseMapping(const QString& entry);
    void loadRxnFile(const QString& path);
    /// The text on the clipboard, pasted with Ctrl+V on the diagram.
    void pasteWithKeys(const QString& text);
    /// The SMIRKS "Copy SMIRKS" puts on the clipboard.
    std::string copiedSmirks();
    /// Ctrl and the key on the diagram.
    void pressWithControl(Qt::Key key);

    std::shared_ptr<GenericReaction> reaction();
    /// The shown atoms of the element on one side.
    QList<GraphicsAtom*> atomsOf(bool reactantSide, int element);
    QString clipboardText() const;

    std::unique_ptr<GenericReactionSketcherWidget> sketcher;
    ChemicalDiagramWidget* view = nullptr;
};

} // namespace reactiontest
