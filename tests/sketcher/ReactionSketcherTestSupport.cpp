/*
 * Helpers that let a test work the reaction sketcher through its menus, file dialog, clipboard and
 * keys, and that let RDKit give an independent reading of the same reaction. Menus and dialogs may
 * hold control until they close, so the answer is queued first and the action that opens them
 * comes after it. The session's methods follow that order and then run the event loop briefly, so
 * that the effects are in place when they return. The RDKit functions share no state with the
 * sketcher: they take SMIRKS or SMARTS text, or a parsed reaction, and return plain values to
 * compare.
 */
#include "ReactionSketcherTestSupport.h"
#include "SketcherToolTestSupport.h"

#include "../FileDialogAnswer.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/Annotations.h"
#include "chemistry/Atom.h"
#include "molfiles/GenericReaction.h"
#include "query/QueryAtom.h"
#include "utilsqt/ToolButtonWithMenu.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/ChemReactions/ReactionParser.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/ROMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace reactiontest {

namespace {

// Action texts mark their shortcut letter with an ampersand, so "&Copy" has to compare equal to
// "Copy".
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

/// Picks the entries along the path (top menu first) in the next pop-up menu that opens; a
/// menu without the entry is closed.
void pickFromNextMenu(QStringList path, QMenu* expected, int tries)
{
    // The timer fires inside the event loop of the menu that the caller opens next. With no
    // visible menu it looks again every 20 ms, so the default 150 tries last about three seconds;
    // after that it gives up without recording a failure.
    QTimer::singleShot(20, [path, expected, tries] {
        auto* menu = expected ? expected : qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (tries > 0)
                pickFromNextMenu(path, expected, tries - 1);
            return;
        }
        for (QAction* action : menu->actions()) {
            if (withoutMnemonic(action->text()) != path.front())
                continue;
            menu->setActiveAction(action);
            // Right opens the submenu, and the rest of the path is bound to that very menu. The
            // active pop-up could still be the parent, where the next entry would be looked up in
            // vain.
            if (path.size() > 1 && action->menu()) {
                QTest::keyClick(menu, Qt::Key_Right);
                pickFromNextMenu(path.mid(1), action->menu(), tries);
            } else {
                QTest::keyClick(menu, Qt::Key_Return);
            }
            return;
        }
        // Closing the menu lets a caller that is blocked in it return, so the test ends with this
        // failure instead of hanging.
        ADD_FAILURE() << "no menu entry " << path.front().toStdString();
        menu->close();
    });
}

