// The traffic panel in the map's top right corner: showing and hiding with
// the service, taps on the light and on the expanded panel, the automatic
// collapse on the root queue's clock, the emerging-panels announcements,
// the layout, the status text and what a paint draws; and the real service
// against a loopback server telling it from its worker.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "graphics/support/test_surfaces.h"
#include "mapscreen/widget_contexts.h"
#include "online/jam_page_fixture.h"
#include "support/jam_file_writer.h"
#include "support/wait_for.h"
#include "zozodi/base/CDateTime.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CEmergingMenuFSM.h"
#include "zozodi/mapscreen/CJamPanel.h"

namespace {

using namespace zozodi;
using namespace std::chrono_literals;
using Copy = CJamPanelFSM::ServiceCopy;

// Fake clock handed to the root frame. Time moves only when a test changes g_now, so timers and
// auto-hide deadlines fire only through advance().
int64_t g_now = 0;
int64_t panelClock() { return g_now; }

// One recorded hide-panels announcement: the event's flag, its four floats rebuilt as a rectangle,
// and the sender tag, so tests can compare them with panelRect and ownTag().
struct Announcement {
    int32_t kind;
    CRectF rect;
    intptr_t sender;
};

// Installed on the root queue for hide-panel events only. It appends each event in arrival order,
// so seen.size() counts the announcements made since SetUp.
struct Announcements : CEventHandler {
    std::vector<Announcement> seen;
    void handle(CRefPtr<CEvent>& event) override {
        // queryAs yields null for any other event class, and those events are skipped.
        if (auto* e = queryAs<CHideEmergingMapPanelsEvent>(event.get()))
            seen.push_back({e->m_Flag, {e->m_Rect[0], e->m_Rect[1], e->m_Rect[2], e->m_Rect[3]}, e->m_Value});
    }
};

// Keeps the root class of each CChangeRootEvent whose action is enter. Other actions are dropped,
// so entered lists only the roots that were opened.
struct RootEntries : CEventHandler {
    std::vector<const CClassInfo*> entered;
    void handle(CRefPtr<CEvent>& event) override {
        if (auto* change = queryAs<CChangeRootEvent>(event.get()))
            if (change->m_Action == CChangeRootEvent::enter) entered.push_back(change->m_RootClass);
    }
};

// Builds a service snapshot for applyStatus. running is true for every state but kIdle. Statuses 0
// and 1 leave statusText empty, and any other status carries "No connection":
// serviceAt(kConnecting, 5, 0) has the text, serviceAt(kConnecting, 1) does not.
Copy serviceAt(int32_t state, int32_t status = 0, uint32_t retries = 0) {
    Copy c;
    c.running = state != CMainJamTransfer::kIdle;
    c.state = state;
    c.status = status;
    c.retries = retries;
    if (status != 0 && status != 1) c.statusText = CString("No connection");
    return c;
}

// A root frame on the fake clock holds a panel built with no service, so tests drive it through
// applyStatus and read its FSM and drawer fields directly.
class JamPanel : public jampage::JamPageTest {
protected:
    void SetUp() override {
        JamPageTest::SetUp();
        // Every delay in the tests is counted from this starting time.
        g_now = 100000;
        // Drains the main queue before the root-change recorder is installed, so entries holds
        // only what the tests themselves cause.
        mainEQ().dispatch();
        const CClassInfo* change[] = {&CChangeRootEvent::classInfo()};
        installMainHandler(CRefPtr<CEventHandler>(entries.get()), 1, change);
        root->setRect({0, 0, 120, 70});
        const CClassInfo* hide[] = {&CHideEmergingMapPanelsEvent::classInfo()};
        root->queue().installHandler(CRefPtr<CEventHandler>(heard.get()), 1, hide);
        build(nullptr);
    }
    void TearDown() override {
        // Removes the panel before the handler is uninstalled and the main queue is drained one
        // last time.
        dropPanel();
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(entries.get()), 0, nullptr);
        mainEQ().dispatch();
        JamPageTest::TearDown();
    }
    // Creates the panel, attaches it to root, then looks up its FSM and own drawer by class. The
    // ASSERT leaves only this helper, and the failure is still recorded for the test.
    void build(std::shared_ptr<CMainJamTransfer> s) {
        frame = createJamPanel(panelRect, std::move(s), notices);
        root->addChild(frame);
        fsm = queryAs<CJamPanelFSM>(frame->getFSM().get());
        drawer = queryAs<CJamPanelDrawer>(frame->getOwnDrawer().get());
        ASSERT_TRUE(fsm && drawer);
    }
    // Does nothing once the panel is gone. The raw fsm and drawer pointers are cleared together
    // with the frame reference, so neither outlives the frame.
    void dropPanel() {
        if (!frame) return;
        root->removeChild(frame);
        fsm = nullptr;
        drawer = nullptr;
        frame.reset();
    }
    // Delivers what is due now, and what that posted without delay.
    void dispatch() {
        // Three root-queue rounds deliver chains posted while handling, such as a tap posting an
        // expansion that posts an announcement. The main queue, where root changes go, comes last.
        for (int i = 0; i < 3; ++i) root->queue().dispatch();
        mainEQ().dispatch();
    }
    // Timers due at or before the new time fire. With an expansion at T, advance(4499) keeps it
    // expanded and advance(1) reaches T+4500.
    void advance(int64_t ms) {
        g_now += ms;
        dispatch();
    }
    // Applies a snapshot directly on the FSM, as the service's notice would, then delivers
    // whatever that posts.
    void tell(int code, const Copy& copy) {
        fsm->applyStatus(code, copy);
        dispatch();
    }
    // The result is whether the root's dispatch took the event. The tests read it as whether the
    // panel answered.
    bool press(CPointF p) { return root->dispatchMouse(1, p); }
    bool release(CPointF p) { return root->dispatchMouse(2, p); }
    // The release is sent even when the press was refused, and the tap counts as taken if either
    // event was.
    bool tap(CPointF p) {
        const bool pressed = press(p);
        return release(p) || pressed;
    }
    // Only meaningful after the drawer has been laid out, through layout() or a draw.
    CPointF onLight() const { return drawer->m_LightRect.center(); }
    // Posts a hide-panels event as if another panel sent it. The sender tag belongs to CFrameFSM
    // rather than CJamPanelFSM, so the panel can tell it apart from its own announcements.
    void othersAnnounce(int32_t kind, const CRectF& r) {
        CRefPtr<CHideEmergingMapPanelsEvent> e(new CHideEmergingMapPanelsEvent);
        const float rect[4] = {r.x, r.y, r.width, r.height};
        e->arm(uint64_t(g_now), 0, kind, rect, CHideEmergingMapPanelsEvent::senderTag(&CFrameFSM::classInfo()));
        root->queue().post(CRefPtr<CEvent>(e.get()));
        dispatch();
    }
    // The tag carried by the panel's own announcements, compared with Announcement::sender.
    intptr_t ownTag() const { return CHideEmergingMapPanelsEvent::senderTag(&CJamPanelFSM::classInfo()); }

