// The address search's state machine: its keys, its seventeen pages and
// the 73 transitions between them, the events that carry the pages'
// findings, the device's Back key on a page not built yet, and the route
// to a point it offers as the default route-to target.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "route/route_fixture.h"
#include "support/log_capture.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/route/RouteController.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "search/logging_page.h"
#include "zozodi/search/CAddressSearchFSM.h"
#include "zozodi/search/KeyboardEvents.h"

namespace {

using namespace zozodi;
using P = CAddressSearchFSM;

// The root frame reads time only through testClock, so every test here sees the same instant,
// 1000, because none of them changes g_now.
int64_t g_now = 1000;
int64_t testClock() { return g_now; }

// The transition table as the pages are meant to follow it, by the
// events' registered keys.
struct Row {
    // The page the machine must be on before the event is posted.
    P::Page from;
    // The event's registered class key; eventOf builds the event from it, and findClass turns it
    // into the class that transitionTarget looks up.
    const char* event;
    // The page the machine must be on afterwards. When it equals from, the row is a re-entry, such
    // as scrolling on a result list.
    P::Page to;
};
const Row kTable[] = {
    {P::input, "zozodi.event.activateroot", P::input},
    {P::input, "zozodi.event.deactivateroot", P::input},
    {P::input, "zozodi.addrsrch.request.event", P::result_check},
    {P::input, "zozodi.keyboard.language.select.event", P::keyboard_languages},
    {P::input, "zozodi.event.addrsrch.checkdelayedautosearch", P::input},
    {P::keyboard_languages, "zozodi.event.settings.back", P::input},
    {P::keyboard_languages, "zozodi.event.deactivateroot", P::input},
    {P::result_check, "zozodi.addrsrch.found.event", P::result_found},
    {P::result_check, "zozodi.addrsrch.notfound.event", P::result_notfound},
    {P::result_check, "zozodi.addrsrch.coord.found.event", P::browse_found},
    {P::result_found, "zozodi.addrsrch.select_object.event", P::select_object},
    {P::result_found, "zozodi.addrsrch.keyword_to_nn_keyword.event", P::nn_found},
    {P::result_found, "zozodi.event.settings.back", P::input},
    {P::result_found, "zozodi.event.scrolling", P::result_found},
    {P::result_found, "zozodi.event.deactivateroot", P::input},
    {P::result_notfound, "zozodi.event.settings.back", P::input},
    {P::result_notfound, "zozodi.event.deactivateroot", P::input},
    {P::select_object, "zozodi.addrsrch.to_address_list.event", P::found},
    {P::select_object, "zozodi.addrsrch.tag_to_address_list.event", P::found},
    {P::select_object, "zozodi.event.settings.back", P::result_found},
    {P::select_object, "zozodi.event.deactivateroot", P::input},
    {P::nn_found, "zozodi.event.settings.back", P::input},
    {P::nn_found, "zozodi.addrsrch.found.event", P::result_found},
    {P::nn_found, "zozodi.addrsrch.showonmap.event", P::browse_nn_found},
    {P::nn_found, "zozodi.event.scrolling", P::nn_found},
    {P::nn_found, "zozodi.event.deactivateroot", P::input},
    {P::found, "zozodi.event.settings.back", P::select_object},
    {P::found, "zozodi.addrsrch.showonmap.event", P::browse_found},
    {P::found, "zozodi.address_search.houses.request.event", P::houses_list_found},
    {P::found, "zozodi.address_search.houses.on_map.event", P::browse_found},
    {P::found, "zozodi.event.scrolling", P::found},
    {P::found, "zozodi.event.deactivateroot", P::input},
    {P::browse_found, "zozodi.event.settings.back", P::found},
    {P::browse_found, "zozodi.address_search.houses.request.event", P::houses_list},
    {P::browse_found, "zozodi.event.deactivateroot", P::input},
    {P::browse_found, "zozodi.event.repeatzoom", P::browse_found},
    {P::browse_found, "zozodi.event.suspendrootactivity", P::browse_found},
    {P::browse_found, "zozodi.event.resumerootactivity", P::browse_found},
    {P::browse_nn_found, "zozodi.event.settings.back", P::nn_found},
    {P::browse_nn_found, "zozodi.address_search.houses.request.event", P::houses_list_nn},
    {P::browse_nn_found, "zozodi.event.deactivateroot", P::input},
    {P::browse_nn_found, "zozodi.event.repeatzoom", P::browse_nn_found},
    {P::browse_nn_found, "zozodi.event.suspendrootactivity", P::browse_nn_found},
    {P::browse_nn_found, "zozodi.event.resumerootactivity", P::browse_nn_found},
    {P::houses_input, "zozodi.address_search.houses.on_map.event", P::browse_found},
    {P::houses_input, "zozodi.event.settings.back", P::browse_found},
    {P::houses_input, "zozodi.address_search.houses.list.event", P::houses_list},
    {P::houses_input, "zozodi.addrsrch.notfound.event", P::houses_notfound},
    {P::houses_input, "zozodi.event.deactivateroot", P::input},
    {P::houses_list, "zozodi.event.settings.back", P::browse_found},
    {P::houses_list, "zozodi.address_search.houses.on_map.event", P::browse_house},
    {P::houses_list, "zozodi.address_search.houses.list.event", P::houses_input},
    {P::houses_list, "zozodi.event.deactivateroot", P::input},
    {P::browse_house, "zozodi.event.settings.back", P::houses_list},
    {P::browse_house, "zozodi.event.deactivateroot", P::input},
    {P::browse_house, "zozodi.event.repeatzoom", P::browse_house},
    {P::browse_house, "zozodi.event.suspendrootactivity", P::browse_house},
    {P::browse_house, "zozodi.event.resumerootactivity", P::browse_house},
    {P::houses_list_found, "zozodi.event.settings.back", P::found},
    {P::houses_list_found, "zozodi.address_search.houses.on_map.event", P::browse_found_house},
    {P::houses_list_found, "zozodi.address_search.houses.list.event", P::houses_input},
    {P::houses_list_found, "zozodi.event.deactivateroot", P::input},
    {P::browse_found_house, "zozodi.event.settings.back", P::houses_list_found},
    {P::browse_found_house, "zozodi.event.deactivateroot", P::input},
    {P::browse_found_house, "zozodi.event.repeatzoom", P::browse_found_house},
    {P::browse_found_house, "zozodi.event.suspendrootactivity", P::browse_found_house},
    {P::browse_found_house, "zozodi.event.resumerootactivity", P::browse_found_house},
    {P::houses_list_nn, "zozodi.event.settings.back", P::browse_nn_found},
    {P::houses_list_nn, "zozodi.address_search.houses.on_map.event", P::browse_nn_found},
    {P::houses_list_nn, "zozodi.address_search.houses.list.event", P::houses_input},
    {P::houses_list_nn, "zozodi.event.deactivateroot", P::input},
    {P::houses_notfound, "zozodi.event.settings.back", P::houses_input},
    {P::houses_notfound, "zozodi.event.deactivateroot", P::input},
};

// Builds the event for a registered key through the class registry and casts it to CEvent for
// posting.
CRefPtr<CEvent> eventOf(const char* key) {
    CRefPtr<CEvent> event;
    assignCast(event, BuildByName(key));
    return event;
}

// The events that lead from the query page to `page`, shortest first.
std::vector<const char*> pathTo(P::Page page) {
    // The map holds one path per page and also marks the pages already reached. The query page is
    // seeded with an empty path, so the breadth-first walk starts there.
    std::map<P::Page, std::vector<const char*>> paths{{P::input, {}}};
    std::deque<P::Page> open{P::input};
    while (!open.empty()) {
        const P::Page at = open.front();
        open.pop_front();
        // Rows are scanned in table order, and a page keeps the first path that reaches it. Paths
        // found at one depth are never replaced by later ones, so each path is shortest. For
        // example, browse_house gets request, coord.found, houses.request, houses.on_map: four
        // events through result_check, browse_found and houses_list.
        for (const Row& r : kTable)
            if (r.from == at && !paths.count(r.to)) {
                // The new path copies the parent's path before the event is appended, so sibling
                // pages never share or alter each other's vectors.
                paths[r.to] = paths[at];
                paths[r.to].push_back(r.event);
                open.push_back(r.to);
            }
    }
    // at() throws std::out_of_range for a page that no chain of rows reaches from the query page.
    // All seventeen pages in kTable are reachable.
    return paths.at(page);
}

// Records what reaches a queue for the classes it is installed for.
struct Recorder : CEventHandler {
    // Keeps a reference to every event it is given, so a test can read an event's fields after
    // dispatch, including fields written after the event was queued.
    void handle(CRefPtr<CEvent>& event) override { seen.push_back(event); }
    std::vector<CRefPtr<CEvent>> seen;
};

// Pages that only log what the machine does to them: the table is walked
// whatever the built pages go on to by themselves.
CRefPtr<CFrameState> loggingPage(P::Page page) { return CRefPtr<CFrameState>(new searchtest::LoggingPage(P::pageName(page))); }

class AddressSearchMachine : public testing::Test {
protected:
    // The machine is started before the root gets it, so it is already on the query page when the
    // first posted event can reach it.
    void SetUp() override {
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        machine = CRefPtr<CAddressSearchFSM>(new CAddressSearchFSM(&loggingPage));
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    }
    // Detaches the machine from the root before either is released. Tests that call TearDown then
    // SetUp get a new root, queue and machine, starting again on the query page.
    void TearDown() override {
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
    }
    // Posting and dispatching together means each event is fully handled before the caller reads
    // page() or posts the next step.
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
    }
    void post(const char* key) { post(eventOf(key)); }
    P::Page page() const { return machine->currentPage(); }

