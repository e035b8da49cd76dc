// The internet connection page over an operator list and a connection
// manager of the test's own: what it shows for a stored choice, what its
// buttons store in the wizard and in the settings, and a connect that runs
// on a worker while the page stays responsive.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "graphics/support/test_surfaces.h"
#include "platform/thread.h"
#include "settings/page_machine.h"
#include "support/wait_for.h"
#include "zozodi/settings/CLoaderCEFSM.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/settings/CInetConnPage.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// Where the settings screen comes from before it opens the page.
class ConnLobbyState : public CFrameState {
    ZOZODI_CLASS(ConnLobbyState)
public:
    // The lobby does nothing on its own. It only gives the machine a start state from which the
    // open event moves to the page.
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};
ZOZODI_REGISTER_CLASS(ConnLobbyState, CFrameState, "zozodi.test.inetconn.lobby")

// The page as the wizard (its first state) or the settings screen (opened
// from the lobby) runs it; the wizard's apply event re-enters it.
class ConnPageFSM : public CFrameFSM {
    ZOZODI_CLASS(ConnPageFSM)
public:
    // Set by open() before start(), because getInitialState reads it to build the transitions.
    CRefPtr<CFrameState> page;
    bool settingsMode = false;
    // In settings mode the machine starts in a lobby and CInetConnOpenEvent moves it to the page.
    // In wizard mode the page is the start state.
    void getInitialState(CRefPtr<CFSMState>& state) override {
        CRefPtr<CFSMState> p(page.get());
        if (settingsMode) {
            CRefPtr<CFSMState> lobby(new ConnLobbyState());
            addTransition(lobby, &CInetConnOpenEvent::classInfo(), p);
            state = lobby;
        } else {
            state = p;
        }
        // Self-transitions on apply, activate and deactivate make these events re-enter the page
        // instead of going unhandled.
        for (const CClassInfo* key : {&CWzdApplyEvent::classInfo(), &CActivateRootEvent::classInfo(),
                                      &CDeactivateRootEvent::classInfo()})
            addTransition(p, key, p);
    }
};
ZOZODI_REGISTER_CLASS(ConnPageFSM, CFrameFSM, "zozodi.test.inetconn.fsm")

// A connection whose connect waits until the test lets it finish.
class GateConnection : public IConnection {
public:
    bool create(const std::shared_ptr<IProvider>&) override { return true; }
    // The thread id is recorded before the lock, so the test can check that the dial is off the
    // main thread. The call blocks until letFinish() and returns its answer, which also becomes
    // the connected state.
    bool connect() override {
        connectThread = platform::current_thread_id();
        std::unique_lock lock(mutex);
        connecting = true;
        opened.wait(lock, [this] { return open; });
        up = answer;
        return answer;
    }
    // Counts hang-ups so the test can check that a cancelled but late success is disconnected
    // exactly once.
    bool disconnect() override {
        ++disconnects;
        up = false;
        return true;
    }
    bool isConnected() override { return up; }
    // Sets the answer and releases the waiter under the mutex. Because the wait has a predicate, a
    // letFinish() that comes before connect() starts waiting still lets connect() return at once.
    void letFinish(bool result) {
        std::lock_guard lock(mutex);
        answer = result;
        open = true;
        opened.notify_all();
    }

    std::mutex mutex;
    std::condition_variable opened;
    // open and answer are guarded by the mutex. The atomics below are read from the test thread
    // while connect() runs on a worker.
    bool open = false;
    bool answer = false;
    std::atomic<bool> connecting{false};
    std::atomic<bool> up{false};
    std::atomic<int> disconnects{0};
    std::atomic<long> connectThread{0};
};

