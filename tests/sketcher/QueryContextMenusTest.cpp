// The query atom, bond, linker and background menus opened by a right click on a shown query
// drawing, driven with keys while they are open; what they emit is recorded in order.

#include "SketcherToolTestSupport.h"

#include "canvas/ChemicalDiagramWidget.h"
#include "canvas/GraphicsAtom.h"
#include "canvas/GraphicsBond.h"
#include "canvas/GraphicsLinker.h"
#include "canvas/GraphicsMolecule.h"
#include "chemistry/RingPerception.h"
#include "query/AtomConstraints.h"
#include "query/BondConstraints.h"
#include "query/QueryAtom.h"
#include "query/QueryBond.h"
#include "sketcher/GenericReactionSketcherWidget.h"
#include "sketcher/LinkerContextMenu.h"
#include "sketcher/QueryAtomContextMenu.h"
#include "sketcher/QueryBondContextMenu.h"
#include "sketcher/QuerySketcherContextMenu.h"
#include "sketcher/QuerySketcherWidget.h"
#include "smarts/SmartsReader.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A null condition is a normal input here: the "Any" entry of the hydrogen menu emits a prototype
// without one, which the expected tables spell as "hydrogens none mode 2".
std::string conditionText(const IntConditionPtr& condition)
{
    return condition ? condition->toString() : std::string("none");
}

// Values are cast to int so that element numbers and bond type enumerators print alike. A comma is
// added once the text is longer than the opening bracket: for 1 and 6 it grows from "[" to "[1" to
// "[1,6" and ends as "[1,6]", while an empty list gives "[]".
template <class List> std::string listText(const List& values)
{
    std::string text = "[";
    for (const auto value : values)
        text += (text.size() > 1 ? "," : "") + std::to_string(static_cast<int>(value));
    return text + "]";
}

/// The class and the settings that matter of an emitted constraint or prototype.
std::string describe(const AtomConstraint& constraint)
{
    // The pointer form of dynamic_cast yields null on a mismatch, so a constraint of another class
    // falls through to the next test.
    if (const auto* element = dynamic_cast<const ElementTypeConstraint*>(&constraint))
        return "element " + listText(element->elementTypes()) + " mode " +
               std::to_string(element->matchMode());
    if (const auto* hydrogens = dynamic_cast<const HydrogenCountConstraint*>(&constraint))
        return "hydrogens " + conditionText(hydrogens->condition()) + " mode " +
               std::to_string(hydrogens->countMode());
    // The "Bond Count" and "Heavy Atom Count" menus both emit this class. The kind tells them
    // apart in the expected texts, 2 for the former and 3 for the latter, so it has to stay in the
    // description.
    if (const auto* bonds = dynamic_cast<const BondCountConstraint*>(&constraint))
        return "bond count " + conditionText(bonds->condition()) + " kind " +
               std::to_string(bonds->countMode()) + " ring " +
               std::to_string(bonds->ringBondsOnly());
    if (const auto* charge = dynamic_cast<const FormalChargeConstraint*>(&constraint))
        return "charge " + conditionText(charge->condition());
    if (dynamic_cast<const AtomAromaticityConstraint*>(&constraint))
        return "aromaticity";
    // An unexpected class still gives a text, so it shows up as a mismatch in the comparison of
    // the recorded list instead of being dropped.
    return "other atom constraint";
}

// Overloaded with the atom version so that both record methods build their log lines in the same
// way. The "Any" prototype and the "Ring Bond" constraint both read "cyclicity 0"; the "remove" or
// "add" put in front by record is what separates them.
std::string describe(const BondConstraint& constraint)
{
    if (const auto* types = dynamic_cast<const BondTypeConstraint*>(&constraint))
        return "bond types " + listText(types->bondTypes()) + " mode " +
               std::to_string(types->matchMode());
    if (const auto* cyclicity = dynamic_cast<const BondCyclicityConstraint*>(&constraint))
        return "cyclicity " + std::to_string(cyclicity->constraintValue());
    return "other bond constraint";
}

/// The open popup menus, outermost first.
QList<QMenu*> openMenus(QMenu* top)
{
    QList<QMenu*> menus;
    // The chain is followed through the active entry of each menu. It ends at an entry without a
    // sub-menu, or at a sub-menu that is highlighted in its parent but not yet visible, so a
    // closed sub-menu is left out.
    for (QMenu* menu = top; menu && menu->isVisible();) {
        menus.append(menu);
        QAction* active = menu->activeAction();
        menu = active ? active->menu() : nullptr;
    }
    return menus;
}