    CRefPtr<CRootFrame> root;
    CRefPtr<CAddressSearchFSM> machine;
};

// For every address-search key, the test checks four things: the registry has it, its parent is
// the expected class, building by name gives an object of that class, and every event carries
// exactly the state-machine flag and no other. The single non-event key must build the machine
// itself.
TEST(AddressSearchKeys, EveryKeyIsMadeByNameUnderItsParent) {
    const std::pair<const char*, const char*> keys[] = {
        {"zozodi.fsm.address_search", "zozodi.fsm.frame"},
        {"zozodi.addrsrch.request.event", "zozodi.event"},
        {"zozodi.addrsrch.found.event", "zozodi.event"},
        {"zozodi.addrsrch.notfound.event", "zozodi.event"},
        {"zozodi.addrsrch.coord.found.event", "zozodi.event"},
        {"zozodi.addrsrch.keyword_to_nn_keyword.event", "zozodi.event"},
        {"zozodi.addrsrch.select_object.event", "zozodi.event"},
        {"zozodi.addrsrch.tag_to_address_list.event", "zozodi.event"},
        {"zozodi.addrsrch.to_address_list.event", "zozodi.event"},
        {"zozodi.addrsrch.showonmap.event", "zozodi.event"},
        {"zozodi.event.addrsrch.checkdelayedautosearch", "zozodi.event"},
        {"zozodi.address_search.houses.request.event", "zozodi.event"},
        {"zozodi.address_search.houses.on_map.event", "zozodi.event"},
        {"zozodi.address_search.houses.list.event", "zozodi.event"},
        {"zozodi.keyboard.language.select.event", "zozodi.event"},
        {"zozodi.keyboard.active_buttons.event", "zozodi.event"},
    };
    // A failed ASSERT inside the loop ends the whole test. SCOPED_TRACE names the key that failed.
    for (auto [key, parent] : keys) {
        SCOPED_TRACE(key);
        const CClassInfo* record = findClass(key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->parent(), findClass(parent));
        CRefPtr<CObject> made(BuildByName(key));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getClass(), record);
        if (auto* event = queryAs<CEvent>(made.get())) {
            EXPECT_TRUE(event->isStateMachineEvent());
            EXPECT_EQ(event->m_Flags, CEvent::flagStateMachine);
        } else {
            EXPECT_TRUE(queryAs<CAddressSearchFSM>(made.get()));
        }
    }
    // Made by name, the machine is started and on the query page.
    CRefPtr<CFSM> fsm = createFSM(findClass("zozodi.fsm.address_search"));
    ASSERT_TRUE(fsm);
    EXPECT_EQ(static_cast<CAddressSearchFSM*>(fsm.get())->currentPage(), P::input);
}

