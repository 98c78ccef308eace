/*
 * Exercises the custom-drawn tool buttons, their style class and a small dialog helper through
 * public calls, simulated input and painted output. Painting is checked by installing a recording
 * style, grabbing the widget and comparing what the style was asked to draw; icon requests are
 * caught by a recording icon engine. Tests that open a popup queue their reaction first, because
 * the call that opens the menu returns only after the menu closes. Recording styles live on the
 * stack and must be taken off the button before they go out of scope.
 */
#include "utilsqt/CustomQStyle.h"
#include "utilsqt/DialogHelpers.h"
#include "utilsqt/IconToolButton.h"
#include "utilsqt/ToolButtonWithMenu.h"

#include "TestApplication.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using UtilsQt::IconToolButton;
using UtilsQt::ToolButtonWithMenu;

namespace {

// Rectangles are compared as strings so that a failed check prints the coordinates in readable
// form, for example "(4, 4, 21, 21)".
std::string text(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

/// Answers a recognisable value for PM_ButtonIconSize so that forwarding can be seen.
class MarkedBaseStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the style it wraps, so the created Fusion style needs no
    // separate cleanup.
    MarkedBaseStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_ButtonIconSize)
            return 77;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

/// Records what a button asks the style to draw.
class RecordingStyle : public CustomQStyle
{
public:
    // Copies of the option's fields, because the option itself lives only for the duration of the
    // draw call.
    struct Bevel
    {
        QStyle::SubControls subControls;
        QStyleOptionToolButton::ToolButtonFeatures features;
        bool iconIsNull = false;
        QString text;
    };
    struct Label
    {
        QRect rect;
        QStyle::State state;
    };

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        // Only draws for the watched widget are recorded, so that counts are not disturbed by
        // other widgets sharing the style.
        if (control == CC_ToolButton && widget == watched) {
            const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
            bevels.push_back({tool->subControls, tool->features, tool->icon.isNull(), tool->text});
        }
        // The call is still forwarded after recording, so that the real painting goes on and
        // nested label and arrow draws can reach the overrides below.
        CustomQStyle::drawComplexControl(control, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // The cast gives null for options of another type, which is why the pointer is tested
        // before its icon is read.
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        // Labels with a null icon are skipped. The button face passes through here with its icon
        // removed, so what remains is the label that the button draws for the icon itself.
        if (element == CE_ToolButtonLabel && widget == watched && tool && !tool->icon.isNull())
            labels.push_back({option->rect, option->state});
        CustomQStyle::drawControl(element, option, painter, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_IndicatorArrowDown && widget == watched)
            arrows.push_back(option->rect);
        CustomQStyle::drawPrimitive(element, option, painter, widget);
    }

    // Set this before painting. While it is null, only draws that pass no widget are matched.
    const QWidget* watched = nullptr;
    // The draw functions of QStyle are const, so the records have to be mutable. They grow until a
    // test clears them.
    mutable std::vector<Bevel> bevels;
    mutable std::vector<Label> labels;
    mutable std::vector<QRect> arrows;
};

/// An icon that records the modes its pixmaps are asked for.
class RecordingIconEngine : public QIconEngine
{
public:
    // The list is shared because QIcon takes ownership of the engine; the test keeps its own
    // handle to read the modes afterwards.
    explicit RecordingIconEngine(std::shared_ptr<std::vector<QIcon::Mode>> modes)
        : m_modes(std::move(modes))
    {
    }
    // QIconEngine requires this override. It records nothing, so an icon drawn only through it
    // would leave the list of modes empty.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->fillRect(rect, Qt::red);
    }
    // Notes the mode before returning a solid pixmap, so the list holds one entry per request, in
    // order and with repeats.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        m_modes->push_back(mode);
        QPixmap pixmap(size);
        pixmap.fill(Qt::red);
        return pixmap;
    }
    // The clone gets the same list, so requests are still seen when QIcon detaches and copies its
    // engine.
    QIconEngine* clone() const override { return new RecordingIconEngine(m_modes); }

private:
    std::shared_ptr<std::vector<QIcon::Mode>> m_modes;
};

// Stops at the first pixel that is not fully transparent. A null image has zero width and height,
// so the loops do not run and the result is false.
bool drawsSomething(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
    return false;
}