    // Where the application puts it on an 800 x 480 screen.
    const CRectF panelRect{47.52f, 0, 33.6f, 12};
    // Queue passed to createJamPanel. In the real-service test the service's changes wait here
    // until the test dispatches it.
    CEventQueue notices;
    // The root's queue timers read panelClock, so they follow g_now.
    CRefPtr<CRootFrame> root{new CRootFrame(&panelClock)};
    CRefPtr<CFrame> frame;
    CJamPanelFSM* fsm = nullptr;
    CJamPanelDrawer* drawer = nullptr;
    CRefPtr<Announcements> heard{new Announcements};
    CRefPtr<RootEntries> entries{new RootEntries};
};

TEST_F(JamPanel, AppearsWithTheServiceExpandsOnATapAndCollapsesAfterItsLatestExpansion) {
    drawer->layout(panelRect);
    EXPECT_FALSE(frame->isVisible());
    // While the panel is hidden, a tap on the light is not taken.
    EXPECT_FALSE(tap(onLight())) << "before the service starts taps are ignored";

    tell(1, serviceAt(CMainJamTransfer::kConnecting));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(drawer->m_Expanded);
    JamPanelLight light;
    light.color = drawer->m_LightColor;
    light.phase = drawer->m_LightPhase;
    const ColorF grey{0.5f, 0.5f, 0.5f, 1};
    // A connecting service gives a grey light fill.
    EXPECT_EQ(jam_panel_light_colors(light).fill, grey);

    EXPECT_FALSE(press({panelRect.x + 2, 5})) << "outside the light";
    // A press on the light captures the mouse, so the release outside it still reaches the frame
    // and is taken, yet no expansion follows.
    EXPECT_TRUE(press(onLight()));
    EXPECT_TRUE(frame->isCapturing());
    EXPECT_TRUE(release({panelRect.x + 2, 5}));
    EXPECT_FALSE(frame->isCapturing());
    dispatch();
    EXPECT_FALSE(drawer->m_Expanded) << "released outside the light";
    EXPECT_TRUE(heard->seen.empty());

    // Expanding announces kind 2 with the panel's own rectangle and tag.
    EXPECT_TRUE(tap(onLight()));
    dispatch();
    ASSERT_TRUE(drawer->m_Expanded);
    ASSERT_EQ(heard->seen.size(), 1u);
    EXPECT_EQ(heard->seen[0].kind, 2);
    EXPECT_EQ(heard->seen[0].rect, panelRect);
    EXPECT_EQ(heard->seen[0].sender, ownTag());
    // Its own announcement does not make the panel yield.
    EXPECT_EQ(fsm->m_TapsEnabled, 1) << "its own announcement";
    // The collapse comes 4500 ms after the expansion and is announced as kind 1.
    advance(4499);
    EXPECT_TRUE(drawer->m_Expanded);
    advance(1);
    EXPECT_FALSE(drawer->m_Expanded);
    ASSERT_EQ(heard->seen.size(), 2u);
    EXPECT_EQ(heard->seen[1].kind, 1);
    EXPECT_EQ(heard->seen[1].sender, ownTag());

    // Data once, then an error with no retries: it expands again 3000 ms
    // after a tap, and collapses 4500 ms after the error.
    tell(1, serviceAt(CMainJamTransfer::kDataReceived));
    EXPECT_TRUE(tap(onLight()));
    dispatch();
    advance(3000);
    // The error re-arms the collapse from its own time. Tap at T, error at T+3000: the old
    // deadline at T+4500 passes unheeded, and the collapse comes at T+7500, after 1500+2999+1 more
    // ms.
    tell(1, serviceAt(CMainJamTransfer::kConnecting, 5, 0));
    EXPECT_TRUE(drawer->m_Expanded);
    advance(1500);
    EXPECT_TRUE(drawer->m_Expanded) << "the older auto-hide is ignored";
    advance(2999);
    EXPECT_TRUE(drawer->m_Expanded);
    advance(1);
    EXPECT_FALSE(drawer->m_Expanded);

    // A tap on the expanded panel collapses it and opens the settings.
    EXPECT_TRUE(tap(onLight()));
    dispatch();
    ASSERT_TRUE(drawer->m_Expanded);
    // A tap away from the light, on the expanded panel, is still taken. The settings root is
    // entered through the main queue.
    EXPECT_TRUE(tap({panelRect.x + 2, 5}));
    dispatch();
    EXPECT_FALSE(drawer->m_Expanded);
    ASSERT_EQ(entries->entered.size(), 1u);
    EXPECT_EQ(entries->entered[0], &CJamSettingsRoot::classInfo());

    // An auto-hide of no expansion collapses at once.
    EXPECT_TRUE(tap(onLight()));
    dispatch();
    ASSERT_TRUE(drawer->m_Expanded);
    // Created by default, so its generation is 0, as the class-registry test checks.
    CRefPtr<CJamPanelAutoHideEvent> any(new CJamPanelAutoHideEvent);
    root->queue().post(CRefPtr<CEvent>(any.get()));
    dispatch();
    EXPECT_FALSE(drawer->m_Expanded);

    // Stopping the service hides the panel and stops its animation.
    fsm->applyProgress();
    EXPECT_EQ(fsm->blinking, 1);
    EXPECT_TRUE(drawer->m_Animating && drawer->m_Widget.m_Animating);
    // Idle clears all three, hides the frame, and taps are refused again.
    tell(1, serviceAt(CMainJamTransfer::kIdle));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(fsm->blinking, 0);
    EXPECT_FALSE(drawer->m_Animating || drawer->m_Widget.m_Animating);
    EXPECT_FALSE(tap(onLight()));

    // Data loaded from a file show the light with the service's worker at
    // rest: the light still takes its tap rather than the map under it.
    Copy fromFile = serviceAt(CMainJamTransfer::kDataReceived);
    // Only running differs from a downloaded snapshot, and the panel still shows.
    fromFile.running = false;
    tell(1, fromFile);
    ASSERT_TRUE(frame->isVisible());
    EXPECT_TRUE(tap(onLight()));
    dispatch();
    EXPECT_TRUE(drawer->m_Expanded);
}