/// The view with its open menus drawn where they are on the screen.
QString saveMenuScreenshot(ChemicalDiagramWidget& view, QMenu* top, const QString& fileName)
{
    // Pending show and paint events have to be handled first, or the menu positions and contents
    // read below could be out of date.
    QApplication::processEvents();
    // Popup menus are windows, so their geometry is in screen coordinates. The view is mapped to
    // the same system before the rectangles are united.
    const QPoint viewOrigin = view.mapToGlobal(QPoint(0, 0));
    QRect area(viewOrigin, view.size());
    const QList<QMenu*> menus = openMenus(top);
    // The image grows to hold menus that reach beyond the view. With a 400 by 300 view at
    // (100,100) and a 120 by 150 menu at (450,200), the area becomes 470 by 300 and the menu is
    // later painted at (350,100) inside the image.
    for (const QMenu* menu : menus)
        area |= menu->geometry();
    QImage image(area.size(), QImage::Format_ARGB32);
    // A QImage made from a size starts with uninitialised pixels, so the parts covered by neither
    // the view nor a menu need a defined colour.
    image.fill(Qt::lightGray);
    QPainter painter(&image);
    painter.drawPixmap(viewOrigin - area.topLeft(), view.grab());
    // The list runs from the outermost menu inwards, so a sub-menu is painted over its parent
    // where they overlap, as on the screen.
    for (QMenu* menu : menus)
        painter.drawPixmap(menu->geometry().topLeft() - area.topLeft(), menu->grab());
    painter.end();
    const QString folder = QStringLiteral(VARNEX_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(fileName);
    // An empty string means that saving failed, which is also the outcome when the folder could
    // not be made. The tests therefore check the result with isEmpty().
    return image.save(path, "PNG") ? path : QString();
}

/// Presses Down on the open menu until the entry is active. Fails when it cannot be reached.
void moveTo(QMenu* menu, const QString& text)
{
    // A fatal assertion leaves just this function, not the test that called it. Callers that rely
    // on the active entry afterwards wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible()) << text.toStdString();
    const int entries = int(menu->actions().size());
    // The active entry is tested before a key is pressed, so an entry that is already active costs
    // no key. The bound counts separators and hidden entries too, which Down passes over, so it is
    // large enough to get around the whole menu once.
    for (int step = 0; step <= entries; ++step) {
        if (menu->activeAction() && menu->activeAction()->text() == text)
            return;
        QTest::keyClick(menu, Qt::Key_Down);
    }
    FAIL() << "cannot reach " << text.toStdString();
}

/// Walks the open menu with the arrow keys to each entry of the path in turn, opening sub-menus
/// with Right and choosing the last entry with Return.
void chooseByKeys(QMenu* top, const QStringList& path)
{
    QMenu* menu = top;
    for (int level = 0; level < path.size(); ++level) {
        // Without this wrapper a failed search would go on to read the sub-menu of a missing or
        // wrong active entry.
        ASSERT_NO_FATAL_FAILURE(moveTo(menu, path[level]));
        // The last entry is chosen, not opened. Return closes the menus, so nothing may be done
        // with the menu pointer after it in this walk.
        if (level + 1 == path.size()) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        QMenu* subMenu = menu->activeAction()->menu();
        ASSERT_NE(subMenu, nullptr) << path[level].toStdString() << " has no sub-menu";
        // Nothing here waits for the sub-menu; the check for visibility at the start of the next
        // moveTo reports one that did not open.
        QTest::keyClick(menu, Qt::Key_Right);
        menu = subMenu;
    }
}

/// Runs the driver on the menu once it is shown, then closes whatever is still open.
void whileShown(QMenu* menu, std::function<void(QMenu*)> driver)
{
    // The zero timer fires from the event loop that exec() starts, so this has to be called before
    // exec(). The driver is captured by value because this function has returned by then, and the
    // menu as context object drops the call if the menu is destroyed first.
    QTimer::singleShot(0, menu, [menu, driver] {
        EXPECT_TRUE(menu->isVisible());
        driver(menu);
        // Popups are closed from the innermost outwards until none is left. If the driver chose
        // nothing, or stopped early at a failed assertion, exec() would otherwise never return and
        // the test would hang.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
}

/// Texts of the visible entries, separators as "-".
QStringList visibleEntries(const QMenu* menu)
{
    QStringList texts;
    // Hidden entries are left out but disabled ones stay in the list, so tests of the enabled
    // state have to ask the action itself.
    for (const QAction* action : menu->actions())
        if (action->isVisible())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

/// Runs the driver on the next menu that pops up, then closes whatever is still open.
void driveNextPopup(std::function<void(QMenu*)> driver)
{
    // Used where the sketcher makes the menu itself and the test has no pointer to it, so the
    // popup is looked up when the timer fires. The tests call this before the right click, so that
    // the timer is already waiting when the menu opens.
    QTimer::singleShot(0, qApp, [driver] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A missing menu is recorded as a failure without leaving the lambda, so that the closing
        // loop below still runs and a popup of another kind cannot block the test.
        EXPECT_NE(menu, nullptr) << "no menu popped up";
        if (menu)
            driver(menu);
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
}

// Sends the event straight to the viewport. sendEvent returns after the handlers have run, so a
// menu executed in a handler has been driven and closed by the time this function returns, and
// callers can check results at once.
void rightClickInView(ChemicalDiagramWidget& view, QPoint at)
{
    const QPoint global = view.viewport()->mapToGlobal(at);
    // The pointer is really moved because the handlers in these tests open their menus at
    // QCursor::pos(), not at the position stored in the event.
    QCursor::setPos(global);
    sketchertest::hover(view, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
    QApplication::sendEvent(view.viewport(), &event);
}

// Takes the first match in the order of the molecule's atom list and skips items without a
// chemical atom. The result is null when the element is absent, so callers check it before use.
GraphicsAtom* firstAtomOf(const ChemicalDiagramWidget& view, int atomicNumber)
{
    for (GraphicsAtom* atom : view.graphicsMolecule()->atoms())
        if (atom->atom() && atom->atom()->atomicNumber() == atomicNumber)
            return atom;
    return nullptr;
}

// Shared base of the menu tests. It owns a shown view in query mode and the log that the derived
// fixtures fill; each of them adds a method that opens its menu by a right click and runs a driver
// while the menu is open.
class QueryMenuTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = sketchertest::shownView();
        view->setOption(QueryMode, true);
        // The view's own menu is switched off and the separate menu bits are switched on, because
        // the fixtures wait for the view's request signals and build the menus themselves.
        view->setOption(OwnContextMenu, false);
        // The linker option is written with its enum because a menu class has the same name.
        for (const std::uint32_t bit : {AtomContextMenu, BondContextMenu,
                                        DiagramOption::LinkerContextMenu, ExternalContextMenu})
            view->setOption(bit, true);
    }

    // Replaces whatever the view showed, so item pointers taken before this call must be looked up
    // again. A SMARTS text that cannot be parsed ends the function before the view is touched.
    void show(const std::string& smarts)
    {
        const auto query = parseSmartsQuery(smarts);
        ASSERT_TRUE(query) << smarts;
        view->setQuery(query, 0);
        // Lets events caused by the new query be handled before a test asks for the position of an
        // atom or bond.
        QApplication::processEvents();
    }

    /// A right click at the viewport point, with the pointer there.
    void rightClick(QPoint at) { rightClickInView(*view, at); }

    std::unique_ptr<ChemicalDiagramWidget> view;
    // What the menus emitted, in order of arrival. Nothing empties it between two menus of one
    // test, so a test clears it before a run whose output it compares.
    std::vector<std::string> emitted;
};

// ---------------------------------------------------------------------------------------------
// Atom menu

class QueryAtomMenuTest : public QueryMenuTestBase
{
protected:
    /// Opens the atom menu on the atom by a right click and runs the driver while it is open.
    void openOnAtom(GraphicsAtom* atom, bool heavyAtomMenuHidden,
                    const std::function<void(QueryAtomContextMenu&)>& driver)
    {
        // The handler writes this flag through a reference and runs while rightClick is still in
        // progress. The connection is cut before the function ends, because the lambda also refers
        // to the other locals and parameters.
        bool opened = false;
        const auto connection =
            QObject::connect(view.get(), &ChemicalDiagramWidget::atomContextMenuRequested,
                             view.get(), [&](GraphicsAtom* clicked) {
                                 opened = true;
                                 EXPECT_EQ(clicked, atom);
                                 // The menu lives on the stack with the view as parent. It is
                                 // destroyed when the handler ends, well before the view, so the
                                 // parent never deletes it.
                                 QueryAtomContextMenu menu(view.get());
                                 menu.setHeavyAtomMenuHidden(heavyAtomMenuHidden);
                                 record(menu);
                                 // Has to come before exec(), which blocks until the menu is
                                 // closed. The driver runs inside that call.
                                 whileShown(&menu, [&](QMenu*) { driver(menu); });
                                 menu.exec(QCursor::pos());
                             });
        rightClick(sketchertest::viewPointOf(*view, atom));
        QObject::disconnect(connection);
        // If the click missed the atom, the driver would never run and its checks would pass
        // unnoticed. This makes such a miss a failure.
        EXPECT_TRUE(opened) << "no atom menu was requested";
    }

    // Turns the signals of the menu into log lines. The menu is the context object of the
    // connections, so they end with it and the next menu starts without old ones.
    void record(QueryAtomContextMenu& menu)
    {
        QObject::connect(&menu, &QueryAtomContextMenu::removeAtomConstraint, &menu,
                         [this](const AtomConstraint& prototype) {
                             // The prototype arrives as a reference and is turned into text at
                             // once; no reference to it is kept after the signal.
                             emitted.push_back("remove " + describe(prototype));
                         });
        QObject::connect(&menu, &QueryAtomContextMenu::constraintSelected, &menu,
                         [this](AtomConstraintPtr constraint) {
                             // Stops a null pointer from being dereferenced in the next statement;
                             // the assertion leaves the lambda alone.
                             ASSERT_TRUE(constraint);
                             emitted.push_back("add " + describe(*constraint));
                         });
        // These requests share one signature without arguments, so a table of member pointers and
        // names can connect them in a loop.
        const std::pair<void (QueryAtomContextMenu::*)(), const char*> requests[] = {
            {&QueryAtomContextMenu::editHydrogenCount, "edit hydrogen count"},
            {&QueryAtomContextMenu::editBondCount, "edit bond count"},
            {&QueryAtomContextMenu::editHeavyAtoms, "edit heavy atoms"},
            {&QueryAtomContextMenu::editElementTypes, "edit element types"},
            {&QueryAtomContextMenu::editCharge, "edit charge"},
        };
        // The name is copied into a string owned by the lambda under a name of its own, since a
        // structured binding cannot be captured directly before C++20.
        for (const auto& [signal, name] : requests)
            QObject::connect(&menu, signal, &menu,
                             [this, text = std::string(name)] { emitted.push_back(text); });
        QObject::connect(menu.editConstraintsAction(), &QAction::triggered, &menu,
                         [this] { emitted.push_back("edit constraints"); });
    }

    GraphicsAtom* nitrogen() { return firstAtomOf(*view, 7); }
};

// Opens the menu afresh for each path and compares the whole log, so a missing, additional or
// swapped signal fails. "Any" removes by a prototype, a fixed value adds a constraint, and
// "Other..." just asks for an editor.
TEST_F(QueryAtomMenuTest, EachEntryEmitsItsConstraintsInOrder)
{
    show("c1ccccc1C(=O)N");
    struct Case
    {
        QStringList path;
        std::vector<std::string> expected;
    };
    // Match mode 1 negates a list: "Any Heteroatom" is written as neither 1 nor 6, and "Not
    // Hydrogen" as not 1, while the halogens are a plain list with mode 0. These three choices
    // remove aromaticity first, and that order is part of the expectation.
    const Case cases[] = {
        {{"Elements", "Any"}, {"remove element [] mode 0"}},
        {{"Elements", "Any Heteroatom"}, {"remove aromaticity", "add element [1,6] mode 1"}},
        {{"Elements", "Any Halogen"}, {"remove aromaticity", "add element [9,17,35,53] mode 0"}},
        {{"Elements", "Not Hydrogen"}, {"remove aromaticity", "add element [1] mode 1"}},
        {{"Elements", "Other..."}, {"edit element types"}},
        {{"Hydrogen Count", "Any"}, {"remove hydrogens none mode 2"}},
        {{"Hydrogen Count", "0"}, {"add hydrogens =0 mode 2"}},
        {{"Hydrogen Count", "3"}, {"add hydrogens =3 mode 2"}},
        {{"Hydrogen Count", "Other..."}, {"edit hydrogen count"}},
        {{"Bond Count", "Any"}, {"remove bond count >-1 kind 2 ring 0"}},
        {{"Bond Count", "1"}, {"add bond count =1 kind 2 ring 0"}},
        {{"Bond Count", "4"}, {"add bond count =4 kind 2 ring 0"}},
        {{"Bond Count", "Other..."}, {"edit bond count"}},
        {{"Heavy Atom Count", "Any"}, {"remove bond count >-1 kind 3 ring 0"}},
        {{"Heavy Atom Count", "2"}, {"add bond count =2 kind 3 ring 0"}},
        {{"Heavy Atom Count", "Other..."}, {"edit heavy atoms"}},
        {{"Charge", "Any"}, {"remove charge !=99"}},
        {{"Charge", "+1"}, {"add charge =1"}},
        {{"Charge", "0"}, {"add charge =0"}},
        {{"Charge", "-1"}, {"add charge =-1"}},
        {{"Charge", "Other..."}, {"edit charge"}},
        {{"Edit Constraints..."}, {"edit constraints"}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path.join(" / ").toStdString());
        emitted.clear();
        GraphicsAtom* atom = nitrogen();
        ASSERT_NE(atom, nullptr);
        // The heavy atom menu must not be hidden here, because some of the paths lead through it.
        openOnAtom(atom, false,
                   [&](QueryAtomContextMenu& menu) { chooseByKeys(&menu, entry.path); });
        EXPECT_EQ(emitted, entry.expected);
    }
    // The menu changes nothing itself.
    EXPECT_EQ(nitrogen()->queryAtom()->constraints().size(), 1u);
}

TEST_F(QueryAtomMenuTest, ShowsItsSubMenusAndHidesTheHeavyAtomCount)
{
    show("c1ccccc1C(=O)N");
    openOnAtom(nitrogen(), false, [&](QueryAtomContextMenu& menu) {
        EXPECT_EQ(visibleEntries(&menu),
                  (QStringList{"Elements", "Hydrogen Count", "Bond Count", "Heavy Atom Count",
                               "Charge", "-", "Edit Constraints..."}));
        EXPECT_EQ(visibleEntries(menu.elementsMenu()),
                  (QStringList{"Any", "-", "Any Heteroatom", "Any Halogen", "Not Hydrogen", "-",
                               "Other..."}));
        EXPECT_EQ(visibleEntries(menu.hydrogenCountMenu()),
                  (QStringList{"Any", "-", "0", "1", "2", "3", "-", "Other..."}));
        EXPECT_EQ(visibleEntries(menu.bondCountMenu()),
                  (QStringList{"Any", "1", "2", "3", "4", "-", "Other..."}));
        EXPECT_EQ(visibleEntries(menu.chargeMenu()),
                  (QStringList{"Any", "+1", "0", "-1", "-", "Other..."}));
        // The first key makes "Elements" active and the second opens it, so the picture holds the
        // menu and one sub-menu.
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Right);
        EXPECT_FALSE(
            saveMenuScreenshot(*view, &menu, QStringLiteral("query-atom-menu.png")).isEmpty());
    });
    // Restricted editing: the keys pass from "Bond Count" straight to "Charge".
    emitted.clear();
    openOnAtom(nitrogen(), true, [&](QueryAtomContextMenu& menu) {
        EXPECT_FALSE(visibleEntries(&menu).contains("Heavy Atom Count"));
        // From "Bond Count" a single Down has to land on "Charge"; a hidden entry that still took
        // the focus would be caught here.
        moveTo(&menu, "Bond Count");
        QTest::keyClick(&menu, Qt::Key_Down);
        ASSERT_NE(menu.activeAction(), nullptr);
        EXPECT_EQ(menu.activeAction()->text(), "Charge");
    });
}

// ---------------------------------------------------------------------------------------------
// Bond menu

class QueryBondMenuTest : public QueryMenuTestBase
{
protected:
    // Works like openOnAtom. The selected bonds are handed to the menu together with the clicked
    // one, because the stereo options depend on whether other bonds are selected.
    void openOnBond(GraphicsBond* bond, const QList<GraphicsBond*>& selected,
                    const std::function<void(QueryBondContextMenu&)>& driver)
    {
        bool opened = false;
        const auto connection =
            QObject::connect(view.get(), &ChemicalDiagramWidget::bondContextMenuRequested,
                             view.get(), [&](GraphicsBond* clicked) {
                                 opened = true;
                                 EXPECT_EQ(clicked, bond);
                                 QueryBondContextMenu menu(view.get());
                                 menu.setBond(clicked, selected);
                                 record(menu);
                                 whileShown(&menu, [&](QMenu*) { driver(menu); });
                                 menu.exec(QCursor::pos());
                             });
        rightClick(sketchertest::viewPointOf(*view, bond));
        QObject::disconnect(connection);
        EXPECT_TRUE(opened) << "no bond menu was requested";
    }

    void record(QueryBondContextMenu& menu)
    {
        QObject::connect(&menu, &QueryBondContextMenu::removeBondConstraint, &menu,
                         [this](const BondConstraint& prototype) {
                             emitted.push_back("remove " + describe(prototype));
                         });
        QObject::connect(&menu, &QueryBondContextMenu::constraintSelected, &menu,
                         [this](BondConstraintPtr constraint) {
                             ASSERT_TRUE(constraint);
                             emitted.push_back("add " + describe(*constraint));
                         });
        QObject::connect(&menu, &QueryBondContextMenu::editBondType, &menu,
                         [this] { emitted.push_back("edit bond type"); });
        // The toggled signal carries the new state, so the log shows the direction of the change
        // and not just that the entry was used.
        QObject::connect(menu.matchCisOrTransAction(), &QAction::toggled, &menu, [this](bool on) {
            emitted.push_back(std::string("cis or trans ") + (on ? "on" : "off"));
        });
        QObject::connect(menu.matchUnspecifiedAction(), &QAction::toggled, &menu, [this](bool on) {
            emitted.push_back(std::string("unspecified ") + (on ? "on" : "off"));
        });
    }

    /// The bond between the atoms of the two elements, in drawing order.
    GraphicsBond* bondBetween(int firstElement, int secondElement)
    {
        // The two elements match in either direction, since the begin and end atom of a bond
        // depend on how it was drawn. The first match wins, and null is returned when there is
        // none.
        for (GraphicsBond* bond : view->graphicsMolecule()->bonds()) {
            const int a = bond->beginAtom()->atom()->atomicNumber();
            const int b = bond->endAtom()->atom()->atomicNumber();
            if ((a == firstElement && b == secondElement) ||
                (a == secondElement && b == firstElement))
                return bond;
        }
        return nullptr;
    }

    // Ring membership is not tested. The method takes the first carbon-carbon bond, which is a
    // ring bond because the SMARTS texts used with it begin with the ring. Another text would need
    // that same order.
    GraphicsBond* ringBond()
    {
        for (GraphicsBond* bond : view->graphicsMolecule()->bonds())
            if (bond->beginAtom()->atom()->atomicNumber() == 6 &&
                bond->endAtom()->atom()->atomicNumber() == 6)
                return bond;
        return nullptr;
    }

    /// Ring membership as the sketchers perceive it before opening the menu.
    void perceiveRingsOfDiagram()
    {
        const corvane::MoleculePtr molecule = view->molecule();
        ASSERT_TRUE(molecule);
        // Works on the molecule the view holds at this moment, so it has to run after show and
        // before the menu is opened.
        corvane::perceiveRings(*molecule, true);
    }
};

// Runs through the entries as the atom test does. Single and double appear as 1 and 2 and aromatic
// as 5, so "Aromatic" and "Aliphatic" carry the same list and differ in the match mode alone.
TEST_F(QueryBondMenuTest, EachEntryEmitsItsConstraint)
{
    show("c1ccccc1CC(=O)N");
    struct Case
    {
        QStringList path;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"Bond Types", "Any"}, {"remove bond types [] mode 0"}},
        {{"Bond Types", "Single or Double"}, {"add bond types [1,2] mode 0"}},
        {{"Bond Types", "Aromatic"}, {"add bond types [5] mode 0"}},
        // A negated aromatic list, not single, double and triple.
        {{"Bond Types", "Aliphatic"}, {"add bond types [5] mode 1"}},
        {{"Bond Types", "Other..."}, {"edit bond type"}},
        {{"Cyclicity", "Any"}, {"remove cyclicity 0"}},
        {{"Cyclicity", "Ring Bond"}, {"add cyclicity 0"}},
        {{"Cyclicity", "Chain Bond"}, {"add cyclicity 1"}},
    };
    // One lookup is enough here, because the loop does not load another query.
    GraphicsBond* bond = bondBetween(6, 7);
    ASSERT_NE(bond, nullptr);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path.join(" / ").toStdString());
        emitted.clear();
        openOnBond(bond, {}, [&](QueryBondContextMenu& menu) { chooseByKeys(&menu, entry.path); });
        EXPECT_EQ(emitted, entry.expected);
    }
    // A further opening checks the entries themselves. The stereo options do not appear in the
    // list, as this bond has neither double-bond stereo nor a wedge.
    openOnBond(bond, {}, [&](QueryBondContextMenu& menu) {
        EXPECT_EQ(visibleEntries(&menu), (QStringList{"Bond Types", "Cyclicity"}));
        EXPECT_EQ(visibleEntries(menu.bondTypeMenu()),
                  (QStringList{"Any", "-", "Single or Double", "Aromatic", "Aliphatic", "-",
                               "Other..."}));
        EXPECT_EQ(visibleEntries(menu.cyclicityMenu()),
                  (QStringList{"Any", "-", "Ring Bond", "Chain Bond"}));
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Right);
        EXPECT_FALSE(
            saveMenuScreenshot(*view, &menu, QStringLiteral("query-bond-menu.png")).isEmpty());
    });
}

