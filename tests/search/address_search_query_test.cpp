// The address search's query page and its searching page: typing on the
// keyboard with the characters that may follow, typed coordinates, the
// delayed search, the page's activation and its buttons; the search worker
// with its outcomes, one more step for a request made while one runs, and
// its end with the page and at the application's close.
//
// Time is the root queue's injected clock; the worker's steps are waited
// for by polling, never by sleeping.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "framework/settings_fixture.h"
#include "search/fake_search_engine.h"
#include "support/wait_for.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CAddrSrchResCheckState.h"
#include "zozodi/search/CAddrSrchResultTextDrawer.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CAddressSearchInputState.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/KeyboardEvents.h"
#include "zozodi/search/KeyboardSettings.h"

namespace {

using namespace zozodi;

// Current time for both root queues: testClock hands it to each CRootFrame and to doneQueue, and
// tests move it only through SetUp, advance or direct assignment, so every timestamp below is
// exact.
int64_t g_now = 1000;
int64_t testClock() { return g_now; }

// What the query page asked for.
struct Request {
    std::string text;
    int32_t coordinate;
    int64_t at;
    friend bool operator==(const Request&, const Request&) = default;
};

// The searching page's stand-in: writes down each request.
class RequestPage : public CFrameState {
public:
    // Entered through the machine's request and language-select rows; only those two event kinds
    // are recorded, and anything else entering it leaves both members unchanged.
    void enter(CRefPtr<CEvent>& event) override {
        if (auto* r = queryAs<CAddrSrchRequestEvent>(event.get()))
            requests.push_back({r->m_Text.str(), r->m_bCoordinate, g_now});
        if (queryAs<CKeyboardLanguageSelectEvent>(event.get())) ++languagePages;
    }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    std::vector<Request> requests;
    int languagePages = 0;
};

// The query page and the page its requests lead to, with the rows the
// search's machine has between them.
class QueryMachine : public CFrameFSM {
public:
    QueryMachine(CRefPtr<CAddressSearchInputState> input, CRefPtr<RequestPage> result)
        : m_Input(std::move(input)), m_Result(std::move(result)) {}
    void getInitialState(CRefPtr<CFSMState>& state) override {
        const CRefPtr<CFSMState> in(m_Input.get()), out(m_Result.get());
        addTransition(in, &CActivateRootEvent::classInfo(), in);
        addTransition(in, &CDeactivateRootEvent::classInfo(), in);
        addTransition(in, &CAddrSrchRequestEvent::classInfo(), out);
        addTransition(in, &CKeyboardLanguageSelectEvent::classInfo(), out);
        addTransition(in, &CAddrSrchCheckDelayedAutoSearchEvent::classInfo(), in);
        addTransition(out, &CSettingsBackEvent::classInfo(), in);
        addTransition(out, &CDeactivateRootEvent::classInfo(), in);
        state = in;
    }

private:
    CRefPtr<CAddressSearchInputState> m_Input;
    CRefPtr<RequestPage> m_Result;
};

// Events the page posts for others: the keyboard's show and its keys.
struct Heard : CEventHandler {
    // Installed on the root queue for exactly the two classes in heardClasses, so shows keeps
    // every keyboard show/hide in order and keyChanges counts every change of the active keys.
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* show = queryAs<CShowFrameEvent>(event.get())) shows.push_back(show->m_Show);
        if (queryAs<CKeyboardActiveButtonsEvent>(event.get())) ++keyChanges;
    }
    std::vector<bool> shows;
    int keyChanges = 0;
};

