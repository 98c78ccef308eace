// A chemist's session on each sketcher, drawn at random from a seed: drags from atoms, from just
// off atoms and from empty space, clicks on bonds, typed labels, templates, the eraser, lassos,
// moves, the wheel, double clicks, Clean, Reset, flips, pastes (radicals among them), cuts, menu
// choices, the arrow and maps, keys pressed in the middle of a drag, and labels (isotopes and
// charged ones among them) typed after a click on a toolbar button. After every gesture the
// invariants hold: bonds join atoms that are there, no two atoms lie on top of each other, no
// atom's hydrogens take it past what its element allows unless a label was typed on it, the
// written text reads in RDKit and the query finds the drawn molecule, layout gestures change
// coordinates only, a gesture takes one undo step at most, whose undo gives back the state before
// it and redo the state after it, no two structures merge unless a drag or a drop joined them, a
// moved atom lands where the pointer lets go, an erase that changes nothing takes no step and
// leaves no text cursor, a pasted or cleaned drawing that fits is shown at the normal bond length,
// no mark stays once the pointer leaves the drawing, and the keys still reach the drawing after
// every button; at the end undo and redo walk through every recorded state.
//
// CI runs a short fixed session; by hand:
//   VARNEX_SESSION_SEED=7 VARNEX_SESSION_LENGTH=400 sketcher_tests --gtest_filter='GestureSession*'
// (or --session-seed=7 --session-length=400 after the test program's name). A failure prints the
// seed and the gestures that led to it.
#include "../SessionNumbers.h"
#include "ConstraintEditingTestSupport.h"
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/snapshot/SceneSnapshotRecords.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "chemistry/Molecule.h"
#include "molfiles/GenericReaction.h"
#include "molfiles/ToolkitConversion.h"
#include "query/QueryAtom.h"
#include "sketcher/ChemistrySketcherSelectTool.h"
#include "sketcher/ChemistrySketcherTemplateTool.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/ToolGestures.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/ChemReactions/ReactionParser.h>
#include <GraphMol/PeriodicTable.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineF>
#include <QMenu>
#include <QMessageBox>
#include <QPen>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace sketchertest;

namespace {

using varnextest::givenNumber;

unsigned sessionSeed()
{
    return unsigned(givenNumber("session-seed", "VARNEX_SESSION_SEED").value_or(20261216));
}

int sessionLength()
{
    return int(givenNumber("session-length", "VARNEX_SESSION_LENGTH").value_or(30));
}

/// What a gesture is, for the invariants that follow it.
enum class Effect
{
    /// An edit: one undo step when it changes the written text.
    Edit,
    /// Clean, a flip, zoom or scroll: the written text stays.
    Layout,
    /// Undo or redo keys, alone or in the middle of a drag: the history moves.
    History,
};

struct Gesture
{
    std::string name;
    Effect effect;
    std::function<void()> perform;
    /// What the gesture's own outcome shows wrong, asked right after it; empty when all is well.
    std::function<std::string()> check = {};
    /// The gesture shows a new or laid-out drawing, which is framed at the normal bond length.
    bool frames = false;
    /// The gesture uses the template tool, whose drop marks go once the pointer leaves.
    bool ringTool = false;
    /// A drag that ends on an atom or a drop on one may join two drawn structures into one.
    bool mayJoin = false;
};

const char* const moleculeTexts[] = {"CCO",       "c1ccccc1C(=O)O",   "CC(C)Cc1ccc(cc1)C(C)C(=O)O",
                                     "C/C=C/C",   "N[C@@H](C)C(=O)O", "C1CC1N",
                                     "O=C1CCCCC1"};
/// A molfile drawn at 0.6 of the usual bond length, as some editors write them.
const char* const compressedMolfile = R"(
     RDKit          2D

  6  6  0  0  0  0  0  0  0  0999 V2000
    0.6000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.3000   -0.5196    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.3000   -0.5196    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.6000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.3000    0.5196    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.3000    0.5196    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  1  0
  3  4  1  0
  4  5  1  0
  5  6  1  0
  6  1  1  0
M  END
)";
const char* const queryTexts[] = {"[#6]-[#8]", "c1ccncc1", "[#6]=[#8]",
                                  "C[N,O]",    "CC=CC",    "[#7;H2]-[#6]"};
const char* const reactionTexts[] = {"CC(=O)O.NC>>CC(=O)NC",
                                     "[C:1](=[O:2])O.[N:3]>>[C:1](=[O:2])[N:3]", "CCO>>CC=O",
                                     "c1ccccc1Br>>c1ccccc1C"};

/// An atom's element, charge and mass number, which a typed label gives it.
using TypedKind = std::tuple<int, int, int>;

TypedKind typedKindOf(const corvane::Atom& atom)
{
    return {int(atom.elementType()), atom.formalCharge(), atom.massNumber()};
}

class Session
{
public:
    /// Without the typed labels and radicals a session draws the gestures it drew before
    /// they came, so that its seed still shows the fault it was kept for.
    Session(Kind kind, unsigned seed, bool labelsAndRadicals = true)
        : m_sketch(kind), m_random(seed), m_labelsAndRadicals(labelsAndRadicals)
    {
        // Odd seeds draw the hydrogens of heteroatoms, which the eraser then meets.
        if (seed % 2) {
            ChemicalDiagramSettings settings = m_sketch.view->settings();
            settings.setFlag(ShowHeteroHydrogens, true);
            m_sketch.view->setSettings(settings);
        }
    }

    Sketch& sketch() { return m_sketch; }

