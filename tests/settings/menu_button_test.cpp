// The MENU button on the map and the menu actions: a short press enters the
// main menu, a long one or a release in the middle of the screen takes a
// screenshot (timed on the root queue's clock, which the test steps), and
// the six kinds of menu action.
#include <gtest/gtest.h>

#include "framework/recording_graph_context.h"
#include "settings/settings_test_support.h"
#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/framework/MainMenuItems.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/CMainMenuButtonFSM.h"
#include "zozodi/settings/MenuActions.h"

namespace settingstest {
namespace {

// A millisecond clock that only the test moves; SetUp resets it so each test starts at the same
// time.
int64_t g_now = 100000;
// Handed to the root's constructor, so the button machine times its holds on g_now.
int64_t testClock() { return g_now; }

class MenuButton : public testing::Test {
protected:
    static constexpr CRectF kScreen{0, 0, 160, 96};
    // The button sits in the bottom-left corner, 20 by 16; its centre (10, 88) is the onButton
    // point.
    static constexpr CRectF kButton{0, 80, 20, 16};

    void SetUp() override {
        g_now = 100000;
        // The root is built on the test clock before anything is attached to it.
        root.reset(new CRootFrame(&testClock));
        root->setRect(kScreen);
        drawer.reset(new CRoundedRectWithTextDrawer());
        button.reset(new CFrame());
        button->setRect(kButton);
        button->setDrawer(CRefPtr<CDrawer>(drawer.get()));
        root->addChild(button);
        machine.reset(new CMainMenuButtonFSM());
        // A short press is set to enter the main menu root.
        machine->setAction(CMainMenuItem::enterRoot, findClass("zozodi.root.mainmenu"));
        button->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        // The machine is started after it is set on the button.
        machine->start();
        // Only screenshot events posted to the root's queue are recorded.
        captures->listenTo(root->queue(), {&CCaptureScreenEvent::classInfo()});
    }
    void TearDown() override {
        // The machine is detached from the button before the root and its children go.
        button->setFSM(nullptr);
        root.reset();
    }
    // Captures that reached the root's queue.
    size_t takeCaptures() {
        // Screenshot events are posted rather than handled at once, so the queue is dispatched
        // before counting what was recorded.
        root->queue().dispatch();
        return captures->take().size();
    }

    // Declared first, the application outlives every other member on destruction.
    ScopedTestApp app{kScreen};
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> button;
    CRefPtr<CRoundedRectWithTextDrawer> drawer;
    CRefPtr<CMainMenuButtonFSM> machine;
    CRefPtr<EventRecorder> captures{new EventRecorder()};
};

// A hold of up to 2000 ms counts as short, and 2001 ms already captures. A release in the centre
// box captures whatever the hold, including its corner point (64.5, 38.5). A release elsewhere
// does neither, however long the hold.
TEST_F(MenuButton, ShortLongAndCentredReleasesAsATable) {
    const CPointF onButton{10, 88}, centre{80, 48}, centreEdge{64.5f, 38.5f}, elsewhere{150, 10};
    const struct {
        const char* what;
        CPointF release;
        int64_t heldMs;
        bool entersMenu;
        bool captures;
    } strokes[] = {
        {"released on the button at 2000 ms", onButton, 2000, true, false},
        {"released on the button at 2001 ms", onButton, 2001, false, true},
        {"a quick tap", onButton, 0, true, false},
        {"dragged to the centre at once", centre, 5, false, true},
        {"dragged to the centre box's corner, held long", centreEdge, 9000, false, true},
        {"released elsewhere", elsewhere, 10, false, false},
        {"released elsewhere after long", elsewhere, 3000, false, false},
    };
    for (const auto& s : strokes) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(root->dispatchMouse(1, onButton));
        EXPECT_TRUE(machine->isPressed());
        EXPECT_FLOAT_EQ(drawer->lineWidth(), theme_line_width(true)) << "shown pressed";
        // Time moves only between press and release, so heldMs is exactly the hold.
        g_now += s.heldMs;
        EXPECT_TRUE(root->dispatchMouse(2, s.release));
        EXPECT_FALSE(machine->isPressed());
        // After every release the line width is back to the unpressed look and the button no
        // longer holds the mouse.
        EXPECT_FLOAT_EQ(drawer->lineWidth(), theme_line_width(false)) << "the look restored";
        EXPECT_FALSE(button->isCapturing());
        const auto changes = app.takeChanges();
        if (s.entersMenu) {
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].action, CChangeRootEvent::enter);
            EXPECT_EQ(changes[0].root, findClass("zozodi.root.mainmenu"));
        } else {
            EXPECT_TRUE(changes.empty());
        }
        EXPECT_EQ(takeCaptures(), s.captures ? 1u : 0u);
    }
}

