// The layout after an edit lays out only the parts of the drawing the edit changed. Two sketchers
// of a kind take the same seeded session of edits (bond drags, bond clicks, templates, typed
// labels, the eraser, moves, Clean, undo and redo), one laying out only what changed, the other
// the whole drawing at every edit; after every edit both hold the same drawing bit for bit.
// And the work one edit's layout does does not grow with the drawing.
//
// CI runs a short fixed session; by hand:
//   VARNEX_SESSION_SEED=7 VARNEX_SESSION_LENGTH=200 sketcher_tests --gtest_filter='KeptLayout*'
// A failure prints the seed and the edits that led to it.
#include "../SessionNumbers.h"
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/LayoutWork.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"
#include "molfiles/ToolkitConversion.h"
#include "molfiles/ToolkitWork.h"
#include "toolkit/ToolkitMolecule.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sketchertest::Kind;
using sketchertest::Sketch;

/// Parts with rings, hetero atoms, charges, stereo and a double bond with cis/trans.
const char* startingDrawing = "c1ccc2[nH]ccc2c1.C[C@H](N)C(=O)O.O=C1CCCC1.C/C=C/C(=O)[O-].[NH4+]";

std::uint64_t bitsOf(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

/// Everything the two drawings hold, item by item: positions by their bits, what is shown, and
/// the snapshot bytes (every model value of every atom and bond) and the written text.
void expectSameDrawing(const Sketch& kept, const Sketch& whole)
{
    const GraphicsMolecule& a = *kept.view->graphicsMolecule();
    const GraphicsMolecule& b = *whole.view->graphicsMolecule();
    ASSERT_EQ(a.atoms().size(), b.atoms().size());
    ASSERT_EQ(a.bonds().size(), b.bonds().size());
    for (qsizetype i = 0; i < a.atoms().size(); ++i) {
        const GraphicsAtom* left = a.atoms()[i];
        const GraphicsAtom* right = b.atoms()[i];
        SCOPED_TRACE("atom item " + std::to_string(i));
        EXPECT_EQ(bitsOf(left->pos().x()), bitsOf(right->pos().x()));
        EXPECT_EQ(bitsOf(left->pos().y()), bitsOf(right->pos().y()));
        EXPECT_EQ(left->isVisible(), right->isVisible());
        EXPECT_EQ(left->itemFlags(), right->itemFlags());
        EXPECT_EQ(left->toPlainText(), right->toPlainText());
        EXPECT_EQ(left->defaultTextColor().rgba(), right->defaultTextColor().rgba());
        ASSERT_EQ(bool(left->atom()), bool(right->atom()));
        if (left->atom()) {
            EXPECT_EQ(left->atom()->elementType(), right->atom()->elementType());
            EXPECT_EQ(left->atom()->cipLabel(), right->atom()->cipLabel());
        }
    }
    for (qsizetype i = 0; i < a.bonds().size(); ++i) {
        const GraphicsBond* left = a.bonds()[i];
        const GraphicsBond* right = b.bonds()[i];
        SCOPED_TRACE("bond item " + std::to_string(i));
        EXPECT_EQ(left->isVisible(), right->isVisible());
        ASSERT_EQ(bool(left->bond()), bool(right->bond()));
        if (left->bond()) {
            EXPECT_EQ(left->bond()->type(), right->bond()->type());
            EXPECT_EQ(left->bond()->doubleBondStereo(), right->bond()->doubleBondStereo());
        }
    }
    EXPECT_EQ(a.snapshot(0), b.snapshot(0));

    EXPECT_EQ(kept.written(), whole.written());
}

/// The same edit on both sketchers: every choice comes from the one random draw.
class LockstepSession
{
public:
    LockstepSession(Kind kind, unsigned long seed) : m_kept(kind), m_whole(kind), m_random(seed)
    {
        m_whole.view->setLayoutKept(false);
        for (Sketch* sketch : {&m_kept, &m_whole}) {
            sketch->paste(startingDrawing);
            QApplication::processEvents();
        }
    }

    /// One edit drawn at random; its name goes to the log.
    void step()
    {
        const int heavy = sketchertest::heavyAtomCount(*m_kept.view);
        const int choice = int(m_random() % 10);
        const int atom = heavy > 0 ? int(m_random() % unsigned(heavy)) : 0;
        const int direction = int(m_random() % 8);
        const QPoint offset(std::array{40, 28, 0, -28, -40, -28, 0, 28}[direction],
                            std::array{0, 28, 40, 28, 0, -28, -40, -28}[direction]);
        std::ostringstream name;
        const auto onBoth = [&](auto&& edit) {
            for (Sketch* sketch : {&m_kept, &m_whole}) {
                // The window a person edits in is active: its items take focus and lose it.
                sketch->widget->activateWindow();
                QApplication::processEvents();
                edit(*sketch);
                QApplication::processEvents();
            }
        };
        const auto atomPoint = [atom](const Sketch& sketch) {
            const GraphicsAtom* item = sketchertest::heavyAtomAt(*sketch.view, atom);
            return item ? sketchertest::viewPointOf(*sketch.view, item) : QPoint(30, 30);
        };
        switch (choice) {
        case 0:
        case 1:
            name << "bond dragged from atom " << atom << " direction " << direction;
            onBoth([&](Sketch& sketch) {
                sketch.clickTool(SketcherTool::Draw);
                sketchertest::drag(*sketch.view, atomPoint(sketch), atomPoint(sketch) + offset);
            });
            break;
        case 2: {
            const QList<GraphicsBond*> bonds = sketchertest::heavyBonds(*m_kept.view);
            const qsizetype bond = bonds.isEmpty() ? 0 : qsizetype(m_random() % bonds.size());
            name << "bond " << bond << " clicked";
            onBoth([&](Sketch& sketch) {
                const QList<GraphicsBond*> own = sketchertest::heavyBonds(*sketch.view);
                if (own.isEmpty())
                    return;
                sketch.clickTool(SketcherTool::Draw);
                sketchertest::click(*sketch.view,
                                    sketchertest::viewPointOf(*sketch.view, own[bond]));
            });
            break;
        }
        case 3:
            name << "template on atom " << atom;
            onBoth([&](Sketch& sketch) {
                sketch.clickTool(SketcherTool::Template);
                sketchertest::click(*sketch.view, atomPoint(sketch));
            });
            break;
        case 4: {
            static const QString labels[] = {"N", "O", "Cl", "S", "NH3+", "C"};
            const QString& label = labels[m_random() % std::size(labels)];
            name << "label " << label.toStdString() << " typed on atom " << atom;
            onBoth([&](Sketch& sketch) {
                sketch.clickTool(SketcherTool::Draw);
                if (GraphicsAtom* item = sketchertest::heavyAtomAt(*sketch.view, atom))
                    sketchertest::retype(*sketch.view, item, label);
            });
            break;
        }
        case 5:
            name << "atom " << atom << " erased";
            onBoth([&](Sketch& sketch) {
                sketch.clickTool(SketcherTool::Erase);
                sketchertest::click(*sketch.view, atomPoint(sketch));
            });
            break;
        case 6:
            name << "atom " << atom << " moved by direction " << direction;
            onBoth([&](Sketch& sketch) {
                sketch.clickTool(SketcherTool::Select);
                sketchertest::drag(*sketch.view, atomPoint(sketch), atomPoint(sketch) + offset / 2);
            });
            break;
        case 7:
            name << "undo";
            onBoth([](Sketch& sketch) { sketch.keys(Qt::Key_Z); });
            break;
        case 8:
            name << "redo";
            onBoth([](Sketch& sketch) { sketch.keys(Qt::Key_Y); });
            break;
        default:
            name << "Clean";
            onBoth([](Sketch& sketch) { sketch.clean(); });
            break;
        }
        m_log += "  " + name.str() + "\n";
    }

    const Sketch& kept() const { return m_kept; }
    const Sketch& whole() const { return m_whole; }
    const std::string& log() const { return m_log; }

private:
    Sketch m_kept;
    Sketch m_whole;
    std::mt19937 m_random;
    std::string m_log;
};

void runLockstepSession(Kind kind)
{
    const unsigned long seed =
        varnextest::givenNumber("session-seed", "VARNEX_SESSION_SEED").value_or(3);
    const unsigned long length =
        varnextest::givenNumber("session-length", "VARNEX_SESSION_LENGTH").value_or(24);
    LockstepSession session(kind, seed);
    ASSERT_NO_FATAL_FAILURE(expectSameDrawing(session.kept(), session.whole()));
    for (unsigned long i = 0; i < length; ++i) {
        session.step();
        SCOPED_TRACE(std::string(sketchertest::kindName(kind)) + " sketcher, seed " +
                     std::to_string(seed) + ", edits:\n" + session.log());
        expectSameDrawing(session.kept(), session.whole());
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(KeptLayoutSession, AStructurePastedTwiceAtOnePlaceIsLaidOutAsTheWholeDrawingIs)
{
    // Two parts alike atom for atom: each is matched to a record of its own.
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(sketchertest::kindName(kind));
        Sketch kept(kind);
        Sketch whole(kind);
        whole.view->setLayoutKept(false);
        for (Sketch* sketch : {&kept, &whole}) {
            sketch->paste("CC(=O)O");
            QApplication::processEvents();
            for (QGraphicsItem* item : sketch->view->scene()->items()) {
                item->setFlag(QGraphicsItem::ItemIsSelectable, true);
                item->setSelected(true);
            }
            // Copied, and pasted twice where the copy lands.
            sketch->view->copySelection();
            sketch->view->pasteSnapshot();
            sketch->view->pasteSnapshot();
            QApplication::processEvents();
        }
        ASSERT_EQ(sketchertest::heavyAtomCount(*kept.view), 12);
        for (Sketch* sketch : {&kept, &whole}) {
            sketch->clickTool(SketcherTool::Draw);
            const GraphicsAtom* atom = sketchertest::heavyAtomAt(*sketch->view, 0);
            const QPoint from = sketchertest::viewPointOf(*sketch->view, atom);
            sketchertest::drag(*sketch->view, from, from + QPoint(0, 40));
            QApplication::processEvents();
        }
        ASSERT_EQ(sketchertest::heavyAtomCount(*kept.view), 13);
        expectSameDrawing(kept, whole);
    }
}

TEST(KeptLayoutSession, EveryEditLeavesWhatALayoutOfTheWholeDrawingLeavesInTheMoleculeSketcher)
{
    runLockstepSession(Kind::Molecule);
}

TEST(KeptLayoutSession, EveryEditLeavesWhatALayoutOfTheWholeDrawingLeavesInTheQuerySketcher)
{
    runLockstepSession(Kind::Query);
}

/// The bond two rings of the drawing share: the first heavy bond whose atoms both have three
/// heavy neighbours.
GraphicsBond* sharedRingBond(const ChemicalDiagramWidget& view)
{
    const auto heavyNeighbours = [](const GraphicsAtom* atom) {
        const QList<GraphicsAtom*> neighbours = atom->neighbours();
        return std::count_if(neighbours.begin(), neighbours.end(), [](const GraphicsAtom* other) {
            return other->atom() && other->atom()->atomicNumber() != 1;
        });
    };
    for (GraphicsBond* bond : sketchertest::heavyBonds(view))
        if (heavyNeighbours(bond->beginAtom()) == 3 && heavyNeighbours(bond->endAtom()) == 3)
            return bond;
    return nullptr;
}

/// RDKit, as the database reads the written SMARTS, finds it in the drawn molecule's SMILES.
std::string queryFault(const Sketch& sketch)
{
    const std::string written = sketch.written();
    const std::unique_ptr<RDKit::RWMol> pattern(RDKit::SmartsToMol(written));
    if (!pattern)
        return "RDKit cannot read the SMARTS " + written;
    const std::string smiles = moleculeToSmiles(sketch.view->molecule(), 125);
    std::unique_ptr<RDKit::RWMol> drawn;
    try {
        drawn.reset(RDKit::SmilesToMol(smiles));
    } catch (const std::exception&) {
        return {}; // a drawing RDKit cannot sanitise (a carbon of five bonds) is not matched
    }
    if (!drawn)
        return "RDKit cannot read the drawn " + smiles;
    RDKit::MatchVectType match;
    return RDKit::SubstructMatch(*drawn, *pattern, match)
               ? std::string()
               : "the SMARTS " + written + " does not find the drawn " + smiles;
}

TEST(KeptLayoutSession, AClickOnTheBondFusedAromaticRingsShareIsLaidOutAsTheWholeDrawingIsAgain)
{
    // A click makes the shared bond single or double; the two rings then stop being aromatic
    // or become so again. A bond drawn in empty space lays the whole drawing out again, twice:
    // each time it leaves the rings as the click's own layout left them.
    for (const char* drawing : {"c1ccc2scnc2c1", "C1=CC2=C(C=C1)SC=N2", "c1ccc2ccccc2c1"}) {
        SCOPED_TRACE(drawing);
        Sketch kept(Kind::Query);
        Sketch whole(Kind::Query);
        whole.view->setLayoutKept(false);
        for (Sketch* sketch : {&kept, &whole}) {
            sketch->paste(drawing);
            QApplication::processEvents();
        }
        const QRect viewport = kept.view->viewport()->rect();
        const QPoint empty[] = {
            viewport.bottomLeft() + QPoint(30, -30), viewport.topLeft() + QPoint(30, 30),
            viewport.bottomRight() + QPoint(-80, -30), viewport.topRight() + QPoint(-80, 30)};
        std::size_t drawn = 0;
        for (int click = 0; click < 2; ++click) {
            SCOPED_TRACE("click " + std::to_string(click + 1));
            for (Sketch* sketch : {&kept, &whole}) {
                const GraphicsBond* shared = sharedRingBond(*sketch->view);
                ASSERT_TRUE(shared);
                sketch->clickTool(SketcherTool::Draw);
                sketchertest::click(*sketch->view,
                                    sketchertest::viewPointOf(*sketch->view, shared));
                QApplication::processEvents();
            }
            ASSERT_NO_FATAL_FAILURE(expectSameDrawing(kept, whole));
            // Both are read alike: reading the molecule places hidden hydrogens anew.
            for (const Sketch* sketch : {&kept, &whole})
                EXPECT_EQ(queryFault(*sketch), "");
            const std::string clicked = whole.written();
            std::vector<int> types;
            for (const GraphicsBond* bond : sketchertest::heavyBonds(*whole.view))
                types.push_back(bond->bond()->type());
            for (int edit = 0; edit < 2; ++edit, ++drawn) {
                SCOPED_TRACE("bond drawn " + std::to_string(edit + 1));
                for (Sketch* sketch : {&kept, &whole}) {
                    sketch->clickTool(SketcherTool::Draw);
                    sketchertest::drag(*sketch->view, empty[drawn], empty[drawn] + QPoint(40, 0));
                    QApplication::processEvents();
                }
                ASSERT_NO_FATAL_FAILURE(expectSameDrawing(kept, whole));
                const QList<GraphicsBond*> bonds = sketchertest::heavyBonds(*whole.view);
                ASSERT_EQ(std::size_t(bonds.size()), types.size() + edit + 1);
                for (std::size_t i = 0; i < types.size(); ++i)
                    EXPECT_EQ(bonds[qsizetype(i)]->bond()->type(), types[i]) << "bond " << i;
                // Both are read alike: reading the molecule places hidden hydrogens anew.
                for (const Sketch* sketch : {&kept, &whole})
                    EXPECT_EQ(queryFault(*sketch), "");
                EXPECT_NE(whole.written().find(clicked), std::string::npos)
                    << whole.written() << " after " << clicked;
            }
        }
    }
}

/// The work of the layouts of each edit a person makes on a drawing of that many copies of one
/// structure, pasted and edited once: a bond drawn out of the first heavy atom, a label typed on
/// it, a click on its bond and a bond drawn again.
struct EditWork
{
    std::size_t atomsLaidOut = 0;
    std::size_t itemsRefreshed = 0;
    std::size_t atomItemsIndexed = 0;
    std::size_t partWalks = 0;
    std::size_t keptLayouts = 0;
    std::size_t atomsRecorded = 0;
    std::size_t visibilitiesNoted = 0;
    std::size_t conversions = 0;
    std::size_t atomsConverted = 0;
    std::size_t cipPairsRead = 0;
    std::size_t verticesIndexed = 0;
    std::uint64_t toolkitImages = 0;
    std::uint64_t ringPerceptions = 0;
};

std::vector<EditWork> workOfEdits(Kind kind, int copies)
{
    Sketch sketch(kind);
    sketch.paste(sketchertest::copiesOfOneStructure(copies).c_str());
    QApplication::processEvents();
    const auto firstHeavyAtom = [&sketch] {
        return sketchertest::heavyAtomAt(*sketch.view, 0);
    };
    const auto pointOf = [&sketch](const GraphicsAtom* atom) {
        sketch.view->centerOn(atom->sceneBoundingRect().center());
        QApplication::processEvents();
        return sketchertest::viewPointOf(*sketch.view, atom);
    };
    const auto drawBond = [&](QPoint direction) {
        sketch.clickTool(SketcherTool::Draw);
        const QPoint from = pointOf(firstHeavyAtom());
        sketchertest::drag(*sketch.view, from, from + direction);
    };
    const std::vector<std::function<void()>> edits{
        [&] {
            drawBond({30, 30});
        },
        [&] { sketchertest::retype(*sketch.view, firstHeavyAtom(), QStringLiteral("O")); },
        [&] {
            const GraphicsBond* bond = sketchertest::heavyBonds(*sketch.view).front();
            pointOf(bond->beginAtom());
            sketchertest::click(*sketch.view, sketchertest::viewPointOf(*sketch.view, bond));
        },
        [&] {
            drawBond({-40, 0});
        },
    };
    // The first edit after the paste moves every item to its atom's position.
    drawBond({0, 40});
    QApplication::processEvents();
    std::vector<EditWork> work;
    for (const auto& edit : edits) {
        layoutWork() = {};
        toolkitWork() = {};
        const std::uint64_t imagesBefore = toolkit::imageCount();
        const std::uint64_t ringsBefore = toolkit::ringPerceptionCount();
        edit();
        QApplication::processEvents();
        work.push_back({layoutWork().atomsLaidOut, layoutWork().itemsRefreshed,
                        layoutWork().atomItemsIndexed, layoutWork().partWalks,
                        layoutWork().keptLayouts, layoutWork().atomsRecorded,
                        layoutWork().visibilitiesNoted, toolkitWork().conversions,
                        toolkitWork().atomsConverted, toolkitWork().cipPairsRead,
                        toolkitWork().verticesIndexed, toolkit::imageCount() - imagesBefore,
                        toolkit::ringPerceptionCount() - ringsBefore});
    }
    return work;
}

TEST(KeptLayoutWork, AnEditLaysOutTheSameWhateverTheSizeOfTheDrawing)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(sketchertest::kindName(kind));
        const std::vector<EditWork> small = workOfEdits(kind, 3);
        const std::vector<EditWork> large = workOfEdits(kind, 12);
        ASSERT_EQ(small.size(), large.size());
        for (std::size_t i = 0; i < small.size(); ++i) {
            SCOPED_TRACE("edit " + std::to_string(i));
            EXPECT_EQ(small[i].atomsLaidOut, large[i].atomsLaidOut);
            EXPECT_EQ(small[i].itemsRefreshed, large[i].itemsRefreshed);
            EXPECT_EQ(small[i].atomItemsIndexed, large[i].atomItemsIndexed);
            // What is kept for the next layout, and the visibility that tells a hydrogen shown
            // only now, are worked out for the items laid out alone.
            EXPECT_EQ(small[i].atomsRecorded, large[i].atomsRecorded);
            EXPECT_EQ(small[i].visibilitiesNoted, large[i].visibilitiesNoted);
            // The toolkit converts and perceives the parts laid out, and the perception looks
            // up only their atoms.
            EXPECT_EQ(small[i].conversions, large[i].conversions);
            EXPECT_EQ(small[i].atomsConverted, large[i].atomsConverted);
            EXPECT_EQ(small[i].toolkitImages, large[i].toolkitImages);
            EXPECT_EQ(small[i].ringPerceptions, large[i].ringPerceptions);
            EXPECT_EQ(small[i].cipPairsRead, large[i].cipPairsRead);
            EXPECT_EQ(small[i].verticesIndexed, large[i].verticesIndexed);
            // The parts are worked out from the whole drawing once per layout, those it leaves
            // from what it changed.
            EXPECT_GE(small[i].keptLayouts, 1u);
            EXPECT_EQ(small[i].partWalks, small[i].keptLayouts);
            EXPECT_EQ(large[i].partWalks, large[i].keptLayouts);
        }
        // Each edit lays out the structure it changed, more than the atoms it drew, and
        // records what it left of it.
        for (const EditWork& edit : small) {
            EXPECT_GT(edit.atomsLaidOut, 20u);
            EXPECT_GE(edit.atomsRecorded, edit.atomsLaidOut);
        }
    }
}