// The error expands the panel only after data have arrived and only with zero retries. Status 1
// counts as no error.
TEST_F(JamPanel, AnErrorExpandsItOnlyOnceDataCameAndWithTheRetriesBackAtZero) {
    struct Case {
        const char* what;
        bool dataBefore;
        int32_t status;
        uint32_t retries;
        bool expands;
    };
    const Case cases[] = {
        {"error after data", true, 6, 0, true},
        {"error before any data", false, 6, 0, false},
        {"error while retrying", true, 6, 2, false},
        {"no updates is no error", true, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh panel, so no expansion or pending timer carries over from the one
        // before.
        dropPanel();
        build(nullptr);
        tell(1, serviceAt(CMainJamTransfer::kConnecting));
        if (c.dataBefore) tell(1, serviceAt(CMainJamTransfer::kDataReceived));
        tell(1, serviceAt(CMainJamTransfer::kConnecting, c.status, c.retries));
        EXPECT_EQ(drawer->m_Expanded, c.expands);
        if (!c.expands) continue;
        bool red = false;
        // The error text is the one serviceAt attaches, and statusText marks it red.
        EXPECT_EQ(drawer->m_Widget.statusText(red), CString("No connection"));
        EXPECT_TRUE(red);
        // Collapses 4500 ms after the error that expanded it.
        advance(4500);
        EXPECT_FALSE(drawer->m_Expanded);
    }
}

TEST_F(JamPanel, YieldsToAPanelOpenOverItUntilItClosesOrAllAreAskedToClose) {
    tell(1, serviceAt(CMainJamTransfer::kConnecting));
    drawer->layout(panelRect);
    // over spans x 70 to 110 and meets the panel's x range 47.52 to 81.12. elsewhere starts at y
    // 40, below the panel's 12-unit height.
    const CRectF over{70, 0, 40, 30}, elsewhere{0, 40, 20, 20};
    struct Step {
        const char* what;
        int32_t kind;
        CRectF rect;
        bool answered;
    };
    const Step steps[] = {
        {"an open panel elsewhere", 2, elsewhere, true},
        {"an open panel over it", 2, over, false},
        {"a closed panel elsewhere", 1, elsewhere, false},
        {"the panel over it closed", 1, over, true},
        {"open over it again", 2, over, false},
        {"all asked to close over it", 0, over, true},
    };
    // The steps run in order on one panel. Whether the light answers depends on what has been
    // announced over its rectangle so far, so reordering the rows changes the expectations.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        othersAnnounce(s.kind, s.rect);
        EXPECT_EQ(press(onLight()), s.answered);
        // Releasing at a point far from the light ends the capture without expanding, as shown in
        // the first test.
        if (s.answered) release({0, 69});
        dispatch();
    }
    // A request to close collapses it at once, wherever it was made.
    EXPECT_TRUE(tap(onLight()));
    dispatch();
    ASSERT_TRUE(drawer->m_Expanded);
    // A kind-0 announcement with a rectangle that does not touch the panel still collapses it.
    othersAnnounce(0, elsewhere);
    dispatch();
    EXPECT_FALSE(drawer->m_Expanded);
}