TEST_F(QueryBondMenuTest, ChainBondIsOfferedUnlessTheBondIsInARing)
{
    show("c1ccccc1CC(=O)N");
    struct Case
    {
        const char* name;
        // A function and not a pointer, because the loop loads the query again for each case and
        // the bond has to be looked up in the new drawing.
        std::function<GraphicsBond*()> bond;
        // False leaves the rings unperceived. The chain entry is then expected to stay enabled, as
        // missing ring data does not prove that the bond is in a ring.
        bool perceive;
        bool chainEnabled;
    };
    const Case cases[] = {
        {"ring bond", [&] { return ringBond(); }, true, false},
        {"chain bond", [&] { return bondBetween(6, 7); }, true, true},
        {"never perceived", [&] { return bondBetween(6, 7); }, false, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Loading the query again gives a fresh molecule, so rings perceived for an earlier case
        // do not reach the "never perceived" one.
        show("c1ccccc1CC(=O)N");
        if (entry.perceive)
            perceiveRingsOfDiagram();
        GraphicsBond* bond = entry.bond();
        ASSERT_NE(bond, nullptr);
        openOnBond(bond, {}, [&](QueryBondContextMenu& menu) {
            EXPECT_EQ(menu.chainBondAction()->isEnabled(), entry.chainEnabled);
            EXPECT_TRUE(menu.ringBondAction()->isEnabled());
        });
    }
}

// Changes one bond step by step and opens the menu after each change, because the menu is built
// anew from the bond and the selection every time.
TEST_F(QueryBondMenuTest, StereoOptionsFollowTheBondAndTheSelection)
{
    show("CC=CC(N)O");
    GraphicsBond* doubleBond = nullptr;
    for (GraphicsBond* bond : view->graphicsMolecule()->bonds())
        if (bond->bond()->type() == corvane::Bond::Double)
            doubleBond = bond;
    ASSERT_NE(doubleBond, nullptr);
    // The carbon-nitrogen bond serves twice: first as the second selected bond that hides the
    // option, then as the wedged bond.
    GraphicsBond* other = bondBetween(6, 7);
    ASSERT_NE(other, nullptr);

    // Without double-bond stereo the option stays hidden.
    openOnBond(doubleBond, {}, [&](QueryBondContextMenu& menu) {
        EXPECT_FALSE(menu.matchCisOrTransAction()->isVisible());
        EXPECT_FALSE(menu.matchUnspecifiedAction()->isVisible());
    });

    // "Either" shows it checked without a toggle; unchecking it by keys reports false.
    doubleBond->bond()->setDoubleBondStereo(corvane::StereoEither);
    emitted.clear();
    openOnBond(doubleBond, {doubleBond}, [&](QueryBondContextMenu& menu) {
        EXPECT_TRUE(menu.matchCisOrTransAction()->isVisible());
        EXPECT_TRUE(menu.matchCisOrTransAction()->isChecked());
        EXPECT_TRUE(emitted.empty());
        EXPECT_FALSE(saveMenuScreenshot(*view, &menu, QStringLiteral("query-bond-stereo-menu.png"))
                         .isEmpty());
        // The entry starts out checked, so choosing it once unchecks it and the log gets a single
        // "cis or trans off".
        chooseByKeys(&menu, {"Match Cis or Trans"});
    });
    EXPECT_EQ(emitted, std::vector<std::string>{"cis or trans off"});

    // Other bonds selected as well: hidden.
    openOnBond(doubleBond, {doubleBond, other}, [&](QueryBondContextMenu& menu) {
        EXPECT_FALSE(menu.matchCisOrTransAction()->isVisible());
    });

    // A wedged bond offers "Match Unspecified", checked from the bond item's annotation.
    other->bond()->setWedge(1);
    // The check mark comes from this annotation on the graphics item, while the visibility of the
    // entry is prepared by the wedge on the chemical bond. Both are needed for the checks below.
    other->annotations().setValue(QStringLiteral("MatchUnspecifiedChirality"), true);
    emitted.clear();
    openOnBond(other, {}, [&](QueryBondContextMenu& menu) {
        EXPECT_TRUE(menu.matchUnspecifiedAction()->isVisible());
        EXPECT_TRUE(menu.matchUnspecifiedAction()->isChecked());
        EXPECT_FALSE(menu.matchCisOrTransAction()->isVisible());
        chooseByKeys(&menu, {"Match Unspecified"});
    });
    EXPECT_EQ(emitted, std::vector<std::string>{"unspecified off"});
}

// ---------------------------------------------------------------------------------------------
// Linker menu

class LinkerMenuTest : public QueryMenuTestBase
{
protected:
    // The view has to exist first, so the base class is set up before anything is shown. "C.N"
    // gives two separate atoms, so the linker is what joins them.
    void SetUp() override
    {
        QueryMenuTestBase::SetUp();
        show("C.N");
        GraphicsAtom* carbon = nullptr;
        GraphicsAtom* nitrogen = nullptr;
        // Keeps the first carbon and the first nitrogen; the null checks stop later atoms from
        // replacing them.
        for (GraphicsAtom* atom : view->graphicsMolecule()->atoms()) {
            if (!carbon && atom->atom()->atomicNumber() == 6)
                carbon = atom;
            if (!nitrogen && atom->atom()->atomicNumber() == 7)
                nitrogen = atom;
        }
        ASSERT_TRUE(carbon && nitrogen);
        linker = view->graphicsMolecule()->addLinker(carbon, nitrogen);
        ASSERT_NE(linker, nullptr);
        linker->setLabel(QStringLiteral("L1"));
        // The view is fitted again after the linker was added, and events are handled, so that the
        // click point computed later matches the final layout.
        view->fitToView();
        QApplication::processEvents();
    }

    // Same pattern as the atom and bond helpers, with the two cyclicity settings applied before
    // the menu is shown.
    void openOnLinker(bool allowCyclic, bool cyclicityVisible,
                      const std::function<void(class LinkerContextMenu&)>& driver)
    {
        bool opened = false;
        const auto connection = QObject::connect(
            view.get(), &ChemicalDiagramWidget::linkerContextMenuRequested, view.get(),
            [&](GraphicsLinker* clicked) {
                opened = true;
                EXPECT_EQ(clicked, linker);
                // The keyword is needed because the plain name also stands for the view option;
                // with it the class is meant.
                class LinkerContextMenu menu(view.get());
                QObject::connect(&menu, &LinkerContextMenu::editLinkerLength, &menu,
                                 [this] { emitted.push_back("edit length"); });
                QObject::connect(&menu, &LinkerContextMenu::allowCyclicChanged, &menu,
                                 [this](bool allow) {
                                     emitted.push_back(std::string("allow cyclic ") +
                                                       (allow ? "true" : "false"));
                                 });
                // The setter is called after the signals are connected on purpose: a report caused
                // by setting the state would land in the log, and the test expects the log to be
                // empty at this stage.
                menu.setAllowCyclic(allowCyclic);
                menu.setCyclicityMenuVisible(cyclicityVisible);
                whileShown(&menu, [&](QMenu*) { driver(menu); });
                menu.exec(QCursor::pos());
            });
        // The click point is the centre of the shape's bounding rectangle, taken from item to
        // scene and then to viewport coordinates.
        const QPointF middle = linker->mapToScene(linker->shape().boundingRect().center());
        rightClick(view->mapFromScene(middle));
        QObject::disconnect(connection);
        EXPECT_TRUE(opened) << "no linker menu was requested";
    }

    // Null until SetUp has added the linker. The handler compares it with the linker reported by
    // the view.
    GraphicsLinker* linker = nullptr;
};

// Covers both starting states, choosing the opposite entry each time so that the state really
// changes, and then the menu with its cyclicity part hidden.
TEST_F(LinkerMenuTest, CyclicityIsSetSilentlyAndReportedWhenChosen)
{
    openOnLinker(false, true, [&](class LinkerContextMenu& menu) {
        EXPECT_EQ(visibleEntries(&menu), (QStringList{"Bond Path Length...", "Cyclicity"}));
        EXPECT_FALSE(menu.allowCyclicAction()->isChecked());
        EXPECT_TRUE(menu.noCyclicAction()->isChecked());
        EXPECT_EQ(menu.allowCyclicAction()->toolTip(),
                  "Allow cyclic bonds in the direct bond path");
        EXPECT_EQ(menu.noCyclicAction()->toolTip(),
                  "Do not allow any cyclic bonds in the direct bond path");
        EXPECT_TRUE(emitted.empty());
        // Two presses are needed because "Cyclicity" is the second entry; Right then opens it for
        // the picture.
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Right);
        EXPECT_FALSE(saveMenuScreenshot(*view, &menu, QStringLiteral("linker-menu.png")).isEmpty());
        // Closes the sub-menu again, since chooseByKeys starts from the top menu. "Cyclicity" is
        // still active there, so the walk can open it once more.
        QTest::keyClick(menu.cyclicityMenu(), Qt::Key_Left);
        chooseByKeys(&menu, {"Cyclicity", "Allow Cyclic Bonds"});
    });
    EXPECT_EQ(emitted, std::vector<std::string>{"allow cyclic true"});

    emitted.clear();
    openOnLinker(true, true, [&](class LinkerContextMenu& menu) {
        EXPECT_TRUE(menu.allowCyclicAction()->isChecked());
        EXPECT_FALSE(menu.noCyclicAction()->isChecked());
        chooseByKeys(&menu, {"Cyclicity", "No Cyclic Bonds"});
    });
    EXPECT_EQ(emitted, std::vector<std::string>{"allow cyclic false"});

    emitted.clear();
    openOnLinker(true, false, [&](class LinkerContextMenu& menu) {
        EXPECT_EQ(visibleEntries(&menu), QStringList{"Bond Path Length..."});
        chooseByKeys(&menu, {"Bond Path Length..."});
    });
    EXPECT_EQ(emitted, std::vector<std::string>{"edit length"});
}