class InetConnPage : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        // Provider keys are written out of order (zeta, beta, alpha), so the page's listing in key
        // order can be told apart from file order.
        folder.write("default.cell-providers", R"({"Usage": "Cell provider list", "Providers": {
            "zeta": {"Name": "Zeta Mobile"}, "beta": {"Name": "Beta Cell"}, "alpha": {"Name": "Alpha Net"}}})");
        attach_main_thread();
    }
    // Releases any connect still blocked with a failure, so its worker can end. Without this, the
    // wait for all threads would run to its limit.
    void TearDown() override {
        if (gate) gate->letFinish(false);
        // Workers of the page end before the manager goes.
        EXPECT_TRUE(platform::wait_for_all_threads(20000));
        // Runs the results that workers posted to the main queue before the main thread is
        // detached. The manager is removed last, after the page is gone.
        mainEQ().dispatch();
        detach_main_thread();
        PageMachineTest::TearDown();
        CMainConnectionManager::installInstance(nullptr);
    }
    void useManager(CMainConnectionManager::Factories factories) {
        CMainConnectionManager::installInstance(std::make_unique<CMainConnectionManager>(0, std::move(factories)));
    }
    void useGate() {
        // Every connection the manager asks for is this one gate, whatever the int argument. The
        // settings provider key is always "alpha".
        gate = std::make_shared<GateConnection>();
        CMainConnectionManager::Factories f = CMainConnectionManager::defaultFactories();
        f.connection = [g = gate](int) { return g; };
        f.settingsProviderKey = [] { return CString("alpha"); };
        useManager(f);
    }
    // Builds the machine by hand instead of using build(), so it can choose the wizard or settings
    // start. start() comes before setFSM, and in settings mode the open event moves the lobby to
    // the page.
    void open(bool settingsMode) {
        page = new CInetConnState();
        drawer = new CInetConnDrawer();
        page->setDrawer(CRefPtr<CDrawer>(drawer));
        fsm.reset(new ConnPageFSM());
        fsm->page.reset(page);
        fsm->settingsMode = settingsMode;
        root.reset(new CRootFrame(&pageClock));
        root->setRect(kScreen);
        fsm->start();
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
        events->listenTo(root->queue(), {&CSettingsBackEvent::classInfo(), &CNextDlgEvent::classInfo()});
        activate();
        if (settingsMode) post(CRefPtr<CEvent>(new CInetConnOpenEvent()));
        paint();
    }
    // For example, a rect at x 10 and 60 wide gives x 60, in the right arrow's part of a selector.
    CPointF rightArrowOf(const CRectF& r) const { return {r.x + r.width * 5 / 6, r.y + r.height / 2}; }
    // Steps the kind selector to the kind.
    void chooseKind(int32_t kind) {
        // Each tap steps the selector once, and a paint between taps keeps the drawer's rects
        // current for the next tap.
        while (drawer->kinds().selectedValue() != kind) {
            tap(rightArrowOf(drawer->kinds().getRect()));
            paint();
        }
    }
    void tapAndPaint(const CRectF& r) {
        tap(centreOf(r));
        paint();
    }
    // Dispatches the main queue until the page leaves the connecting state.
    bool connectEnded() {
        // A connect's result reaches the page through the main queue, so each poll dispatches that
        // queue before it checks whether the state has left connecting.
        return navtest::wait_for([&] {
            mainEQ().dispatch();
            return page->connectionState() != CInetConnState::connecting;
        });
    }
    std::vector<std::string> operatorLabels() {
        std::vector<std::string> out;
        for (const auto& item : drawer->operators().items()) out.push_back(item.label.c_str());
        return out;
    }

    CInetConnState* page = nullptr;
    CInetConnDrawer* drawer = nullptr;
    CRefPtr<ConnPageFSM> fsm;
    CRefPtr<EventRecorder> events{new EventRecorder()};
    std::shared_ptr<GateConnection> gate;
};

// Kinds 0 to 3 have names, while 4 and -1 give an empty text. Only an empty stored type makes the
// page and the loader's connection step active. The stored type is restored at the end because the
// settings object is shared.
TEST(InetConnKinds, TypeTextsAndTheWizardsTest) {
    const std::pair<int32_t, const char*> kinds[] = {{0, "None"}, {1, "GPRS"}, {2, "BT"}, {3, "System"}, {4, ""},
                                                     {-1, ""}};
    for (const auto& [kind, text] : kinds) EXPECT_STREQ(CInetConnState::connectionTypeName(kind), text) << kind;
    MainSettings& settings = MainSettings::instance();
    const CString saved = settings.getInetConnectionType();
    for (const auto& [stored, active] : std::vector<std::pair<const char*, bool>>{
             {"", true}, {"None", false}, {"GPRS", false}, {"System", false}}) {
        settings.setInetConnectionType(CString(stored));
        EXPECT_EQ(CInetConnState::IsActive(), active) << stored;
        EXPECT_EQ(CLoaderCEFSM::connectionStepNeeded(), active) << stored;
    }
    settings.setInetConnectionType(saved);
}