class QueryPageTest : public settingstest::SettingsTest {
public:
    // Builds the profile, layouts and keyboard settings before the query page, because Sources
    // only carries pointers to them. broadcastPause and viewMode are lambdas over fixture members,
    // so a test can read pauses or change viewMode after construction.
    void SetUp() override {
        SettingsTest::SetUp();
        g_now = 1000;
        profile = std::make_unique<CProfile>();
        profile->Init("settings.db");
        // The default layout file must load, and "En" is selected, so the keyboard-related tests
        // start from a known layout.
        ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
        layouts.selectByName(CString("En"));
        keyboardSettings = std::make_unique<KeyboardSettingsList>(*profile, layouts);
        CAddressSearchInputState::Sources s;
        s.layouts = &layouts;
        s.results = &results;
        s.keyboardSettings = keyboardSettings.get();
        s.broadcastPause = [this](uint8_t pause) { pauses.push_back(pause); };
        s.viewMode = [this] { return viewMode; };
        input = CRefPtr<CAddressSearchInputState>(new CAddressSearchInputState(s));
        drawer = CRefPtr<CAddrSrchInputDrawer>(new CAddrSrchInputDrawer(layouts));
        input->setDrawer(CRefPtr<CDrawer>(drawer.get()));
        result = CRefPtr<RequestPage>(new RequestPage);
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect(kScreen);
        machine = CRefPtr<QueryMachine>(new QueryMachine(input, result));
        // Started first: its rows exist when the root installs it.
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        // The count of 2 passed to installHandler must match the length of this array.
        const CClassInfo* heardClasses[] = {&CShowFrameEvent::classInfo(), &CKeyboardActiveButtonsEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(heard.get()), 2, heardClasses);
        frametest::RecordingGraphContext gc;
        // One draw into a recording context gives the drawer its part rectangles, which the mouse
        // tests look up with part() and itemBar().
        drawer->draw(kScreen, gc);
        // The delayed-search check event is a shared instance that outlives a test, so its
        // keystroke time is cleared to keep one test's typing from timing the next.
        checkdelayedautosearch_event_instance()->m_KeystrokeTime = 0;
    }
    void TearDown() override {
        // The FSM is detached from the root before the machine and root are released, and the
        // settings fixture tears down last, after everything built on its profile.
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        root.reset();
        input.reset();
        keyboardSettings.reset();
        profile.reset();
        SettingsTest::TearDown();
    }
    // Two rounds: what a delivered event posts is delivered too, as the
    // main loop would at once.
    void run() {
        root->queue().dispatch();
        root->queue().dispatch();
    }
    void send(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        run();
    }
    // Runs the root's queue for `ms`, ten milliseconds at a time.
    void advance(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            g_now += 10;
            run();
        }
    }
    // Feeds the characters straight to the page's keyboard handler, then dispatches once, so
    // events the keys post are delivered but anything those post in turn waits for the next run().
    void type(const std::string& utf8) {
        const CString text(utf8.c_str());
        for (size_t i = 0; i < text.length(); ++i) input->onKeyboardChar(text.charAt(i));
        root->queue().dispatch();
    }
    void back() { send(CRefPtr<CEvent>(new CSettingsBackEvent)); }
    const std::vector<Request>& requests() const { return result->requests; }

    const CRectF kScreen{0, 0, 100, 60};
    searchtest::FakeSearchEngine engine;
    std::unique_ptr<CProfile> profile;
    KeyboardLayouts layouts;
    std::unique_ptr<KeyboardSettingsList> keyboardSettings;
    CObjectSearchResults results;
    std::vector<uint8_t> pauses;
    int viewMode = 1;
    CRefPtr<CAddressSearchInputState> input;
    CRefPtr<CAddrSrchInputDrawer> drawer;
    CRefPtr<RequestPage> result;
    CRefPtr<CRootFrame> root;
    CRefPtr<QueryMachine> machine;
    CRefPtr<Heard> heard{new Heard};
};

