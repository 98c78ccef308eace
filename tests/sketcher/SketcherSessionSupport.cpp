/*
 * Builds a live sketcher for a Kind, shows it, then sends keys and clicks to its drawing or to
 * buttons found by object name. A tool or stem is turned into a button name through the tool
 * table, so callers need not know how each sketcher spells it. A missing button or stem records a
 * test failure and the code goes on with null or a default. Pending events are processed after a
 * key or click, so a read that follows sees its effect. hitLookupFault stands apart: it compares
 * two ways of finding items and describes the first disagreement.
 */
#include "SketcherSessionSupport.h"
#include "SketcherToolTestSupport.h"

#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "canvas/ItemHelpers.h"
#include "canvas/ItemHitGrid.h"
#include "molfiles/ToolkitConversion.h"
#include "sketcher/ChemistrySketcherWidget.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/QuerySketcherWidget.h"
#include "sketcher/ToolGestures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace sketchertest {

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Molecule:
        return "molecule sketcher";
    case Kind::Query:
        return "query sketcher";
    case Kind::Reaction:
        return "reaction sketcher";
    }
    return "";
}

SketcherKind sketcherKindOf(Kind kind)
{
    switch (kind) {
    case Kind::Molecule:
        return SketcherKind::Molecule;
    case Kind::Query:
        return SketcherKind::Query;
    case Kind::Reaction:
        break;
    }
    return SketcherKind::Reaction;
}

SketcherTool toolOfStem(const char* stem)
{
    for (const SketcherToolRow& row : sketcherToolRows())
        if (row.stem == stem)
            return row.tool;
    // ADD_FAILURE does not stop the test, so a usable tool still has to be returned.
    ADD_FAILURE() << "no tool row has the stem " << stem;
    return SketcherTool::Select;
}

// The concrete type is needed only here, to reach diagramWidget(). Afterwards widget owns the
// sketcher through its QWidget base, and view is a borrowed pointer that must not be deleted or
// used once the Sketch is gone.
Sketch::Sketch(Kind kind) : kind(kind)
{
    switch (kind) {
    case Kind::Molecule: {
        auto* sketcher = new ChemistrySketcherWidget;
        view = sketcher->diagramWidget();
        widget.reset(sketcher);
        break;
    }
    case Kind::Query: {
        auto* sketcher = new QuerySketcherWidget;
        view = sketcher->diagramWidget();
        widget.reset(sketcher);
        break;
    }
    case Kind::Reaction: {
        auto* sketcher = new GenericReactionSketcherWidget;
        view = sketcher->diagramWidget();
        widget.reset(sketcher);
        break;
    }
    }
    widget->resize(640, 460);
    widget->show();
    // A constructor cannot use the ASSERT macros, because they return from the function; a window
    // that never appears is recorded and construction continues.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    view->setFocus();
}

