// The map-opening screen's machine: its classes and table, the check that
// runs on every activation, the two text screens and the screen titles.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/map_open_fixture.h"
#include "platform/log.h"
#include "support/log_capture.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/host/CMapOpenDrawer.h"
#include "zozodi/host/CMapPropertiesDrawer.h"

namespace hosttest {
namespace {

const char* const stateKeys[] = {
    "zozodi.frame.state.check_map",      "zozodi.frame.state.not_found", "zozodi.frame.state.found",
    "zozodi.frame.state.map_properties", "zozodi.frame.state.opening",   "zozodi.frame.state.error_open",
};

// The event classes of the transition table.
const char* const tableEvents[] = {
    "zozodi.event.activateroot", "zozodi.event.open_map",      "zozodi.event.map_found",
    "zozodi.event.map_not_found", "zozodi.event.map_properties", "zozodi.event.deactivateroot",
    "zozodi.event.settings.back", "zozodi.event.error_open",   "zozodi.event.loadingstep",
};

std::vector<std::string> names(const CMapList& list) {
    std::vector<std::string> out;
    for (const CMapProperties& p : list) out.push_back(p.m_Name.str());
    return out;
}

TEST(MapOpenClasses, RegisteredUnderTheirKeysAndParents) {
    struct Case {
        const char* key;
        const char* parent;
    };
    const Case cases[] = {
        {"zozodi.map_open.root", "zozodi.frame.root"},
        {"zozodi.fsm.map_open", "zozodi.fsm.frame"},
        {"zozodi.frame.state.check_map", "zozodi.state.frame"},
        {"zozodi.frame.state.not_found", "zozodi.state.frame"},
        {"zozodi.frame.state.found", "zozodi.state.frame"},
        {"zozodi.frame.state.map_properties", "zozodi.state.frame"},
        {"zozodi.frame.state.opening", "zozodi.state.frame"},
        {"zozodi.frame.state.error_open", "zozodi.state.frame"},
        {"zozodi.map_open.drawer", "zozodi.drawer"},
        {"zozodi.map_properties.drawer", "zozodi.drawer"},
        {"zozodi.loading.drawer", "zozodi.drawer"},
        {"zozodi.event.map_not_found", "zozodi.event"},
        {"zozodi.event.map_found", "zozodi.event"},
        {"zozodi.event.map_properties", "zozodi.event"},
        {"zozodi.event.open_map", "zozodi.event"},
        {"zozodi.event.error_open", "zozodi.event"},
        {"zozodi.event.loadingstep", "zozodi.event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const CClassInfo* record = findClass(c.key);
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->parent());
        EXPECT_STREQ(record->parent()->name, c.parent);
        CRefPtr<CObject> object(BuildByName(c.key));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->getClass(), record);
        if (auto* event = queryAs<CEvent>(object.get())) {
            EXPECT_TRUE(event->isStateMachineEvent());
        }
    }
    // The shared instances: one object per class, posted again and again.
    CEvent* shared[] = {&map_not_found_event(), &map_found_event(), &map_properties_event(),
                        &open_map_event(),      &error_open_event(), &loading_step_event()};
    for (CEvent* event : shared) {
        SCOPED_TRACE(event->getClass()->name);
        EXPECT_TRUE(event->isStateMachineEvent());
    }
    EXPECT_EQ(&open_map_event(), &open_map_event());
    EXPECT_EQ(map_found_event().firstRun, 1);
    EXPECT_EQ(map_properties_event().firstRun, 1);
}

TEST_F(MapOpenScreenTest, InitialStateBuildsTheStatesAndTheTableInOrder) {
    navtest::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    EXPECT_EQ(current(), "zozodi.frame.state.check_map");

    // States in the order made, then the fifteen transitions in the table's order.
    std::vector<std::string> made;
    for (const std::string& line : log.lines()) {
        const std::string prefix = "CMapOpenFSM::getInitialState(): ";
        const size_t at = line.find(prefix);
        if (at != std::string::npos) made.push_back(line.substr(at + prefix.size()));
    }
    const std::vector<std::string> expected = {
        "state zozodi.frame.state.check_map",
        "state zozodi.frame.state.not_found",
        "state zozodi.frame.state.found",
        "state zozodi.frame.state.map_properties",
        "state zozodi.frame.state.opening",
        "state zozodi.frame.state.error_open",
        "zozodi.frame.state.check_map --zozodi.event.activateroot--> zozodi.frame.state.check_map",
        "zozodi.frame.state.check_map --zozodi.event.open_map--> zozodi.frame.state.opening",
        "zozodi.frame.state.check_map --zozodi.event.map_found--> zozodi.frame.state.found",
        "zozodi.frame.state.check_map --zozodi.event.map_not_found--> zozodi.frame.state.not_found",
        "zozodi.frame.state.found --zozodi.event.open_map--> zozodi.frame.state.opening",
        "zozodi.frame.state.found --zozodi.event.map_properties--> zozodi.frame.state.map_properties",
        "zozodi.frame.state.found --zozodi.event.deactivateroot--> zozodi.frame.state.check_map",
        "zozodi.frame.state.map_properties --zozodi.event.open_map--> zozodi.frame.state.opening",
        "zozodi.frame.state.map_properties --zozodi.event.settings.back--> zozodi.frame.state.found",
        "zozodi.frame.state.map_properties --zozodi.event.deactivateroot--> zozodi.frame.state.check_map",
        "zozodi.frame.state.not_found --zozodi.event.deactivateroot--> zozodi.frame.state.check_map",
        "zozodi.frame.state.opening --zozodi.event.error_open--> zozodi.frame.state.error_open",
        "zozodi.frame.state.opening --zozodi.event.loadingstep--> zozodi.frame.state.opening",
        "zozodi.frame.state.opening --zozodi.event.deactivateroot--> zozodi.frame.state.check_map",
        "zozodi.frame.state.error_open --zozodi.event.deactivateroot--> zozodi.frame.state.check_map",
        "zozodi.frame.state.error_open --zozodi.event.map_found--> zozodi.frame.state.found",
        "zozodi.frame.state.error_open --zozodi.event.map_not_found--> zozodi.frame.state.not_found",
    };
    EXPECT_EQ(made, expected);

    // The whole grid: every state against every event class of the table.
    // '-' is no transition; otherwise the index of the target state.
    const char* const grid[] = {
        // act open found none props deact back error step
        "0421-----",  // check_map
        "-----0---",  // not_found
        "-4--30---",  // found
        "-4---02--",  // map_properties
        "-----0-54",  // opening
        "--21-0---",  // error_open
    };
    for (int from = 0; from < CMapOpenFSM::stateCount; ++from) {
        ASSERT_TRUE(fsm->state(from));
        EXPECT_STREQ(fsm->state(from)->getClass()->name, stateKeys[from]);
        for (int e = 0; e < 9; ++e) {
            SCOPED_TRACE(std::string(stateKeys[from]) + " " + tableEvents[e]);
            CFSMState* target = fsm->transitionTarget(fsm->state(from), findClass(tableEvents[e]));
            if (grid[from][e] == '-')
                EXPECT_EQ(target, nullptr);
            else
                EXPECT_EQ(target, fsm->state(grid[from][e] - '0'));
        }
    }
    // Installed for the table's nine classes, and the show-frame and
    // keyboard events every frame machine takes.
    EXPECT_EQ(root->queue().classCount(), 11);

    // Drawers: the two text screens in the language of now, the pages.
    CRefPtr<CTextScreenDrawer> noMaps = drawerOf<CTextScreenDrawer>(notFound);
    ASSERT_TRUE(noMaps);
    EXPECT_EQ(noMaps->caption().str(), "T_ID_MAPS_NOT_FOUND");
    EXPECT_EQ(noMaps->text().str(), "T_ID_TAP_SCREEN");
    CRefPtr<CTextScreenDrawer> failed = drawerOf<CTextScreenDrawer>(errorOpen);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->caption().str(), "T_ID_COULD_NOT_OPEN_MAP");
    EXPECT_TRUE(failed->text().empty());
    EXPECT_TRUE(drawerOf<CMapOpenDrawer>(found));
    EXPECT_TRUE(drawerOf<CMapPropertiesDrawer>(mapProperties));
    EXPECT_TRUE(fsm->state(opening)->getStateDrawer());
    EXPECT_TRUE(fsm->state(checkMap)->getStateDrawer().isNull());
}