TEST_F(QueryPageTest, ATypedCoordinateNeverRestrictsTheKeysAndIsAskedForAsOne) {
    // The "123" layout is selected so that digits, the dot and the space can be typed.
    layouts.selectByName(CString("123"));
    type("55.7 37.6");
    EXPECT_EQ(input->text(), "55.7 37.6");
    // A zero count here means the text can still be read as a coordinate, which is why no
    // allowed-character restriction and no engine search happen while typing.
    EXPECT_EQ(input->charsSinceCoordinateFailed(), 0);
    EXPECT_TRUE(layouts.allowedChars().empty());
    EXPECT_TRUE(engine.searches.empty());
    // Nothing in between moves the clock, so the request is stamped 1000 and carries coordinate
    // flag 1.
    input->onStartSearch();
    root->queue().dispatch();
    EXPECT_EQ(requests(), (std::vector<Request>{{"55.7 37.6", 1, 1000}}));
    // Out of range, or not a coordinate at all: a name search.
    for (const char* text : {"99 99", "55.7"}) {
        // Each round returns to the query page and deletes back to an empty text before typing the
        // next case.
        back();
        while (!input->text().empty()) input->onKeyboardDelete(true);
        type(text);
        input->onStartSearch();
        root->queue().dispatch();
        // "99 99" parses as two numbers but is out of range, and "55.7" has only one number; both
        // go out with flag 0.
        EXPECT_EQ(requests().back(), (Request{text, 0, 1000})) << text;
    }
}