TEST(AddressSearchPages, TheProgramsMachineHasThePagesBuiltSoFar) {
    // Built with the default constructor, so the machine uses the program's own pages rather than
    // logging pages. Only the eight pages listed below are checked against their registered
    // classes.
    CRefPtr<CAddressSearchFSM> machine(new CAddressSearchFSM);
    machine->start();
    const std::pair<P::Page, const char*> built[] = {
        {P::input, "zozodi.frame.state.addrsrch.input"},
        {P::result_check, "zozodi.frame.state.addrsrch.result.check"},
        {P::result_found, "zozodi.frame.state.addrsrch.result.found"},
        {P::select_object, "zozodi.frame.state.addrsrch.select_object"},
        {P::result_notfound, "zozodi.frame.state.addrsrch.result.notfound"},
        {P::found, "zozodi.frame.state.addrsrch.found"},
        {P::nn_found, "zozodi.frame.state.addrsrch.result.nn_found"},
        {P::keyboard_languages, "zozodi.frame.state.keyboard.languages"},
    };
    for (auto [page, key] : built) EXPECT_EQ(machine->page(page)->getClass(), findClass(key)) << key;
    // Leaves the page that start() entered before the machine is released.
    machine->leaveCurrent();
}

TEST_F(AddressSearchMachine, StartsOnTheQueryPageWithADrawerForEveryPage) {
    EXPECT_EQ(page(), P::input);
    EXPECT_EQ(machine->currentState(), machine->page(P::input));
    std::vector<CDrawer*> drawers;
    // Walks every page index up to pageCount. Each page must exist and have a drawer, and each
    // drawer is compared with all earlier ones, so no two pages share a drawer.
    for (int32_t p = 0; p < P::pageCount; ++p) {
        CFrameState* state = machine->page(P::Page(p));
        ASSERT_NE(state, nullptr) << P::pageName(P::Page(p));
        CDrawer* drawer = state->getStateDrawer().get();
        ASSERT_NE(drawer, nullptr) << P::pageName(P::Page(p));
        for (CDrawer* other : drawers) EXPECT_NE(other, drawer);
        drawers.push_back(drawer);
    }
    // The query page's drawer is the one the frame machine shows.
    EXPECT_EQ(machine->stateDrawer().get(), drawers[P::input]);
}