TEST_F(MapOpenScreenTest, FirstActivationOpensTheRememberedMapWhereverItWasMoved) {
    struct Case {
        const char* stored;       // relative to the program folder, "" for empty
        const char* lies;         // where the file is, "" for nowhere
        const char* expected;     // the path opened and stored afterwards
    };
    const Case cases[] = {
        {"elsewhere/town.ndb", "elsewhere/town.ndb", "elsewhere/town.ndb"},
        {"gone/town.ndb", "maps/town.ndb", "maps/town.ndb"},
        {"gone/town.ndb", "town.ndb", "town.ndb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lies);
        std::filesystem::remove_all(tmp.path() / "maps");
        std::filesystem::create_directories(tmp.path() / "maps");
        std::filesystem::remove(tmp.path() / "town.ndb");
        std::filesystem::remove_all(tmp.path() / "elsewhere");
        tmp.write(c.lies, "not read by the check");
        tmp.write("maps/other.ndb", "unreadable, but a map file");
        const std::string stored = devicePath(c.stored);
        remembered().setPath(CString(stored.c_str()));

        ASSERT_NO_FATAL_FAILURE(makeScreen());
        activate();
        EXPECT_EQ(current(), "zozodi.frame.state.opening");
        const std::string expected = devicePath(c.expected);
        EXPECT_EQ(CPath(remembered().m_Path.get()).str(), CPath(expected.c_str()).str());
        EXPECT_EQ(open_map_event().path.str(), remembered().m_Path.get().str());
        EXPECT_EQ(stateAs<COpeningState>(opening)->m_pPath.str(), remembered().m_Path.get().str());
        EXPECT_EQ(stateAs<CCheckMapState>(checkMap)->m_bFirstCheck, 0);

        // The second activation never opens by itself: the list.
        deactivate();
        EXPECT_EQ(current(), "zozodi.frame.state.check_map");
        activate();
        EXPECT_EQ(current(), "zozodi.frame.state.found");
        EXPECT_EQ(stateAs<CMapFoundState>(found)->m_bFirstRun, 0);
        root.reset();
    }
}

// A remote-control client opened the map before the screen's first check:
// it is the remembered map, and the screen keeps it open.
TEST_F(MapOpenScreenTest, FirstActivationKeepsTheMapAClientOpenedMeanwhile) {
    writeNamedMap("maps/town.ndb", "Town", "Город");
    remembered().setPath(CString(devicePath("maps/town.ndb").c_str()));
    navcore::exchange_map_opened(1);
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    activate();
    EXPECT_EQ(current(), "zozodi.frame.state.check_map");
    EXPECT_EQ(appLog->keys, (std::vector<std::string>{"changeroot 1 zozodi.root.navcore"}));
    EXPECT_EQ(stateAs<CCheckMapState>(checkMap)->m_bFirstCheck, 0);
    EXPECT_TRUE(gate->pathsSoFar().empty());

    // Later checks show the list, as after an opening.
    navcore::exchange_map_opened(0);
    deactivate();
    activate();
    EXPECT_EQ(current(), "zozodi.frame.state.found");
    EXPECT_TRUE(gate->pathsSoFar().empty());
}

TEST_F(MapOpenScreenTest, WithoutARememberedMapTheFirstListIsTheFirstRunOne) {
    writeNamedMap("maps/b.ndb", "Bravo", "Браво");
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    for (const char* stored : {"", "nowhere/x.ndb"}) {
        SCOPED_TRACE(stored);
        const std::string path = *stored ? devicePath(stored) : std::string();
        remembered().setPath(CString(path.c_str()));
        ASSERT_NO_FATAL_FAILURE(makeScreen());
        activate();
        EXPECT_EQ(current(), "zozodi.frame.state.found");
        EXPECT_EQ(stateAs<CMapFoundState>(found)->m_bFirstRun, 1);
        CRefPtr<CMapOpenDrawer> list = drawerOf<CMapOpenDrawer>(found);
        EXPECT_TRUE(list->firstRun());
        EXPECT_EQ(names(list->maps()), (std::vector<std::string>{"Alpha", "Bravo"}));
        EXPECT_EQ(remembered().m_Path.get().str(), path);  // nothing to correct

        deactivate();
        activate();
        EXPECT_EQ(current(), "zozodi.frame.state.found");
        EXPECT_EQ(stateAs<CMapFoundState>(found)->m_bFirstRun, 0);
        EXPECT_FALSE(list->firstRun());
        root.reset();
    }
}

TEST_F(MapOpenScreenTest, AnEmptyMapsFolderShowsTheNoMapsScreen) {
    remembered().setPath(CString(devicePath("nowhere/x.ndb").c_str()));
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    activate();
    EXPECT_EQ(current(), "zozodi.frame.state.not_found");
    deactivate();
    activate();
    EXPECT_EQ(current(), "zozodi.frame.state.not_found");
}

TEST_F(MapOpenScreenTest, ALanguageChangeRebuildsTheListOverTheSameFiles) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    activate();
    CRefPtr<CMapOpenDrawer> list = drawerOf<CMapOpenDrawer>(found);
    EXPECT_EQ(names(list->maps()), (std::vector<std::string>{"Alpha"}));
    deactivate();
    EXPECT_FALSE(fsm->mapsDirty());

    CStrResMgr::instance().setLanguage(languageIndex("ru_RU"));
    EXPECT_TRUE(fsm->mapsDirty());
    activate();
    EXPECT_FALSE(fsm->mapsDirty());
    EXPECT_EQ(names(list->maps()), (std::vector<std::string>{"Альфа"}));

    // A machine that is gone hears no more language changes.
    root.reset();
    CStrResMgr::instance().setLanguage(languageIndex("en_US"));
}