TEST_F(JamPanel, LayoutHoldsTheLightInTheTopRightCorner) {
    struct Case {
        CRectF frame;
        float margin;
    };
    // The base is held between 12 and 15 mm, so the light is always 7 mm.
    const Case cases[] = {
        {{47.52f, 0, 33.6f, 12}, 0.12f},
        {{10, 5, 200, 50}, 0.4f},
        {{0, 0, 20, 30}, 0.3f},
        {{0, 0, 120, 5}, 0.05f},
    };
    // The expected light sits at the right edge minus its 7-unit width and the case's margin. For
    // the first case that is 47.52 + 33.6 - 7 - 0.12 = 74.0, and for the second 10 + 200 - 7 - 0.4
    // = 202.6. The widget takes the whole frame.
    for (const Case& c : cases) {
        CJamPanelDrawer d;
        d.layout(c.frame);
        const CRectF want{c.frame.x + c.frame.width - 7 - c.margin, c.frame.y, 7, 7};
        jampage::expectRect(d.m_LightRect, want, "light");
        EXPECT_EQ(d.m_Widget.rect(), c.frame);
        EXPECT_EQ(d.m_Widget.alignment(), CInfoWidget::kDockTop);
    }
}

TEST_F(JamPanel, StatusTextFollowsTheStateTheErrorAndTheColour) {
    const CString service("No connection");
    struct Case {
        int32_t state, status;
        uint32_t retries;
        int32_t color;
        uint8_t points;
        const char* text;  // a text id, "service" or ""
        bool red;
    };
    // Rows are state, status, retries, colour, points, expected text, red. With status 5, zero
    // retries give the service text, and two retries give it only with a nonzero colour. Points of
    // 11 give no text at all.
    const Case cases[] = {
        {2, 5, 0, 0, 3, "service", true},
        {2, 5, 2, 1, 3, "service", true},
        {2, 5, 2, 0, 3, "T_ID_DOWNLOADING", true},
        {2, 0, 0, 1, 3, "T_ID_TRAFFIC_STATUS_03", false},
        {2, 1, 0, 0, 3, "T_ID_DOWNLOADING", false},
        {1, 0, 0, 1, 3, "T_ID_DOWNLOADING", false},
        {3, 0, 0, 2, 4, "T_ID_TRAFFIC_STATUS_04", false},
        {3, 5, 0, 2, 10, "T_ID_TRAFFIC_STATUS_10", false},
        {3, 0, 0, 0, 4, "T_ID_DOWNLOADING", false},
        {3, 0, 0, 2, 11, "", false},
    };
    for (const Case& c : cases) {
        CJamPanelWidget w;
        w.m_State = c.state;
        w.m_Status = c.status;
        w.m_Retries = c.retries;
        w.m_LightColor = c.color;
        w.m_Points = c.points;
        w.m_ServiceText = service;
        // Starts from the opposite value, so the check proves statusText writes red in every row.
        bool red = !c.red;
        const CString got = w.statusText(red);
        // Labels a failing row by state, status, retries and colour.
        const std::string what = std::to_string(c.state) + "/" + std::to_string(c.status) + "/" +
                                 std::to_string(c.retries) + "/" + std::to_string(c.color);
        // "service" stands for the service text and "" for an empty string. Anything else is a
        // text id looked up with text().
        const CString want = std::string(c.text) == "service" ? service : *c.text ? text(c.text) : CString();
        EXPECT_STREQ(got.c_str(), want.c_str()) << what;
        EXPECT_EQ(red, c.red) << what;
    }
}