TEST_F(AddressSearchMachine, EveryRowOfTheTableLeadsWhereItSays) {
    // Guards the table's size, so a row added or removed must be matched here.
    ASSERT_EQ(std::size(kTable), 73u);
    for (const Row& row : kTable) {
        SCOPED_TRACE(std::string(P::pageName(row.from)) + " + " + row.event);
        // Each row starts from a fresh machine, so one row's leftovers cannot change where the
        // next row begins.
        TearDown();
        SetUp();
        // Walks the shortest path from the query page. The ASSERT that follows stops the test if a
        // path no longer ends where the table says.
        for (const char* step : pathTo(row.from)) post(step);
        ASSERT_EQ(page(), row.from);
        // The machine's transition query must agree with the row before the event is posted. This
        // checks the table lookup apart from the handling.
        EXPECT_EQ(machine->transitionTarget(machine->page(row.from), findClass(row.event)),
                  machine->page(row.to));
        // The capture is started only after the path is walked, so the log holds only what the
        // row's own event caused.
        navtest::LogCapture log;
        post(row.event);
        EXPECT_EQ(page(), row.to);
        // As the machine logs it: leave and enter, or re-enter.
        const std::string handled = std::string("zozodi::CFSM::handle(") + row.event + ") try ";
        const std::string from = machine->page(row.from)->getClass()->name;
        const std::string to = machine->page(row.to)->getClass()->name;
        if (row.from == row.to) {
            EXPECT_TRUE(log.contains(handled + "reenter " + from));
            EXPECT_FALSE(log.contains(handled + "leave"));
        } else {
            EXPECT_TRUE(log.contains(handled + "leave " + from));
            EXPECT_TRUE(log.contains(handled + "enter " + to));
            EXPECT_FALSE(log.contains(handled + "reenter"));
        }
        // The frame shows the page's own drawer.
        EXPECT_EQ(machine->stateDrawer(), machine->page(row.to)->getStateDrawer());
    }
}