TEST_F(MapOpenScreenTest, EventsWithoutATransitionChangeNothingButTheCheckRunsAgain) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    ASSERT_NO_FATAL_FAILURE(makeScreen());

    // In check_map any table event without a transition runs the check.
    loading_step_event().setDelay(0, 0);  // due at once, whatever posted it before
    for (CEvent* event : std::initializer_list<CEvent*>{&map_properties_event(), &error_open_event(),
                                                        &loading_step_event()}) {
        SCOPED_TRACE(event->getClass()->name);
        ASSERT_EQ(current(), "zozodi.frame.state.check_map");
        post(*event);
        EXPECT_EQ(current(), "zozodi.frame.state.found");
        deactivate();
    }

    // Elsewhere they change nothing: not the state, not the titles, and
    // nothing is posted.
    CRefPtr<CEvent> back(new CSettingsBackEvent());
    struct Case {
        int state;
        std::vector<CRefPtr<CEvent>> events;
    };
    std::vector<Case> cases = {
        {found,
         {activate_root_event(), CRefPtr<CEvent>(&map_found_event()), CRefPtr<CEvent>(&map_not_found_event()), back,
          CRefPtr<CEvent>(&error_open_event()), CRefPtr<CEvent>(&loading_step_event())}},
        {mapProperties,
         {activate_root_event(), CRefPtr<CEvent>(&map_found_event()), CRefPtr<CEvent>(&map_not_found_event()),
          CRefPtr<CEvent>(&map_properties_event()), CRefPtr<CEvent>(&error_open_event())}},
        {opening,
         {activate_root_event(), CRefPtr<CEvent>(&open_map_event()), CRefPtr<CEvent>(&map_found_event()), back}},
        {errorOpen,
         {activate_root_event(), CRefPtr<CEvent>(&open_map_event()), CRefPtr<CEvent>(&error_open_event()), back}},
    };
    for (const Case& c : cases) {
        // Into the state: the list, its first map's page, Open, a failure.
        activate();
        ASSERT_EQ(current(), "zozodi.frame.state.found");
        if (c.state >= mapProperties) {
            CMapPropertiesEvent& chosen = map_properties_event();
            chosen.map = &drawerOf<CMapOpenDrawer>(found)->maps()[0];
            chosen.firstRun = 0;
            post(chosen);
        }
        if (c.state >= opening) {
            open_map_event().path = CString("\\somewhere\\a.ndb");
            post(open_map_event());
        }
        if (c.state >= errorOpen) post(error_open_event());
        ASSERT_EQ(current(), stateKeys[c.state]);
        const CString caption = screen_caption();
        for (const CRefPtr<CEvent>& event : c.events) {
            SCOPED_TRACE(std::string(stateKeys[c.state]) + " " + event->getClass()->name);
            post(event);
            EXPECT_EQ(current(), stateKeys[c.state]);
            EXPECT_EQ(screen_caption(), caption);
        }
        deactivate();
    }
    root.reset();

    // The no-maps screen likewise.
    std::filesystem::remove(tmp.path() / "maps/a.ndb");
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    activate();
    for (const CRefPtr<CEvent>& event : {activate_root_event(), CRefPtr<CEvent>(&open_map_event()), back}) {
        post(event);
        EXPECT_EQ(current(), "zozodi.frame.state.not_found");
    }
    EXPECT_TRUE(appLog->keys.empty());
}