// ---------------------------------------------------------------------------------------------
// Background menu

class QueryBackgroundMenuTest : public QueryMenuTestBase
{
protected:
    // Opens the menu for a click that hits no item. This signal has no item to compare, so the
    // opened flag is the proof that the right request came.
    void openOnBackground(const std::function<void(QuerySketcherContextMenu&)>& driver)
    {
        bool opened = false;
        const auto connection = QObject::connect(
            view.get(), &ChemicalDiagramWidget::contextMenuRequested, view.get(), [&] {
                opened = true;
                QuerySketcherContextMenu menu(view.get());
                // Copying SMARTS is enabled according to the content of the view at the moment of
                // the click, so the same helper serves the empty and the filled view.
                menu.setCopySmartsEnabled(!view->isEmpty());
                const std::pair<QAction*, const char*> actions[] = {
                    {menu.copyImageAction(), "copy image"},
                    {menu.saveImageAction(), "save image"},
                    {menu.copySmartsAction(), "copy smarts"},
                    {menu.pasteSmartsAction(), "paste smarts"},
                };
                for (const auto& [action, name] : actions)
                    QObject::connect(action, &QAction::triggered, &menu,
                                     [this, text = std::string(name)] { emitted.push_back(text); });
                whileShown(&menu, [&](QMenu*) { driver(menu); });
                menu.exec(QCursor::pos());
            });
        // A point near the top left corner is used to stay clear of the drawing; a hit on an atom
        // or bond would ask for another menu and fail the check below.
        rightClick(QPoint(12, 12));
        QObject::disconnect(connection);
        EXPECT_TRUE(opened) << "no background menu was requested";
    }
};