    /// One gesture drawn with a person's weights.
    Gesture next()
    {
        struct Weighted
        {
            int weight;
            Gesture (Session::*make)();
        };
        const Kind kind = m_sketch.kind;
        // Half the reaction sessions start with a reaction read into the empty sketcher.
        if (kind == Kind::Reaction && m_gestures++ == 0 && pick(2))
            return pick(2) ? pasteText() : pasteRxn();
        std::vector<Weighted> table = {
            {10, &Session::bondOnAtom},
            {5, &Session::bondNearAtom},
            {5, &Session::bondFromEmptySpace},
            {3, &Session::bondBetweenAtoms},
            {3, &Session::loneAtom},
            {5, &Session::clickOnBond},
            {1, &Session::typedLabel},
            {5, &Session::templateRing},
            {4, &Session::erase},
            {4, &Session::moveAtom},
            {3, &Session::lassoAndMove},
            {2, &Session::wheel},
            {2, &Session::doubleClickBond},
            {3, &Session::cleanUp},
            {1, &Session::resetDrawing},
            {2, &Session::zoomKeys},
            {1, &Session::scroll},
            {4, &Session::pasteText},
            {1, &Session::pasteLarge},
            {2, &Session::cut},
            {3, &Session::keyMidDrag},
            {3, &Session::undoOrRedo},
        };
        if (kind != Kind::Reaction)
            table.push_back({2, &Session::flip});
        if (kind == Kind::Query)
            table.push_back({3, &Session::atomMenuChoice});
        if (kind == Kind::Reaction) {
            table.push_back({3, &Session::placeArrow});
            table.push_back({2, &Session::mapByHand});
            table.push_back({2, &Session::autoMap});
            table.push_back({1, &Session::pasteRxn});
            table.push_back({3, &Session::ringOnAtom});
        }
        if (m_labelsAndRadicals)
            addLabelAndRadicalGestures(table);
        int total = 0;
        for (const Weighted& row : table)
            total += row.weight;
        int chosen = pick(total);
        for (const Weighted& row : table) {
            if (chosen < row.weight)
                return (this->*row.make)();
            chosen -= row.weight;
        }
        return bondOnAtom();
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    ChemicalDiagramWidget& view() { return *m_sketch.view; }
    QWidget* viewport() { return m_sketch.view->viewport(); }
    QList<GraphicsAtom*> shownAtoms()
    {
        QList<GraphicsAtom*> atoms;
        if (const GraphicsMolecule* scene = view().graphicsMolecule())
            for (GraphicsAtom* atom : scene->atoms())
                if (atom->isVisible() && !isHydrogenAtomItem(atom) &&
                    viewport()->rect().adjusted(8, 8, -8, -8).contains(viewPointOf(view(), atom)))
                    atoms.append(atom);
        return atoms;
    }
    QList<GraphicsBond*> shownBonds()
    {
        QList<GraphicsBond*> bonds;
        for (GraphicsBond* bond : heavyBonds(view()))
            if (bond->isVisible() &&
                viewport()->rect().adjusted(8, 8, -8, -8).contains(viewPointOf(view(), bond)))
                bonds.append(bond);
        return bonds;
    }
    QList<GraphicsAtom*> shownHydrogens()
    {
        QList<GraphicsAtom*> hydrogens;
        if (const GraphicsMolecule* scene = view().graphicsMolecule())
            for (GraphicsAtom* atom : scene->atoms())
                if (atom->isVisible() && isHydrogenAtomItem(atom) &&
                    viewport()->rect().adjusted(8, 8, -8, -8).contains(viewPointOf(view(), atom)))
                    hydrogens.append(atom);
        return hydrogens;
    }
    QPoint anywhere()
    {
        const QRect room = viewport()->rect().adjusted(20, 20, -20, -60);
        return QPoint(room.left() + pick(room.width()), room.top() + pick(room.height()));
    }
    QPoint direction(int length)
    {
        const double angle = pick(360) * M_PI / 180;
        return QPointF(std::cos(angle) * length, std::sin(angle) * length).toPoint();
    }
    /// A shown atom's point, or a random point on an empty drawing.
    std::pair<QPoint, std::string> atomPoint()
    {
        const QList<GraphicsAtom*> atoms = shownAtoms();
        if (atoms.isEmpty()) {
            const QPoint at = anywhere();
            return {at, "empty space " + text(at)};
        }
        const int index = pick(int(atoms.size()));
        return {viewPointOf(view(), atoms[index]), "atom " + std::to_string(index)};
    }
    static std::string text(QPoint point)
    {
        return "(" + std::to_string(point.x()) + "," + std::to_string(point.y()) + ")";
    }
    void tool(const char* name)
    {
        if (m_tool != name)
            m_sketch.clickTool(name);
        m_tool = name;
    }
    Gesture edit(std::string name, std::function<void()> perform)
    {
        return {std::move(name), Effect::Edit, std::move(perform)};
    }

    Gesture bondOnAtom() { return bondFromAtom(0); }
    Gesture bondNearAtom() { return bondFromAtom(3 + pick(6)); }
    Gesture bondFromAtom(int offset)
    {
        const auto picked1 = atomPoint();
        const auto at = picked1.first;
        const auto where = picked1.second;
        const QPoint off = offset ? direction(offset) : QPoint();
        const QPoint towards = direction(40 + pick(30));
        Gesture gesture = edit("bond from " + where + (offset ? " off by " + text(off) : "") +
                                   " to " + text(towards),
                               [this, from = at + off, towards] {
                                   tool("draw");
                                   drag(view(), from, from + towards);
                               });
        gesture.mayJoin = true;
        return gesture;
    }
    Gesture bondFromEmptySpace()
    {
        const QPoint from = anywhere();
        const QPoint towards = direction(45);
        Gesture gesture =
            edit("bond from " + text(from) + " by " + text(towards), [this, from, towards] {
                tool("draw");
                drag(view(), from, from + towards);
            });
        gesture.mayJoin = true;
        return gesture;
    }
    Gesture bondBetweenAtoms()
    {
        const auto picked2 = atomPoint();
        const auto from = picked2.first;
        const auto first = picked2.second;
        const auto picked3 = atomPoint();
        const auto to = picked3.first;
        const auto second = picked3.second;
        Gesture gesture = edit("bond from " + first + " to " + second, [this, from, to] {
            tool("draw");
            drag(view(), from, to);
        });
        gesture.mayJoin = true;
        return gesture;
    }
    Gesture loneAtom()
    {
        const QPoint at = anywhere();
        return edit("lone atom at " + text(at), [this, at] {
            tool("draw");
            hover(view(), at);
            click(view(), at);
        });
    }
    Gesture clickOnBond()
    {
        const QList<GraphicsBond*> bonds = shownBonds();
        if (bonds.isEmpty())
            return loneAtom();
        const int index = pick(int(bonds.size()));
        return edit("click on bond " + std::to_string(index), [this, index] {
            tool("draw");
            const QList<GraphicsBond*> now = shownBonds();
            if (index < now.size())
                click(view(), viewPointOf(view(), now[index]));
        });
    }
    Gesture typedLabel()
    {
        const QList<GraphicsAtom*> atoms = shownAtoms();
        if (atoms.isEmpty())
            return loneAtom();
        static const char* const labels[] = {"N", "O", "S", "Cl", "C"};
        const int index = pick(int(atoms.size()));
        const char* label = labels[pick(5)];
        return edit(std::string("label ") + label + " on atom " + std::to_string(index),
                    [this, index, label] {
                        const QList<GraphicsAtom*> now = shownAtoms();
                        if (index >= now.size())
                            return;
                        retype(view(), now[index], QString::fromLatin1(label));
                        noteTyped(now[index]);
                    });
    }
    Gesture templateRing()
    {
        const auto picked4 = pick(2) ? atomPoint() : std::pair{anywhere(), std::string("space")};
        const auto at = picked4.first;
        const auto where = picked4.second;
        const int ring = pick(4);
        const int turns = pick(3);
        Gesture gesture = edit("ring " + std::to_string(ring) + " turned " + std::to_string(turns) +
                                   " at " + where,
                               [this, at, ring, turns] {
                                   QMenu* menu = m_sketch.buttonMenu("template");
                                   if (!menu || ring >= menu->actions().size())
                                       return;
                                   menu->actions().at(ring)->trigger();
                                   m_tool = "template";
                                   hover(view(), at + QPoint(3, 3));
                                   QTest::mouseMove(viewport(), at);
                                   for (int turn = 0; turn < turns; ++turn)
                                       wheelAt(at, 120);
                                   click(view(), at);
                               });
        gesture.ringTool = true;
        return gesture;
    }
    Gesture erase()
    {
        const QList<GraphicsAtom*> hydrogens = shownHydrogens();
        const int target = pick(4);
        std::pair<QPoint, std::string> picked;
        if (target == 0 && !shownBonds().isEmpty())
            picked = {viewPointOf(view(), shownBonds().front()), "first bond"};
        else if (target == 1 && !hydrogens.isEmpty())
            picked = {viewPointOf(view(), hydrogens.front()), "first shown hydrogen"};
        else
            picked = atomPoint();
        const QPoint at = picked.first;
        // What the drawing was before the click, for the step it takes.
        auto before = std::make_shared<std::pair<std::string, int>>();
        Gesture gesture = edit("erase " + picked.second, [this, at, before] {
            tool("erase");
            *before = {drawnComposition(), view().historySize()};
            hover(view(), at);
            click(view(), at);
        });
        gesture.check = [this, before]() -> std::string {
            if (view().historySize() > before->second && drawnComposition() == before->first)
                return "the eraser took an undo step that changes nothing";
            if (const auto* atom = dynamic_cast<const GraphicsAtom*>(view().scene()->focusItem());
                atom && atom->textInteractionFlags() != Qt::NoTextInteraction)
                return "the eraser left a text cursor on " + atom->labelText().toStdString();
            return {};
        };
        return gesture;
    }
    /// Each atom's element and bond count, the linkers and the written text: what an erase
    /// changes.
    std::string drawnComposition()
    {
        std::vector<std::string> atoms;
        const GraphicsMolecule* scene = view().graphicsMolecule();
        if (!scene)
            return {};
        for (const GraphicsAtom* atom : scene->atoms())
            atoms.push_back(std::to_string(atom->atom() ? atom->atom()->elementType() : -1) + "/" +
                            std::to_string(atom->bonds().size()));
        std::sort(atoms.begin(), atoms.end());
        std::string text;
        for (const std::string& atom : atoms)
            text += atom + " ";
        return text + "| " + std::to_string(scene->linkers().size()) + " | " + m_sketch.written();
    }
    Gesture moveAtom()
    {
        const auto picked6 = atomPoint();
        const auto at = picked6.first;
        const auto where = picked6.second;
        const QPoint by = direction(20 + pick(60));
        auto drop = std::make_shared<Drop>();
        Gesture gesture = edit("move " + where + " by " + text(by), [this, at, by, drop] {
            tool("select");
            *drop = dragHeldAtom(at, by);
        });
        gesture.check = [this, drop] {
            return landingFault(*drop);
        };
        gesture.mayJoin = true;
        return gesture;
    }
    /// What the pointer let go: the held atom, where it should land, and the atom the select
    /// tool was about to merge it into, with whether that atom showed the candidate ring.
    struct Drop
    {
        std::optional<QPointF> landing;
        QPointer<GraphicsAtom> held;
        QPointer<GraphicsAtom> target;
        bool ringShown = false;
        /// A moved atom that is not a hydrogen takes the place of a hydrogen it is dropped on.
        bool heldStays = false;
    };
    /// A select-tool drag of the atom at the point by the offset that looks, just before the
    /// release, at what the drop will merge.
    Drop dragHeldAtom(QPoint at, QPoint by)
    {
        Drop drop;
        drop.held = view().atomAt(at);
        drop.landing = landingPoint(at, by);
        hover(view(), at);
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at);
        constexpr int steps = 6;
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(viewport(), at + by * step / steps);
        const auto select = boost::dynamic_pointer_cast<ChemistrySketcherSelectTool>(view().tool());
        if (select && drop.held) {
            drop.target = dropTargetOf(view().graphicsMolecule(), drop.held, select->atomsToMove());
            if (drop.target) {
                QGraphicsEllipseItem* ring = drop.target->highlightItem();
                drop.ringShown = ring->isVisible() && ring->pen().color() == QColor(Qt::blue);
                drop.heldStays = isHydrogenAtomItem(drop.target) && !isHydrogenAtomItem(drop.held);
            }
        }
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at + by);
        return drop;
    }
    /// Where the atom pressed at the point lands when the pointer moves by the offset, in the
    /// scene molecule's coordinates; none when no atom is there or the pointer leaves the view.
    std::optional<QPointF> landingPoint(QPoint at, QPoint by)
    {
        const GraphicsAtom* atom = view().atomAt(at);
        if (!atom || !atom->isVisible() || !viewport()->rect().contains(at + by))
            return std::nullopt;
        return atom->centre() + QPointF(by) / view().transform().m11();
    }
    /// The held atom lies where the pointer let it go, or it was merged into the atom the select
    /// tool showed as the drop target.
    std::string landingFault(const Drop& drop)
    {
        const GraphicsMolecule* scene = view().graphicsMolecule();
        if (!drop.landing || !scene)
            return {};
        const bool held = drop.held && scene->atoms().contains(drop.held.data());
        if (drop.target) {
            if (!drop.ringShown)
                return "the moved atom was dropped on an atom without the candidate ring";
            if (drop.heldStays) {
                if (!held || scene->atoms().contains(drop.target.data()))
                    return "the moved atom did not take the place of the hydrogen it was dropped "
                           "on";
            } else {
                if (held)
                    return "the moved atom was not merged into the atom it was dropped on";
                if (!scene->atoms().contains(drop.target.data()))
                    return "the atom a moved atom was dropped on is gone";
                return {};
            }
        }
        if (!held)
            return "the moved atom disappeared without a drop target";
        const double off = QLineF(drop.held->centre(), *drop.landing).length();
        if (off > 0.4 * scene->settings().bondLength())
            return "the moved atom landed " + std::to_string(qRound(off)) +
                   " away from the pointer";
        return {};
    }
    void lasso(QRect box)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, box.topLeft());
        for (const QPoint corner :
             {box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft()})
            QTest::mouseMove(viewport(), corner);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, box.topLeft());
    }
    QRect someBox()
    {
        const QPoint corner = anywhere();
        return QRect(corner, QSize(60 + pick(200), 60 + pick(150)))
            .intersected(viewport()->rect().adjusted(4, 4, -4, -4));
    }
    Gesture lassoAndMove()
    {
        const QRect box = someBox();
        const QPoint by = direction(30 + pick(40));
        auto drop = std::make_shared<Drop>();
        Gesture gesture = edit("lasso " + text(box.topLeft()) + "-" + text(box.bottomRight()) +
                                   " and move by " + text(by),
                               [this, box, by, drop] {
                                   tool("select");
                                   lasso(box);
                                   const QList<GraphicsAtom*> selected =
                                       view().graphicsMolecule()->selectedAtoms(true);
                                   if (!selected.isEmpty())
                                       *drop =
                                           dragHeldAtom(viewPointOf(view(), selected.front()), by);
                               });
        gesture.check = [this, drop] {
            return landingFault(*drop);
        };
        gesture.mayJoin = true;
        return gesture;
    }
    void wheelAt(QPoint at, int delta)
    {
        QWheelEvent event(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    }
    Gesture wheel()
    {
        const QPoint at = anywhere();
        const int delta = pick(2) ? 120 : -120;
        // With the select tool and a selection the wheel turns it, which is an edit.
        return edit("wheel " + std::to_string(delta) + " at " + text(at),
                    [this, at, delta] { wheelAt(at, delta); });
    }
    Gesture doubleClickBond()
    {
        const QList<GraphicsBond*> bonds = shownBonds();
        if (bonds.isEmpty())
            return wheel();
        const int index = pick(int(bonds.size()));
        return edit("double click on bond " + std::to_string(index), [this, index] {
            tool("select");
            const QList<GraphicsBond*> now = shownBonds();
            if (index >= now.size())
                return;
            const QPoint point = viewPointOf(view(), now[index]);
            QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, point);
            QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, point);
        });
    }
    Gesture cleanUp()
    {
        Gesture gesture{"Clean", Effect::Layout, [this] {
                            m_sketch.clean();
                        }};
        gesture.frames = true;
        return gesture;
    }
    Gesture resetDrawing()
    {
        return edit("Reset", [this] { m_sketch.reset(); });
    }
    Gesture flip()
    {
        const int kind = pick(4);
        return {"flip or turn " + std::to_string(kind), Effect::Layout, [this, kind] {
                    if (QMenu* menu = m_sketch.buttonMenu("flip"))
                        if (kind < menu->actions().size())
                            menu->actions().at(kind)->trigger();
                }};
    }
    Gesture zoomKeys()
    {
        const bool in = pick(2);
        return {in ? "Ctrl+=" : "Ctrl+-", Effect::Layout, [this, in] {
                    m_sketch.keys(in ? Qt::Key_Equal : Qt::Key_Minus);
                }};
    }
    Gesture scroll()
    {
        const int by = pick(200) - 100;
        return {
            "scroll by " + std::to_string(by), Effect::Layout, [this, by] {
                for (QScrollBar* bar : {view().horizontalScrollBar(), view().verticalScrollBar()})
                    bar->setValue(bar->value() + by);
            }};
    }
    Gesture pasteText()
    {
        std::string text;
        switch (m_sketch.kind) {
        case Kind::Molecule:
            text = pick(8) ? moleculeTexts[pick(int(std::size(moleculeTexts)))] : compressedMolfile;
            break;
        case Kind::Query:
            text = pick(2) ? moleculeTexts[pick(int(std::size(moleculeTexts)))]
                           : queryTexts[pick(int(std::size(queryTexts)))];
            break;
        case Kind::Reaction:
            text = reactionTexts[pick(int(std::size(reactionTexts)))];
            break;
        }
        const QPoint at = anywhere();
        Gesture gesture =
            edit("paste " + (text == compressedMolfile ? std::string("compressed molfile") : text),
                 [this, text, at] {
                     hover(view(), at);
                     m_sketch.paste(text.c_str());
                 });
        gesture.frames = true;
        return gesture;
    }
    /// A chain too long for the view at the normal bond length.
    Gesture pasteLarge()
    {
        if (m_sketch.kind == Kind::Reaction)
            return pasteText();
        Gesture gesture = edit("paste a chain of 61 atoms", [this] {
            m_sketch.paste(("C1CCCCC1" + std::string(55, 'C')).c_str());
        });
        return gesture;
    }
    Gesture pasteRxn()
    {
        return edit("paste RXN", [this] {
            QFile file(QStringLiteral(VARNEX_TEST_DATA "/amide_coupling.rxn"));
            if (!file.open(QIODevice::ReadOnly))
                return;
            QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
            QMetaObject::invokeMethod(m_sketch.widget.get(), "pasteRxnFromClipboard");
        });
    }
    Gesture cut()
    {
        const QRect box = someBox();
        return edit("lasso " + text(box.topLeft()) + "-" + text(box.bottomRight()) + " and Ctrl+X",
                    [this, box] {
                        tool("select");
                        lasso(box);
                        m_sketch.keys(Qt::Key_X);
                    });
    }
    Gesture keyMidDrag()
    {
        static const std::pair<int, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_Delete, Qt::NoModifier},
            {Qt::Key_V, Qt::ControlModifier},
            {Qt::Key_Escape, Qt::NoModifier}};
        const auto picked7 = keys[pick(5)];
        const auto key = picked7.first;
        const auto modifiers = picked7.second;
        const char* const tools[] = {"draw", "select", "template"};
        const char* toolName = tools[pick(3)];
        const auto picked8 = atomPoint();
        const auto at = picked8.first;
        const auto where = picked8.second;
        const QPoint by = direction(40);
        const std::string keyName =
            QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString().toStdString();
        Gesture gesture{std::string("drag with ") + toolName + " from " + where + " by " +
                            text(by) + ", " + keyName + " mid-drag",
                        Effect::History, [this, key, modifiers, toolName, at, by] {
                            if (std::string(toolName) == "template") {
                                if (QMenu* menu = m_sketch.buttonMenu("template"))
                                    menu->actions().front()->trigger();
                                m_tool = "template";
                            } else {
                                tool(toolName);
                            }
                            QGuiApplication::clipboard()->setText(m_sketch.kind == Kind::Reaction
                                                                      ? QStringLiteral("CC>>CN")
                                                                      : QStringLiteral("CCN"));
                            // The hand comes onto the drawing before it presses: the pointer
                            // itself moves there, so it leaves the drawing again afterwards.
                            hover(view(), at);
                            QTest::mouseMove(viewport(), at);
                            QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at);
                            QTest::mouseMove(viewport(), at + by / 2);
                            QTest::keyClick(m_sketch.view, Qt::Key(key), modifiers);
                            QTest::mouseMove(viewport(), at + by);
                            QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier,
                                                at + by);
                        }};
        gesture.ringTool = std::string(toolName) == "template";
        return gesture;
    }
    Gesture undoOrRedo()
    {
        const bool undo = pick(3) != 0;
        return {undo ? "Ctrl+Z" : "Ctrl+Y", Effect::History, [this, undo] {
                    m_sketch.keys(undo ? Qt::Key_Z : Qt::Key_Y);
                }};
    }
    Gesture atomMenuChoice()
    {
        const QList<GraphicsAtom*> atoms = shownAtoms();
        if (atoms.isEmpty())
            return loneAtom();
        static const QStringList paths[] = {
            {QStringLiteral("Elements"), QStringLiteral("Any Halogen")},
            {QStringLiteral("Elements"), QStringLiteral("Not Hydrogen")},
            {QStringLiteral("Elements"), QStringLiteral("Any Heteroatom")},
        };
        const int index = pick(int(atoms.size()));
        const QStringList path = paths[pick(3)];
        return edit("menu " + path.join(QLatin1String(" > ")).toStdString() + " on atom " +
                        std::to_string(index),
                    [this, index, path] {
                        const QList<GraphicsAtom*> now = shownAtoms();
                        if (index >= now.size())
                            return;
                        editingtest::PopupDriver driver(
                            [&](QMenu* menu) { editingtest::chooseMenuPath(menu, path); });
                        const QPoint at = viewPointOf(view(), now[index]);
                        QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                                viewport()->mapToGlobal(at));
                        QApplication::sendEvent(viewport(), &event);
                    });
    }
    Gesture placeArrow()
    {
        const QPoint at = anywhere();
        return edit("arrow at " + text(at), [this, at] {
            m_sketch.clickTool(SketcherTool::ReactionArrow);
            m_tool = "reaction_arrow";
            hover(view(), at);
            click(view(), at);
        });
    }
    /// The entry of the mapping button's menu, chosen as a person does: a click on the button.
    void chooseMapping(const QString& entry)
    {
        auto* button =
            m_sketch.widget->findChild<QAbstractButton*>(QStringLiteral("mappingOptionsButton_"));
        if (!button || !button->isEnabled())
            return;
        editingtest::PopupDriver driver(
            [&](QMenu* menu) { editingtest::chooseMenuPath(menu, {entry}); });
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    Gesture mapByHand()
    {
        const auto picked9 = atomPoint();
        const auto from = picked9.first;
        const auto first = picked9.second;
        const auto picked10 = atomPoint();
        const auto to = picked10.first;
        const auto second = picked10.second;
        // While the mapping button is off, the drag is the current tool's: it may draw a bond.
        Gesture gesture = edit("map " + first + " to " + second, [this, from, to] {
            chooseMapping(QStringLiteral("By hand"));
            m_tool = "map";
            drag(view(), from, to);
        });
        gesture.mayJoin = true;
        return gesture;
    }
    Gesture autoMap()
    {
        const bool automatic = pick(4) != 0;
        return edit(automatic ? "automatic mapping" : "maps cleared", [this, automatic] {
            chooseMapping(automatic ? QStringLiteral("Automatic") : QStringLiteral("Clear"));
        });
    }

    /// A ring of the template menu placed with one of its atoms on a shown atom, as a person
    /// fuses a ring onto a drawn reactant or product.
    Gesture ringOnAtom()
    {
        const QList<GraphicsAtom*> atoms = shownAtoms();
        if (atoms.isEmpty())
            return templateRing();
        const int index = pick(int(atoms.size()));
        const int ring = pick(4);
        const int corner = pick(7);
        Gesture gesture =
            edit("ring " + std::to_string(ring) + " with its atom " + std::to_string(corner) +
                     " on atom " + std::to_string(index),
                 [this, index, ring, corner] {
                     const QList<GraphicsAtom*> now = shownAtoms();
                     QMenu* menu = m_sketch.buttonMenu("template");
                     if (index >= now.size() || !menu || ring >= menu->actions().size())
                         return;
                     menu->actions().at(ring)->trigger();
                     m_tool = "template";
                     const QPoint at = viewPointOf(view(), now[index]);
                     hover(view(), at + QPoint(3, 3));
                     QTest::mouseMove(viewport(), at);
                     const auto tool =
                         boost::dynamic_pointer_cast<ChemistrySketcherTemplateTool>(view().tool());
                     GraphicsMolecule* preview = tool ? tool->preview() : nullptr;
                     if (!preview || preview->atoms().isEmpty())
                         return;
                     const GraphicsAtom* ringAtom =
                         preview->atoms().at(corner % int(preview->atoms().size()));
                     const QPoint onAtom =
                         view().mapFromScene(preview->sceneBoundingRect().center() +
                                             now[index]->sceneBoundingRect().center() -
                                             ringAtom->sceneBoundingRect().center());
                     if (!viewport()->rect().contains(onAtom))
                         return;
                     QTest::mouseMove(viewport(), onAtom);
                     click(view(), onAtom);
                 });
        gesture.ringTool = true;
        return gesture;
    }

    /// Labels typed after a click on a toolbar button, as a keyboard types them into whatever
    /// holds the focus, isotope and charged labels among them, and pasted radicals.
    template <class Weighted> void addLabelAndRadicalGestures(std::vector<Weighted>& table)
    {
        table.push_back({3, &Session::toolbarThenLabel});
        table.push_back({1, &Session::pasteRadical});
    }
    Gesture toolbarThenLabel()
    {
        const QList<GraphicsAtom*> atoms = shownAtoms();
        if (atoms.isEmpty())
            return loneAtom();
        const std::vector<SketcherTool> buttons = m_sketch.clickableTools();
        static const char* const labels[] = {"N",   "O",    "S",   "Cl", "D",  "T",
                                             "13C", "NH4+", "OH-", "N+", "O-", "Br"};
        const int index = pick(int(atoms.size()));
        const std::string button(sketcherToolRow(buttons[pick(int(buttons.size()))]).stem);
        const char* label = labels[pick(int(std::size(labels)))];
        return edit(button + " button, then label " + label + " on atom " + std::to_string(index),
                    [this, index, button, label] {
                        m_sketch.clickTool(button.c_str());
                        m_tool = button;
                        const QList<GraphicsAtom*> now = shownAtoms();
                        if (index >= now.size())
                            return;
                        GraphicsAtom* atom = now[index];
                        // The hand comes from the toolbar onto the atom and types.
                        QTest::mouseMove(viewport(), QPoint(4, viewport()->height() - 4));
                        QTest::mouseMove(viewport(), viewPointOf(view(), atom));
                        for (const QChar c : QString::fromLatin1(label)) {
                            QWidget* focus = QApplication::focusWidget();
                            if (!focus)
                                break;
                            QTest::keyClick(focus, c.toLatin1(),
                                            c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
                        }
                        waitForCommit();
                        noteTyped(atom);
                        // The pointer leaves the typed atom for empty space.
                        QTest::mouseMove(viewport(), QPoint(4, viewport()->height() - 4));
                    });
    }
    Gesture pasteRadical()
    {
        static const char* const radicals[] = {"[CH2]C", "C[CH]C", "[CH]C", "[CH2]c1ccccc1"};
        static const char* const reactions[] = {"[CH2]C>>C=C", "C[CH]C>>CC=C"};
        const std::string text = m_sketch.kind == Kind::Reaction
                                     ? reactions[pick(int(std::size(reactions)))]
                                     : radicals[pick(int(std::size(radicals)))];
        Gesture gesture =
            edit("paste radical " + text, [this, text] { m_sketch.paste(text.c_str()); });
        gesture.frames = true;
        return gesture;
    }

    /// Notes what the typed atom became; an atom of that kind may carry more bonds than its
    /// element allows, also once undo and redo have made its item anew.
    void noteTyped(const QPointer<GraphicsAtom>& atom)
    {
        if (atom && atom->atom())
            m_typedKinds.insert(typedKindOf(*atom->atom()));
    }

public:
    const std::set<TypedKind>& typedKinds() const { return m_typedKinds; }

private:
    Sketch m_sketch;
    std::mt19937 m_random;
    std::string m_tool = "select";
    int m_gestures = 0;
    bool m_labelsAndRadicals = true;
    std::set<TypedKind> m_typedKinds;
};

/// The largest valence an atom of the element and charge may have: RDKit's for the element, one
/// more for each unit of charge; -1 for elements of any valence.
int allowedValence(int atomicNumber, int charge)
{
    const std::vector<int>& valences =
        RDKit::PeriodicTable::getTable()->getValenceList(unsigned(atomicNumber));
    if (valences.empty() || valences.front() < 0)
        return -1;
    return *std::max_element(valences.begin(), valences.end()) + std::abs(charge);
}

/// An atom whose hydrogens (and unpaired electrons) take it past what its element allows, or a
/// hydrogen or hydrogen isotope with more than one bond, of no kind a typed label made: the
/// hydrogens the sketcher keeps never break a valence, whereas a bond the user draws onto a full
/// atom is the user's own. Empty when there is none. Atoms of a query that allow several elements
/// are left out.
std::string valenceFault(const ChemicalDiagramWidget& view, const std::set<TypedKind>& typed)
{
    const GraphicsMolecule* scene = view.graphicsMolecule();
    if (!scene)
        return {};
    for (const GraphicsAtom* item : scene->atoms()) {
        const corvane::AtomPtr& atom = item->atom();
        if (!atom || atom->atomicNumber() < 1 || typed.count(typedKindOf(*atom)))
            continue;
        if (item->queryAtom() && hasUnusualElementCount(*item->queryAtom()))
            continue;
        if (atom->atomicNumber() == 1) {
            if (item->bonds().size() > 1)
                return "a hydrogen " + atom->symbol() + " with " +
                       std::to_string(item->bonds().size()) + " bonds appeared that no label typed";
            continue;
        }
        const int allowed = allowedValence(atom->atomicNumber(), atom->formalCharge());
        if (allowed < 0 || item->neighboursOfElement(corvane::Hydrogen).isEmpty())
            continue;
        double valence = 0;
        for (const GraphicsBond* bond : item->bonds())
            if (bond->bond())
                // Single and double bonds of an aromatic system count as drawn.
                valence += bond->bond()->type() == corvane::Bond::Aromatic
                               ? 1.5
                               : corvane::bondOrder(bond->bond()->type());
        unsigned radicals = 0;
        corvane::decodeArchivedUnsigned(atom->value("RadicalElectrons"), radicals);
        if (std::floor(valence) + radicals > allowed)
            return "an atom " + atom->symbol() + " whose hydrogens give it " +
                   std::to_string(int(valence)) + " bonds appeared that no label typed";
    }
    return {};
}

/// The written text and, in the reaction sketcher, whether there is an arrow and, unless only
/// the chemistry is asked for, where it is: a layout gesture may move the arrow with the drawing.
std::string shownState(Sketch& sketch, bool withPlaces = true)
{
    std::string state = sketch.written();
    if (sketch.kind == Kind::Reaction) {
        const QGraphicsItem* arrow =
            static_cast<GenericReactionSketcherWidget&>(*sketch.widget).controller().arrowItem();
        // The sides, which a one-sided reaction's empty SMIRKS does not show.
        if (const std::shared_ptr<GenericReaction> reaction =
                static_cast<GenericReactionSketcherWidget&>(*sketch.widget).controller().reaction())
            state += " " + std::to_string(reaction->reactants().size()) + ">>" +
                     std::to_string(reaction->products().size());
        if (!arrow || !arrow->isVisible())
            state += " no arrow";
        else if (withPlaces)
            state += " arrow@" + std::to_string(qRound(arrow->pos().x())) + "," +
                     std::to_string(qRound(arrow->pos().y()));
        else
            state += " arrow";
    }
    return state;
}

/// What is wrong with the drawing's items: a bond to an atom that is not there, a shown bond to
/// a hidden atom, two atoms on top of each other. Empty when all is well.
std::string itemFault(const ChemicalDiagramWidget& view)
{
    const GraphicsMolecule* scene = view.graphicsMolecule();
    if (!scene)
        return "no scene molecule";
    const QList<GraphicsAtom*> atoms = scene->atoms();
    for (const GraphicsBond* bond : scene->bonds()) {
        const GraphicsAtom* first = bond->beginAtom();
        const GraphicsAtom* second = bond->endAtom();
        if (!atoms.contains(first) || !atoms.contains(second))
            return "a bond to an atom that is gone";
        if (bond->isVisible() && (!first->isVisible() || !second->isVisible()))
            return "a shown bond to a hidden atom";
        const QRectF drawn = bond->mapRectToParent(bond->boundingRect()).adjusted(-1, -1, 1, 1);
        if (bond->isVisible() &&
            (!drawn.contains(first->centre()) || !drawn.contains(second->centre())))
            return "a bond drawn away from its atoms";
    }
    const double near = 0.25 * scene->settings().bondLength();
    for (int i = 0; i < atoms.size(); ++i)
        for (int j = i + 1; j < atoms.size(); ++j)
            if (atoms[i]->isVisible() && atoms[j]->isVisible() &&
                QLineF(atoms[i]->centre(), atoms[j]->centre()).length() < near)
                return "two atoms on top of each other: " + atoms[i]->labelText().toStdString() +
                       " and " + atoms[j]->labelText().toStdString();
    return {};
}

/// The text with each "/?" or "\\?" mark written as its direction alone.
std::string readableByRdkit(const std::string& written)
{
    return std::regex_replace(written, std::regex(R"(([/\\])\?)"), "$1");
}

/// The drawn bonds of aromatic types.
std::size_t drawnAromaticBonds(const corvane::Molecule& drawn)
{
    const auto bonds = drawn.bonds();
    return std::size_t(std::count_if(bonds.begin(), bonds.end(), [](const corvane::BondPtr& bond) {
        return bond && corvane::isAromaticBondType(bond->type());
    }));
}

/// The bonds RDKit finds aromatic.
std::size_t aromaticBonds(const RDKit::ROMol& molecule)
{
    std::size_t count = 0;
    for (const RDKit::Bond* bond : molecule.bonds())
        count += bond->getIsAromatic() ? 1 : 0;
    return count;
}

/// What RDKit says of the written text; empty when it reads it and, for a query, finds the
/// pattern in the drawn molecule.
std::string textFault(Sketch& sketch, const std::string& written)
{
    if (written.empty())
        return {};
    try {
        switch (sketch.kind) {
        case Kind::Molecule: {
            const std::unique_ptr<RDKit::RWMol> read(RDKit::SmilesToMol(written, 0, false));
            return read ? std::string() : "RDKit cannot read the SMILES " + written;
        }
        case Kind::Query: {
            // RDKit reads no "/?" (a direction or none): it is given the direction alone, and
            // its match, which leaves cis/trans out, still tests the rest of the query.
            const std::unique_ptr<RDKit::RWMol> pattern(
                RDKit::SmartsToMol(readableByRdkit(written)));
            if (!pattern)
                return "RDKit cannot read the SMARTS " + written;
            // A hydrogen count set on an atom is the user's condition, which the drawing
            // need not meet; every other query is the drawing's own.
            if (std::regex_search(written, std::regex(R"(\[[^\]]*H\d)")))
                return {};
            const corvane::MoleculePtr drawn = sketch.view->molecule();
            const std::string smiles = drawn ? moleculeToSmiles(drawn, 125) : std::string();
            std::unique_ptr<RDKit::RWMol> molecule;
            try {
                molecule.reset(RDKit::SmilesToMol(smiles));
            } catch (const std::exception&) {
                return {}; // a drawing RDKit cannot sanitise is not matched
            }
            // A ring the user drew or pasted aromatic keeps its aromatic query bonds when an
            // edit leaves it one RDKit finds no aromaticity in: those bonds are the user's
            // condition too.
            if (molecule && drawnAromaticBonds(*drawn) > aromaticBonds(*molecule))
                return {};
            RDKit::MatchVectType match;
            if (molecule && !RDKit::SubstructMatch(*molecule, *pattern, match))
                return "the SMARTS " + written + " does not find the drawn " + smiles;
            return {};
        }
        case Kind::Reaction: {
            const std::unique_ptr<RDKit::ChemicalReaction> read(
                RDKit::RxnSmartsToChemicalReaction(readableByRdkit(written)));
            return read ? std::string() : "RDKit cannot read the SMIRKS " + written;
        }
        }
    } catch (const std::exception& error) {
        return std::string("RDKit refuses ") + written + ": " + error.what();
    }
    return {};
}

/// A drawing just shown or laid out that fits the view is shown unzoomed, its bonds on screen
/// within half the settings' bond length of it (a layout in bond-length units keeps its own
/// scale). Empty when it is.
std::string framingFault(const ChemicalDiagramWidget& view)
{
    const GraphicsMolecule* scene = view.graphicsMolecule();
    if (!scene || heavyAtomCount(view) == 0)
        return {};
    const QRectF bounds = scene->sceneBoundingRect().adjusted(-10, -10, 10, 10);
    const QSize room = view.viewport()->size();
    if (bounds.width() > room.width() || bounds.height() > room.height())
        return {};
    if (std::abs(view.transform().m11() - 1.0) > 1e-6)
        return "a drawing that fits is shown zoomed by " + std::to_string(view.transform().m11());
    std::vector<double> lengths;
    for (const GraphicsBond* bond : heavyBonds(view))
        lengths.push_back(QLineF(bond->beginAtom()->centre(), bond->endAtom()->centre()).length());
    if (lengths.empty())
        return {};
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    const double median = lengths[lengths.size() / 2];
    const double normal = scene->settings().bondLength();
    if (median < 0.5 * normal || median > 1.5 * normal)
        return "its bonds are shown " + std::to_string(qRound(median)) + " long, not " +
               std::to_string(qRound(normal));
    return {};
}

/// With the pointer off the drawing no atom or bond shows a drop mark of the template tool,
/// except the atom whose label is being typed. Empty when none does.
std::string markFault(Sketch& sketch)
{
    // The pointer goes to the empty middle of the toolbar row, as a person's hand moves on.
    QTest::mouseMove(sketch.widget.get(), QPoint(sketch.widget->width() / 2, 2));
    QApplication::processEvents();
    const GraphicsMolecule* scene = sketch.view->graphicsMolecule();
    if (!scene)
        return {};
    const auto marked = [](const QAbstractGraphicsShapeItem* shape) {
        const QColor colour = shape->pen().color();
        return shape->isVisible() && (colour == QColor(Qt::red) || colour == QColor(Qt::blue));
    };
    std::set<const QGraphicsItem*> editedRings;
    for (GraphicsAtom* atom : scene->atoms())
        if (atom->isEditing())
            editedRings.insert(atom->highlightItem());
    int rings = 0;
    int outlines = 0;
    for (const QGraphicsItem* item : scene->childItems()) {
        if (editedRings.count(item))
            continue;
        if (item->type() == QGraphicsEllipseItem::Type)
            rings += marked(static_cast<const QGraphicsEllipseItem*>(item));
        else if (item->type() == QGraphicsPathItem::Type)
            outlines += marked(static_cast<const QGraphicsPathItem*>(item));
    }
    if (rings || outlines)
        return std::to_string(rings) + " atom rings and " + std::to_string(outlines) +
               " bond outlines stay marked with the pointer off the drawing";
    return {};
}

/// Every atom of the drawing with the number of the connected structure it belongs to.
using Structures = std::vector<std::pair<QPointer<GraphicsAtom>, int>>;

std::map<const GraphicsAtom*, int> structureNumbers(const ChemicalDiagramWidget& view)
{
    std::map<const GraphicsAtom*, int> numbers;
    const GraphicsMolecule* scene = view.graphicsMolecule();
    if (!scene)
        return numbers;
    int next = 0;
    for (const GraphicsAtom* start : scene->atoms()) {
        if (numbers.count(start))
            continue;
        std::vector<const GraphicsAtom*> open{start};
        numbers[start] = next;
        while (!open.empty()) {
            const GraphicsAtom* atom = open.back();
            open.pop_back();
            for (const GraphicsAtom* neighbour : atom->neighbours())
                if (numbers.emplace(neighbour, next).second)
                    open.push_back(neighbour);
        }
        ++next;
    }
    return numbers;
}

Structures structuresOf(const ChemicalDiagramWidget& view)
{
    Structures structures;
    // Hydrogens come and go with the layout; the heavy atoms tell the structures apart.
    for (const auto& [atom, number] : structureNumbers(view))
        if (!isHydrogenAtomItem(atom))
            structures.emplace_back(const_cast<GraphicsAtom*>(atom), number);
    return structures;
}

/// Two structures drawn apart before a gesture that are one structure after it. Empty when
/// none are.
std::string mergeFault(const Structures& before, const ChemicalDiagramWidget& view)
{
    const std::map<const GraphicsAtom*, int> after = structureNumbers(view);
    std::map<int, int> firstBefore;
    for (const auto& [atom, number] : before) {
        if (!atom)
            continue;
        const auto now = after.find(atom.data());
        if (now == after.end())
            continue;
        const auto [seen, added] = firstBefore.emplace(now->second, number);
        if (!added && seen->second != number)
            return "two structures drawn apart became one without a drag or a drop joining them "
                   "(at " +
                   atom->labelText().toStdString() + ")";
    }
    return {};
}

/// Where records that take the ones kept for unchanged items differ from a fresh write of every
/// item, or nothing when they encode to the same bytes.
std::string keptRecordsFault(const GraphicsMolecule& molecule, const SceneSnapshotRecords& kept)
{
    const SceneSnapshotRecords fresh = molecule.freshSnapshotRecords();
    if (encodedSceneSnapshot(kept) == encodedSceneSnapshot(fresh))
        return {};
    if (kept.atoms.size() != fresh.atoms.size() || kept.bonds.size() != fresh.bonds.size())
        return "the snapshot records kept hold other items than a fresh write";
    for (qsizetype i = 0; i < fresh.atoms.size(); ++i)
        if (!sameAtomRecord(kept.atoms[i], fresh.atoms[i]))
            return "the kept snapshot record of atom " + std::to_string(i) +
                   " differs from a fresh write of its item";
    for (qsizetype b = 0; b < fresh.bonds.size(); ++b)
        if (!sameBondRecord(kept.bonds[b], fresh.bonds[b]))
            return "the kept snapshot record of bond " + std::to_string(b) +
                   " differs from a fresh write of its item";
    return "the kept snapshot records differ from a fresh write in their linkers or settings";
}

/// While it lives, every whole-scene snapshot that takes records kept for unchanged items (the
/// history's, at a press, a label edit, an undo) is compared with a fresh write; the first
/// difference is kept.
struct KeptRecordsWatch
{
    KeptRecordsWatch()
    {
        setKeptSnapshotRecordsCheck(
            [this](const GraphicsMolecule& molecule, const SceneSnapshotRecords& records) {
                if (fault.empty())
                    fault = keptRecordsFault(molecule, records);
            });
    }
    ~KeptRecordsWatch() { setKeptSnapshotRecordsCheck({}); }
    KeptRecordsWatch(const KeptRecordsWatch&) = delete;
    KeptRecordsWatch& operator=(const KeptRecordsWatch&) = delete;

    /// The first difference, also of the records the drawing writes now.
    std::string check(const ChemicalDiagramWidget& view)
    {
        if (const GraphicsMolecule* molecule = view.graphicsMolecule(); molecule && fault.empty())
            static_cast<void>(molecule->snapshotRecords(0));
        return fault;
    }

    std::string fault;
};

std::string joined(const std::vector<std::string>& done)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < done.size(); ++i)
        text << "\n  " << i + 1 << ". " << done[i];
    return text.str();
}