TEST_F(MapOpenScreenTest, ATapOnTheNoMapsScreenClosesTheApplication) {
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    activate();
    ASSERT_EQ(current(), "zozodi.frame.state.not_found");

    // A release without a press does nothing.
    EXPECT_FALSE(mouse(2));
    settle();
    EXPECT_TRUE(appLog->keys.empty());
    // A press takes the pointer; the release closes.
    EXPECT_TRUE(mouse(1));
    settle();
    EXPECT_TRUE(appLog->keys.empty());
    EXPECT_EQ(root->captureFrame(), root.get());
    EXPECT_FALSE(mouse(3));  // moves are not handled
    EXPECT_TRUE(mouse(2, {5, 5}));
    settle();
    EXPECT_EQ(appLog->keys, (std::vector<std::string>{"zozodi.event.closeapp"}));
    EXPECT_EQ(root->captureFrame(), nullptr);
}

TEST_F(MapOpenScreenTest, TheErrorScreenShowsTheFailuresTextsOrTheDefault) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    CRefPtr<CTextScreenDrawer> drawer = drawerOf<CTextScreenDrawer>(errorOpen);
    struct Case {
        const char* caption;
        const char* text;
        const char* shownCaption;
        const char* shownText;
    };
    const Case cases[] = {
        {"", "", "T_ID_COULD_NOT_OPEN_MAP", ""},
        {"a.ndb: damaged", "T_ID_REINSTALL_MAP", "a.ndb: damaged", "T_ID_REINSTALL_MAP"},
        {"", "left over", "T_ID_COULD_NOT_OPEN_MAP", ""},  // after a failure with texts
        {"only a caption", "", "only a caption", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownCaption);
        activate();
        open_map_event().path = CString("\\x.ndb");
        post(open_map_event());
        ASSERT_EQ(current(), "zozodi.frame.state.opening");
        error_open_event().caption = CString(c.caption);
        error_open_event().text = CString(c.text);
        post(error_open_event());
        ASSERT_EQ(current(), "zozodi.frame.state.error_open");
        EXPECT_EQ(drawer->caption().str(), c.shownCaption);
        EXPECT_EQ(drawer->text().str(), c.shownText);
        deactivate();
    }
    error_open_event().caption.clear();
    error_open_event().text.clear();
}