// The first round runs before any call of show, so the view is still empty and copying must be
// disabled. The second round repeats the opening with a drawing.
TEST_F(QueryBackgroundMenuTest, CopySmartsNeedsADrawing)
{
    openOnBackground([&](QuerySketcherContextMenu& menu) {
        EXPECT_EQ(visibleEntries(&menu),
                  (QStringList{"Copy Image", "Save Image", "-", "Copy SMARTS", "Paste SMARTS"}));
        EXPECT_FALSE(menu.copySmartsAction()->isEnabled());
        EXPECT_TRUE(menu.copyImageAction()->isEnabled());
        EXPECT_TRUE(menu.saveImageAction()->isEnabled());
        EXPECT_TRUE(menu.pasteSmartsAction()->isEnabled());
        // The keys pass over the disabled entry.
        chooseByKeys(&menu, {"Paste SMARTS"});
    });
    EXPECT_EQ(emitted, std::vector<std::string>{"paste smarts"});

    show("c1ccccc1CC(=O)N");
    emitted.clear();
    openOnBackground([&](QuerySketcherContextMenu& menu) {
        EXPECT_TRUE(menu.copySmartsAction()->isEnabled());
        EXPECT_FALSE(saveMenuScreenshot(*view, &menu, QStringLiteral("query-background-menu.png"))
                         .isEmpty());
        chooseByKeys(&menu, {"Copy SMARTS"});
    });
    EXPECT_EQ(emitted, std::vector<std::string>{"copy smarts"});
}