// Each call makes a separate icon with its own cacheKey(), which copies share. The tests use that
// key to tell which icon a button holds, as QIcon has no equality operator.
QIcon filledIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

/// Runs `action` on the open menu once the event loop turns; closes any popup left after a few
/// seconds so that no test can hang.
void whenMenuOpens(QMenu* menu, std::function<void()> action)
{
    // Call this function before the statement that opens the menu: that statement blocks in a
    // nested event loop, and the zero timer fires there. With the menu as context, neither timer
    // runs once the menu is destroyed.
    QTimer::singleShot(0, menu, std::move(action));
    // Hiding the menu ends the nested loop, so the blocked test continues and is reported as
    // failed. If the menu has closed by then, this does nothing.
    QTimer::singleShot(3000, menu, [menu] {
        if (menu->isVisible()) {
            ADD_FAILURE() << "menu still open";
            menu->hide();
        }
    });
}

class ToolButtonsTest : public ::testing::Test
{
protected:
    // Runs once before the first test, since widgets cannot be created without an application
    // object.
    static void SetUpTestSuite() { utilsqttest::ensureApplication(); }
};

} // namespace

TEST_F(ToolButtonsTest, CustomStyleAnswersItsMetricsAndForwardsTheRest)
{
    CustomQStyle style(new MarkedBaseStyle);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_SmallIconSize), 16);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_MenuButtonIndicator), 13);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ButtonIconSize), 77);
    // The icon size drives PM_SmallIconSize alone; the menu indicator must stay at 13.
    style.setIconSize(24);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_SmallIconSize), 24);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_MenuButtonIndicator), 13);

    // Without an explicit base style the forwarded value depends on the environment, so only a
    // positive result is required, while the style's own metric is still exact.
    CustomQStyle applicationBased(nullptr);
    EXPECT_EQ(applicationBased.pixelMetric(QStyle::PM_MenuButtonIndicator), 13);
    EXPECT_GT(applicationBased.pixelMetric(QStyle::PM_ButtonIconSize), 0);
}

TEST_F(ToolButtonsTest, MetaObjectsKeepTheirNamesAndSlots)
{
    IconToolButton iconButton;
    ToolButtonWithMenu menuButton;
    CustomQStyle style;
    EXPECT_STREQ(iconButton.metaObject()->className(), "UtilsQt::IconToolButton");
    EXPECT_STREQ(menuButton.metaObject()->className(), "UtilsQt::ToolButtonWithMenu");
    EXPECT_STREQ(menuButton.metaObject()->superClass()->className(),
                 "UtilsQt::ToolButtonWithMenuBase");
    EXPECT_STREQ(style.metaObject()->className(), "CustomQStyle");

    const QMetaObject* meta = menuButton.metaObject();
    // methodOffset() skips inherited methods, so the difference counts those the class declares
    // itself. It must be 2 before the two indexes below can be used.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 2);
    EXPECT_EQ(meta->method(meta->methodOffset()).name(), "onPressed");
    EXPECT_EQ(meta->method(meta->methodOffset() + 1).name(), "onMenuAboutToHide");
    EXPECT_EQ(meta->method(meta->methodOffset()).access(), QMetaMethod::Private);
}