TEST_F(QueryPageTest, TheDelayedSearchStartsTwoSecondsAfterTheLastKeyOfAFewMatches) {
    // Matching-result counts per text: the cases show that two or three matches arm the delayed
    // search and four do not.
    engine.script("AB", 2);
    engine.script("ABC", 4);
    engine.script("AB ", 2);
    engine.script("ABD", 3);
    struct Case {
        const char* what;
        void (*run)(QueryPageTest&);
        std::vector<Request> requests;
    };
    // Each case starts from an empty text at time 1000. In the first, "AB" is typed at 1000,
    // advancing 1940 reaches 2940 with no request, and 60 more reaches 3000 = 1000 + 2000, when
    // the request appears.
    const Case cases[] = {
        {"two matches: after 2000 ms, not at 1949",
         [](QueryPageTest& t) {
             t.type("AB");
             t.advance(1940);
             EXPECT_TRUE(t.requests().empty());
             t.advance(60);
         },
         {{"AB", 0, 3000}}},
        {"four matches never", [](QueryPageTest& t) { t.type("ABC"); t.advance(5000); }, {}},
        {"a space never", [](QueryPageTest& t) { t.type("AB "); t.advance(5000); }, {}},
        {"a further key of four matches cancels it",
         [](QueryPageTest& t) {
             t.type("AB");
             t.advance(1000);
             t.type("C");
             t.advance(5000);
         },
         {}},
        {"a further key of three matches starts the delay again",
         [](QueryPageTest& t) {
             // "AB" at 1000, then after 1000 ms "D" at 2000 restarts the delay, so the request is
             // stamped 2000 + 2000 = 4000.
             t.type("AB");
             t.advance(1000);
             t.type("D");
             t.advance(5000);
         },
         {{"ABD", 0, 4000}}},
        {"a deletion cancels it",
         [](QueryPageTest& t) {
             t.type("AB");
             t.advance(100);
             t.input->onKeyboardDelete(false);  // a held delete: no search yet
             t.advance(5000);
         },
         {}},
        {"a search by hand and a return before the check fall due start no second search",
         [](QueryPageTest& t) {
             // The manual search at 1500 is posted but only delivered during the first tick of
             // advance(500), so it is stamped 1510. Returning at 2000 and waiting past 3000, where
             // the armed check would have fallen due, adds nothing.
             t.type("AB");
             t.advance(500);
             t.input->onStartSearch();
             t.advance(500);
             t.back();
             t.advance(4000);
         },
         {{"AB", 0, 1510}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        result->requests.clear();
        while (!input->text().empty()) input->onKeyboardDelete(true);
        g_now = 1000;
        c.run(*this);
        EXPECT_EQ(requests(), c.requests);
        if (machine->currentFrameState() != input.get()) back();
    }
}

TEST_F(QueryPageTest, TheKeysFollowTheNamesAndAllComeBackWhereACoordinateMayResume) {
    // The third argument gives the characters that the engine reports may follow, and they become
    // the layout's allowed keys.
    engine.script("A", 9, {'B', 'C'});
    engine.script("NX", 2, {'Y'});
    type("A");
    EXPECT_EQ(input->charsSinceCoordinateFailed(), 1);
    EXPECT_EQ(layouts.allowedChars(), (std::vector<uint32_t>{'B', 'C'}));
    input->onKeyboardDelete(true);
    EXPECT_TRUE(layouts.allowedChars().empty());  // an empty text: every key

    // "N" may start a coordinate; "X" after it may not.
    type("N");
    EXPECT_EQ(input->charsSinceCoordinateFailed(), 0);
    EXPECT_TRUE(layouts.allowedChars().empty());
    type("X");
    EXPECT_EQ(input->charsSinceCoordinateFailed(), 1);
    EXPECT_EQ(layouts.allowedChars(), (std::vector<uint32_t>{'Y'}));
    const int before = heard->keyChanges;
    // Deleting "X" leaves "N", which may start a coordinate again, so the restriction is lifted
    // and the page posts a key change that Heard counts after the dispatch.
    input->onKeyboardDelete(true);
    root->queue().dispatch();
    EXPECT_EQ(input->text(), "N");
    EXPECT_EQ(input->charsSinceCoordinateFailed(), 0);
    EXPECT_TRUE(layouts.allowedChars().empty());
    EXPECT_GT(heard->keyChanges, before);
}

TEST_F(QueryPageTest, KeysThatCannotBeTypedChangeNothing) {
    // Thirty-five characters is treated here as the page's limit: every case below must leave the
    // text and the engine's search count unchanged.
    type(std::string(35, 'Q'));
    EXPECT_EQ(input->text().length(), 35u);
    const size_t searches = engine.searches.size();
    struct Case {
        const char* what;
        uint32_t ch;
    };
    for (const Case& c : {Case{"a 36th character", 'Q'}, Case{"a letter of another layout", 0x0416},
                          Case{"a control character", 0x01}, Case{"a lone surrogate", 0xD800},
                          Case{"beyond Unicode", 0x110000}}) {
        input->onKeyboardChar(c.ch);
        EXPECT_EQ(input->text(), std::string(35, 'Q').c_str()) << c.what;
        EXPECT_EQ(engine.searches.size(), searches) << c.what;
    }
    while (!input->text().empty()) input->onKeyboardDelete(true);
    // The same non-layout letter is refused even on an empty text, while a space is accepted as
    // the first character.
    input->onKeyboardChar(0x0416);
    EXPECT_TRUE(input->text().empty());
    input->onKeyboardChar(' ');
    EXPECT_EQ(input->text(), " ");
}

TEST_F(QueryPageTest, ActivationClearsTheTextShowsTheKeyboardAndPausesTheMap) {
    // The map drawer sits behind a haze drawer set on the root, so the page's activation and
    // deactivation can reach the map view. mapOpen is forced to report a closed map.
    CRefPtr<CHazeDrawer> haze(new CHazeDrawer);
    CRefPtr<CNavcoreDrawer> map(new CNavcoreDrawer);
    map->view().mapOpen = [] { return false; };
    haze->setBackground(CRefPtr<CDrawer>(map.get()));
    root->setDrawer(CRefPtr<CDrawer>(haze.get()));
    drawer->setText(CString("OLD"));
    const CString captionBefore = screen_caption();
    // Activation clears the drawer's old text, shows the keyboard once, makes the page the
    // layouts' listener, sets an address caption and broadcasts pause 1.
    send(activate_root_event());
    EXPECT_TRUE(input->text().empty());
    EXPECT_EQ(heard->shows, (std::vector<bool>{true}));
    EXPECT_EQ(layouts.listener(), input.get());
    EXPECT_NE(screen_caption().str().find("T_ID_ADDRESS"), std::string::npos);
    EXPECT_EQ(pauses, (std::vector<uint8_t>{1}));

    // Leaving: the map follows again, in the view mode of the settings.
    map->setViewMode(false);
    send(deactivate_root_event());
    EXPECT_EQ(pauses, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(screen_caption(), captionBefore);
    EXPECT_TRUE(map->view().is3D());
    viewMode = 0;
    send(activate_root_event());
    send(deactivate_root_event());
    EXPECT_FALSE(map->view().is3D());
    // Detaches the haze drawer from the root so the local drawers are not held past the test.
    root->setDrawer(CRefPtr<CDrawer>());
}

TEST_F(QueryPageTest, TheSearchButtonActsOnlyWhenReleasedOnItAndTheBarOpensTheLanguages) {
    layouts.selectByName(CString("123"));
    type("55.7 37.6");
    const CPointF button = drawer->part(CAddrSrchInputDrawer::searchButton).center();
    // Event 1 is taken here as a press and 2 as a release. Pressing on the search button and
    // releasing over the input box clears the pressed part without a request, and only a press and
    // release both on the button searches.
    root->dispatchMouse(1, button);
    EXPECT_EQ(drawer->pressedPart(), CAddrSrchInputDrawer::searchButton);
    root->dispatchMouse(2, drawer->part(CAddrSrchInputDrawer::inputBox).center());
    root->queue().dispatch();
    EXPECT_EQ(drawer->pressedPart(), CAddrSrchInputDrawer::none);
    EXPECT_TRUE(requests().empty());
    root->dispatchMouse(1, button);
    root->dispatchMouse(2, button);
    root->queue().dispatch();
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(heard->shows.back(), false);  // the keyboard hides for the search
    back();
    EXPECT_EQ(heard->shows.back(), true);
    EXPECT_EQ(input->text(), "55.7 37.6");  // coming back keeps the text

    const CRectF cell = drawer->itemBar().cellRect(CAddrSrchInputDrawer::itemLanguages);
    root->dispatchMouse(1, cell.center());
    root->dispatchMouse(2, cell.center());
    root->queue().dispatch();
    EXPECT_EQ(result->languagePages, 1);
    // The window's search key.
    back();
    // onKey reports the window's search key as handled and posts a second request.
    EXPECT_TRUE(input->onKey(CKeyboardEvent::kActionPressed, CKeyboardEvent::kDeviceKey, CKeyboardEvent::keySearch));
    root->queue().dispatch();
    EXPECT_EQ(requests().size(), 2u);
}

// --- the searching page and its worker

// A search that waits in the engine until the test lets it go.
class HeldEngine : public searchtest::FakeSearchEngine {
public:
    // Called on the worker's thread. It records the text and entry count under the mutex and wakes
    // waiters, then blocks until release() clears hold. The lock is dropped before the base search
    // runs.
    std::unique_ptr<IHierSearchCursor> search(const CString& text, navcore::obj_id parent) override {
        std::unique_lock<std::mutex> lock(mutex);
        texts.push_back(text.str());
        ++entered;
        changed.notify_all();
        changed.wait(lock, [this] { return !hold; });
        lock.unlock();
        return FakeSearchEngine::search(text, parent);
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        hold = false;
        changed.notify_all();
    }
    // Read under the same mutex that search() writes it under, since the test polls it from
    // another thread.
    int enteredCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return entered;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> texts;
    int entered = 0;
    bool hold = true;
};

// What the searching page posted: the pages it leads to.
class OutcomePage : public CFrameState {
public:
    // Records each outcome event by name, and for a coordinate outcome also keeps its latitude and
    // longitude, so a later coordinate overwrites earlier values.
    void enter(CRefPtr<CEvent>& event) override {
        CEvent* e = event.get();
        if (queryAs<CAddrSrchFoundEvent>(e)) outcomes.push_back("found");
        if (queryAs<CAddrSrchNotFoundEvent>(e)) outcomes.push_back("not found");
        if (auto* c = queryAs<CAddrSrchCoordFoundEvent>(e)) {
            outcomes.push_back("coordinate");
            lat = c->m_Lat;
            lon = c->m_Lon;
        }
    }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    std::vector<std::string> outcomes;
    float lat = 0, lon = 0;
};

class CheckMachine : public CFrameFSM {
public:
    CheckMachine(CRefPtr<CAddrSrchResCheckState> check, CRefPtr<OutcomePage> outcome)
        : m_Check(std::move(check)), m_Outcome(std::move(outcome)), m_Idle(new CNopState) {}
    // Starts idle. A request enters the check page, each of the three outcomes leads to the
    // outcome page, and a new request from there checks again. Deactivation from either page
    // returns to idle.
    void getInitialState(CRefPtr<CFSMState>& state) override {
        const CRefPtr<CFSMState> check(m_Check.get()), out(m_Outcome.get());
        addTransition(m_Idle, &CAddrSrchRequestEvent::classInfo(), check);
        addTransition(check, &CAddrSrchFoundEvent::classInfo(), out);
        addTransition(check, &CAddrSrchNotFoundEvent::classInfo(), out);
        addTransition(check, &CAddrSrchCoordFoundEvent::classInfo(), out);
        addTransition(check, &CDeactivateRootEvent::classInfo(), m_Idle);
        addTransition(out, &CAddrSrchRequestEvent::classInfo(), check);
        addTransition(out, &CDeactivateRootEvent::classInfo(), m_Idle);
        state = m_Idle;
    }

private:
    CRefPtr<CAddrSrchResCheckState> m_Check;
    CRefPtr<OutcomePage> m_Outcome;
    CRefPtr<CFSMState> m_Idle;
};

class SearchingPageTest : public testing::Test {
protected:
    void SetUp() override {
        // Workers are resumed at the start and end of each test because one test stops all of them
        // with stop_search_workers.
        resume_search_workers();
        check = CRefPtr<CAddrSrchResCheckState>(new CAddrSrchResCheckState(doneQueue, results, addresses));
        busy = CRefPtr<CAddrSrchResultTextDrawer>(new CAddrSrchResultTextDrawer);
        check->setDrawer(CRefPtr<CDrawer>(busy.get()));
        outcome = CRefPtr<OutcomePage>(new OutcomePage);
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        machine = CRefPtr<CheckMachine>(new CheckMachine(check, outcome));
        // Started first: its rows exist when the root installs it.
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    }
    void TearDown() override {
        root->setFSM(CRefPtr<CFrameFSM>());
        machine.reset();
        check.reset();
        root.reset();
        resume_search_workers();
    }
    // Reuses the shared request event instance, overwriting its text and flag, and delivers it
    // with one dispatch, which moves the machine into the check page.
    void request(const char* text, int32_t coordinate) {
        CRefPtr<CAddrSrchRequestEvent> r = request_event_instance();
        r->m_Text = CString(text);
        r->m_bCoordinate = coordinate;
        root->queue().post(CRefPtr<CEvent>(r.get()));
        root->queue().dispatch();
    }
    // Delivers the worker's done events until `n` outcomes are in.
    bool outcomes(size_t n) {
        return navtest::wait_for([&] {
            doneQueue.dispatch();
            root->queue().dispatch();
            return outcome->outcomes.size() >= n;
        });
    }

    CEventQueue doneQueue{&testClock};
    CObjectSearchResults results;
    CAddressList addresses;
    CRefPtr<CAddrSrchResCheckState> check;
    CRefPtr<CAddrSrchResultTextDrawer> busy;
    CRefPtr<OutcomePage> outcome;
    CRefPtr<CRootFrame> root;
    CRefPtr<CheckMachine> machine;
};

TEST_F(SearchingPageTest, TheWorkerFindsNamesCoordinatesOrNothing) {
    searchtest::FakeSearchEngine engine;
    engine.script("Сад", 5);
    struct Case {
        const char* text;
        int32_t coordinate;
        const char* outcome;
    };
    const Case cases[] = {
        {"-33.9 18.4", 1, "coordinate"}, {"99 99", 1, "not found"}, {"Сад", 0, "found"},
        {"Пруд", 0, "not found"}, {"55 45 N37 37", 1, "coordinate"},
    };
    // Each case ends with a deactivation so the machine is idle again before the next request.
    for (const Case& c : cases) {
        outcome->outcomes.clear();
        request(c.text, c.coordinate);
        ASSERT_TRUE(outcomes(1)) << c.text;
        EXPECT_EQ(outcome->outcomes, (std::vector<std::string>{c.outcome})) << c.text;
        root->queue().post(deactivate_root_event());
        root->queue().dispatch();
    }
    // "N" before the longitude: the first coordinate was the longitude.
    EXPECT_NEAR(outcome->lat, 37.616667f, 1e-4);
    EXPECT_NEAR(outcome->lon, 55.75f, 1e-4);
    // The found rows are the program's store's now, fetched already.
    request("Сад", 0);
    ASSERT_TRUE(outcomes(2));
    EXPECT_EQ(results.text(), "Сад");
    ASSERT_NE(results.item(0), nullptr);
    EXPECT_EQ(results.item(0)->name, "Сад 1");
    EXPECT_GT(engine.fetches, 0);
}

TEST_F(SearchingPageTest, ARequestMadeWhileAStepRunsGivesExactlyOneMoreStep) {
    HeldEngine engine;
    engine.script("C", 1);
    // Waiting for the first entry guarantees that "A" is running, and blocked, before the later
    // requests arrive.
    request("A", 0);
    ASSERT_TRUE(navtest::wait_for([&] { return engine.enteredCount() == 1; }));
    // Left and asked again twice while the first search runs.
    root->queue().post(deactivate_root_event());
    root->queue().dispatch();
    request("B", 0);
    root->queue().post(deactivate_root_event());
    root->queue().dispatch();
    request("C", 0);
    engine.release();
    ASSERT_TRUE(outcomes(1));
    // The worker takes two steps, for "A" and then "C". "B" is superseded before it can run and
    // never reaches the engine.
    ASSERT_TRUE(navtest::wait_for([&] { return check->worker().steps() == 2; }));
    // Only the latest request's outcome is shown.
    EXPECT_EQ(outcome->outcomes, (std::vector<std::string>{"found"}));
    EXPECT_EQ(results.text(), "C");
    // The worker thread writes texts under this mutex, so the test reads them under it too.
    std::lock_guard<std::mutex> lock(engine.mutex);
    EXPECT_EQ(engine.texts, (std::vector<std::string>{"A", "C"}));
}

TEST_F(SearchingPageTest, TheWorkerEndsWithItsPageAndAtTheApplicationsClose) {
    searchtest::FakeSearchEngine engine;
    // Holding its own reference keeps the worker alive after the page that owns it is released, so
    // its stopped state can be checked.
    CRefPtr<CAddrSrchResCheckWorker> worker(&check->worker());
    EXPECT_EQ(worker->threadName(), "AddrSrchResCheckState");
    ASSERT_NE(worker->thread(), nullptr);
    // The FSM is detached and the machine released first, so that resetting check drops the page
    // itself.
    root->setFSM(CRefPtr<CFrameFSM>());
    machine.reset();
    check.reset();  // joins
    EXPECT_TRUE(worker->isStopped());
    EXPECT_EQ(worker->thread(), nullptr);

    // The close stops every worker; a request afterwards starts no step.
    CRefPtr<CAddrSrchResCheckState> other(new CAddrSrchResCheckState(doneQueue, results, addresses));
    CRefPtr<CAddrSrchResCheckWorker> second(&other->worker());
    stop_search_workers();
    EXPECT_TRUE(second->isStopped());
    EXPECT_EQ(second->thread(), nullptr);
    // A request after the stop is accepted as a call but runs no step, and a page created
    // afterwards gets a worker with no thread.
    second->request(1, CString("Сад"), CAddrSrchResCheckWorker::keyword);
    EXPECT_EQ(second->steps(), 0);
    CRefPtr<CAddrSrchResCheckState> late(new CAddrSrchResCheckState(doneQueue, results, addresses));
    EXPECT_EQ(late->worker().thread(), nullptr);  // none starts after the close
}

}  // namespace
