// The settings screen: the catalogue of further pages (which entries, in
// which order, left out when their classes are missing, built once), the
// machine's transitions row by row and per entry, and leaving the root from
// any page.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/page_machine.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/locationscreens/GpsTimeSyncPage.h"
#include "zozodi/online/CJamSettingsMainState.h"
#include "zozodi/online/JamSettingsEvents.h"
#include "zozodi/route/RouteSettings.h"
#include "zozodi/routescreens/CRouteSettingsPage.h"
#include "zozodi/routescreens/RouteSettingsEvents.h"
#include "zozodi/settings/CDeviceSelectPage.h"
#include "zozodi/settings/CListDrawer.h"
#include "zozodi/settings/CMainMenuScreen.h"
#include "zozodi/settings/CMenuListState.h"
#include "zozodi/settings/CQuitDialog.h"
#include "zozodi/settings/CSettingsApplyPage.h"
#include "zozodi/settings/CSettingsLanguagesPage.h"
#include "zozodi/settings/CSettingsListState.h"
#include "zozodi/settings/CSettingsMainPage.h"
#include "zozodi/settings/CSettingsScreen.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPages.h"

namespace settingstest {
namespace {

// Stand-ins for the screens other libraries bring: the auto-scale root and
// the route settings page with its events.
class StandInAutoScaleRoot : public CRootFrame {
    // Registered under a test key; standIns() returns it when the catalogue asks for the
    // auto-scale root's key.
    ZOZODI_CLASS(StandInAutoScaleRoot)
};
ZOZODI_REGISTER_CLASS(StandInAutoScaleRoot, CRootFrame, "zozodi.test.settings.autoscaleroot")

// Pushes its caption on entry and takes it off when left, as pages do.
class StandInRoutePage : public CFrameState {
    ZOZODI_CLASS(StandInRoutePage)
public:
    // Each enter pushes one caption and each leave pops it, so the caption-depth checks balance
    // when the root is left from this page.
    void enter(CRefPtr<CEvent>&) override { push_screen_title(CString("T_ID_ROUTE")); }
    void leave(CRefPtr<CEvent>&) override { pop_screen_title(); }
    // Re-entering keeps the caption already pushed, so the depth does not grow.
    void onReenter(CRefPtr<CEvent>&) override {}
};
ZOZODI_REGISTER_CLASS(StandInRoutePage, CFrameState, "zozodi.test.settings.routepage")

class StandInRouteDrawer : public CDrawer {
    ZOZODI_CLASS(StandInRouteDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
};
ZOZODI_REGISTER_CLASS(StandInRouteDrawer, CDrawer, "zozodi.test.settings.routedrawer")

class StandInRouteEvent : public CEvent {
    ZOZODI_CLASS(StandInRouteEvent)
public:
    // flagStateMachine is set in the constructor, so every instance is posted already marked as a
    // state-machine event.
    StandInRouteEvent() { m_Flags |= flagStateMachine; }
};
ZOZODI_REGISTER_CLASS(StandInRouteEvent, CEvent, "zozodi.test.settings.routeevent")

class StandInRouteUpdateEvent : public CEvent {
    ZOZODI_CLASS(StandInRouteUpdateEvent)
public:
    StandInRouteUpdateEvent() { m_Flags |= flagStateMachine; }
};
ZOZODI_REGISTER_CLASS(StandInRouteUpdateEvent, CEvent, "zozodi.test.settings.routeupdate")

const std::map<std::string, const CClassInfo*>& standIns() {
    // Keyed by the names the settings code looks up. The class source checks this map before the
    // registry, so these keys resolve to the test's classes.
    static const std::map<std::string, const CClassInfo*> classes = {
        {"zozodi.root.autoscale", &StandInAutoScaleRoot::classInfo()},
        {"zozodi.state.settings.route", &StandInRoutePage::classInfo()},
        {"zozodi.drawer.settings.route", &StandInRouteDrawer::classInfo()},
        {"zozodi.event.settings.route", &StandInRouteEvent::classInfo()},
        {"zozodi.event.settings.route.update", &StandInRouteUpdateEvent::classInfo()},
    };
    return classes;
}

// The catalogue's text ids, in catalogue order, for comparing against kPartOrder.
std::vector<std::string> textIds(const CSettingsListItems& pages) {
    std::vector<std::string> ids;
    for (const CSettingsListItem& item : pages) ids.push_back(item.m_TextId.c_str());
    return ids;
}

class SettingsScreen : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        // The profile is pointed at device.db before anything reads it. The class source is then
        // set and the cached catalogue cleared, so each test builds its own.
        CProfile::instance().Init(CPath("device.db"));
        useClasses();
        settings_pages().clear();
    }
    void TearDown() override {
        // The root lets go of the machine before the fixture drops it. The catalogue and class
        // source are then reset, so the next test starts from an empty cache and the default
        // lookup.
        if (root) root->setFSM(nullptr);
        fsm.reset();
        settings_pages().clear();
        set_settings_class_source(nullptr);
        PageMachineTest::TearDown();
        config.reset();
    }
    // The registry with the stand-ins, less the keys in `missing`.
    void useClasses(std::set<std::string> missing = {}) {
        // The set is captured by value, so the lambda keeps it after this call returns. A key in
        // the set resolves to nullptr; any other key resolves to the test's class if there is one,
        // otherwise to findClass.
        set_settings_class_source([missing](const char* key) -> const CClassInfo* {
            if (missing.count(key)) return nullptr;
            const auto standIn = standIns().find(key);
            return standIn != standIns().end() ? standIn->second : findClass(key);
        });
    }
    void listDevices() {
        // One device list is written and loaded. With a CDeviceConfig present the catalogue gains
        // T_ID_DEVICE_SELECTION; with config reset it does not.
        folder.write("units.devicedb", R"({"Devices": {"": {"plain": {}}}})");
        config = std::make_unique<CDeviceConfig>();
        config->init(CPath(folder.str().c_str()), CString());
    }
    void buildScreen() {
        // Root and machine are built from their registered names. main is the state the machine
        // starts in, which the transition test checks is a CSettingsMainState.
        assignCast(root, BuildByName("zozodi.root.settings.main"));
        ASSERT_TRUE(root);
        root->setRect(kScreen);
        assignCast(fsm, createFSM(findClass("zozodi.fsm.settings.main")));
        ASSERT_TRUE(fsm);
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
        app->app().addRoot(root);
        main = fsm->currentState();
    }
    // Asks the machine's table where an event class leads from a state; nullptr means the event
    // has no transition there.
    CFSMState* to(CFSMState* from, const CClassInfo* event) const { return fsm->transitionTarget(from, event); }
    // The page the list opens for an entry.
    CFSMState* pageOf(const char* textId) const {
        // The first entry with this text id and an event decides. Its event's class is looked up
        // from the list state, since entry pages open from the list.
        for (const CSettingsListItem& item : settings_pages())
            if (item.m_TextId == textId && item.m_Event) return to(list(), item.m_Event->getClass());
        return nullptr;
    }
    // The list state is where the open-list event leads from main.
    CFSMState* list() const { return to(main, &CSettingsOpenListEvent::classInfo()); }