// A failed opening never locks the user out: the remembered map that
// failed is forgotten (the next start does not open it again), and a tap
// on the error screen shows the list, or says that there are no maps.
TEST_F(MapOpenScreenTest, AFailedRememberedMapIsForgottenAndATapShowsTheList) {
    const std::string other = writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    // Outside "maps", so that the list never counts it.
    const CString failed = CString(devicePath("b.bin").c_str());
    tmp.write("b.bin", "not a map");
    const struct {
        const char* what;
        CString path;  // the opening that fails
        bool mapsLeft;
    } cases[] = {
        {"the remembered map", failed, true},
        {"another map", CString(other.c_str()), true},
        {"the remembered map, the last one", failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.mapsLeft) std::filesystem::remove(tmp.path() / "maps/a.ndb");
        remembered().setPath(failed);
        ASSERT_NO_FATAL_FAILURE(makeScreen());
        activate();
        ASSERT_EQ(current(), "zozodi.frame.state.opening");
        open_map_event().path = c.path;
        post(open_map_event());
        error_open_event().path = c.path;
        post(error_open_event());
        ASSERT_EQ(current(), "zozodi.frame.state.error_open");
        EXPECT_EQ(remembered().m_Path.get().empty(), c.path == failed);
        EXPECT_FALSE(mouse(2));  // a release without a press does nothing
        EXPECT_TRUE(mouse(1));
        EXPECT_TRUE(mouse(2, {5, 5}));
        settle();
        EXPECT_EQ(current(), c.mapsLeft ? "zozodi.frame.state.found" : "zozodi.frame.state.not_found");
        EXPECT_TRUE(appLog->keys.empty()) << "the application goes on";
        deactivate();
        root.reset();
        // Past the check the forgotten map opens by itself no more.
        if (c.path == failed && c.mapsLeft) {
            ASSERT_NO_FATAL_FAILURE(makeScreen());
            activate();
            EXPECT_EQ(current(), "zozodi.frame.state.found");
            deactivate();
            root.reset();
        }
    }
    error_open_event().path.clear();
}

