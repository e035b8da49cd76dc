// The registry of a program linked like the real one, beyond the list that
// class-census --check compares (tests/app/data/class-census.txt): keys that
// differ from a neighbour by a letter, the key two classes share, the class
// tree, and the shared objects the screens post again and again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CEvent.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/mapscreen/CAutoSwitchBrowse2DState.h"
#include "zozodi/mapscreen/CEmergingMenuFSM.h"
#include "zozodi/mapscreen/CJamPanel.h"
#include "zozodi/mapscreen/CMapScalerFSM.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/mapscreen/NavViewSettings.h"

namespace {

using namespace zozodi;

// Key -> pending, for the lines of the census that name the class found by name.
std::map<std::string, bool> censusKeys() {
    // The file path comes from the NAV_CLASS_CENSUS build macro; an unreadable file gives an empty
    // map, which the test below rejects.
    std::map<std::string, bool> keys;
    std::ifstream in(NAV_CLASS_CENSUS);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;
        // Everything from " -- " on is dropped, so only the key and its marks are left.
        line = line.substr(0, line.find(" -- "));
        std::istringstream fields(line);
        std::string key, mark;
        bool pending = false, recordOnly = false;
        fields >> key;
        // Every field after the key is a mark; only "pending" and "record-only" count, and any
        // others are ignored.
        while (fields >> mark) {
            pending = pending || mark == "pending";
            recordOnly = recordOnly || mark == "record-only";
        }
        // Record-only lines are left out. For "a.b pending -- note", keys["a.b"] becomes true, and
        // if a key appears twice, the later line wins.
        if (!recordOnly) keys[key] = pending;
    }
    return keys;
}

// Each misspelled key has to be listed in the census and found only as written; the tidier
// spelling next to it must not be registered.
TEST(ClassCensus, KeysThatDifferByALetterAreFoundOnlyAsSpelled) {
    struct Row {
        const char* key;
        const char* neighbour;  // the spelling a tidy hand would give it
    };
    const Row rows[] = {
        {"zozodi.fsm.framefsm.userfuntionsbtn", "zozodi.fsm.framefsm.userfunctionsbtn"},
        {"zozodi.state.autoswitchbrose2d", "zozodi.state.autoswitchbrowse2d"},
        {"zozodi.state.bookmark.browse2D", "zozodi.state.bookmark.brows2D"},
        {"zozodi.drawer.bookmark.brows2D", "zozodi.drawer.bookmark.browse2D"},
        {"zozodi.event.quite_wf", "zozodi.event.quit_wf"},
    };
    const auto census = censusKeys();
    ASSERT_FALSE(census.empty()) << "cannot read " << NAV_CLASS_CENSUS;
    for (const Row& row : rows) {
        const auto it = census.find(row.key);
        ASSERT_NE(it, census.end()) << row.key << " is missing from " << NAV_CLASS_CENSUS;
        // A key is found exactly when it is not marked pending: a pending key that is registered
        // fails, and so does a non-pending key that is missing.
        EXPECT_EQ(findClass(row.key) != nullptr, !it->second)
            << row.key << (it->second ? " is registered but marked pending" : " is not registered");
        EXPECT_EQ(findClass(row.neighbour), nullptr)
            << row.neighbour << " is registered: the key is spelled " << row.key;
    }
}

// Two classes share one key. A lookup by that key gives the emerging menu, while the traffic
// panel's machine keeps the name only in its record.
TEST(ClassCensus, TheSharedJamKeyFindsTheEmergingMenuAndNothingIsRefused) {
    EXPECT_EQ(findClass("zozodi.fsm.panel.jam"), &CEmergingMenuFSM::classInfo());

    // The traffic panel's machine shares the key through its record alone.
    const CClassInfo& jam = CJamPanelFSM::classInfo();
    EXPECT_STREQ(jam.name, "zozodi.fsm.panel.jam");
    EXPECT_TRUE(jam.isRecordOnly());
    // The record-only class still sits under the frame machine in the tree, so kind-of checks
    // through it work.
    EXPECT_TRUE(isDerivedFrom(&jam, findClass("zozodi.fsm.frame")));
    CRefPtr<CJamPanelFSM> machine(new CJamPanelFSM);
    EXPECT_EQ(machine->getClass(), &jam);
    EXPECT_TRUE(isKindOf(machine.get(), &jam));
    // The instance reports the jam record, not the class that a lookup by the same key finds.
    EXPECT_FALSE(isKindOf(machine.get(), &CEmergingMenuFSM::classInfo()));

    // Any record in the refused list fails the test, naming the key that was registered twice.
    for (const CClassInfo* refused : refused_class_records())
        ADD_FAILURE() << "\"" << refused->name << "\" was registered twice and refused";
}

