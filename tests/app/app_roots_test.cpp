/*
 * Tests for how application roots are built from app_root_table into a fresh REvezOdidevuZuz, one
 * row at a time or all at once. Each test swaps class sources and frame factories in the shared
 * wiring, builds, then checks the roots it finds, their drawers and machines, their child frames,
 * and any hide-panel events queued. SetUp saves the wiring and TearDown restores it, so tests may
 * change appWiring() freely. NamedFrame records its factory's name and arguments, so child order
 * and placement can be checked. HideEventWatcher is put on a root's queue to capture the
 * CHideEmergingMapPanelsEvent instances that dispatch delivers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "zozodi/app/AppRoots.h"
#include "zozodi/app/REvezOdidevuZuz.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/MainMenuItems.h"
#include "zozodi/settings/CMainMenuButtonFSM.h"

namespace apptest {
namespace {

// A frame that carries the name of the row that built it.
class NamedFrame : public CFrame {
    ZOZODI_CLASS(NamedFrame)
public:
    // The label given by the factory that built it; tests compare child frames against expected
    // rows by this string.
    std::string name;
    // The full arguments the factory received, so tests can check the drawer, drawer option and
    // custom button host passed per row.
    AppFrameArgs args;
};

// Records the hide-panels events that reach a queue.
class HideEventWatcher : public CEventHandler {
    ZOZODI_CLASS(HideEventWatcher)
public:
    struct Seen {
        int32_t mode;
        CRectF rect;
    };
    // One entry per delivered event, in delivery order; a test reads the count and the first
    // entry.
    std::vector<Seen> seen;
    void handle(CRefPtr<CEvent>& event) override {
        auto* hide = queryAs<CHideEmergingMapPanelsEvent>(event.get());
        // Copies the flag and the four rect values out of the event so they can be compared after
        // dispatch has finished.
        seen.push_back({hide->m_Flag, CRectF{hide->m_Rect[0], hide->m_Rect[1], hide->m_Rect[2], hide->m_Rect[3]}});
    }
};

}  // namespace

ZOZODI_REGISTER_CLASS(NamedFrame, CFrame, "zozodi.test.app.frame.named")
ZOZODI_REGISTER_CLASS(HideEventWatcher, CEventHandler, "zozodi.test.app.hidewatcher")

namespace {

// Screen size for every test; EveryRootOnceAllClassesAreThere expects each machine-built root to
// span exactly 0,0,96,72.
const AppLayout layout(96, 72);

// Builds roots straight from the table into an application object that is
// not the program's; the wiring's class source is the test's.
class AppRoots : public ::testing::Test, public WiringScope {
protected:
    void SetUp() override {
        // Must run before any test touches appWiring(), so that restoreWiring in TearDown can undo
        // class and factory replacements.
        keepWiring();
        app = new REvezOdidevuZuz();
        mapDrawer = new PlainDrawer();
        hazeDrawer = new PlainDrawer();
    }
    void TearDown() override { restoreWiring(); }
    AppRootContext context() {
        // Reassigned on every call, so classes.replace or classes.missing changes made between
        // builds are seen by the next build.
        appWiring().classes = classes.source();
        AppRootContext c;
        c.wiring = &appWiring();
        c.layout = &layout;
        c.mapDrawer = mapDrawer;
        c.hazeDrawer = hazeDrawer;
        c.customButtonHost = &hostField;
        // Counts successful builds only; the failing cases in
        // ARootIsBuiltOnceItsRootAndMachineClassesAreThere leave it at 0.
        c.rootDone = [this] { ++rootsDone; };
        return c;
    }
    // Every root of the table under a test class of its own, with the idle
    // machine; the map root with the map machine.
    void replaceEveryRoot() {
        // Row i is paired with testRootClasses()[i], so that list must stay index-aligned with the
        // table.
        const std::vector<AppRootRow>& table = app_root_table();
        for (size_t i = 0; i < table.size(); ++i) {
            classes.replace(table[i].rootKey, testRootClasses()[i]);
            // Rows without a machine key get only their root class replaced; these are the rows
            // built whole by a subsystem factory.
            if (table[i].machineKey) classes.replace(table[i].machineKey, &IdleMachine::classInfo());
        }
        // Set after the loop so it wins over IdleMachine; EveryRootOnceAllClassesAreThere expects
        // row 0 alone to carry MapMachine.
        classes.replace("zozodi.fsm.frame.map", &MapMachine::classInfo());
    }
    // A factory that makes a named frame for every row it serves.
    AppFrameFactory named(const std::string& name) {
        // The name is captured by value so the returned factory can outlive the call that made it.
        return [name](const AppFrameArgs& args) {
            CRefPtr<NamedFrame> frame(new NamedFrame());
            frame->name = name;
            frame->args = args;
            // Placing the frame at args.rect lets tests read the rect the builder chose straight
            // from the frame.
            frame->setRect(args.rect);
            return CRefPtr<CFrame>(frame.get());
        };
    }
    // Leaves routeRestore unset, so the map root gets nine children: every mapRows entry except
    // the banner.
    void setEveryMapFactory() {
        AppFrameFactories& f = appWiring().frames;
        f.menuButton = named("MENU button");
        f.clockPanel = named("clock panel");
        f.userFunctionsButton = named("user-functions button");
        f.jamPanel = named("traffic panel");
        f.mapScaler = named("map scaler");
        f.routerInformer = named("route progress");
        f.contextMenu = named("context menu");
        f.customButtonBar = named("custom button bar");
        f.emergingMenu = named("emerging menu");
    }
    // Row 0 is the navcore root, the first key in the table's order.
    CRefPtr<CRootFrame> buildMapRoot() { return build_app_root(*app, app_root_table()[0], context()); }
    static std::vector<CRefPtr<NamedFrame>> children(const CRefPtr<CRootFrame>& root) {
        std::vector<CRefPtr<NamedFrame>> out;
        // Walks firstChild then nextSibling, so the result follows the root's child order, which
        // tests compare to the table's frame order.
        for (CRefPtr<CFrame> f = root->firstChild(); f; f = f->nextSibling()) {
            CRefPtr<NamedFrame> named;
            assignCast(named, f);
            out.push_back(named);
        }
        return out;
    }
    // Returns the hide-panels events already queued on the root: the watcher is installed for that
    // event class only, the queue is dispatched, and the watcher is removed. An empty result means
    // building posted no such event.
    std::vector<HideEventWatcher::Seen> hideEventsWaiting(const CRefPtr<CRootFrame>& root) {
        CRefPtr<HideEventWatcher> watcher(new HideEventWatcher());
        const CClassInfo* classes[] = {&CHideEmergingMapPanelsEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(watcher), 1, classes);
        root->queue().dispatch();
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(watcher), 0, nullptr);
        return watcher->seen;
    }

    CRefPtr<REvezOdidevuZuz> app;
    CRefPtr<CDrawer> mapDrawer, hazeDrawer;
    ICustomButtonHost* hostField = nullptr;
    int rootsDone = 0;
};

// The positions fixed here are used by index elsewhere: 0 for the map, 2 for the main menu and 5
// for the location manager.
TEST_F(AppRoots, TheTableHoldsTheFifteenScreensInBuildingOrder) {
    std::vector<std::string> keys;
    for (const AppRootRow& row : app_root_table()) keys.push_back(row.rootKey);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "zozodi.root.navcore", "zozodi.map_open.root", "zozodi.root.mainmenu",
                        "zozodi.root.address_search", "zozodi.root.bookmarks", "zozodi.root.LocationManagerRoot",
                        "zozodi.root.route", "zozodi.root.trip_computer", "zozodi.root.tracker",
                        "zozodi.root.settings.main", "zozodi.root.quit", "zozodi.root.about",
                        "zozodi.root.jam_settings", "zozodi.root.menu_sub_list", "zozodi.root.autoscale"}));
}

// Building must fail when either class is missing, without registering a root or calling rootDone;
// once both are present it succeeds.
TEST_F(AppRoots, ARootIsBuiltOnceItsRootAndMachineClassesAreThere) {
    const AppRootRow& menu = app_root_table()[2];
    ASSERT_STREQ(menu.rootKey, "zozodi.root.mainmenu");
    classes.replace("zozodi.root.mainmenu", &Root3::classInfo());
    classes.replace("zozodi.fsm.mainmenu", &IdleMachine::classInfo());
    // Neither class, the root class alone, the machine alone.
    for (const std::set<std::string>& missing :
         {std::set<std::string>{"zozodi.root.mainmenu", "zozodi.fsm.mainmenu"}, {"zozodi.fsm.mainmenu"},
          {"zozodi.root.mainmenu"}}) {
        // Each set hides those keys from the class source that context() installs on the next
        // line.
        classes.missing = missing;
        EXPECT_FALSE(build_app_root(*app, menu, context()));
    }
    EXPECT_FALSE(app->findRoot(&Root3::classInfo()));
    EXPECT_EQ(rootsDone, 0);

    classes.missing.clear();
    CRefPtr<CRootFrame> root = build_app_root(*app, menu, context());
    ASSERT_TRUE(root);
    EXPECT_EQ(app->findRoot(&Root3::classInfo()), root);
    // A non-map root is drawn with the haze drawer rather than the map drawer.
    EXPECT_EQ(root->getOwnDrawer(), hazeDrawer);
    ASSERT_TRUE(root->getFSM());
    EXPECT_EQ(root->getFSM()->getClass(), &IdleMachine::classInfo());
    EXPECT_EQ(rootsDone, 1);
}

// With every root class replaced, each row whose root class is a test class is found by that
// class. The rows built by a subsystem factory are found only under the class of their own key.
TEST_F(AppRoots, EveryRootOnceAllClassesAreThere) {
    replaceEveryRoot();
    build_app_roots(*app, context());
    const std::vector<AppRootRow>& table = app_root_table();
    for (size_t i = 0; i < table.size(); ++i) {
        CRefPtr<CRootFrame> root = app->findRoot(testRootClasses()[i]);
        const std::string key = table[i].rootKey;
        if (!table[i].machineKey) {
            // Built whole by its subsystem's factory, under its own class.
            EXPECT_FALSE(root) << key;
            EXPECT_TRUE(app->findRoot(findClass(key.c_str()))) << key;
            continue;
        }
        ASSERT_TRUE(root) << key;
        const CRectF r = root->getRect();
        EXPECT_TRUE(r.x == 0 && r.y == 0 && r.width == 96 && r.height == 72) << key;
        // Only row 0, the map root, gets the map drawer and MapMachine; all other rows get the
        // haze drawer and IdleMachine.
        EXPECT_EQ(root->getOwnDrawer(), i == 0 ? mapDrawer : hazeDrawer) << key;
        EXPECT_EQ(root->getFSM()->getClass(), i == 0 ? &MapMachine::classInfo() : &IdleMachine::classInfo()) << key;
    }
    // rootDone fires once per row, including the rows built by a subsystem factory.
    EXPECT_EQ(rootsDone, int(table.size()));
}

// Row 5 is handed to the locationManagerRoot factory, which receives the full 96x72 screen rect
// and the haze drawer. The root it returns is the one registered with the app.
TEST_F(AppRoots, TheLocationRootComesWholeFromItsFactory) {
    CRectF screen;
    CRefPtr<CDrawer> background;
    appWiring().frames.locationManagerRoot = [&](const CRectF& rect, const CRefPtr<CDrawer>& drawer) {
        screen = rect;
        background = drawer;
        return CRefPtr<CRootFrame>(new Root6());
    };
    ASSERT_TRUE(build_app_root(*app, app_root_table()[5], context()));
    EXPECT_TRUE(app->findRoot(&Root6::classInfo()));
    EXPECT_EQ(screen.width, 96.0f);
    EXPECT_EQ(screen.height, 72.0f);
    EXPECT_EQ(background, hazeDrawer);
}

// A repeat build for an already added class returns null, leaves the first root registered, and
// adds no children to it.
TEST_F(AppRoots, ASecondRootOfAClassAlreadyAddedLeavesTheFirstInPlace) {
    replaceEveryRoot();
    setEveryMapFactory();
    CRefPtr<CRootFrame> first = buildMapRoot();
    ASSERT_TRUE(first);
    const size_t children = AppRoots::children(first).size();
    // The second build would use the same factories, so an unchanged child count shows nothing was
    // attached to the first root.
    EXPECT_FALSE(buildMapRoot());
    EXPECT_EQ(app->findRoot(&Root1::classInfo()), first);
    EXPECT_EQ(AppRoots::children(first).size(), children);
}

// The map screen's frames, in the table's order; the route restore banner
// only with a route to restore.
struct MapRow {
    const char* frame;
    CRectF rect;
    bool withMapDrawer;
    int32_t option;
};
const std::vector<MapRow> mapRows = {
    {"MENU button", layout.menuButton(), false, 0},
    {"clock panel", layout.clockPanel(), false, 0},
    {"user-functions button", layout.userFunctionsButton(), false, 0},
    {"traffic panel", layout.jamPanel(), false, 0},
    {"map scaler", layout.mapScaler(), true, 1},
    {"route progress", layout.routeProgressStrip(), true, 0},
    {"context menu", layout.contextMenu(), false, 0},
    {"route restore banner", layout.routeRestoreBanner(), false, 0},
    {"custom button bar", layout.customButtonBar(), false, 0},
    {"emerging menu", layout.emergingMenu(), true, 0},
};

// Which of the map screen's frames the program builds today; the issues
// that build the others move their rows here.
TEST_F(AppRoots, MapScreenFramesPresentAndPendingInTheProgram) {
    const AppWiring program = AppWiring::program();
    const AppFrameFactories& f = program.frames;
    struct Row {
        const char* frame;
        bool present;
    };
    // The route progress strip comes from the map screen.
    EXPECT_TRUE(f.routerInformer);
    const std::vector<Row> rows = {
        // Present once "zozodi.fsm.mainmenu.button" is registered.
        {"MENU button", bool(f.menuButton)},
        {"clock panel", bool(f.clockPanel)},
        {"user-functions button", bool(f.userFunctionsButton)},
        {"traffic panel", bool(f.jamPanel)},
        {"map scaler", bool(f.mapScaler)},
        {"context menu", bool(f.contextMenu)},
        {"route restore banner", bool(f.routeRestore)},
        {"custom button bar", bool(f.customButtonBar)},
        {"emerging menu", bool(f.emergingMenu)},
    };
    const std::vector<std::string> present = {"MENU button",  "clock panel",          "user-functions button",
                                              "traffic panel", "map scaler",          "context menu",
                                              "route restore banner", "custom button bar", "emerging menu"};
    for (const Row& row : rows) {
        // A frame is expected present exactly when its name appears in the present list.
        const bool expected = std::find(present.begin(), present.end(), row.frame) != present.end();
        EXPECT_EQ(row.present, expected) << row.frame;
    }
    // The MENU button is built with its machine, whose short press enters
    // the main menu.
    AppFrameArgs args;
    args.classes = &program.classes;
    args.rect = layout.menuButton();
    CRefPtr<CFrame> menuButton = f.menuButton(args);
    ASSERT_TRUE(menuButton);
    auto* menuMachine = queryAs<CMainMenuButtonFSM>(menuButton->getFSM().get());
    ASSERT_NE(menuMachine, nullptr);
    EXPECT_EQ(menuMachine->actionKind(), CMainMenuItem::enterRoot);
    EXPECT_EQ(menuMachine->target(), findClass("zozodi.root.mainmenu"));
    // Guards against the equality above passing only because both sides are null.
    EXPECT_TRUE(menuMachine->target());
    // The context menu: hidden at its place, its machine waiting in initcm.
    args.rect = layout.contextMenu();
    CRefPtr<CFrame> menu = f.contextMenu(args);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getRect(), layout.contextMenu());
    EXPECT_FALSE(menu->isVisible());
    ASSERT_TRUE(menu->getFSM());
    // The context menu starts hidden, with its machine in the initcm state; the program's class
    // source supplies that machine class.
    EXPECT_STREQ(menu->getFSM()->getClass()->name, "zozodi.fsm.framefsm.contextmenu");
    EXPECT_STREQ(menu->getFSM()->currentState()->getClass()->name, "zozodi.fsmstate.framestate.initcm");
    // Of the other screens' frames, the hidden map scalers and the routing
    // context menu of the search and bookmark screens are there (built
    // with those screens), and so are the GPS source screen's root factory
    // and the route screen's tab; the rest wait for their subsystems.
    EXPECT_TRUE(f.routingContextMenu);
    EXPECT_TRUE(f.keyboard);
    EXPECT_TRUE(f.locationManagerRoot);
    EXPECT_TRUE(f.routeTab);
    // The auto-scale page's curve editor: visible at its place, its machine
    // the editor's, its drawer the editor's own, nothing selected.
    ASSERT_TRUE(f.curveEditor);
    args.rect = layout.curveEditor();
    CRefPtr<CFrame> editor = f.curveEditor(args);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getRect(), layout.curveEditor());
    EXPECT_TRUE(editor->isVisible());
    ASSERT_TRUE(editor->getFSM());
    EXPECT_STREQ(editor->getFSM()->getClass()->name, "zozodi.fsm.beziersplinecontrol");
    EXPECT_STREQ(editor->getFSM()->currentState()->getClass()->name, "zozodi.state.framestate.bscmain");
    ASSERT_TRUE(editor->getOwnDrawer());
    EXPECT_STREQ(editor->getOwnDrawer()->getClass()->name, "zozodi.drawer.bsdmain");
}

// Without a routeRestore factory the banner row is skipped. i advances only for frames actually
// built, so the nine children line up with the other rows of mapRows in order.
TEST_F(AppRoots, MapScreenFramesAtTheirPlacesWithoutARouteToRestore) {
    replaceEveryRoot();
    setEveryMapFactory();
    CRefPtr<CRootFrame> root = buildMapRoot();
    ASSERT_TRUE(root);
    const std::vector<CRefPtr<NamedFrame>> frames = children(root);
    ASSERT_EQ(frames.size(), mapRows.size() - 1);
    size_t i = 0;
    for (const MapRow& row : mapRows) {
        if (std::string(row.frame) == "route restore banner") continue;
        const CRefPtr<NamedFrame>& frame = frames[i++];
        ASSERT_TRUE(frame) << row.frame;
        EXPECT_EQ(frame->name, row.frame);
        const CRectF r = frame->getRect();
        EXPECT_TRUE(r.x == row.rect.x && r.y == row.rect.y && r.width == row.rect.width &&
                    r.height == row.rect.height)
            << row.frame;
        EXPECT_EQ(frame->args.mapDrawer, row.withMapDrawer ? mapDrawer : CRefPtr<CDrawer>()) << row.frame;
        EXPECT_EQ(frame->args.drawerOption, row.option) << row.frame;
        // Only the custom button bar receives the host pointer; every other frame gets null.
        EXPECT_EQ(frame->args.customButtonHost, frame->name == "custom button bar" ? &hostField : nullptr);
    }
    // With no banner built, the build posts no hide-panels event.
    EXPECT_TRUE(hideEventsWaiting(root).empty());
}

// A banner built at position 7, between the context menu and the custom button bar, comes with
// exactly one hide-panels event. That event has flag 2 and the banner's rect.
TEST_F(AppRoots, ARouteToRestoreAddsTheBannerAndOneHidePanelsEvent) {
    replaceEveryRoot();
    setEveryMapFactory();
    appWiring().frames.routeRestore = named("route restore banner");
    CRefPtr<CRootFrame> root = buildMapRoot();
    ASSERT_TRUE(root);
    const std::vector<CRefPtr<NamedFrame>> frames = children(root);
    ASSERT_EQ(frames.size(), mapRows.size());
    EXPECT_EQ(frames[7]->name, "route restore banner");
    const std::vector<HideEventWatcher::Seen> seen = hideEventsWaiting(root);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].mode, 2);
    const CRectF banner = layout.routeRestoreBanner();
    EXPECT_TRUE(seen[0].rect.x == banner.x && seen[0].rect.y == banner.y && seen[0].rect.width == banner.width &&
                seen[0].rect.height == banner.height);
}

// With every factory empty and the banner factory returning null, the map root has no children and
// posts no hide event. So empty factories are skipped, and a null banner adds no event.
TEST_F(AppRoots, NoBannerWhenThereIsNoRouteToRestore) {
    replaceEveryRoot();
    appWiring().frames = AppFrameFactories{};
    appWiring().frames.routeRestore = [](const AppFrameArgs&) { return CRefPtr<CFrame>(); };
    CRefPtr<CRootFrame> root = buildMapRoot();
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->firstChild());
    EXPECT_TRUE(hideEventsWaiting(root).empty());
}

// Roots 4, 5, 7, 9 and 15 each get the listed children in order and at the given rects. The route
// screen uses layout.routeProgress(), not the map screen's routeProgressStrip.
TEST_F(AppRoots, OtherScreensFramesHiddenScalersAndCurveEditor) {
    replaceEveryRoot();
    AppFrameFactories& f = appWiring().frames;
    f.keyboard = named("keyboard");
    f.mapScaler = named("map scaler");
    f.routingContextMenu = named("routing context menu");
    f.routeTab = named("route tab");
    f.routerInformer = named("route progress");
    f.curveEditor = named("curve editor");
    build_app_roots(*app, context());
    struct Row {
        const CClassInfo* root;
        std::vector<std::string> frames;
        std::vector<CRectF> rects;
    };
    const std::vector<Row> rows = {
        {&Root4::classInfo(), {"keyboard", "map scaler", "routing context menu"},
         {layout.keyboard(), layout.hiddenMapScaler(), layout.routingContextMenu()}},
        {&Root5::classInfo(), {"keyboard", "map scaler", "routing context menu"},
         {layout.keyboard(), layout.hiddenMapScaler(), layout.routingContextMenu()}},
        {&Root7::classInfo(), {"route tab", "route progress"}, {layout.routeTab(), layout.routeProgress()}},
        {&Root9::classInfo(), {"keyboard"}, {layout.keyboard()}},
        {&Root15::classInfo(), {"curve editor"}, {layout.curveEditor()}},
    };
    for (const Row& row : rows) {
        CRefPtr<CRootFrame> root = app->findRoot(row.root);
        ASSERT_TRUE(root) << row.root->name;
        const std::vector<CRefPtr<NamedFrame>> frames = children(root);
        ASSERT_EQ(frames.size(), row.frames.size()) << row.root->name;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i]->name, row.frames[i]);
            const CRectF r = frames[i]->getRect();
            EXPECT_TRUE(r.x == row.rects[i].x && r.y == row.rects[i].y && r.width == row.rects[i].width &&
                        r.height == row.rects[i].height)
                << row.frames[i];
            // The search and bookmark screens' scalers wait hidden for a show-frame event.
            EXPECT_EQ(frames[i]->isVisible(), row.frames[i] != "map scaler") << row.frames[i];
            if (row.frames[i] == "map scaler") {
                // These scalers get drawer option 0 and the map drawer, unlike the map screen's
                // scaler, which gets option 1.
                EXPECT_EQ(frames[i]->args.drawerOption, 0);
                EXPECT_EQ(frames[i]->args.mapDrawer, mapDrawer);
            }
        }
    }
}

// Only the machine class is replaced; the button's drawer class is looked up by its own name,
// which the last check reads back.
TEST_F(AppRoots, TheMenuButtonIsBuiltOnceItsMachineIsThere) {
    classes.replace("zozodi.fsm.mainmenu.button", &IdleMachine::classInfo());
    AppClassSource source = classes.source();
    AppFrameArgs args;
    args.rect = layout.menuButton();
    args.classes = &source;
    CRefPtr<CFrame> button = CreateMenuButton(args);
    ASSERT_TRUE(button);
    // The button's top edge sits at layout.yB.
    EXPECT_EQ(button->getRect().y, layout.yB);
    ASSERT_TRUE(button->getFSM());
    EXPECT_EQ(button->getFSM()->getClass(), &IdleMachine::classInfo());
    EXPECT_STREQ(button->getOwnDrawer()->getClass()->name, "zozodi.drawer.roundedrect.withtext");
}

}  // namespace
}  // namespace apptest