/// Runs one session; the first broken invariant fails the test with the seed and the gestures.
void runSession(Kind kind, unsigned seed, int length, bool labelsAndRadicals = true)
{
    Session session(kind, seed, labelsAndRadicals);
    Sketch& sketch = session.sketch();
    KeptRecordsWatch keptRecords;
    std::vector<std::string> done;
    // States that undo and redo must give back: after every gesture, the shown state.
    std::vector<std::string> recorded{shownState(sketch)};
    const auto fail = [&](const std::string& what) {
        saveScreenshot(*sketch.widget, QStringLiteral("gesture-session-failure-%1.png")
                                           .arg(QString::fromLatin1(kindName(kind)).split(' ')[0]));
        ADD_FAILURE() << kindName(kind) << ", seed " << seed << ", after gesture " << done.size()
                      << ": " << what << joined(done);
    };
    // A message box a gesture opens is answered, and noted in the list.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&done] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            done.push_back("(answered \"" + box->text().left(60).toStdString() + "\")");
            box->close();
        }
    });
    boxes.start(100);
    for (int step = 0; step < length; ++step) {
        const Gesture gesture = session.next();
        done.push_back(gesture.name);
        const std::string before = shownState(sketch);
        const std::string chemistryBefore = shownState(sketch, false);
        const int stepsBefore = sketch.view->historySize();
        const Structures structuresBefore = structuresOf(*sketch.view);
        gesture.perform();
        QApplication::processEvents();
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        const std::string after = shownState(sketch);
        if (const std::string fault = itemFault(*sketch.view); !fault.empty())
            return fail(fault);
        if (const std::string fault = hitLookupFault(*sketch.view); !fault.empty())
            return fail(fault);
        if (const std::string fault = keptRecords.check(*sketch.view); !fault.empty())
            return fail(fault);
        if (const std::string fault = textFault(sketch, sketch.written()); !fault.empty())
            return fail(fault);
        if (const std::string fault = valenceFault(*sketch.view, session.typedKinds());
            !fault.empty())
            return fail(fault);
        if (gesture.check)
            if (const std::string fault = gesture.check(); !fault.empty())
                return fail(fault);
        if (gesture.effect == Effect::Edit && !gesture.mayJoin)
            if (const std::string fault = mergeFault(structuresBefore, *sketch.view);
                !fault.empty())
                return fail(fault);
        if (gesture.frames && kind != Kind::Reaction)
            if (const std::string fault = framingFault(*sketch.view); !fault.empty())
                return fail(fault);
        // Keys typed next go to the drawing, after a button or menu as after a drag.
        if (sketch.widget->focusWidget() != sketch.view)
            return fail("the keys no longer reach the drawing: the focus is on " +
                        (sketch.widget->focusWidget()
                             ? sketch.widget->focusWidget()->objectName().toStdString()
                             : std::string("nothing")));
        if (const std::string chemistry = shownState(sketch, false);
            gesture.effect == Effect::Layout && chemistry != chemistryBefore)
            return fail("a layout gesture changed the text from " + chemistryBefore + " to " +
                        chemistry);
        const bool stepTaken = sketch.view->historySize() > stepsBefore;
        if (gesture.effect != Effect::History && sketch.view->historySize() > stepsBefore + 1)
            return fail("one gesture took " +
                        std::to_string(sketch.view->historySize() - stepsBefore) + " undo steps");
        if (gesture.effect == Effect::Edit && after != before && !stepTaken)
            return fail("the text changed without an undo step from " + before + " to " + after);
        if (stepTaken && gesture.effect != Effect::History) {
            sketch.keys(Qt::Key_Z);
            // One gesture is one step: its undo gives back the state before it.
            if (const std::string undone = shownState(sketch); undone != before)
                return fail("undo of the gesture gave " + undone + " for " + before);
            if (const std::string fault = hitLookupFault(*sketch.view); !fault.empty())
                return fail("after undo: " + fault);
            sketch.keys(Qt::Key_Y);
            if (const std::string again = shownState(sketch); again != after)
                return fail("undo and redo of the last step gave " + again + " for " + after);
            if (const std::string fault = keptRecords.check(*sketch.view); !fault.empty())
                return fail(fault);
        }
        if (gesture.ringTool)
            if (const std::string fault = markFault(sketch); !fault.empty())
                return fail(fault);
        recorded.push_back(shownState(sketch));
    }
    // The end of the history: after undo steps at the session's end it is the drawing before
    // them, which redo gives back; after an edit it is the drawing shown.
    const int walk = sketch.view->historySize() + 2;
    for (int i = 0; i < walk; ++i)
        sketch.keys(Qt::Key_Y);
    const std::string end = shownState(sketch);
    if (std::find(recorded.begin(), recorded.end(), end) == recorded.end())
        return fail("redo to the end of the history gave " + end + ", which no gesture showed");
    // Undo the whole session, then redo it: every recorded state comes back on the way.
    std::set<std::string> seen{end};
    for (int i = 0; i < walk; ++i) {
        sketch.keys(Qt::Key_Z);
        seen.insert(shownState(sketch));
    }
    for (int i = 0; i < walk; ++i) {
        sketch.keys(Qt::Key_Y);
        seen.insert(shownState(sketch));
    }
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (!seen.count(recorded[i]))
            return fail("undo and redo never gave back the state after gesture " +
                        std::to_string(i) + ": " + recorded[i]);
    if (shownState(sketch) != end)
        return fail("redo to the end gave " + shownState(sketch) + " for " + end);
    if (const std::string fault = keptRecords.check(*sketch.view); !fault.empty())
        return fail(fault);
    saveScreenshot(*sketch.widget, QStringLiteral("gesture-session-%1.png")
                                       .arg(QString::fromLatin1(kindName(kind)).split(' ')[0]));
}

} // namespace