// Three kinds of case are checked here: an event with no row on the current page, a row the table
// does not have, and an event stripped of its state-machine flag. In each case the page must stay
// as it was.
TEST_F(AddressSearchMachine, EventsOutsideThePagesRowsAndUnflaggedEventsLeaveThePage) {
    struct Case {
        std::vector<const char*> path;
        const char* event;
        // When set, the test clears the state-machine bit before posting.
        bool clearFlag;
        // The page the machine must still be on after the event.
        P::Page stays;
    };
    const Case cases[] = {
        // A class the page has no row for re-enters it.
        {{}, "zozodi.event.settings.back", false, P::input},
        {{}, "zozodi.addrsrch.found.event", false, P::input},
        // The searching page has no row for leaving the root: kept as it
        // stands in the table.
        {{"zozodi.addrsrch.request.event"}, "zozodi.event.deactivateroot", false, P::result_check},
        // Without the state-machine mark an event does nothing at all.
        {{}, "zozodi.addrsrch.request.event", true, P::input},
        {{"zozodi.addrsrch.request.event"}, "zozodi.addrsrch.found.event", true, P::result_check},
    };
    // Each case starts a fresh machine and walks its own path before the event is posted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        TearDown();
        SetUp();
        for (const char* step : c.path) post(step);
        CRefPtr<CEvent> event = eventOf(c.event);
        // Only the state-machine bit is cleared, and any other flag bits stay as they were.
        if (c.clearFlag) event->m_Flags &= ~CEvent::flagStateMachine;
        navtest::LogCapture log;
        post(event);
        EXPECT_EQ(page(), c.stays);
        // No case may leave the page. A re-entry is logged exactly when the flag was kept, so an
        // unflagged event reaches no page handling at all.
        EXPECT_FALSE(log.contains(" try leave"));
        EXPECT_EQ(log.contains(" try reenter"), !c.clearFlag);
    }
    // A class of no row of any page never reaches the machine.
    EXPECT_EQ(root->queue().classCount(), 21 + 2);
}

TEST_F(AddressSearchMachine, SuspendAndResumeKeepThePageThatLeavingTheRootResets) {
    // browse_house is the deepest browse page, reached after four events.
    for (const char* step : pathTo(P::browse_house)) post(step);
    ASSERT_EQ(page(), P::browse_house);
    post(suspend_root_activity_event());
    post(resume_root_activity_event());
    // Suspend and resume are self-loops on browse_house, so a round trip keeps the page.
    EXPECT_EQ(page(), P::browse_house);
    navtest::LogCapture log;
    // Leaving the root goes to the query page from every page except the searching one. Activating
    // the root again then only re-enters the query page.
    post(deactivate_root_event());
    EXPECT_EQ(page(), P::input);
    post(activate_root_event());
    EXPECT_EQ(page(), P::input);
    EXPECT_TRUE(log.contains("zozodi::CFSM::handle(zozodi.event.activateroot) try reenter"));
    // The house list's input page leads on to the first browse page, not
    // back to the list it came from.
    TearDown();
    SetUp();
    // houses_list_found is reached by request, found, select_object, to_address_list, then
    // houses.request. The list event then moves to houses_input.
    for (const char* step : pathTo(P::houses_list_found)) post(step);
    post("zozodi.address_search.houses.list.event");
    EXPECT_EQ(page(), P::houses_input);
    post("zozodi.event.settings.back");
    // By the table, back from houses_input goes to browse_found, whichever list page it came from.
    EXPECT_EQ(page(), P::browse_found);
}

TEST_F(AddressSearchMachine, ThePagesNotBuiltYetLeaveTheSearchOnTheBackKey) {
    CRefPtr<Recorder> changes(new Recorder);
    const CClassInfo* watched[] = {&CChangeRootEvent::classInfo()};
    // Watches the main queue for root-change events only, so seen holds exactly what the Back key
    // posts.
    mainEQ().installHandler(CRefPtr<CEventHandler>(changes.get()), 1, watched);
    // Arguments are action, kind and key code. The event is posted to the root queue and
    // dispatched, then the main queue is dispatched, so any root change reaches the recorder
    // before isHandled is read.
    auto key = [&](int32_t action, int32_t kind, int32_t code) {
        CRefPtr<CKeyboardEvent> event(new CKeyboardEvent);
        event->m_Arg1 = action;
        event->m_Arg2 = kind;
        event->m_Arg3 = code;
        post(CRefPtr<CEvent>(event.get()));
        mainEQ().dispatch();
        return event->isHandled();
    };
    for (const char* step : pathTo(P::select_object)) post(step);
    // Delete and search, or another kind of key: nothing.
    EXPECT_FALSE(key(1, 0, CKeyboardEvent::keyDelete));
    EXPECT_FALSE(key(1, 0, CKeyboardEvent::keySearch));
    EXPECT_FALSE(key(1, 5, CKeyboardEvent::keyBack));
    EXPECT_TRUE(changes->seen.empty());
    EXPECT_TRUE(key(1, 0, CKeyboardEvent::keyBack));
    ASSERT_EQ(changes->seen.size(), 1u);
    // The one root change posted asks to leave.
    EXPECT_EQ(static_cast<CChangeRootEvent*>(changes->seen[0].get())->m_Action, CChangeRootEvent::leave);
    // Removes the recorder, so later tests on the process-wide main queue are not recorded.
    mainEQ().uninstallHandler(CRefPtr<CEventHandler>(changes.get()), 1, watched);
}

