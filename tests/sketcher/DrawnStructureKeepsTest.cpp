// What a person drags and pastes stays what it shows: a bond dragged from just off an atom joins
// the atom it runs through, a dragged atom takes its shown hydrogens along, and a pasted radical
// keeps its unpaired electrons through Clean, undo and copy, as RDKit reads the written text; a
// bond drawn onto or from a shown hydrogen puts a carbon in its place, and bonds drawn on a ring
// the eraser opened leave no hydrogen past its atom's valence.
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramSettings.h"
#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "chemistry/Atom.h"
#include "chemistry/Bond.h"

#include <GraphMol/PeriodicTable.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <QApplication>
#include <QLineF>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace sketchertest;

namespace {

/// A shown bond between heavy atoms that passes another shown heavy atom closer than the reach;
/// empty when there is none.
std::string bondThroughAtomFault(const ChemicalDiagramWidget& view, double reach)
{
    // The reach is in scene units, as the atom centres are. The first fault found ends the search,
    // so the text names one atom's distance and not the smallest one.
    const GraphicsMolecule* scene = view.graphicsMolecule();
    for (const GraphicsBond* bond : heavyBonds(view)) {
        if (!bond->isVisible())
            continue;
        const QLineF line(bond->beginAtom()->centre(), bond->endAtom()->centre());
        for (const GraphicsAtom* atom : scene->atoms()) {
            // A bond's own end atoms lie on it at distance 0 and would be reported for every bond,
            // so they are left out. Hydrogens are passed over because a shown one may sit close to
            // its atom's other bonds.
            if (atom == bond->beginAtom() || atom == bond->endAtom() || !atom->isVisible() ||
                isHydrogenAtomItem(atom))
                continue;
            // A unit vector, so that the dot product below is a distance from the bond's first
            // end.
            const QPointF along = (line.p2() - line.p1()) / line.length();
            // Clamping keeps the nearest point on the drawn segment and off its extension. For a
            // bond from (0,0) to (40,0) and an atom at (50,5), t falls from 50 to 40 and the
            // distance is about 11, where the endless line would give 5.
            const double t = std::clamp(QPointF::dotProduct(atom->centre() - line.p1(), along), 0.0,
                                        line.length());
            const double off = QLineF(line.p1() + along * t, atom->centre()).length();
            if (off < reach)
                return "a bond runs " + std::to_string(qRound(off)) +
                       " from an atom it does not join";
        }
    }
    return {};
}

/// RDKit's canonical SMILES of the text and its radical electron count; empty when it refuses.
std::pair<std::string, int> readByRdkit(const std::string& smiles)
{
    // RDKit returns null for text it cannot parse and throws for a molecule it cannot sanitize.
    // Both ways end in the same pair of an empty string and 0, so a caller compares results
    // without handling errors.
    try {
        // SmilesToMol hands its molecule over to the caller, so the pointer must own it.
        const std::unique_ptr<RDKit::RWMol> read(RDKit::SmilesToMol(smiles));
        if (!read)
            return {};
        int radicals = 0;
        for (const RDKit::Atom* atom : read->atoms())
            radicals += int(atom->getNumRadicalElectrons());
        return {RDKit::MolToSmiles(*read), radicals};
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

// Each offset is tried with each direction in a sketch of its own, nine in all, so that no drag
// meets atoms left by the one before.
TEST(DrawnStructureKeeps, BondDraggedFromJustOffAnAtomThroughItStartsAtThatAtom)
{
    // Presses 12 to 16 pixels off the end carbon of ethane, on the side away from the drag and
    // clear of its bond.
    for (const int off : {12, 14, 16})
        for (const int degrees : {0, 90, 135}) {
            SCOPED_TRACE(std::to_string(off) + " px off, dragged at " + std::to_string(degrees));
            Sketch sketch(Kind::Molecule);
            sketch.paste("CC");
            sketch.clickTool("draw");
            const GraphicsAtom* end = sketch.firstAtom();
            // The sine is negated because y grows downwards on the screen: 90 degrees gives (0,
            // -1), a drag straight up.
            const QPointF direction(std::cos(degrees * M_PI / 180),
                                    -std::sin(degrees * M_PI / 180));
            const QPoint at = viewPointOf(*sketch.view, end);
            // The press lies behind the atom and the release 60 pixels beyond it, so the drag
            // passes over the atom's centre. At 12 pixels and 0 degrees it starts 12 to the left
            // and ends 60 to the right.
            drag(*sketch.view, at - (direction * off).toPoint(), at + (direction * 60).toPoint());
            QApplication::processEvents();
            const std::string written = sketch.written();
            // A dot separates fragments in SMILES, so one here means that the new bond did not
            // join the ethane.
            EXPECT_EQ(written.find('.'), std::string::npos) << "one fragment: " << written;
            // Two carbons of ethane and the one at the drag's far end. A start on an atom of its
            // own would make four.
            EXPECT_EQ(heavyAtomCount(*sketch.view), 3);
            EXPECT_EQ(
                bondThroughAtomFault(*sketch.view, 0.3 * sketch.view->settings().bondLength()), "");
        }
}

TEST(DrawnStructureKeeps, DraggedAtomTakesItsShownHydrogensAlong)
{
    // Both texts put the hetero atom second, which is why index 1 is the dragged atom and index 0
    // the carbon it hangs on.
    for (const char* smiles : {"CO", "CN"}) {
        SCOPED_TRACE(smiles);
        Sketch sketch(Kind::Molecule);
        // The settings are changed in a local copy, so the flag has no effect on the view until
        // setSettings hands them back.
        ChemicalDiagramSettings settings = sketch.view->settings();
        settings.setFlag(ShowHeteroHydrogens, true);
        sketch.view->setSettings(settings);
        sketch.paste(smiles);
        GraphicsAtom* hetero = heavyAtomAt(*sketch.view, 1);
        ASSERT_NE(hetero, nullptr);
        QList<GraphicsAtom*> hydrogens;
        QList<QPointF> offsets;
        // Offsets from the hetero atom are kept instead of positions, because the drag moves both
        // and the place beside the atom is what has to stay.
        for (GraphicsAtom* hydrogen : hetero->neighboursOfElement(corvane::Hydrogen))
            if (hydrogen->isVisible()) {
                hydrogens.append(hydrogen);
                offsets.append(hydrogen->centre() - hetero->centre());
            }
        // With no shown hydrogen the loop after the drag would check nothing and the test would
        // pass for the wrong reason.
        ASSERT_FALSE(hydrogens.isEmpty()) << "the hydrogens are shown";
        const QString before = QString::fromStdString(sketch.written());

        sketch.clickTool("select");
        const QPoint from = viewPointOf(*sketch.view, hetero);
        drag(*sketch.view, from, from + QPoint(45, 35));
        QApplication::processEvents();

        // A drag moves atoms and changes no bond, so the written text has to be the same to the
        // letter.
        EXPECT_EQ(QString::fromStdString(sketch.written()), before);
        const GraphicsAtom* carbon = heavyAtomAt(*sketch.view, 0);
        for (int i = 0; i < hydrogens.size(); ++i) {
            const QPointF now = hydrogens[i]->centre() - hetero->centre();
            EXPECT_LT(QLineF(now, offsets[i]).length(), 0.3 * settings.bondLength())
                << "the hydrogen stays beside its atom";
            // angleTo gives 0 to 360 degrees, so the same opening can read as 10 or as 350. The
            // smaller of the angle and its complement to 360 is compared: 350 becomes 10 and fails
            // the limit of 45.
            const double between =
                std::abs(QLineF(hetero->centre(), hydrogens[i]->centre())
                             .angleTo(QLineF(hetero->centre(), carbon->centre())));
            EXPECT_GT(std::min(between, 360 - between), 45.0)
                << "the hydrogen's bond does not lie over the bond to the carbon";
        }
        saveScreenshot(
            *sketch.widget,
            QStringLiteral("dragged-%1-with-hydrogens.png").arg(QString::fromLatin1(smiles)));
    }
}

TEST(DrawnStructureKeeps, PastedRadicalKeepsItsUnpairedElectronsThroughCleanUndoAndCopy)
{
    // The count stands beside the text so that the expectation does not rest on RDKit's reading
    // alone.
    struct Case
    {
        const char* pasted;
        int radicals;
    } cases[] = {{"[CH2]C", 1}, {"C[CH]C", 1}, {"[CH]C", 2}, {"[CH2]c1ccccc1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        const auto expected = readByRdkit(c.pasted);
        // Checks the table before the sketch is touched: a text RDKit refuses gives a count of 0
        // and stops here, where it could otherwise equal a refused written text.
        ASSERT_EQ(expected.second, c.radicals);
        Sketch sketch(Kind::Molecule);
        sketch.paste(c.pasted);
        // The canonical SMILES and the electron count are compared together, so the sketcher may
        // write the atoms in another order but may not fill an open valence with hydrogen.
        EXPECT_EQ(readByRdkit(sketch.written()), expected) << "pasted: " << sketch.written();
        sketch.clean();
        EXPECT_EQ(readByRdkit(sketch.written()), expected) << "after Clean: " << sketch.written();
        // A bond drawn elsewhere, then undone.
        sketch.clickTool("draw");
        // The points are fixed viewport positions, so this drag relies on the pasted drawing lying
        // clear of them.
        drag(*sketch.view, QPoint(40, 380), QPoint(90, 380));
        sketch.keys(Qt::Key_Z);
        EXPECT_EQ(readByRdkit(sketch.written()), expected) << "after undo: " << sketch.written();
        // Copied whole and pasted into another sketcher.
        sketch.clickTool("select");
        // Selects the items directly instead of dragging a frame, so the copy does not depend on
        // where the drawing lies. Items without the selectable flag are passed over, so the select
        // tool has to be chosen first.
        for (QGraphicsItem* item : sketch.view->graphicsMolecule()->childItems())
            if (item->flags() & QGraphicsItem::ItemIsSelectable)
                item->setSelected(true);
        sketch.keys(Qt::Key_C);
        Sketch other(Kind::Molecule);
        other.keys(Qt::Key_V);
        EXPECT_EQ(readByRdkit(other.written()), expected) << "copied: " << other.written();
    }
}

namespace {

/// A heavy atom whose hydrogens take it past the largest valence RDKit allows its element, or a
/// hydrogen with more than one bond; empty when there is none. Single and double bonds of an
/// aromatic system count as drawn, a bond drawn aromatic as one and a half.
std::string keptHydrogenFault(const ChemicalDiagramWidget& view)
{
    // Works on the drawn items and not on the written text, so a surplus hydrogen is found even if
    // writing would drop it.
    const GraphicsMolecule* scene = view.graphicsMolecule();
    for (const GraphicsAtom* item : scene->atoms()) {
        const corvane::AtomPtr& atom = item->atom();
        // Items without an atom or without a real element have no valence to compare with.
        if (!atom || atom->atomicNumber() < 1)
            continue;
        if (atom->atomicNumber() == 1) {
            if (item->bonds().size() > 1)
                return "a hydrogen with " + std::to_string(item->bonds().size()) + " bonds";
            continue;
        }
        // An atom past its valence without a drawn hydrogen is no fault here, since the check is
        // about hydrogens that should have gone.
        if (item->neighboursOfElement(corvane::Hydrogen).isEmpty())
            continue;
        const std::vector<int>& valences =
            RDKit::PeriodicTable::getTable()->getValenceList(unsigned(atom->atomicNumber()));
        // RDKit lists -1 for an element whose valence it does not limit, so no largest value can
        // be taken from such a list.
        if (valences.empty() || valences.front() < 0)
            continue;
        // The largest listed valence counts, so sulfur with 2, 4 and 6 is allowed 6.
        const int allowed = *std::max_element(valences.begin(), valences.end());
        double valence = 0;
        // The hydrogen's own bond is part of the sum. A ring carbon with two aromatic bonds and a
        // hydrogen has 1.5 + 1.5 + 1 = 4 and passes; one more single bond makes 5 and is a fault.
        for (const GraphicsBond* bond : item->bonds())
            valence += bond->bond()->type() == corvane::Bond::Aromatic
                           ? 1.5
                           : corvane::bondOrder(bond->bond()->type());
        // Rounding down forgives the half that three aromatic bonds leave: 4.5 counts as 4, which
        // carbon allows.
        if (std::floor(valence) > allowed)
            return atom->symbol() + " keeps a hydrogen at " + std::to_string(int(valence)) +
                   " bonds";
    }
    return {};
}

} // namespace

TEST(DrawnStructureKeeps, ABondDrawnOntoOrFromAShownHydrogenPutsACarbonInItsPlace)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query})
        for (const bool fromHydrogen : {false, true}) {
            SCOPED_TRACE(std::string(kindName(kind)) + (fromHydrogen ? ", from" : ", onto") +
                         " the hydrogen");
            Sketch sketch(kind);
            ChemicalDiagramSettings settings = sketch.view->settings();
            settings.setFlag(ShowHeteroHydrogens, true);
            sketch.view->setSettings(settings);
            sketch.paste("CO");
            const std::string before = sketch.written();
            const GraphicsAtom* oxygen = heavyAtomAt(*sketch.view, 1);
            ASSERT_NE(oxygen, nullptr);
            // Exactly one hydrogen is required, so that the drag has one clear target.
            const QList<GraphicsAtom*> hydrogens = oxygen->neighboursOfElement(corvane::Hydrogen);
            ASSERT_EQ(hydrogens.size(), 1);
            ASSERT_TRUE(hydrogens.front()->isVisible());
            const QPoint hydrogen = viewPointOf(*sketch.view, hydrogens.front());
            // The point lies on the line from the oxygen through the hydrogen, three times as far
            // out, so the drag keeps clear of the oxygen. With the oxygen at x 100 and the
            // hydrogen at 120 it is at 160.
            const QPoint away = hydrogen + (hydrogen - viewPointOf(*sketch.view, oxygen)) * 2;
            sketch.clickTool("draw");
            if (fromHydrogen)
                drag(*sketch.view, hydrogen, away);
            else
                drag(*sketch.view, away, hydrogen);
            QApplication::processEvents();
            EXPECT_EQ(keptHydrogenFault(*sketch.view), "");
            // Carbon and oxygen of the paste, the carbon in the hydrogen's place and the drag's
            // other end.
            EXPECT_EQ(heavyAtomCount(*sketch.view), 4);
            // The molecule is compared as canonical SMILES, free of atom order; the query is
            // compared as written, so there the order of atoms counts too.
            if (kind == Kind::Molecule)
                EXPECT_EQ(readByRdkit(sketch.written()).first, "CCOC") << sketch.written();
            else
                EXPECT_EQ(sketch.written(), "[#6]-[#8]-[#6]-[#6]");
            saveScreenshot(*sketch.widget, QStringLiteral("bond-%1-shown-hydrogen-%2.png")
                                               .arg(fromHydrogen ? "from" : "onto")
                                               .arg(kind == Kind::Molecule ? "molecule" : "query"));
            // A single undo has to take back both the new bond and the change of the hydrogen to
            // carbon.
            sketch.keys(Qt::Key_Z);
            EXPECT_EQ(sketch.written(), before) << "undo gives back the drawing before the bond";
        }
}

TEST(DrawnStructureKeeps, BondsDrawnOnARingTheEraserOpenedLeaveNoHydrogenPastAValence)
{
    struct Case
    {
        Kind kind;
        const char* pasted;
    } cases[] = {{Kind::Reaction, "c1ccccc1Br>>c1ccccc1C"}, {Kind::Query, "c1ccccc1Br"}};
    for (const Case& c : cases)
        for (int from = 0; from < 6; ++from) {
            SCOPED_TRACE(std::string(kindName(c.kind)) + ", bond from ring atom " +
                         std::to_string(from));
            Sketch sketch(c.kind);
            sketch.paste(c.pasted);
            // The eraser opens the ring at its first bond.
            sketch.clickTool("erase");
            const QList<GraphicsBond*> bonds = heavyBonds(*sketch.view);
            ASSERT_FALSE(bonds.isEmpty());
            // The point is taken while the bond item still exists and serves both the hover and
            // the click.
            const QPoint bond = viewPointOf(*sketch.view, bonds.front());
            hover(*sketch.view, bond);
            click(*sketch.view, bond);
            QApplication::processEvents();
            // Stops here if erasing alone leaves a fault, so that a later failure belongs to the
            // drawn bond.
            ASSERT_EQ(keptHydrogenFault(*sketch.view), "") << "after the erase";
            sketch.clickTool("draw");
            const GraphicsAtom* atom = heavyAtomAt(*sketch.view, from);
            ASSERT_NE(atom, nullptr);
            const QPoint at = viewPointOf(*sketch.view, atom);
            // The same offset is used from each ring atom, whatever lies there, so the check is
            // the valence rule and not a fixed text.
            drag(*sketch.view, at, at + QPoint(-43, 2));
            QApplication::processEvents();
            EXPECT_EQ(keptHydrogenFault(*sketch.view), "") << sketch.written();
        }
}

TEST(DrawnStructureKeeps, AClickOnAShownHydrogensBondLeavesItSingle)
{
    for (const Kind kind : {Kind::Molecule, Kind::Query, Kind::Reaction}) {
        SCOPED_TRACE(kindName(kind));
        Sketch sketch(kind);
        ChemicalDiagramSettings settings = sketch.view->settings();
        settings.setFlag(ShowHeteroHydrogens, true);
        sketch.view->setSettings(settings);
        // A reaction sketch needs both sides of the arrow; the alcohol comes first, so the oxygen
        // is atom 1 in each kind.
        sketch.paste(kind == Kind::Reaction ? "CO>>CN" : "CO");
        const std::string before = sketch.written();
        const GraphicsAtom* oxygen = heavyAtomAt(*sketch.view, 1);
        ASSERT_NE(oxygen, nullptr);
        const QList<GraphicsAtom*> hydrogens = oxygen->neighboursOfElement(corvane::Hydrogen);
        ASSERT_EQ(hydrogens.size(), 1);
        GraphicsBond* bond = oxygen->bondTo(hydrogens.front());
        ASSERT_NE(bond, nullptr);
        ASSERT_TRUE(bond->isVisible());
        sketch.clickTool("draw");
        // The second click meets whatever the first one left, so a change that takes two clicks to
        // show is caught as well.
        for (int clicks = 1; clicks <= 2; ++clicks) {
            // The point is worked out anew for each click, in case the drawing has shifted.
            click(*sketch.view, viewPointOf(*sketch.view, bond));
            QApplication::processEvents();
            EXPECT_EQ(bond->bond()->type(), corvane::Bond::Single) << clicks << " clicks";
            EXPECT_EQ(keptHydrogenFault(*sketch.view), "");
            EXPECT_EQ(sketch.written(), before);
        }
        if (kind == Kind::Molecule)
            EXPECT_EQ(readByRdkit(sketch.written()).first, "CO");
    }
}