TEST_F(JamPanel, PaintDrawsTheTextIntoItsLayerOnlyWhileDirtyAndTheLightEveryTime) {
    tell(1, serviceAt(CMainJamTransfer::kDataReceived));
    Copy data = serviceAt(CMainJamTransfer::kDataReceived);
    data.info.color = 2;
    data.info.points = 4;
    data.info.time = 1700000000;  // 22:13 UTC
    data.regionName = CString("Tver");
    tell(0, data);
    tell(1, data);
    drawer->layout(panelRect);
    EXPECT_TRUE(tap(onLight()));
    dispatch();
    ASSERT_TRUE(drawer->m_Expanded);

    widgettest::WidgetContext gc;
    drawer->draw(panelRect, gc);
    // The expanded panel draws two layers, and layer 1 receives the text lines.
    ASSERT_EQ(gc.layers.size(), 2u);
    widgettest::WidgetContext& content = *gc.layers[1]->gc;
    // The first line's time is computed with the same conversion the panel is expected to use,
    // followed by the region name.
    const CDateTime t = CDateTime::fromUnixTime(1700000000);
    char line1[64];
    std::snprintf(line1, sizeof line1, "showText:%02d:%02d, Tver", int(t.hour), int(t.minute));
    const std::vector<std::string> lines = {line1, "showText:" + std::string(text("T_ID_TRAFFIC_STATUS_04").c_str())};
    EXPECT_EQ(content.named("showText:"), lines);
    // Only the points are written into the outer context, over the layers.
    EXPECT_EQ(gc.named("showText:"), std::vector<std::string>{"showText:4"}) << "the light's points over the layers";

    content.calls.clear();
    gc.calls.clear();
    // A second draw with nothing changed writes nothing into the layer and draws the light's
    // ellipse once.
    drawer->draw(panelRect, gc);
    EXPECT_TRUE(content.calls.empty()) << "clean: the layer is kept";
    EXPECT_EQ(gc.count("addEllipse"), 1u);

    // An animation tick redraws the visible light's rectangle only.
    fsm->applyProgress();
    redraws.clear();
    // 200 ms reaches the first animation tick after the progress, as the real-service test shows
    // step by step.
    advance(200);
    ASSERT_FALSE(redraws.rects.empty());
    for (const CRectF& r : redraws.rects) EXPECT_EQ(r, drawer->m_Widget.rect());
    EXPECT_NE(drawer->m_Widget.m_Angle, kTrafficLightStartAngle);

    // No first line without a colour; points of 11 are not written.
    data.info.color = 0;
    data.info.points = 11;
    // New data make the layer dirty again, so the next draw rewrites it with the downloading line
    // alone.
    tell(0, data);
    content.calls.clear();
    gc.calls.clear();
    drawer->draw(panelRect, gc);
    EXPECT_EQ(content.named("showText:"), std::vector<std::string>{"showText:" + std::string(text("T_ID_DOWNLOADING").c_str())});
    EXPECT_TRUE(gc.named("showText:").empty());
}