// ---------------------------------------------------------------------------------------------
// The menus as the sketchers open them: a right click in the sketcher, keys on the open menu,
// and the sketcher's slots applying what the menu emitted.

template <class Sketcher> std::unique_ptr<Sketcher> shownSketcher(const std::string& smarts)
{
    auto sketcher = std::make_unique<Sketcher>();
    sketcher->resize(520, 420);
    sketcher->show();
    // A function that returns a value cannot use the ASSERT macros, so a window that is not
    // exposed is recorded and the function goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sketcher.get()));
    sketcher->diagramWidget()->setQuery(parseSmartsQuery(smarts), 0);
    QApplication::processEvents();
    return sketcher;
}

// Checks the result on the query atom instead of the signals, with the real sketcher between the
// menu and the drawing.
TEST(QueryMenusInSketcherTest, AnyHalogenRemovesAromaticityThenAddsTheHalogens)
{
    const auto sketcher = shownSketcher<QuerySketcherWidget>("c1ccccc1C(=O)N");
    ChemicalDiagramWidget& view = *sketcher->diagramWidget();
    GraphicsAtom* aromatic = firstAtomOf(view, 6);
    ASSERT_NE(aromatic, nullptr);
    // The shared pointer keeps the query atom alive across the menu. The checks at the end read
    // this same object, so the sketcher is expected to change it in place.
    const boost::shared_ptr<QueryAtom> queryAtom = aromatic->queryAtom();
    ASSERT_TRUE(queryAtom);
    // Without aromaticity at the start, its absence at the end would prove nothing.
    ASSERT_FALSE(findAtomConstraints<AtomAromaticityConstraint>(*queryAtom).empty());
    const int history = view.historySize();

    // Set up before the right click, which returns once the menu is done; the checks can therefore
    // follow it directly.
    driveNextPopup([&](QMenu* menu) {
        ASSERT_NO_FATAL_FAILURE(moveTo(menu, "Elements"));
        QTest::keyClick(menu, Qt::Key_Right);
        EXPECT_FALSE(saveMenuScreenshot(view, menu, QStringLiteral("query-sketcher-atom-menu.png"))
                         .isEmpty());
        // Back to the top menu after the picture, so that chooseByKeys can walk the full path from
        // its start.
        QTest::keyClick(menu->activeAction()->menu(), Qt::Key_Left);
        chooseByKeys(menu, {"Elements", "Any Halogen"});
    });
    rightClickInView(view, sketchertest::viewPointOf(view, aromatic));

    EXPECT_TRUE(findAtomConstraints<AtomAromaticityConstraint>(*queryAtom).empty());
    const auto elements = findAtomConstraints<ElementTypeConstraint>(*queryAtom);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(listText(elements.front()->elementTypes()), "[9,17,35,53]");
    EXPECT_EQ(elements.front()->matchMode(), 0);
    // One menu choice, one undo step.
    EXPECT_EQ(view.historySize(), history + 1);
}