/// The atom and bond records the snapshots of each step write anew, after a one-atom edit (a
/// retyped atom) on that many copies of one structure, once the view has undone and redone a
/// step: a bond drag's press, the undo and the redo of the drawn bond, and a label's first
/// keystroke with its commit.
std::vector<std::uint64_t> recordsWrittenAfterAnEdit(Kind kind, int copies)
{
    Sketch sketch(kind);
    sketch.paste(sketchertest::copiesOfOneStructure(copies).c_str());
    QApplication::processEvents();
    ChemicalDiagramWidget& view = *sketch.view;
    const auto pointOf = [&view](const GraphicsAtom* atom) {
        view.centerOn(atom->sceneBoundingRect().center());
        QApplication::processEvents();
        return sketchertest::viewPointOf(view, atom);
    };
    sketch.clickTool(SketcherTool::Draw);
    // The first edit after the paste moves every item to its atom's position.
    QPoint from = pointOf(sketchertest::heavyAtomAt(view, 0));
    sketchertest::drag(view, from, from + QPoint(0, 40));
    QApplication::processEvents();
    // The first restore of a view makes over every item.
    sketch.keys(Qt::Key_Z);
    sketch.keys(Qt::Key_Y);
    QApplication::processEvents();
    sketchertest::retype(view, sketchertest::heavyAtomAt(view, 1), QStringLiteral("O"));
    QApplication::processEvents();

    std::vector<std::uint64_t> written;
    const auto count = [&written](const std::function<void()>& step) {
        const std::uint64_t before = snapshotItemRecordsWritten();
        step();
        QApplication::processEvents();
        written.push_back(snapshotItemRecordsWritten() - before);
    };
    from = pointOf(sketchertest::heavyAtomAt(view, 0));
    sketchertest::hover(view, from);
    count([&] { QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from); });
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(view.viewport(), from + QPoint(30, 30) * step / 6);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 30));
    QApplication::processEvents();
    count([&] { sketch.keys(Qt::Key_Z); });
    count([&] { sketch.keys(Qt::Key_Y); });
    sketchertest::hover(view, QPoint(5, 5));
    sketchertest::hover(view, sketchertest::viewPointOf(view, sketchertest::heavyAtomAt(view, 2)));
    count([&] { sketchertest::typeAsKeyboard(view, QStringLiteral("N")); });
    count([&] {
        sketchertest::hover(view, QPoint(5, 5));
        sketchertest::waitForCommit();
    });
    return written;
}