TEST(GestureSession, EveryGestureKeepsTheInvariantsInTheMoleculeSketcher)
{
    runSession(Kind::Molecule, sessionSeed(), sessionLength());
}

TEST(GestureSession, EveryGestureKeepsTheInvariantsInTheQuerySketcher)
{
    runSession(Kind::Query, sessionSeed(), sessionLength());
}

TEST(GestureSession, EveryGestureKeepsTheInvariantsInTheReactionSketcher)
{
    runSession(Kind::Reaction, sessionSeed(), sessionLength());
}

// Sessions whose Clean once laid atoms of a crowded drawing (carbons with five bonds, rings
// fused by hand) on top of each other.
TEST(GestureSession, CleanOfACrowdedReactionDrawingLeavesNoAtomsOnTopOfEachOther)
{
    const std::pair<unsigned, int> sessions[] = {{4, 55}, {7, 42}};
    for (const auto& [seed, length] : sessions)
        runSession(Kind::Reaction, seed, length, false);
}

// A session whose last gesture, a draw-tool drag that stays on its zoomed-in atom and so makes
// no bond, once framed the drawing again with a hover ring counted in its extent: the drawing
// and the arrow shifted by a pixel without an undo step.
TEST(GestureSession, APressThatMakesNoBondWhileZoomedInLeavesTheArrowWhereItIs)
{
    runSession(Kind::Reaction, 11, 169, false);
}