// "None" maps to selection 0. When optionsRect starts where the kinds row does, no operator row is
// shown. The operators are named by the key order alpha, beta, zeta, not the names' file order.
TEST_F(InetConnPage, StoredNoneOpensOnNoAndGprsShowsTheOperatorsInKeyOrder) {
    useGate();
    settings->setInetConnectionType(CString("None"));
    open(true);
    EXPECT_FALSE(page->wizardMode());
    EXPECT_EQ(drawer->kinds().selection(), 0);
    EXPECT_EQ(drawer->optionsRect().y, drawer->kinds().getRect().y) << "no operator row";
    EXPECT_EQ(operatorLabels(), (std::vector<std::string>{"Alpha Net", "Beta Cell", "Zeta Mobile"}));
    EXPECT_EQ(drawer->operators().selectedValue(), "alpha") << "no stored operator: the first key";

    chooseKind(1);
    EXPECT_EQ(page->kind(), 1);
    EXPECT_EQ(drawer->optionsRect().y, drawer->operators().getRect().y) << "the operator row shows";
    EXPECT_GT(drawer->operators().getRect().y, drawer->kinds().getRect().y);
    tap(rightArrowOf(drawer->operators().getRect()));
    // One step right from alpha gives beta, which the later Back stores as the name even though BT
    // hides the operator row.
    EXPECT_EQ(page->operatorKey(), "beta");
    paint();
    chooseKind(2);
    EXPECT_EQ(drawer->optionsRect().y, drawer->kinds().getRect().y) << "hidden again";
    EXPECT_FALSE(drawer->nextShown()) << "the settings have no Next";

    // In settings mode the left button is Back. It stores the kind and the operator and posts the
    // settings back event.
    tapAndPaint(drawer->leftButtonRect());
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.settings.back"}));
    EXPECT_EQ(settings->getInetConnectionType(), "BT");
    EXPECT_EQ(settings->getInetConnectionName(), "beta");
}

TEST_F(InetConnPage, AStoredOperatorIsSelected) {
    useGate();
    settings->setInetConnectionType(CString("GPRS"));
    settings->setInetConnectionName(CString("zeta"));
    open(true);
    EXPECT_EQ(drawer->kinds().selection(), 1);
    EXPECT_EQ(drawer->operators().selectedValue(), "zeta");
}

// In the wizard, GPRS hides Next until connected, so a tap there posts nothing. The left button is
// Skip, which posts next_dlg without storing. Choosing "None" shows Next at once, and Next stores
// "None" without dialling.
TEST_F(InetConnPage, TheWizardsNoShowsNextAtOnceAndSkipStoresNothing) {
    useGate();
    open(false);
    ASSERT_TRUE(page->wizardMode());
    chooseKind(1);
    EXPECT_FALSE(drawer->nextShown()) << "GPRS: Next only once connected";
    tapAndPaint(drawer->nextButtonRect());
    EXPECT_EQ(events->take(), std::vector<std::string>{});
    tapAndPaint(drawer->leftButtonRect());
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.next_dlg"}));
    EXPECT_TRUE(settings->getInetConnectionType().empty()) << "Skip stores nothing";

    chooseKind(0);
    EXPECT_TRUE(drawer->nextShown());
    tapAndPaint(drawer->nextButtonRect());
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.next_dlg"}));
    EXPECT_EQ(settings->getInetConnectionType(), "None");
    // connectThread stays 0 unless connect() ran, so 0 proves that Next never dialled.
    EXPECT_EQ(gate->connectThread.load(), 0) << "Next with no connection connects nothing";
}

TEST_F(InetConnPage, ASlowConnectLeavesThePageResponsiveAndCancelDropsItsResult) {
    useGate();
    settings->setInetConnectionType(CString("GPRS"));
    open(false);
    // Connect stores the kind and the default operator first, then starts the dial, and the bar is
    // disabled while it runs.
    tapAndPaint(drawer->connectRect());
    EXPECT_EQ(page->connectionState(), CInetConnState::connecting);
    EXPECT_FALSE(drawer->barEnabled);
    EXPECT_EQ(settings->getInetConnectionType(), "GPRS") << "Connect stores the choice";
    EXPECT_EQ(settings->getInetConnectionName(), "alpha");
    // Waits until the worker is inside connect(), so the cancel below meets a dial that is still
    // blocked.
    ASSERT_TRUE(navtest::wait_for([&] { return gate->connecting.load(); }));
    EXPECT_NE(gate->connectThread.load(), platform::current_thread_id()) << "not on the main thread";

    // The dial still runs: the page takes taps; the selectors ignore them.
    tap(rightArrowOf(drawer->kinds().getRect()));
    EXPECT_EQ(page->kind(), 1);
    mainEQ().dispatch();
    // A second tap on the same button cancels, which returns the page to idle and re-enables the
    // bar.
    tapAndPaint(drawer->connectRect());  // Cancel
    EXPECT_EQ(page->connectionState(), CInetConnState::idle);
    EXPECT_TRUE(drawer->barEnabled);

    // The late answer is dropped and the connection hung up.
    gate->letFinish(true);
    ASSERT_TRUE(platform::wait_for_all_threads(20000));
    mainEQ().dispatch();
    EXPECT_EQ(page->connectionState(), CInetConnState::idle);
    EXPECT_FALSE(page->isConnected());
    EXPECT_EQ(gate->disconnects.load(), 1);
    EXPECT_FALSE(gate->up.load());
}