    std::unique_ptr<CDeviceConfig> config;
    CRefPtr<CSettingsFSM> fsm;
    CFSMState* main = nullptr;
};

// The full catalogue, in order, with devices listed and every class present; each case below
// removes entries from it.
const std::vector<std::string> kPartOrder = {
    "T_ID_AUTO_SCALE",          "T_ID_SCREEN_SIZE",   "T_ID_DEVICE_SELECTION",
    "T_ID_GPS_TIME_SYNC",       "T_ID_ROUTE_COLOR",   "T_ID_MAP_ICON_SET_SETTINGS",
    "T_ID_VOICE_GUIDANCE_SET_SETTINGS", "T_ID_CONNECTION_SETTING", "T_ID_RESET_SETTINGS",
    "T_ID_ONLINE"};

// Drops the listed ids and keeps the rest in order. For example, removing T_ID_DEVICE_SELECTION
// leaves nine ids, with T_ID_SCREEN_SIZE followed directly by T_ID_GPS_TIME_SYNC.
std::vector<std::string> without(std::vector<std::string> ids, const std::set<std::string>& gone) {
    std::erase_if(ids, [&](const std::string& id) { return gone.count(id) > 0; });
    return ids;
}

// Each row pairs a device setup and the keys the class source withholds with the entries expected
// to vanish. Withholding a drawer alone drops its entry, as the route-colour row shows, and
// withholding the sub-menu root drops T_ID_ONLINE.
TEST_F(SettingsScreen, TheCatalogueFollowsTheDevicesAndLeavesOutPagesWithoutClasses) {
    const struct {
        const char* name;
        bool devices;
        std::set<std::string> missingKeys;
        std::set<std::string> goneEntries;
    } cases[] = {
        {"no devices", false, {}, {"T_ID_DEVICE_SELECTION"}},
        {"devices", true, {}, {}},
        {"no auto-scale root", true, {"zozodi.root.autoscale"}, {"T_ID_AUTO_SCALE"}},
        {"no route colour drawer", false, {"zozodi.drawer.settings.routecolor"},
         {"T_ID_DEVICE_SELECTION", "T_ID_ROUTE_COLOR"}},
        {"no reset page, no sub-menu", true, {"zozodi.state.settings.reset", "zozodi.root.menu_sub_list"},
         {"T_ID_RESET_SETTINGS", "T_ID_ONLINE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // config is reset for rows without devices, so a device list from an earlier row does not
        // carry over.
        if (c.devices) listDevices(); else config.reset();
        useClasses(c.missingKeys);
        CSettingsListItems pages;
        build_settings_pages(pages);
        EXPECT_EQ(textIds(pages), without(kPartOrder, c.goneEntries));
    }
    listDevices();
    useClasses();
    CSettingsListItems pages;
    build_settings_pages(pages);
    // With devices listed and all classes present, all ten entries exist, so the indices below
    // line up with kPartOrder.
    ASSERT_EQ(pages.size(), 10u);
    // Roots are entered (the auto-scale screen in 3D, flag 1), pages shown
    // in this screen.
    EXPECT_EQ(pages[0].m_ActionKind, 1);
    EXPECT_EQ(pages[0].m_RootClass, &StandInAutoScaleRoot::classInfo());
    auto* autoScale = queryAs<CAutoScaleEvent>(pages[0].m_Event.get());
    ASSERT_NE(autoScale, nullptr);
    EXPECT_EQ(autoScale->m_Flag, 1);
    EXPECT_EQ(pages[9].m_ActionKind, 1);
    EXPECT_STREQ(pages[9].m_RootClass->name, "zozodi.root.menu_sub_list");
    EXPECT_FALSE(pages[9].m_Event);
    // Entries 1 to 8 are pages with an opening event and a state class. Of these, only entry 8,
    // T_ID_RESET_SETTINGS, has no drawer.
    for (size_t i = 1; i < 9; ++i) {
        EXPECT_EQ(pages[i].m_ActionKind, 5) << pages[i].m_TextId.c_str();
        EXPECT_TRUE(pages[i].m_Event && pages[i].m_StateClass) << pages[i].m_TextId.c_str();
        EXPECT_EQ(pages[i].m_DrawerClass == nullptr, i == 8) << pages[i].m_TextId.c_str();
    }
    // The colliding keys: the entries hold the pages' own records.
    EXPECT_EQ(pages[2].m_StateClass, &CDeviceSelectState::classInfo());
    // findClass by the same name returns a different record, so a lookup by name would not reach
    // the entry's page.
    EXPECT_NE(pages[2].m_StateClass, findClass(pages[2].m_StateClass->name));
    EXPECT_EQ(pages[3].m_StateClass, &CGpsTimeSyncState::classInfo());
    EXPECT_NE(pages[3].m_StateClass, findClass(pages[3].m_StateClass->name));
}

TEST_F(SettingsScreen, TheCatalogueIsBuiltOnceOnFirstUse) {
    // SetUp cleared the cache and no devices are listed, so this first call builds the catalogue
    // without device selection.
    CSettingsListItems& first = settings_pages();
    ASSERT_FALSE(first.empty());
    const CSettingsListItem* entries = first.data();
    const CEvent* event = first[1].m_Event.get();
    listDevices();  // a device list now would add an entry to a new build
    CSettingsListItems& second = settings_pages();
    // Same vector, same storage and same event object: the second call returns the cached build
    // and ignores the new device list.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.data(), entries);
    EXPECT_EQ(second[1].m_Event.get(), event);
    EXPECT_EQ(textIds(second), without(kPartOrder, {"T_ID_DEVICE_SELECTION"}));
}

TEST_F(SettingsScreen, TheFixedTransitionsRowByRow) {
    // Each state is resolved once by following transitions and its type is checked; the table is
    // then checked row by row.
    buildScreen();
    ASSERT_TRUE(queryAs<CSettingsMainState>(main));
    CFSMState* languages = to(main, &CSettingsLanguagesEvent::classInfo());
    CFSMState* jams = to(main, &CJamSettingsEvent::classInfo());
    CFSMState* route = to(main, &StandInRouteEvent::classInfo());
    CFSMState* settingsList = list();
    // The apply state is reached from an entry page, here route colour's, and the closing state by
    // a quit from apply.
    CFSMState* apply = to(pageOf("T_ID_ROUTE_COLOR"), &CSettingsApplyEvent::classInfo());
    CFSMState* closing = to(apply, &CQuitEvent::classInfo());
    ASSERT_TRUE(queryAs<CSettingsLanguagesState>(languages));
    ASSERT_TRUE(queryAs<CJamSettingsMainState>(jams));
    ASSERT_TRUE(queryAs<StandInRoutePage>(route));
    ASSERT_TRUE(queryAs<CSettingsListState>(settingsList));
    ASSERT_TRUE(queryAs<CSettingsApplyState>(apply));
    ASSERT_TRUE(queryAs<CQuitMainState>(closing));
    // The route page and the closing state each come with their own drawer.
    EXPECT_TRUE(queryAs<StandInRouteDrawer>(queryAs<CFrameState>(route)->getStateDrawer().get()));
    EXPECT_TRUE(queryAs<CQuitProgressDrawer>(queryAs<CFrameState>(closing)->getStateDrawer().get()));
    const CClassInfo* activate = &CActivateRootEvent::classInfo();
    const CClassInfo* deactivate = &CDeactivateRootEvent::classInfo();
    const CClassInfo* back = &CSettingsBackEvent::classInfo();
    const struct {
        CFSMState* from;
        const CClassInfo* event;
        CFSMState* to;
    } rows[] = {
        {main, activate, main},
        {main, deactivate, main},
        {main, &CSettingsLanguagesEvent::classInfo(), languages},
        {main, &CJamSettingsEvent::classInfo(), jams},
        {main, &StandInRouteEvent::classInfo(), route},
        {main, &CSettingsOpenListEvent::classInfo(), settingsList},
        {languages, &CSettingsLanguagesEvent::classInfo(), main},
        {languages, deactivate, main},
        {jams, back, main},
        {jams, &CJamSettingsUpdateEvent::classInfo(), jams},
        {jams, &CJamLightUpdateEvent::classInfo(), jams},
        {jams, deactivate, main},
        {route, back, main},
        {route, &StandInRouteUpdateEvent::classInfo(), route},
        {route, deactivate, main},
        {settingsList, back, main},
        {settingsList, deactivate, main},
        {apply, back, settingsList},
        {apply, deactivate, main},
        {apply, &CQuitEvent::classInfo(), closing},
        {closing, deactivate, main},
    };
    // Activation and deactivation keep main. Each page returns to main on its closing event, Back
    // or root deactivation, and the update events keep their page. Apply goes back to the list on
    // Back.
    for (const auto& row : rows) EXPECT_EQ(to(row.from, row.event), row.to) << row.event->name;
    // Nothing else leaves the main page: a back re-enters it.
    EXPECT_EQ(to(main, back), nullptr);
}

TEST_F(SettingsScreen, EveryEntryPageOpensFromTheListAndLeadsBack) {
    listDevices();
    buildScreen();
    CFSMState* apply = nullptr;
    size_t pages = 0;
    // Root entries have no state class and are skipped; every entry with kind 5 must open a page
    // from the list.
    for (const CSettingsListItem& item : settings_pages()) {
        SCOPED_TRACE(item.m_TextId.c_str());
        if (item.m_ActionKind != 5) {
            EXPECT_EQ(item.m_StateClass, nullptr);
            continue;
        }
        ++pages;
        const CClassInfo* opening = item.m_Event->getClass();
        CFSMState* page = to(list(), opening);
        ASSERT_NE(page, nullptr);
        // The page's own class, not whatever its key finds.
        EXPECT_EQ(page->getClass(), item.m_StateClass);
        CDrawer* drawer = queryAs<CFrameState>(page)->getStateDrawer().get();
        if (item.m_DrawerClass)
            EXPECT_TRUE(drawer && drawer->getClass() == item.m_DrawerClass);
        else
            EXPECT_EQ(drawer, nullptr);
        // Re-posting the opening event stays on the page, and all pages share one apply state.
        // Back returns to the list, and deactivating the root returns to main.
        EXPECT_EQ(to(page, opening), page);
        if (!apply) apply = to(page, &CSettingsApplyEvent::classInfo());
        EXPECT_EQ(to(page, &CSettingsApplyEvent::classInfo()), apply);
        EXPECT_EQ(to(page, &CSettingsBackEvent::classInfo()), list());
        EXPECT_EQ(to(page, &CDeactivateRootEvent::classInfo()), main);
    }
    // With devices listed the catalogue has ten entries, two of them roots, which leaves eight
    // pages.
    EXPECT_EQ(pages, 8u);
    EXPECT_TRUE(queryAs<CSettingsApplyState>(apply));
}

TEST_F(SettingsScreen, OfTwoEntriesWithOneEventTheFirstOpens) {
    // This entry is appended to the built catalogue and reuses route colour's event class with the
    // reset page's state. The machine built afterwards still opens the route-colour page for that
    // event, from the earlier entry.
    settings_pages().emplace_back(CString("T_ID_RESET_SETTINGS"), 5, nullptr, CRefPtr<CEvent>(new CRouteColorEvent()),
                                  findClass("zozodi.state.settings.reset"), nullptr);
    buildScreen();
    EXPECT_STREQ(pageOf("T_ID_ROUTE_COLOR")->getClass()->name, "zozodi.state.settings.routecolor");
}

TEST_F(SettingsScreen, WithoutTheRoutePageTheRouteButtonChangesNothing) {
    // With the route page's key withheld, main has no route transition, and posting the route
    // event leaves the machine on main.
    useClasses({"zozodi.state.settings.route"});
    buildScreen();
    EXPECT_EQ(to(main, &StandInRouteEvent::classInfo()), nullptr);
    activate();
    post(CRefPtr<CEvent>(new StandInRouteEvent()));
    EXPECT_EQ(fsm->currentState(), main);
}

TEST_F(SettingsScreen, LeavingTheRootFromAnyPageReturnsToMainWithTheCaptionsAsBefore) {
    listDevices();
    buildScreen();
    struct Way {
        std::string name;
        std::vector<CRefPtr<CEvent>> events;
    };
    // Wraps a new event in a CRefPtr so the way lists below stay short.
    auto event = [](CEvent* e) { return CRefPtr<CEvent>(e); };
    // Each way is the event sequence that takes main to one page. Apply needs the list, an entry
    // page and then an apply event whose callback does nothing.
    std::vector<Way> ways = {
        {"languages", {event(new CSettingsLanguagesEvent())}},
        {"jams", {event(new CJamSettingsEvent())}},
        {"route", {event(new StandInRouteEvent())}},
        {"list", {event(new CSettingsOpenListEvent())}},
        {"apply", {event(new CSettingsOpenListEvent()), event(new CRouteColorEvent()),
                   event(new CSettingsApplyEvent([](int32_t) {}))}},
    };
    // Every entry page is added as another way, opened from the list with the entry's own event
    // object.
    for (const CSettingsListItem& item : settings_pages())
        if (item.m_ActionKind == 5)
            ways.push_back({item.m_TextId.c_str(), {event(new CSettingsOpenListEvent()), item.m_Event}});
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The depth is read before each way. Activation pushes one caption, and leaving from any
        // page must pop back to this depth.
        const size_t depth = screen_title_depth();
        activate();
        ASSERT_EQ(fsm->currentState(), main);
        EXPECT_EQ(screen_title_depth(), depth + 1);
        // Posting the way's events must move the machine off main; deactivating from there must
        // bring it back.
        for (const CRefPtr<CEvent>& e : way.events) post(e);
        EXPECT_NE(fsm->currentState(), main);
        deactivate();
        EXPECT_EQ(fsm->currentState(), main);
        EXPECT_EQ(screen_title_depth(), depth);
    }
}

// The route screens' own page (not the stand-in): the main page's route
// button and the root entered with the page's event both open it; a change
// made on it is applied when Back leaves it for the main page.
TEST_F(SettingsScreen, TheRoutePageOpensFromTheRouteButtonAndFromTheEntryArgument) {
    // With no class source, the route key finds the route screens' CRouteSettingsState and its
    // drawer rather than the test's page.
    set_settings_class_source(nullptr);
    // The page takes its rows from this list built on the profile. The pointer is set back to null
    // at the end, so no later test sees this local list.
    RouteSettingsList rows(*profile);
    set_route_settings_page_rows(&rows);
    buildScreen();
    CFSMState* route = to(main, &CRouteSettingsEvent::classInfo());
    ASSERT_TRUE(queryAs<CRouteSettingsState>(route));
    EXPECT_TRUE(queryAs<CRouteSettingsDrawer>(queryAs<CFrameState>(route)->getStateDrawer().get()));
    EXPECT_EQ(to(route, &CRouteSettingsUpdateEvent::classInfo()), route);
    auto* page = queryAs<CRouteSettingsState>(route);

    // Runs twice: once entering the root with a CRouteSettingsEvent as its argument, once tapping
    // the route area on the painted main page.
    for (const bool byArgument : {false, true}) {
        SCOPED_TRACE(byArgument ? "entered with the route event" : "route button");
        const size_t depth = screen_title_depth();
        if (byArgument) {
            app->app().enterRoot(&CSettingsRoot::classInfo(), CRefPtr<CEvent>(new CRouteSettingsEvent()));
        } else {
            activate();
            paint();
            auto* mainDrawer = queryAs<CSettingsMainDrawer>(queryAs<CFrameState>(main)->getStateDrawer().get());
            ASSERT_TRUE(mainDrawer && mainDrawer->laidOut());
            tap(centreOf(mainDrawer->area(CSettingsMainDrawer::routeArea)));
        }
        ASSERT_EQ(fsm->currentState(), route);
        // Two captions above the starting depth: main's and the route page's.
        EXPECT_EQ(screen_title_depth(), depth + 2);
        paint();
        ASSERT_TRUE(queryAs<CRouteSettingsDrawer>(page->getStateDrawer().get())->laidOut());
        // A step of the strategy, its update not yet back: Back applies it.
        const CRectF strategy =
            queryAs<CRouteSettingsDrawer>(page->getStateDrawer().get())->areaRect(CRouteSettingsDrawer::strategyArea);
        // Five sixths across the strategy area and halfway down; one press and release there steps
        // the strategy once.
        const CPointF right{strategy.x + strategy.width * 5 / 6, strategy.y + strategy.height / 2};
        root->dispatchMouse(1, right);
        root->dispatchMouse(2, right);
        EXPECT_EQ(page->pendingChanges(), 1);
        // Back leaves for main and applies the page's pending change on the way, so none stays
        // pending and one caption is popped.
        post(CRefPtr<CEvent>(new CSettingsBackEvent()));
        EXPECT_EQ(fsm->currentState(), main);
        EXPECT_EQ(page->pendingChanges(), 0);
        EXPECT_EQ(screen_title_depth(), depth + 1);
        deactivate();
        EXPECT_EQ(screen_title_depth(), depth);
    }
    set_route_settings_page_rows(nullptr);
}

// A language chosen on the settings screen's own pages: the main page's and
// the main menu's labels and the caption follow at once, and the choice is
// in the stored settings.
TEST_F(SettingsScreen, ALanguageChosenFromTheMainPageRelabelsTheScreensAndIsStored) {
    // The test starts in Russian and finds English's index among the loaded string resources.
    useLanguage("ru_RU");
    int english = -1;
    for (int i = 0; i < CStrResMgr::instance().count(); ++i)
        if (CStrResMgr::instance().localeId(i) == "en_US") english = i;
    ASSERT_GE(english, 0);
    // The main menu shown first, as in the program; entering the settings
    // screen from it suspends it.
    CRefPtr<CRootFrame> menuRoot;
    assignCast(menuRoot, BuildByName("zozodi.root.mainmenu"));
    ASSERT_TRUE(menuRoot);
    menuRoot->setRect(kScreen);
    CRefPtr<CFrameFSM> menuMachine;
    assignCast(menuMachine, createFSM(findClass("zozodi.fsm.mainmenu")));
    ASSERT_TRUE(menuMachine);
    menuRoot->setFSM(menuMachine);
    auto* menuPage = queryAs<CMenuListState>(menuMachine->currentFrameState());
    ASSERT_NE(menuPage, nullptr);
    auto* menu = queryAs<CListDrawer>(menuPage->getStateDrawer().get());
    ASSERT_NE(menu, nullptr);
    app->app().addRoot(menuRoot);
    app->app().enterRoot(&CMainMenuRoot::classInfo(), CRefPtr<CEvent>());
    {
        // One draw with a recording context comes before the menu's buttons are read.
        frametest::RecordingGraphContext gc;
        menuRoot->draw(gc, kScreen);
    }
    ASSERT_GT(menu->buttons().size(), 5u);
    EXPECT_EQ(menu->buttons()[5].label(), text("T_ID_SETTINGS"));
    // Button 5 shows the settings text in Russian, not the English word expected after the switch.
    EXPECT_NE(menu->buttons()[5].label().str(), "Settings");

    buildScreen();
    app->app().enterRoot(&CSettingsRoot::classInfo(), CRefPtr<CEvent>());
    ASSERT_EQ(fsm->currentState(), main);
    paint();
    auto* mainDrawer = queryAs<CSettingsMainDrawer>(queryAs<CFrameState>(main)->getStateDrawer().get());
    ASSERT_TRUE(mainDrawer && mainDrawer->laidOut());
    // The Russian label is kept to show that it changes after the switch.
    const CString russianLabel = mainDrawer->m_Languages.label();
    EXPECT_EQ(russianLabel, text("T_ID_LANGUAGES"));
    EXPECT_EQ(screen_caption(), text("T_ID_SETTINGS") + " ");

    tap(centreOf(mainDrawer->area(CSettingsMainDrawer::languagesArea)));
    auto* languages = queryAs<CSettingsLanguagesState>(fsm->currentState());
    ASSERT_NE(languages, nullptr);
    paint();
    auto* rows = queryAs<CSettingsLanguagesDrawer>(languages->getStateDrawer().get());
    ASSERT_NE(rows, nullptr);
    // Tapping the English row chooses it, and the machine returns to main.
    tap(centreOf(rows->rowRect(english)));

    EXPECT_EQ(fsm->currentState(), main);
    EXPECT_EQ(CStrResMgr::instance().current(), english);
    paint();
    // After a repaint, the same text id gives a different label, and the caption now reads in
    // English.
    EXPECT_EQ(mainDrawer->m_Languages.label(), text("T_ID_LANGUAGES"));
    EXPECT_NE(mainDrawer->m_Languages.label().str(), russianLabel.str());
    EXPECT_EQ(screen_caption(), text("T_ID_SETTINGS") + " ");
    EXPECT_EQ(screen_caption().str(), "Settings ");
    EXPECT_EQ(menu->buttons().at(5).label().str(), "Settings") << "the suspended menu's buttons relabelled";

    EXPECT_EQ(settings->getLanguage(), english);
    // The program's autosave writes the changed records; a new load reads them.
    ASSERT_TRUE(profile->saveAll());
    MainSettings reloaded(*profile);
    EXPECT_EQ(reloaded.getLanguage(), english);
    deactivate();
    // The menu root lets go of its machine before the locals are released.
    menuRoot->setFSM(nullptr);
}

}  // namespace
}  // namespace settingstest