/// Answers the next modal file dialog with the file (rejects it for an empty name).
void answerNextFileDialog(const QString& file)
{
    varnextest::respondToNextFileDialog([file](QFileDialog* dialog) {
        if (file.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(file);
        // Qt's own dialog keeps the name in this line edit, and accept() reads it from there. The
        // slot is protected in QFileDialog, hence the call by name.
        if (auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameEdit->setText(file);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// The number is read from the query atom, which has to exist because it is dereferenced unchecked.
int mapNumber(const GraphicsAtom* atom)
{
    const corvane::OptionalUnsigned id = corvane::reactionMapId(*atom->queryAtom());
    return id.present ? int(id.value) : 0;
}

// Unmapped atoms have number 0 and are skipped. A number found on one side only keeps 0 for the
// other: [C:1][O:2]>>[C:1] gives 1 -> (6, 6) and 2 -> (8, 0). If a number repeats within a side,
// the last atom wins.
MapPairs rdkitMapPairs(const RDKit::ChemicalReaction& reaction)
{
    MapPairs pairs;
    for (const auto& templ : reaction.getReactants())
        for (const RDKit::Atom* atom : templ->atoms())
            if (const int number = atom->getAtomMapNum())
                pairs[number].first = atom->getAtomicNum();
    for (const auto& templ : reaction.getProducts())
        for (const RDKit::Atom* atom : templ->atoms())
            if (const int number = atom->getAtomMapNum())
                pairs[number].second = atom->getAtomicNum();
    return pairs;
}

MapPairs rdkitMapPairs(const std::string& smirks)
{
    const std::unique_ptr<RDKit::ChemicalReaction> reaction(
        RDKit::RxnSmartsToChemicalReaction(smirks));
    return reaction ? rdkitMapPairs(*reaction) : MapPairs();
}

std::string rdkitRxnBlock(const std::string& smarts)
{
    const std::unique_ptr<RDKit::ChemicalReaction> reaction(
        RDKit::RxnSmartsToChemicalReaction(smarts));
    if (!reaction)
        return {};
    // The templates are laid out in place through their shared pointers, since the block takes its
    // coordinates from them.
    for (const auto* side : {&reaction->getReactants(), &reaction->getProducts()})
        for (const RDKit::ROMOL_SPTR& templ : *side)
            RDDepict::compute2DCoords(*templ);
    return RDKit::ChemicalReactionToRxnBlock(*reaction);
}

std::multiset<std::string> rdkitOutcomes(const std::string& smirks,
                                         const std::vector<std::string>& reactants)
{
    const std::unique_ptr<RDKit::ChemicalReaction> reaction(
        RDKit::RxnSmartsToChemicalReaction(smirks));
    if (!reaction)
        return {};
    // RDKit refuses to run a reaction whose matchers have not been initialised.
    reaction->initReactantMatchers();
    RDKit::MOL_SPTR_VECT molecules;
    for (const std::string& smiles : reactants)
        molecules.push_back(RDKit::ROMOL_SPTR(RDKit::SmilesToMol(smiles)));
    std::multiset<std::string> outcomes;
    for (const RDKit::MOL_SPTR_VECT& outcome : reaction->runReactants(molecules)) {
        std::string products;
        for (const RDKit::ROMOL_SPTR& product : outcome) {
            // RunReactants returns unsanitised products. The copy is an RWMol because sanitizeMol
            // changes the molecule it is given, and the SMILES is comparable only afterwards.
            RDKit::RWMol sanitised(*product);
            RDKit::MolOps::sanitizeMol(sanitised);
            products += (products.empty() ? "" : ".") + RDKit::MolToSmiles(sanitised);
        }
        // The products of one outcome form one entry in template order, such as "CC.O". Equal
        // outcomes from different matches stay separate entries in the multiset.
        outcomes.insert(products);
    }
    return outcomes;
}

void ReactionSketcherSession::SetUp()
{
    sketcher = std::make_unique<GenericReactionSketcherWidget>();
    sketcher->resize(780, 360);
    sketcher->show();
    // A failure here ends the set-up with view still null; GoogleTest then skips the test body.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sketcher.get()));
    view = sketcher->diagramWidget();
}

void ReactionSketcherSession::settle()
{
    QTest::qWait(30);
}

void ReactionSketcherSession::chooseFromBackgroundMenu(const QString& entry)
{
    pickFromNextMenu({entry});
    const QPoint corner(4, 4);
    // An atom under the corner would bring up something other than the background menu.
    ASSERT_EQ(view->atomAt(corner), nullptr);
    QContextMenuEvent event(QContextMenuEvent::Mouse, corner,
                            view->viewport()->mapToGlobal(corner));
    QApplication::sendEvent(view->viewport(), &event);
    settle();
}

void ReactionSketcherSession::chooseMapping(const QString& entry)
{
    auto* button = child<UtilsQt::ToolButtonWithMenu>("mappingOptionsButton_");
    ASSERT_TRUE(button->isEnabled());
    pickFromNextMenu({entry});
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

void ReactionSketcherSession::loadRxnFile(const QString& path)
{
    // The answer must be waiting before the menu entry opens the dialog.
    answerNextFileDialog(path);
    chooseFromBackgroundMenu(QStringLiteral("Load RXN File"));
    settle();
}

void ReactionSketcherSession::pasteWithKeys(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    pressWithControl(Qt::Key_V);
}

// Clearing the clipboard first means that a copy which writes nothing yields an empty string, not
// the text of an earlier copy.
std::string ReactionSketcherSession::copiedSmirks()
{
    // The menu's slot itself: with some tools the right button does more than open the menu.
    QGuiApplication::clipboard()->clear();
    QMetaObject::invokeMethod(sketcher.get(), "copySmirksToClipboard");
    return clipboardText().toStdString();
}

void ReactionSketcherSession::pressWithControl(Qt::Key key)
{
    QTest::keyClick(view, key, Qt::ControlModifier);
    settle();
}

std::shared_ptr<GenericReaction> ReactionSketcherSession::reaction()
{
    return sketcher->controller().reaction();
}

// Hidden atoms are left out. An atom counts as being on the product side simply because the
// reaction does not list it as a reactant atom.
QList<GraphicsAtom*> ReactionSketcherSession::atomsOf(bool reactantSide, int element)
{
    const std::shared_ptr<GenericReaction> current = reaction();
    QList<GraphicsAtom*> found;
    for (GraphicsAtom* atom : view->graphicsMolecule()->atoms())
        if (atom->isVisible() && current->isReactantAtom(atom->queryAtom().get()) == reactantSide &&
            atom->atom()->atomicNumber() == element)
            found.append(atom);
    return found;
}

QString ReactionSketcherSession::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

} // namespace reactiontest