// With no press captured first, a release (2) or a move (3) is refused by both the root and the
// machine, and nothing is entered or captured.
TEST_F(MenuButton, AReleaseWithoutACapturedPressIsNotTaken) {
    EXPECT_FALSE(root->dispatchMouse(2, {10, 88}));
    EXPECT_FALSE(machine->onMouse(2, {10, 88}));
    EXPECT_FALSE(machine->onMouse(3, {10, 88}));
    EXPECT_TRUE(app.takeChanges().empty());
    EXPECT_EQ(takeCaptures(), 0u);
}

// While pressed, a scheme change puts back the theme's pressed fill over the colour just set. The
// final release leaves the button unpressed for TearDown.
TEST_F(MenuButton, ASchemeChangeRestylesInThePressedLook) {
    ASSERT_TRUE(root->dispatchMouse(1, {10, 88}));
    drawer->setFillColor({0.1f, 0.2f, 0.3f, 0.4f});
    machine->colorsChanged();
    const ColorF pressed = theme_fill_color(true);
    EXPECT_FLOAT_EQ(drawer->fillColor().r, pressed.r);
    EXPECT_FLOAT_EQ(drawer->fillColor().a, pressed.a);
    EXPECT_TRUE(root->dispatchMouse(2, {10, 88}));
}

// A root that records what its queue gets.
struct RecordedRoot {
    CRefPtr<CRootFrame> root;
    CRefPtr<EventRecorder> recorder{new EventRecorder()};
    // The root is created from its class, and the recorder keeps only events of the one given
    // class that reach that root's queue.
    RecordedRoot(const CClassInfo* rootClass, const CClassInfo* eventClass) {
        assignCast(root, rootClass->createInstance());
        recorder->listenTo(root->queue(), {eventClass});
    }
};

// Kinds 0 to 3 post one change of root through the application: change, enter, leave and unwind.
// Only change and enter name the target root, and each carries the very event object passed in.
// Kinds 6 and -1 change nothing.
TEST(MenuActions, SixKindsThroughTheApplicationObject) {
    ScopedTestApp app({0, 0, 160, 96});
    const CClassInfo* target = findClass("zozodi.root.mainmenu");
    ASSERT_TRUE(target);
    const CRefPtr<CEvent> event(new CSettingsSubmenuEvent(2, 3));
    const struct {
        int32_t kind;
        int32_t action;  // -1: no change of root
        const CClassInfo* root;
    } rows[] = {
        {0, CChangeRootEvent::change, target}, {1, CChangeRootEvent::enter, target},
        {2, CChangeRootEvent::leave, nullptr}, {3, CChangeRootEvent::unwind, nullptr},
        {6, -1, nullptr},                      {-1, -1, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        performMenuAction(row.kind, target, event);
        const auto changes = app.takeChanges();
        if (row.action < 0) {
            EXPECT_TRUE(changes.empty());
            continue;
        }
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].action, row.action);
        EXPECT_EQ(changes[0].root, row.root);
        EXPECT_EQ(changes[0].argument.get(), event.get());
    }

    // 4 and 5 reach the roots at once, without the main queue.
    RecordedRoot menu(target, &CSettingsSubmenuEvent::classInfo());
    RecordedRoot other(&CRootFrame::classInfo(), &CSettingsSubmenuEvent::classInfo());
    app.app().addRoot(menu.root);
    app.app().enterRoot(target, CRefPtr<CEvent>());
    performMenuAction(CMainMenuItem::sendToRoot, nullptr, event);
    EXPECT_EQ(menu.recorder->take(), (std::vector<std::string>{"zozodi.event.settings.submenu"}));
    performMenuAction(CMainMenuItem::broadcast, target, event);
    EXPECT_EQ(menu.recorder->take(), (std::vector<std::string>{"zozodi.event.settings.submenu"}));
    performMenuAction(CMainMenuItem::broadcast, &CQuitRoot::classInfo(), event);
    EXPECT_TRUE(menu.recorder->take().empty()) << "not a root of that class";
    EXPECT_TRUE(other.recorder->take().empty());
    EXPECT_TRUE(app.takeChanges().empty());
}

// With no test application, kinds 4, 5, 6 and -1 post no change of root to the main queue, while
// leaveRoot still posts one there.
TEST(MenuActions, WithoutAnApplicationBroadcastAndSendDoNothing) {
    CRefPtr<EventRecorder> changes(new EventRecorder());
    changes->listenTo(mainEQ(), {&CChangeRootEvent::classInfo()});
    const CRefPtr<CEvent> event(new CSettingsSubmenuEvent(1, 7));
    for (int32_t kind : {4, 5, 6, -1}) performMenuAction(kind, nullptr, event);
    mainEQ().dispatch();
    EXPECT_TRUE(changes->take().empty());
    performMenuAction(CMainMenuItem::leaveRoot, nullptr, CRefPtr<CEvent>());
    mainEQ().dispatch();
    EXPECT_EQ(changes->take(), (std::vector<std::string>{"zozodi.event.changeroot"})) << "0 to 3 only post";
    // The recorder is removed from the main queue, which outlives the test.
    mainEQ().uninstallHandler(CRefPtr<CEventHandler>(changes.get()), 0, nullptr);
}

}  // namespace
}  // namespace settingstest