// The amide bond is found by its nitrogen end, whichever end that is. The checks then read the
// constraint stored on the query bond after the menu has closed.
TEST(QueryMenusInSketcherTest, BondMenuConstrainsTheBondUnderIt)
{
    const auto sketcher = shownSketcher<QuerySketcherWidget>("c1ccccc1C(=O)N");
    ChemicalDiagramWidget& view = *sketcher->diagramWidget();
    GraphicsBond* amide = nullptr;
    for (GraphicsBond* bond : sketchertest::heavyBonds(view))
        if (bond->endAtom()->atom()->atomicNumber() == 7 ||
            bond->beginAtom()->atom()->atomicNumber() == 7)
            amide = bond;
    ASSERT_NE(amide, nullptr);
    driveNextPopup([](QMenu* menu) {
        // If a key walk fails, the trace lists the entries that the menu really had.
        SCOPED_TRACE(visibleEntries(menu).join(", ").toStdString());
        chooseByKeys(menu, {"Bond Types", "Aliphatic"});
    });
    rightClickInView(view, sketchertest::viewPointOf(view, amide));
    ASSERT_TRUE(amide->queryBond());
    const auto types = findBondConstraints<BondTypeConstraint>(*amide->queryBond());
    // Exactly one bond type constraint may remain, so the choice must not leave an earlier one
    // next to the new one.
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(listText(types.front()->bondTypes()), "[5]");
    EXPECT_EQ(types.front()->matchMode(), 1);
}

TEST(QueryMenusInSketcherTest, ReactionSketcherOffersNoHeavyAtomCount)
{
    const auto sketcher = shownSketcher<GenericReactionSketcherWidget>("CC(=O)O");
    ChemicalDiagramWidget& view = *sketcher->diagramWidget();
    GraphicsAtom* oxygen = firstAtomOf(view, 8);
    ASSERT_NE(oxygen, nullptr);
    QStringList entries;
    // The driver chooses nothing and just copies the texts, which stay usable after the menu is
    // gone; the helper then closes the menu.
    driveNextPopup([&](QMenu* menu) { entries = visibleEntries(menu); });
    rightClickInView(view, sketchertest::viewPointOf(view, oxygen));
    EXPECT_EQ(entries, (QStringList{"Elements", "Hydrogen Count", "Bond Count", "Charge", "-",
                                    "Edit Constraints..."}));
}

} // namespace