TEST_F(ToolButtonsTest, IconButtonSetsUpItsMenuAndStyles)
{
    IconToolButton button(nullptr, 21);
    ASSERT_NE(button.menu(), nullptr);
    EXPECT_EQ(button.menu()->parent(), &button);
    EXPECT_EQ(button.popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    auto* buttonStyle = qobject_cast<CustomQStyle*>(button.style());
    auto* menuStyle = qobject_cast<CustomQStyle*>(button.menu()->style());
    ASSERT_NE(buttonStyle, nullptr);
    ASSERT_NE(menuStyle, nullptr);
    // The button and its menu need separate style objects, each with its widget as parent.
    // QWidget::setStyle() takes no ownership, so the parent is what deletes them.
    EXPECT_NE(buttonStyle, menuStyle);
    EXPECT_EQ(buttonStyle->parent(), &button);
    EXPECT_EQ(menuStyle->parent(), button.menu());
    EXPECT_EQ(buttonStyle->iconSize(), 21);
    EXPECT_EQ(menuStyle->iconSize(), 21);
    EXPECT_EQ(button.currentAction(), nullptr);
}

TEST_F(ToolButtonsTest, IconButtonClickTriggersTheCurrentAction)
{
    IconToolButton button;
    button.setCheckable(true);
    button.click(); // no action yet: nothing happens
    EXPECT_EQ(button.currentAction(), nullptr);

    const QIcon icons[] = {filledIcon(Qt::red), filledIcon(Qt::green), filledIcon(Qt::blue)};
    std::vector<QAction*> actions;
    // One counter per action; comparing the whole vector also shows that no other action fired.
    std::vector<int> triggered(3, 0);
    for (int i = 0; i < 3; ++i) {
        actions.push_back(button.addMenuAction(icons[i], QStringLiteral("action %1").arg(i)));
        ASSERT_NE(actions.back(), nullptr);
        QObject::connect(actions.back(), &QAction::triggered, [&triggered, i] { ++triggered[i]; });
        SCOPED_TRACE(i);
        // Only the first action lends its icon and becomes current.
        EXPECT_EQ(button.currentAction(), actions.front());
        EXPECT_EQ(button.icon().cacheKey(), icons[0].cacheKey());
    }
    EXPECT_EQ(button.menu()->actions().size(), 3);

    button.click();
    EXPECT_EQ(triggered, (std::vector<int>{1, 0, 0}));

    // Choose the third action from the open menu.
    button.setChecked(false);
    QMenu* menu = button.menu();
    // Queued before showMenu(), which does not return until the menu has closed. The click lands
    // on the centre of the third entry and closes the menu.
    whenMenuOpens(menu, [menu, &actions] {
        ASSERT_TRUE(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions[2]).center());
    });
    button.showMenu();
    EXPECT_EQ(triggered, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(button.currentAction(), actions[2]);
    EXPECT_EQ(button.icon().cacheKey(), icons[2].cacheKey());
    // The checked state was cleared before the menu opened, so it must come from choosing the
    // action.
    EXPECT_TRUE(button.isChecked());

    // A plain click now goes to the chosen action: its count rises from 1 to 2, while the first
    // action stays at 1.
    button.click();
    EXPECT_EQ(triggered, (std::vector<int>{1, 0, 2}));
}

TEST_F(ToolButtonsTest, IconButtonWithoutMenuAddsNothing)
{
    IconToolButton button;
    // The button outlives its menu here. Adding an action must then return null instead of
    // failing, and a click must leave the current action null.
    delete button.menu();
    EXPECT_EQ(button.addMenuAction(filledIcon(Qt::red), QStringLiteral("lost")), nullptr);
    button.click();
    EXPECT_EQ(button.currentAction(), nullptr);
}

TEST_F(ToolButtonsTest, IconButtonPaintsOneFaceAFixedIconAndAnArrow)
{
    IconToolButton button(nullptr, 21);
    button.setIconSize(QSize(21, 21));
    button.setCheckable(true);
    button.addMenuAction(filledIcon(Qt::red), QStringLiteral("first"));
    button.resize(45, 30);

    // Declared after the button and therefore destroyed before it, which is why the style is reset
    // at the end of the test.
    RecordingStyle style;
    style.watched = &button;
    button.setStyle(&style);

    // The second pass repeats every check with the button down and checked, so the same expected
    // rectangles prove that nothing shifts when it is pressed.
    for (bool pressedAndChecked : {false, true}) {
        SCOPED_TRACE(pressedAndChecked);
        button.setChecked(pressedAndChecked);
        button.setDown(pressedAndChecked);
        // Emptied just before the grab, so that the counts below cover a single paint.
        style.bevels.clear();
        style.labels.clear();
        style.arrows.clear();
        (void)button.grab();

        ASSERT_EQ(style.bevels.size(), 1u);
        // Although the popup mode is MenuButtonPopup, the style must be asked for one undivided
        // face, with no menu section and no menu indicator of its own.
        EXPECT_FALSE(style.bevels[0].subControls.testFlag(QStyle::SC_ToolButtonMenu));
        EXPECT_FALSE(style.bevels[0].features.testFlag(QStyleOptionToolButton::Menu));
        EXPECT_FALSE(style.bevels[0].features.testFlag(QStyleOptionToolButton::HasMenu));
        EXPECT_TRUE(style.bevels[0].iconIsNull);
        EXPECT_TRUE(style.bevels[0].text.isEmpty());

        // The face's own label has no icon; the button draws its icon in a label of its own.
        ASSERT_EQ(style.labels.size(), 1u);
        EXPECT_EQ(text(style.labels[0].rect), text(QRect(4, 4, 21, 21)));
        // Styles may shift or recolour a sunken or checked label, so the icon's label must carry
        // neither state.
        EXPECT_FALSE(style.labels[0].state & (QStyle::State_Sunken | QStyle::State_On));

        ASSERT_EQ(style.arrows.size(), 1u);
        // In a button 45 pixels wide the icon covers x 4 to 24 and the arrow x 34 to 42, so the
        // two never overlap.
        EXPECT_EQ(text(style.arrows[0]), text(QRect(34, 11, 9, 9)));
    }
    // setStyle() does not take ownership, so the button must let go of the local style before it
    // is destroyed.
    button.setStyle(nullptr);
}

TEST_F(ToolButtonsTest, MenuButtonPaintsItsIconAndArrow)
{
    struct Case
    {
        bool enabled;
        bool showIndicator;
        QIcon::Mode mode;
    };
    const Case cases[] = {
        {true, true, QIcon::Normal},
        {false, true, QIcon::Disabled},
        {true, false, QIcon::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "enabled " << c.enabled << " indicator " << c.showIndicator);
        ToolButtonWithMenu button;
        // Equal minimum and maximum sizes pin the button at 45 by 30, since the expected arrow
        // rectangle depends on that size.
        button.setMinimumSize(45, 30);
        button.setMaximumSize(45, 30);
        button.resize(45, 30);
        button.setIconSize(QSize(21, 21));
        auto modes = std::make_shared<std::vector<QIcon::Mode>>();
        button.setIcon(QIcon(new RecordingIconEngine(modes)));
        // Hands the icon over from the inherited property: afterwards icon() is null, leaving the
        // base class nothing to draw, and buttonIcon() holds it.
        button.setButtonIcon(button.icon());
        EXPECT_TRUE(button.icon().isNull());
        EXPECT_FALSE(button.buttonIcon().isNull());
        button.setEnabled(c.enabled);
        button.setShowMenuIndicator(c.showIndicator);

        RecordingStyle style;
        style.watched = &button;
        button.setStyle(&style);
        // Drops requests made during setup, so that only those of the grab are judged.
        modes->clear();
        (void)button.grab();
        button.setStyle(nullptr);

        EXPECT_EQ(button.width(), 45);
        // Without this check the loop below would pass on an empty list, even if the icon had
        // never been requested.
        ASSERT_FALSE(modes->empty());
        for (QIcon::Mode mode : *modes)
            EXPECT_EQ(mode, c.mode);
        if (c.showIndicator) {
            ASSERT_EQ(style.arrows.size(), 1u);
            EXPECT_EQ(text(style.arrows[0]), text(QRect(32, 11, 9, 9)));
        } else {
            EXPECT_TRUE(style.arrows.empty());
        }
    }
}

TEST_F(ToolButtonsTest, MenuButtonShowsItsMenuOnPressAndEndsThePress)
{
    // The value 0 lacks the popupBelow setting and makes the menu open above the button.
    for (int direction : {ToolButtonWithMenu::popupBelow, 0}) {
        SCOPED_TRACE(direction);
        QWidget window;
        window.setGeometry(100, 200, 200, 100);
        auto* button = new ToolButtonWithMenu(&window);
        button->setGeometry(10, 10, 45, 30);
        button->setCheckable(true);
        button->setPopupDirection(direction);
        QMenu* menu = button->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->parent(), button);
        // The qualified call reaches the base class, which must know of no menu; otherwise
        // QToolButton would apply its own popup handling.
        EXPECT_EQ(button->QToolButton::menu(), nullptr);
        menu->addAction(QStringLiteral("Map atoms"));
        menu->addAction(QStringLiteral("Clear maps"));
        window.show();
        // The position and focus checks need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QSignalSpy toggled(button, &QAbstractButton::toggled);
        QSignalSpy released(button, &QAbstractButton::released);
        QSignalSpy pressed(button, &QAbstractButton::pressed);

        // Below, the menu starts at the button's bottom left, which for QRect is the last row
        // inside it: with the window at (100, 200), the button at (10, 10) and a height of 30,
        // that is (110, 239). Above, the menu's height is subtracted from the top, so a menu 50
        // high would start at (110, 160).
        const QPoint expected = direction == ToolButtonWithMenu::popupBelow
                                    ? button->mapToGlobal(button->rect().bottomLeft())
                                    : button->mapToGlobal(button->rect().topLeft()) -
                                          QPoint(0, menu->sizeHint().height());
        QPoint shownAt;
        bool wasVisible = false;
        // Runs inside the mousePress() below, so the captured locals are still alive. Hiding the
        // menu is what lets the press return.
        whenMenuOpens(menu, [&] {
            wasVisible = menu->isVisible();
            shownAt = menu->pos();
            menu->hide();
        });
        button->setFocus(); // losing focus while down must not emit released() either
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 15));

        EXPECT_TRUE(wasVisible);
        EXPECT_EQ(shownAt, expected);
        // When the press returns, the button is already up but checked, and neither toggled() nor
        // released() has been emitted for it.
        EXPECT_FALSE(button->isDown());
        EXPECT_TRUE(button->isChecked());
        EXPECT_EQ(pressed.count(), 1); // the user's press only
        EXPECT_EQ(toggled.count(), 0);
        EXPECT_EQ(released.count(), 0);
        // The button is no longer down, so the real release must not count as a click.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 15));
        EXPECT_EQ(clicked.count(), 0);
        // Signals must be working again afterwards, or later presses would go unnoticed.
        EXPECT_FALSE(button->signalsBlocked());
        EXPECT_FALSE(button->hasFocus());
    }
}