TEST_F(InetConnPage, TheSystemConnectsAndTheDialUpFailsBackToTheChoice) {
    // The default factories connect a "System" kind on this system but fail a GPRS dial-up, which
    // the second half of the test relies on.
    useManager(CMainConnectionManager::defaultFactories());
    settings->setInetConnectionType(CString("System"));
    open(false);
    EXPECT_FALSE(drawer->nextShown());
    tapAndPaint(drawer->connectRect());
    ASSERT_TRUE(connectEnded());
    paint();
    EXPECT_EQ(page->connectionState(), CInetConnState::connected);
    EXPECT_TRUE(page->isConnected());
    EXPECT_TRUE(drawer->nextShown());
    // Connected: a tap on the kind selector changes nothing.
    tap(rightArrowOf(drawer->kinds().getRect()));
    // Kind 3 is "System". While connected, the selector ignores the tap.
    EXPECT_EQ(page->kind(), 3);
    tapAndPaint(drawer->nextButtonRect());
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.next_dlg"}));
    EXPECT_EQ(settings->getInetConnectionType(), "System");

    // Disconnect, then GPRS: no dial-up on this system.
    tapAndPaint(drawer->connectRect());
    EXPECT_EQ(page->connectionState(), CInetConnState::idle);
    chooseKind(1);
    tapAndPaint(drawer->connectRect());
    ASSERT_TRUE(connectEnded());
    EXPECT_EQ(page->connectionState(), CInetConnState::idle);
    EXPECT_FALSE(page->isConnected());
    EXPECT_FALSE(drawer->nextShown());
}

// The connect button's ids are the GPS pages' too: their texts name no GPS
// here, in either language.
TEST_F(InetConnPage, TheWizardsConnectButtonReadsConnectAndDisconnect) {
    useManager(CMainConnectionManager::defaultFactories());
    settings->setInetConnectionType(CString("System"));
    open(false);
    struct Case {
        const char* locale;
        const char* connect;
        const char* disconnect;
    };
    // The cases run in order on one page: each one switches the language, connects, checks the
    // text, then disconnects, so the next case starts from idle again.
    for (const Case& c : {Case{"en_US", "Connect", "Disconnect"}, Case{"ru_RU", "Подключить", "Отключить"}}) {
        SCOPED_TRACE(c.locale);
        useLanguage(c.locale);
        // Draws the whole root into a recording context and looks for an exact showText call, so a
        // text that only contains the word does not count.
        const auto shows = [&](const std::string& text) {
            frametest::RecordingGraphContext gc;
            root->draw(gc, kScreen);
            const std::vector<std::string> texts = gc.named("showText:");
            return std::find(texts.begin(), texts.end(), "showText:" + text) != texts.end();
        };
        EXPECT_TRUE(shows(c.connect));
        tapAndPaint(drawer->connectRect());
        ASSERT_TRUE(connectEnded());
        EXPECT_EQ(page->connectionState(), CInetConnState::connected);
        EXPECT_TRUE(shows(c.disconnect));
        tapAndPaint(drawer->connectRect());
        EXPECT_EQ(page->connectionState(), CInetConnState::idle);
    }
}

TEST_F(InetConnPage, ReferenceImage) {
    // A fixed font file makes the drawn glyphs match the stored reference image.
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    useGate();
    settings->setInetConnectionType(CString("GPRS"));
    open(false);
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("inet_conn", s.image(), 32, 0.01));
}

}  // namespace
}  // namespace settingstest