TEST_F(MapOpenScreenTest, TitlesFollowTheTableAndAnOpeningLeavesThePathAsItWas) {
    writeNamedMap("maps/a.ndb", "Alpha", "Альфа");
    const std::string caller = callerTitle;
    // A caption ends with the blank of its last separator.
    const auto caption = [] {
        std::string text = screen_caption().str();
        EXPECT_TRUE(!text.empty() && text.back() == ' ') << text;
        if (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    for (bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun ? "first run" : "normal");
        ASSERT_NO_FATAL_FAILURE(makeScreen());
        if (!firstRun) {
            // Past the first check: the list in normal mode. Leaving the
            // first-run list otherwise than by Exit leaves its first title.
            activate();
            deactivate();
            EXPECT_EQ(caption(), caller + " / T_ID_FIRST_RUN");
            pop_screen_title();
        }
        activate();
        const std::string list = firstRun ? caller + " / T_ID_FIRST_RUN / T_ID_SELECT_MAP" : caller + " / T_ID_SELECT_MAP";
        EXPECT_EQ(caption(), list);

        // The properties page and Back: no title pushed again.
        CMapPropertiesEvent& chosen = map_properties_event();
        chosen.map = &drawerOf<CMapOpenDrawer>(found)->maps()[0];
        chosen.firstRun = firstRun ? 1 : 0;
        post(chosen);
        EXPECT_EQ(caption(), list + " / T_ID_MAP_PROPERTIES");
        EXPECT_EQ(stateAs<CMapPropertiesState>(mapProperties)->m_pSelectedMap, chosen.map);
        EXPECT_EQ(drawerOf<CMapPropertiesDrawer>(mapProperties)->selectedMap(), chosen.map);
        EXPECT_EQ(drawerOf<CMapPropertiesDrawer>(mapProperties)->firstRun(), firstRun);
        post(CRefPtr<CEvent>(new CSettingsBackEvent()));
        EXPECT_EQ(current(), "zozodi.frame.state.found");
        EXPECT_EQ(caption(), list);

        // Again, and Open: two titles go in first-run mode, one otherwise;
        // the root's deactivation after the opening takes the rest. (The
        // list page copied the list again when it came back.)
        chosen.map = &drawerOf<CMapOpenDrawer>(found)->maps()[0];
        post(chosen);
        open_map_event().path = chosen.map->m_Path;
        post(open_map_event());
        EXPECT_EQ(current(), "zozodi.frame.state.opening");
        EXPECT_EQ(caption(), firstRun ? caller + " / T_ID_FIRST_RUN" : caller + " / T_ID_SELECT_MAP");
        deactivate();
        EXPECT_EQ(caption(), caller);

        // Leaving from the properties page pops its title and one more.
        activate();
        chosen.map = &drawerOf<CMapOpenDrawer>(found)->maps()[0];
        post(chosen);
        deactivate();
        EXPECT_EQ(caption(), caller);
        root.reset();
    }
}

}  // namespace
}  // namespace hosttest