TEST_F(JamPanel, CollapsedLightCarriesThePointsAndARegionNotListedHasNoName) {
    Copy data = serviceAt(CMainJamTransfer::kDataReceived);
    data.info.color = 1;
    data.info.points = 10;
    data.info.time = 1700000000;
    tell(1, data);
    tell(0, data);
    frametest::RecordingGraphContext gc;
    // A collapsed draw writes the points next to the single ellipse.
    drawer->draw(panelRect, gc);
    EXPECT_EQ(gc.named("showText:"), std::vector<std::string>{"showText:10"});
    EXPECT_EQ(gc.named("addEllipse").size(), 1u);
    // Out of the clip: nothing is drawn.
    gc.calls.clear();
    // The clip does not meet the panel, so nothing is drawn.
    gc.clip = {0, 40, 20, 20};
    drawer->draw(panelRect, gc);
    EXPECT_TRUE(gc.named("addEllipse").empty());

    // The copy names the chosen region from the service's list.
    install(makeService(true));
    service->getRegionCount();
    // Region 33 is named Tver in this service's list, while region 7 has no entry there and gets
    // an empty name.
    settings->setRegion(33);
    set_jam_page_sources(service, settings.get());
    EXPECT_STREQ(Copy::of(*service).regionName.c_str(), "Tver");
    settings->setRegion(7);
    EXPECT_STREQ(Copy::of(*service).regionName.c_str(), "");

    // Without a region list and before any download of it: status 10, but
    // no error text to show.
    install(makeService(false));
    EXPECT_EQ(Copy::of(*service).status, 10);
    // serviceAt would attach "No connection" to any status but 0 and 1, whereas Copy::of leaves
    // the text empty for status 10.
    EXPECT_STREQ(Copy::of(*service).statusText.c_str(), "");
}