// Walks every record in the global registry by index.
TEST(ClassCensus, EveryRecordHangsUnderTheRootAndAbstractOnesAreNeverBuilt) {
    const CClassInfo* root = findClass("zozodi.object");
    ASSERT_NE(root, nullptr);
    const CClassRegistry* registry = CClassRegistry::global();
    ASSERT_NE(registry, nullptr);
    for (int i = 0; i < registry->count(); ++i) {
        const CClassInfo* record = registry->at(i);
        // isDerivedFrom is checked, and the parent chain is also walked by hand to its top, so
        // both routes must reach the root.
        EXPECT_TRUE(isDerivedFrom(record, root)) << record->name;
        const CClassInfo* top = record;
        while (top->parent()) top = top->parent();
        EXPECT_EQ(top, root) << record->name;
        // Abstract records must not be buildable by name: BuildByName has to return null for them.
        if (record->isAbstract()) {
            EXPECT_EQ(BuildByName(record->name), nullptr) << record->name;
        }
    }
    // Both loader keys must descend from the frame machine.
    for (const char* loader : {"zozodi.fsm.loader_ce", "zozodi.fsm.loader"})
        EXPECT_TRUE(isDerivedFrom(findClass(loader), findClass("zozodi.fsm.frame"))) << loader;
}

TEST(ClassCensus, ThePerspectiveByteSpansItsAngle) {
    // The settings are process-wide, so the stored angle is read first and put back before any
    // expectation runs.
    MainSettings& settings = MainSettings::instance();
    const int stored = settings.getPerspectiveAngle();
    settings.setPerspectiveAngle(0);
    const float lowest = perspective_angle(settings);
    settings.setPerspectiveAngle(255);
    const float highest = perspective_angle(settings);
    settings.setPerspectiveAngle(stored);
    // Byte 0 and byte 255 pin the two ends of the angle, and their difference is also checked, to
    // within 1e-6.
    EXPECT_FLOAT_EQ(lowest, 0.15707964f);
    EXPECT_FLOAT_EQ(highest, 1.2566371f);
    EXPECT_NEAR(highest - lowest, 1.0995574f, 1e-6f);
}

TEST(ClassCensus, ThePrebuiltEventsAreOneSharedInstanceEach) {
    struct Row {
        const char* key;
        // Some accessors return a ref pointer and others a reference, so each row's capture-free
        // lambda turns the result into a plain CEvent pointer.
        CEvent* (*instance)();
    };
    const Row rows[] = {
        {"zozodi.event.togglenavmode", [] { return static_cast<CEvent*>(toggle_nav_mode_event().get()); }},
        {"zozodi.event.day_night_repeater",
         [] { return static_cast<CEvent*>(day_night_repeater_event().get()); }},
        {"zozodi.event.repeatzoom", [] { return static_cast<CEvent*>(repeatZoomEvent().get()); }},
        {"zozodi.event.map_not_found", [] { return static_cast<CEvent*>(&map_not_found_event()); }},
        {"zozodi.event.map_found", [] { return static_cast<CEvent*>(&map_found_event()); }},
        {"zozodi.event.map_properties", [] { return static_cast<CEvent*>(&map_properties_event()); }},
        {"zozodi.event.open_map", [] { return static_cast<CEvent*>(&open_map_event()); }},
        {"zozodi.event.error_open", [] { return static_cast<CEvent*>(&error_open_event()); }},
    };
    for (const Row& row : rows) {
        CEvent* event = row.instance();
        ASSERT_NE(event, nullptr) << row.key;
        // A second call must return the same object; a new one each time fails as "made again".
        EXPECT_EQ(row.instance(), event) << row.key << " is made again";
        // The shared object's class must be the record the registry finds under the row's key.
        EXPECT_EQ(event->getClass(), findClass(row.key)) << row.key;
        EXPECT_TRUE(event->isStateMachineEvent()) << row.key;
    }
}

}  // namespace

namespace {

// What class-census --globals says of a list that is wrong in every way a
// change can make it wrong: each difference named with what to change.
TEST(ClassCensus, TheGlobalObjectsCheckNamesEachDifference) {
    // The list's four lines are each wrong in a different way: pending yet made, a wrong handler
    // count, a wrong kept-to-the-end mark, and an object never made. pool.fsm.transitions is left
    // out on purpose.
    const std::string list = ::testing::TempDir() + "global-objects-wrong.txt";
    {
        std::ofstream out(list);
        out << "pool.class-list framework pending\n"
               "mainEQ framework = handlers for 3 classes\n"
               "zozodi.event.togglenavmode mapscreen = zozodi.event.togglenavmode state-machine\n"
               "text-id.T_ID_NEVER_MADE settings\n";
    }
    // 2>&1 merges the tool's error stream into the pipe, so the messages are searched whichever
    // stream they go to.
    const std::string command = std::string(NAV_CLASS_CENSUS_TOOL) + " --globals " + list + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads in 4096-byte blocks until fread returns 0, appending exactly n bytes each time.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // The tool must exit normally with status 1; a crash or any other code fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    for (const char* message : {
             "\"pool.class-list\" is made but marked pending",
             "\"mainEQ\" is made with \"handlers for 0 classes\"",
             "\"zozodi.event.togglenavmode\" is kept to the end",
             "\"text-id.T_ID_NEVER_MADE\" is not made before main",
             "\"pool.fsm.transitions\" is a global object the program makes, but",
             "add \"pool.fsm.transitions SUBSYSTEM = 50 nodes per block\"",
         })
        EXPECT_NE(output.find(message), std::string::npos) << message << "\n" << output;
    // This message must be absent from the output for this list.
    EXPECT_EQ(output.find("the reverse of the making gives"), std::string::npos) << output;
    // The temporary list is removed only if the pipe opened, since the assertion above returns
    // early otherwise.
    std::remove(list.c_str());
}

}  // namespace