void Sketch::keys(int key, Qt::KeyboardModifiers modifiers) const
{
    QTest::keyClick(view, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

std::string copiesOfOneStructure(int copies)
{
    std::string text;
    // The dot separates unconnected structures in SMILES, so it goes before every copy but the
    // first: two copies give "X.X". Ring digits 1 and 2 are closed within each copy and can be
    // used again. A count of zero or less gives an empty text.
    for (int i = 0; i < copies; ++i)
        text += std::string(i ? "." : "") + "c1ccc2[nH]ccc2c1C[C@H](N)C(=O)O";
    return text;
}

void Sketch::paste(const char* text) const
{
    // This replaces the clipboard's content and does not put it back.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
    keys(Qt::Key_V);
}

QAbstractButton* Sketch::button(const char* molecularName, const char* reactionName) const
{
    const char* name = kind == Kind::Reaction ? reactionName : molecularName;
    auto* found = widget->findChild<QAbstractButton*>(QString::fromLatin1(name));
    // EXPECT_NE lets the call return null, so callers test the pointer before they click.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void Sketch::reset() const
{
    if (QAbstractButton* reset = button("reset_button_", "resetButton_"))
        QTest::mouseClick(reset, Qt::LeftButton);
    QApplication::processEvents();
}

void Sketch::clean() const
{
    if (QAbstractButton* clean = button("clean_button_", "cleanButton_"))
        QTest::mouseClick(clean, Qt::LeftButton);
    QApplication::processEvents();
}

QAbstractButton* Sketch::toolButton(SketcherTool tool) const
{
    const QString name = toolButtonName(sketcherKindOf(kind), sketcherToolRow(tool));
    auto* found = widget->findChild<QAbstractButton*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

void Sketch::clickTool(SketcherTool tool) const
{
    if (QAbstractButton* button = toolButton(tool))
        QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

void Sketch::clickTool(const char* stem) const
{
    clickTool(toolOfStem(stem));
}

QMenu* Sketch::buttonMenu(SketcherTool tool) const
{
    // qobject_cast passes null through, so a missing button and one that is not a QToolButton both
    // end as a null menu.
    auto* button = qobject_cast<QToolButton*>(toolButton(tool));
    return button ? button->menu() : nullptr;
}

QMenu* Sketch::buttonMenu(const char* stem) const
{
    return buttonMenu(toolOfStem(stem));
}

std::vector<SketcherTool> Sketch::clickableTools() const
{
    // The shownIn test must come before toolButton(), which records a failure for a button the
    // sketcher does not have. isVisible() also needs the sketcher's window to be shown.
    std::vector<SketcherTool> tools;
    for (const SketcherToolRow& row : sketcherToolRows())
        if (row.shape == ToolButtonShape::Tool || row.shape == ToolButtonShape::TemplateMenu)
            if (contains(row.shownIn, sketcherKindOf(kind)) && toolButton(row.tool)->isVisible())
                tools.push_back(row.tool);
    return tools;
}

GraphicsAtom* Sketch::firstAtom() const
{
    return heavyAtomAt(*view, 0);
}

std::string Sketch::written() const
{
    switch (kind) {
    case Kind::Molecule: {
        const corvane::MoleculePtr drawn =
            static_cast<ChemistrySketcherWidget&>(*widget).molecule();
        // A null molecule is written as an empty text.
        return drawn ? moleculeToSmiles(drawn, 125) : std::string();
    }
    case Kind::Query: {
        std::string report;
        return static_cast<QuerySketcherWidget&>(*widget).smarts(report);
    }
    case Kind::Reaction: {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString kept = clipboard->text();
        // The SMIRKS is read back through the clipboard. Clearing it first makes a copy that
        // writes nothing come back empty instead of as older text. Only the clipboard's plain text
        // is kept and restored; other formats are lost.
        clipboard->clear();
        QMetaObject::invokeMethod(widget.get(), "copySmirksToClipboard");
        const std::string smirks = clipboard->text().toStdString();
        clipboard->setText(kept);
        return smirks;
    }
    }
    return {};
}

namespace {

bool isAtomBondOrLinker(const QGraphicsItem* item)
{
    return item->type() == GraphicsAtom::Type || item->type() == GraphicsBond::Type ||
           item->type() == GraphicsLinker::Type;
}

std::string pointText(QPointF point)
{
    return "(" + std::to_string(point.x()) + ", " + std::to_string(point.y()) + ")";
}

} // namespace

// The sketch must hold a heavy atom after the paste, because start is used without a null test.
QPoint readyToDrawFromFirstAtom(Sketch& sketch, int copies)
{
    sketch.paste(copiesOfOneStructure(copies).c_str());
    QApplication::processEvents();
    sketch.clickTool(SketcherTool::Draw);
    const GraphicsAtom* start = heavyAtomAt(*sketch.view, 0);
    sketch.view->centerOn(start->sceneBoundingRect().center());
    QApplication::processEvents();
    // The point is mapped after centerOn, since scrolling changes viewport coordinates; a point
    // taken earlier would miss the atom.
    const QPoint from = viewPointOf(*sketch.view, start);
    hover(*sketch.view, from);
    return from;
}

std::string hitLookupFault(const ChemicalDiagramWidget& view)
{
    // Points to try: a grid every 13 pixels (a viewport 40 wide gives x = 0, 13, 26 and 39), then
    // the centre of every atom, bond and linker with three small shifts around it. Without a
    // molecule only the grid is tried.
    std::vector<QPoint> points;
    const QSize size = view.viewport()->size();
    for (int x = 0; x < size.width(); x += 13)
        for (int y = 0; y < size.height(); y += 13)
            points.emplace_back(x, y);
    const GraphicsMolecule* scene = view.graphicsMolecule();
    if (scene) {
        for (QGraphicsItem* item : view.scene()->items()) {
            if (!isAtomBondOrLinker(item))
                continue;
            const QPoint at = view.mapFromScene(item->sceneBoundingRect().center());
            for (const QPoint offset : {QPoint(0, 0), QPoint(3, 0), QPoint(0, -4), QPoint(7, 6)})
                points.push_back(at + offset);
        }
    }
    for (const QPoint& point : points) {
        QList<QGraphicsItem*> scanned = scannedItemsAt(view, point);
        // Other kinds of item are removed from both lists, so they cannot count as a difference.
        scanned.removeIf([](const QGraphicsItem* item) { return !isAtomBondOrLinker(item); });
        QList<QGraphicsItem*> kept = hitItemsAt(view, point);
        kept.removeIf([](const QGraphicsItem* item) { return !isAtomBondOrLinker(item); });
        // Lists are compared in order, so the same items stacked differently also fail; the
        // message can then show two equal counts.
        if (kept != scanned)
            return "the kept look-up at viewport point " + pointText(point) + " found " +
                   std::to_string(kept.size()) + " items where the scan finds " +
                   std::to_string(scanned.size());
    }
    if (!scene)
        return {};
    // Both shifted points below stay within reach of their own atom: (0.2, 0.1) lies about 0.22 of
    // the reach away and (-0.7, 0.5) about 0.86.
    const double reach = atomMergeFraction * scene->settings().bondLength();
    const QList<GraphicsAtom*> atoms = scene->atoms();
    for (qsizetype index = 0; index < atoms.size(); ++index) {
        const QPointF centre = atoms[index]->centre();
        for (const QPointF offset : {QPointF(0, 0), QPointF(0.2 * reach, 0.1 * reach),
                                     QPointF(-0.7 * reach, 0.5 * reach)}) {
            const QPointF point = centre + offset;
            if (atomNearPoint(scene, point) != atomNearPointAmong(atoms, point, reach))
                return "the atom near " + pointText(point) + " differs from a walk's";
        }
        const GraphicsAtom* leftOut = atoms[index];
        // Picks a scattered partner atom, with the remainder keeping the index in range: among 10
        // atoms, 0 goes to 3, 1 to 0 and 2 to 7. The end is moved one reach to the right of the
        // partner's centre. The starting atom is left out of both searches, as it sits on the
        // segment's first point.
        const QPointF to = atoms[(index * 7 + 3) % atoms.size()]->centre() + QPointF(reach, 0);
        if (atomOnSegment(scene, centre, to, {leftOut}) !=
            atomOnSegmentAmong(atoms, centre, to, reach, {leftOut}))
            return "the atom on the segment from " + pointText(centre) + " to " + pointText(to) +
                   " differs from a walk's";
    }
    return {};
}

} // namespace sketchertest