TEST_F(JamPanel, ItsMachineCarriesItsOwnRecordAndTheNameFindsAnotherClass) {
    // The FSM reports its own class record, and that class derives from CFrameFSM.
    EXPECT_EQ(fsm->getClass(), &CJamPanelFSM::classInfo());
    EXPECT_EQ(queryAs<CJamPanelFSM>(static_cast<CObject*>(fsm)), fsm);
    EXPECT_TRUE(isDerivedFrom(&CJamPanelFSM::classInfo(), &CFrameFSM::classInfo()));
    // The jam panel's FSM name resolves to CEmergingMenuFSM, so creating by name yields that
    // machine and never a CJamPanelFSM. The drawer and auto-hide names map to their own classes.
    EXPECT_EQ(findClass("zozodi.fsm.panel.jam"), &CEmergingMenuFSM::classInfo());
    CRefPtr<CFSM> byName = createFSM(findClass("zozodi.fsm.panel.jam"));
    EXPECT_NE(queryAs<CEmergingMenuFSM>(byName.get()), nullptr);
    EXPECT_EQ(queryAs<CJamPanelFSM>(byName.get()), nullptr);
    EXPECT_EQ(findClass("zozodi.drawer.panel.jam"), &CJamPanelDrawer::classInfo());
    EXPECT_EQ(findClass("zozodi.event.panel.jam.auto_hide"), &CJamPanelAutoHideEvent::classInfo());
    CRefPtr<CObject> hide(findClass("zozodi.event.panel.jam.auto_hide")->createInstance());
    // An auto-hide event created through the registry starts at generation 0.
    EXPECT_EQ(queryAs<CJamPanelAutoHideEvent>(hide.get())->generation, 0);
}

// Painted through the RGB565 graph context over a plain background and
// compared with tests/mapscreen/reference (NAV_UPDATE_REFERENCE=1 rewrites
// them): 260 x 72 pixels at 96 dpi, the panel 60 x 12 mm inside.
class JamPanelImages : public JamPanel {
protected:
    // Each call paints into a fresh 260 x 72 window at 96 dpi over a light grey fill, draws the
    // panel at its frame rect, and converts the RGB565 surface to RGBA. init must succeed before
    // anything is drawn.
    graphtest::RgbaImage paint() {
        // A window context: the expanded panel draws through layers.
        CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
        EXPECT_TRUE(window->init(260, 72));
        window->setDPI(96, 96);
        graphtest::fillBackground(*window, 0.93f, 0.93f, 0.93f);
        drawer->draw(frame->getRect(), *window);
        const CGraphBuffer s = window->getSurface();
        return graphtest::from565(s.pixels, s.width, s.height, s.stride);
    }
    void showData(int32_t state, int32_t status) {
        // The default font file is set before the panel is built, so the text renders with that
        // font.
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        dropPanel();
        // Built inline rather than through build(), which always uses panelRect, so the panel sits
        // at imageRect.
        frame = createJamPanel(imageRect, nullptr, notices);
        root->addChild(frame);
        fsm = queryAs<CJamPanelFSM>(frame->getFSM().get());
        drawer = queryAs<CJamPanelDrawer>(frame->getOwnDrawer().get());
        Copy data = serviceAt(CMainJamTransfer::kDataReceived);
        data.info.color = 2;
        data.info.points = 7;
        data.info.time = 1700000000;
        data.regionName = CString("Tver");
        tell(1, data);
        tell(0, data);
        // The final state and status keep the region name through inTver, so the second line of
        // the reference images stays the same.
        tell(1, inTver(serviceAt(state, status)));
    }
    static Copy inTver(Copy c) {
        c.regionName = CString("Tver");
        return c;
    }
    const CRectF imageRect{4, 3, 60, 12};
};

TEST_F(JamPanelImages, CollapsedLightWithItsPoints) {
    showData(CMainJamTransfer::kDataReceived, 0);
    EXPECT_TRUE(graphtest::matchesReference("jam_panel_collapsed", paint()));
}

TEST_F(JamPanelImages, ExpandedWithBothLinesAndAnErrorInRed) {
    showData(CMainJamTransfer::kDataReceived, 0);
    paint();  // lays it out
    EXPECT_TRUE(tap(drawer->m_LightRect.center()));
    dispatch();
    ASSERT_TRUE(drawer->m_Expanded);
    EXPECT_TRUE(graphtest::matchesReference("jam_panel_expanded", paint()));
    // Downloading with status 5 and one retry, repainted over the expanded panel.
    tell(1, inTver(serviceAt(CMainJamTransfer::kDownloading, 5, 1)));
    EXPECT_TRUE(graphtest::matchesReference("jam_panel_expanded_error", paint()));
}