TEST(AddressSearchEvents, SharedInstancesCarryTheirLastPayload) {
    CRefPtr<CRootFrame> root(new CRootFrame(&testClock));
    CRefPtr<Recorder> recorder(new Recorder);
    const CClassInfo* watched[] = {&CAddrSrchRequestEvent::classInfo(), &CAddrSrchCoordFoundEvent::classInfo()};
    root->queue().installHandler(CRefPtr<CEventHandler>(recorder.get()), 2, watched);

    // Fresh instances start empty.
    EXPECT_TRUE(CAddrSrchRequestEvent().m_Text.empty());
    EXPECT_EQ(CAddrSrchRequestEvent().m_bCoordinate, 0);
    EXPECT_EQ(CAddrSrchSelectObjectEvent().m_Index, -1);
    EXPECT_EQ(CHousesListEvent().m_Parent, 0u);

    // The shared request posted twice before the queue runs: both
    // deliveries read the text written last.
    CRefPtr<CAddrSrchRequestEvent> request = request_event_instance();
    EXPECT_EQ(request.get(), request_event_instance().get());
    request->m_Text = "Садовая";
    root->queue().post(CRefPtr<CEvent>(request.get()));
    request->m_Text = "Мира";
    request->m_bCoordinate = 1;
    // Both queued entries point at the same object, so the second post's text and coordinate
    // overwrite what the first post wanted to carry.
    root->queue().post(CRefPtr<CEvent>(request.get()));
    // A coordinate is a new event each time: both positions arrive.
    root->queue().post(CRefPtr<CEvent>(new CAddrSrchCoordFoundEvent(55.75f, 37.625f)));
    root->queue().post(CRefPtr<CEvent>(new CAddrSrchCoordFoundEvent(-33.5f, 151.25f)));
    root->queue().dispatch();
    // Four deliveries arrive in posting order: the two request references first, then the two
    // coordinates.
    ASSERT_EQ(recorder->seen.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        auto* seen = static_cast<CAddrSrchRequestEvent*>(recorder->seen[size_t(i)].get());
        EXPECT_EQ(seen->m_Text, "Мира");
        EXPECT_EQ(seen->m_bCoordinate, 1);
    }
    auto* first = static_cast<CAddrSrchCoordFoundEvent*>(recorder->seen[2].get());
    auto* second = static_cast<CAddrSrchCoordFoundEvent*>(recorder->seen[3].get());
    EXPECT_EQ(first->m_Lat, 55.75f);
    EXPECT_EQ(first->m_Lon, 37.625f);
    EXPECT_EQ(second->m_Lat, -33.5f);
    EXPECT_EQ(second->m_Lon, 151.25f);
    // The shared request lives past this test, so its fields are reset to keep later code from
    // seeing this test's text or coordinate.
    request->m_Text.clear();
    request->m_bCoordinate = 0;

    // Every shared instance is one object, a state-machine event.
    const CEvent* shared[] = {
        request_event_instance().get(),          found_event_instance().get(),
        notfound_event_instance().get(),         select_object_event_instance().get(),
        tag_to_address_list_event_instance().get(), to_address_list_event_instance().get(),
        showonmap_event_instance().get(),        checkdelayedautosearch_event_instance().get(),
        houses_request_event_instance().get(),   houses_on_map_event_instance().get(),
        houses_list_event_instance().get(),      keyboard_language_select_event_instance().get(),
        active_buttons_event_instance().get(),
    };
    for (const CEvent* e : shared) EXPECT_TRUE(e->isStateMachineEvent()) << e->getClass()->name;
    // Index 10 in the list above is the houses-list instance, so asking again returns the same
    // object.
    EXPECT_EQ(houses_list_event_instance().get(), shared[10]);
    root->queue().uninstallHandler(CRefPtr<CEventHandler>(recorder.get()), 0, nullptr);
}