TEST_F(ToolButtonsTest, RemoveContextHelpButtonClearsOnlyThatFlag)
{
    const Qt::WindowFlags base = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    // The pass without the help flag shows that the other flags come through unchanged when there
    // is nothing to remove.
    for (bool withHelp : {true, false}) {
        SCOPED_TRACE(withHelp);
        QDialog dialog;
        dialog.setWindowFlags(withHelp ? base | Qt::WindowContextHelpButtonHint : base);
        const Qt::WindowFlags before = dialog.windowFlags();
        removeContextHelpButton(&dialog);
        EXPECT_EQ(dialog.windowFlags(), before & ~Qt::WindowContextHelpButtonHint);
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    }
    // A null dialog must be accepted.
    removeContextHelpButton(nullptr);
}

TEST_F(ToolButtonsTest, HostIconsLoadAndMissingIconsAreHarmless)
{
    // The last path has no slash after the colon and must load in that form too.
    const char* const paths[] = {
        ":/resources/flip-horizontal.svg",  ":/resources/flip-vertical.svg",
        ":/resources/rotate-clockwise.svg", ":/resources/rotate-anticlockwise.svg",
        ":/resources/cyclopentane.svg",     ":/resources/edit_property21x21.svg",
        ":resources/mappingcursor.svg",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(path)));
        const QPixmap pixmap = QIcon(QString::fromLatin1(path)).pixmap(21, 21);
        ASSERT_FALSE(pixmap.isNull());
        // A pixmap can be non-null and still fully transparent, so its pixels are checked as well.
        EXPECT_TRUE(drawsSomething(pixmap.toImage()));
    }

    // An icon whose file does not exist must not stop the action from being added, painted or
    // triggered.
    IconToolButton iconButton;
    int triggered = 0;
    QObject::connect(iconButton.addMenuAction(QIcon(QStringLiteral(":/resources/missing.svg")),
                                              QStringLiteral("missing")),
                     &QAction::triggered, [&triggered] { ++triggered; });
    iconButton.resize(45, 30);
    (void)iconButton.grab();
    iconButton.click();
    EXPECT_EQ(triggered, 1);

    // The menu button must likewise paint without its icon.
    ToolButtonWithMenu menuButton;
    menuButton.setButtonIcon(QIcon(QStringLiteral(":/resources/missing.svg")));
    menuButton.resize(45, 30);
    EXPECT_FALSE(menuButton.grab().isNull());
}