// The real service on its worker: every change reaches the panel through
// the main queue (the test's thread dispatches it), a download animates the
// light until the data arrive, and a panel gone is never called again.
TEST_F(JamPanel, TheRealServiceShowsThePanelAnimatesAndBringsThePoints) {
    navtest::LoopbackHttpServer server;
    navtest::JamFileWriter w;
    w.time = 1700000000;
    w.color = 3;
    w.points = 7;
    // Eight entries are written into the jam file the server returns.
    for (uint64_t k = 0; k < 8; ++k) w.keyV6(5 + k, true, 12, 1);
    // A slow drip: the download runs while the test steps the light.
    navtest::ScriptedReply reply = navtest::ScriptedReply::text(navtest::gzipBytes(w.bytes()), "application/octet-stream");
    reply.pieceSize = 1;
    reply.delayBetweenPieces = 30ms;
    server.script("/jams.php", reply);
    settings->setRegion(1);
    install(makeService(true, &server));
    dropPanel();
    // The default panel is replaced by one bound to the real service.
    build(service);
    service->start();
    // First waits until the server has sent body bytes, then until the worker reports
    // kDownloading.
    ASSERT_TRUE(server.waitForBodyBytes(1, 20s));
    ASSERT_TRUE(navtest::wait_for([&] { return service->getState() == CMainJamTransfer::kDownloading; }));
    EXPECT_FALSE(frame->isVisible()) << "not before the main queue is dispatched";
    EXPECT_EQ(fsm->blinking, 0);
    // The progress notice waits in notices, so the loop dispatches it on this thread until
    // blinking turns 1.
    ASSERT_TRUE(navtest::wait_for([&] {
        notices.dispatch();
        return fsm->blinking == 1;
    }));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(drawer->m_Animating);
    EXPECT_FALSE(drawer->m_Expanded);
    // The first tick 200 ms after the progress, then one every 10 ms.
    EXPECT_FLOAT_EQ(drawer->m_Angle, kTrafficLightStartAngle);
    advance(199);
    EXPECT_FLOAT_EQ(drawer->m_Angle, kTrafficLightStartAngle);
    advance(1);
    // Each tick adds 0.157 to the angle: 200 ms gives one tick, 210 ms gives two.
    EXPECT_NEAR(drawer->m_Angle, kTrafficLightStartAngle + 0.157f, 1e-5);
    advance(10);
    EXPECT_NEAR(drawer->m_Angle, kTrafficLightStartAngle + 0.314f, 1e-5);

    // The data: told on the worker, applied here.
    ASSERT_TRUE(navtest::wait_for([&] { return service->getState() == CMainJamTransfer::kDataReceived; }));
    // The worker already has the data, but the panel has not heard yet.
    EXPECT_EQ(drawer->m_Points, 0);
    ASSERT_TRUE(navtest::wait_for([&] {
        notices.dispatch();
        return drawer->m_Points == 7;
    }));
    EXPECT_EQ(fsm->blinking, 0);
    EXPECT_FALSE(drawer->m_Animating);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(drawer->m_LightColor, 3);
    // Region 1, set before the service was installed, is named Moscow in this service's list.
    EXPECT_EQ(drawer->m_Widget.m_RegionName, CString("Moscow"));
    // Two more 10 ms steps leave the angle unchanged.
    const float angle = drawer->m_Angle;
    advance(10);
    advance(10);
    EXPECT_FLOAT_EQ(drawer->m_Angle, angle) << "the ticks have stopped";

    // Gone while the service runs: woken, the service tells no one.
    dropPanel();
    // Drains anything still queued for the panel before the service is woken.
    notices.dispatch();
    service->wake();
    // The wake leads to a second request, which the test waits for before stopping the service.
    ASSERT_TRUE(server.waitForRequests(2, 10s));
    service->stop();
    // Polls for at most 5000 rounds of 2 ms until the worker ends. The final dispatch then
    // delivers whatever it queued, with no panel left to call.
    for (int i = 0; i < 5000 && service->hasWorker(); ++i) std::this_thread::sleep_for(2ms);
    notices.dispatch();
}

}  // namespace