// The route to a point: from the current position when it is known.
class AddressSearchRouteTo : public routetest::RouterTest {
protected:
    // The base router fixture is set up first. The route controller is wrapped in a scoped holder
    // for this test only, and a recorder is installed on the main queue for root changes.
    void SetUp() override {
        RouterTest::SetUp();
        scoped = std::make_unique<ScopedRouteController>(controller());
        const CClassInfo* watched[] = {&CChangeRootEvent::classInfo()};
        mainEQ().installHandler(CRefPtr<CEventHandler>(changes.get()), 1, watched);
    }
    // Teardown runs in reverse order: the recorder is removed, the scoped controller is released,
    // then the base fixture is torn down.
    void TearDown() override {
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(changes.get()), 0, nullptr);
        scoped.reset();
        RouterTest::TearDown();
    }
    // Copies the router's current plan points, so tests compare them as a vector.
    std::vector<RoutePoint> plan() const {
        const CRoutePlan p = router->routePlan();
        return std::vector<RoutePoint>(p.points.begin(), p.points.end());
    }
    int routesQueued() const {
        int n = 0;
        // Counts pending items whose kind() is 1.
        for (const auto& item : pending()) n += item->kind() == 1;
        return n;
    }
    // Dispatches the main queue first, so root changes posted by usePoint reach the recorder.
    // Returns true if any recorded change asks to unwind.
    bool unwound() {
        mainEQ().dispatch();
        for (const auto& e : changes->seen)
            if (static_cast<CChangeRootEvent*>(e.get())->m_Action == CChangeRootEvent::unwind) return true;
        return false;
    }

    std::unique_ptr<ScopedRouteController> scoped;
    CRefPtr<Recorder> changes{new Recorder};
};

TEST_F(AddressSearchRouteTo, RoutesFromThePositionAndGoesBackToTheMap) {
    const RoutePoint destination{47.12f, 9.52f};
    CRefPtr<CAddressSearchFSM> machine(new CAddressSearchFSM);
    // Building the machine registers it as the first route-to target.
    EXPECT_EQ(route_to_link()[0].load(), static_cast<IPointTarget*>(machine.get()));
    EXPECT_EQ(machine->getTitle(), "T_ID_ROUTE_TO");

    // No position yet: the destination alone, which makes no route.
    machine->usePoint(destination);
    EXPECT_EQ(plan(), (std::vector<RoutePoint>{destination}));
    EXPECT_EQ(routesQueued(), 0);
    EXPECT_TRUE(unwound());

    deliver(hosttest::makeFix(47.105, 9.495, 0, 0, 6));
    // The expected start is the host's current position, converted to degrees the way the plan
    // converts it, so the test compares equal values.
    const GeoDegrees here = CMapDataset::mapToDegrees(host->currentPosition());
    ASSERT_NE(host->currentPosition().x, 0);
    // Clears the changes from the first call, so unwound() sees only the second call's change.
    changes->seen.clear();
    route_to_link()[0].load()->usePoint(destination);
    // With a known position, the plan starts at that position in degrees and then the destination,
    // and one route is queued.
    EXPECT_EQ(plan(), (std::vector<RoutePoint>{{float(here.lat), float(here.lon)}, destination}));
    EXPECT_EQ(routesQueued(), 1);
    EXPECT_TRUE(unwound());

    // Gone at exit: nobody finds it any more.
    machine.reset();
    // Releasing the machine clears its slot in the route-to link.
    EXPECT_EQ(route_to_link()[0].load(), nullptr);
}

TEST(AddressSearchRoutePlan, APositionWithAZeroCoordinateIsNotKnown) {
    const RoutePoint to{55.75f, 37.625f};
    // A zero map coordinate in either axis counts as no known position. For example, {0, 5} and
    // {5, 0} both give a plan with only the destination.
    EXPECT_EQ(route_to_point_plan({0, 5}, to).points.size(), 1u);
    EXPECT_EQ(route_to_point_plan({5, 0}, to).points.size(), 1u);
    const navcore::Map_point here = CMapDataset::degreesToMap(55.5, 37.5);
    // With both coordinates non-zero, the plan has two points: the converted position, then the
    // destination.
    const CRoutePlan plan = route_to_point_plan(here, to);
    ASSERT_EQ(plan.points.size(), 2u);
    // Degrees in double precision: back where the map puts the position.
    EXPECT_NEAR(plan.points[0].lat, 55.5f, 1e-5);
    EXPECT_NEAR(plan.points[0].lon, 37.5f, 1e-5);
    EXPECT_EQ(plan.points[1], to);
    // The plan carries id -1 and an empty name.
    EXPECT_EQ(plan.id, -1);
    EXPECT_TRUE(plan.name.empty());
}

}  // namespace