TEST(KeptSnapshotRecordsWork, StepsAfterAnEditWriteTheSameRecordsWhateverTheSizeOfTheDrawing)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query}) {
        SCOPED_TRACE(sketchertest::kindName(kind));
        const std::vector<std::uint64_t> small = recordsWrittenAfterAnEdit(kind, 3);
        const std::vector<std::uint64_t> large = recordsWrittenAfterAnEdit(kind, 12);
        ASSERT_EQ(small.size(), large.size());
        const char* const steps[] = {"press", "undo", "redo", "keystroke", "commit"};
        for (std::size_t i = 0; i < small.size(); ++i) {
            SCOPED_TRACE(steps[i]);
            // An undo in the query sketcher gives every atom item a new atom, which its redo
            // records again.
            if (kind == Kind::Query && std::string(steps[i]) == "redo")
                continue;
            // The records of the items the step and the edit before it changed, a few dozen at
            // most, whatever else the drawing holds.
            EXPECT_LE(large[i], small[i] + 8);
            EXPECT_LT(large[i], 100u);
        }
    }
}

} // namespace

TEST(KeptLayoutWork, ARingOfAromaticBondsIsJudgedOnceWhateverItsSize)
{
    // Every bond of an aromatic macrocycle finds the whole ring: judged per bond, the searches
    // for bonds cutting it short grow with the cube of its size.
    const auto searchesOfPaste = [](int atoms) {
        Sketch sketch(Kind::Query);
        layoutWork() = {};
        sketch.paste(("c1" + std::string(std::size_t(atoms - 2), 'c') + "c1").c_str());
        QApplication::processEvents();
        EXPECT_EQ(sketch.written().rfind("[#6]:1:[#6]:", 0), 0u) << sketch.written();
        return layoutWork().aromaticRingSearches;
    };
    const std::size_t small = searchesOfPaste(50);
    const std::size_t large = searchesOfPaste(194);
    ASSERT_GT(small, 0u);
    EXPECT_LE(large, 5 * small) << small << " searches at 50 atoms, " << large << " at 194";
}
