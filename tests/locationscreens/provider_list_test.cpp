// The provider list: one provider at a time, stepped with the arrow in the
// location manager's order and connected with the button; its presses,
// releases and hit areas, and the look of a pressed item.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/frame_fixtures.h"
#include "location_screens_fixture.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/locationscreens/CLocationProviderListDrawer.h"
#include "zozodi/locationscreens/CLocationProviderListFSM.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace {

using namespace zozodi;
using namespace locationtest;

// A fixed clock: every reading is 1000.
int64_t testClock() { return 1000; }

// The LPInstall events that reached the root's queue.
struct InstallCounter : CEventHandler {
    int count = 0;
    // Counts every event it is given; it is installed for CLPInstallEvent only, so the count is
    // the number of LPInstall events dispatched.
    void handle(CRefPtr<CEvent>&) override { ++count; }
};

// The list on the content frame of a 127 x 52 mm page under a root.
class ProviderListTest : public testing::Test {
protected:
    // A 127 x 52 mm frame 9 mm from the top; HitAreas derives both item rects from these sizes.
    const CRectF kFrame{0.0f, 9.0f, 127.0f, 52.0f};

    void SetUp() override { build(); }
    void TearDown() override {
        if (root) root->removeChild(frame);
    }
    // The drawer and the counter are fixture members, so a second build reuses them while root,
    // frame and machine are made new.
    void build() {
        neutralTheme();
        root = CRefPtr<CRootFrame>(new CRootFrame(&testClock));
        root->setRect({0, 0, 127, 72});
        frame = CRefPtr<CFrame>(new CFrame());
        frame->setRect(kFrame);
        root->addChild(frame);
        frame->setDrawer(CRefPtr<CDrawer>(drawer));
        assignCast(fsm, createFSM(&CLocationProviderListFSM::classInfo()));
        frame->setFSM(CRefPtr<CFrameFSM>(fsm));
        const CClassInfo* installs[] = {&CLPInstallEvent::classInfo()};
        // The counter hears only the one class listed, CLPInstallEvent.
        root->queue().installHandler(CRefPtr<CEventHandler>(installed), 1, installs);
    }
    void activate() {
        CRefPtr<CEvent> e(new CLocationProviderActivateEvent());
        // Handed to the machine directly, not through the root queue.
        fsm->handle(e);
    }
    // Records one draw of the whole frame with the clip set to it; item rects come from a paint,
    // so tests paint before tapping.
    std::vector<Call> paint() {
        frametest::RecordingGraphContext gc;
        gc.clip = kFrame;
        drawer->draw(kFrame, gc);
        return parseCalls(gc.calls);
    }
    std::string shown() {
        const std::vector<std::string> texts = shownTexts(paint());
        // The first text drawn is the heading, the second the shown provider; fewer than two texts
        // give "".
        return texts.size() > 1 ? texts[1] : "";
    }
    CPointF centre(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    void tap(CPointF press, CPointF release) {
        root->dispatchMouse(1, press);
        root->dispatchMouse(2, release);
    }
    int installs() {
        // Posted events wait in the root queue until dispatched, so the count is read after
        // dispatch.
        root->queue().dispatch();
        return installed->count;
    }
    std::string current() {
        CRefPtr<CLocationProvider> p = FakeProviders::manager().getProvider();
        // The class name is compared with kNmeaComm, so the fake providers' class names are those
        // constants.
        return p ? p->getClass()->name : "";
    }

    FakeProviders providers{{kGpsApi, kNmeaComm, kNmeaFile}};
    frametest::RecordingSink sink;
    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
    CRefPtr<CLocationProviderListDrawer> drawer{new CLocationProviderListDrawer()};
    CRefPtr<CLocationProviderListFSM> fsm;
    CRefPtr<InstallCounter> installed{new InstallCounter()};
};

TEST_F(ProviderListTest, TheArrowStepsThroughTheProvidersAndWraps) {
    activate();
    EXPECT_EQ(shown(), "GPSAPI");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        // Three steps from GPSAPI go NMEAcomm, NMEAfile, then wrap back to GPSAPI; stepping
        // selects nothing and posts nothing.
        tap(centre(drawer->arrowRect()), centre(drawer->arrowRect()));
        seen.push_back(shown());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"NMEAcomm", "NMEAfile", "GPSAPI"}));
    EXPECT_EQ(installs(), 0);
    EXPECT_EQ(current(), "");
    // Each activation starts from the first provider again.
    tap(centre(drawer->arrowRect()), centre(drawer->arrowRect()));
    activate();
    EXPECT_EQ(shown(), "GPSAPI");
}

TEST_F(ProviderListTest, ConnectSelectsTheShownProviderAndPostsInstall) {
    activate();
    // Painted so arrowRect and connectRect exist before the taps.
    paint();
    tap(centre(drawer->arrowRect()), centre(drawer->arrowRect()));
    tap(centre(drawer->connectRect()), centre(drawer->connectRect()));
    EXPECT_EQ(current(), kNmeaComm);
    EXPECT_EQ(installs(), 1);
    // The release ends the frame's capture of the mouse.
    EXPECT_FALSE(frame->isCapturing());
    EXPECT_EQ(sink.full, 2);
}

TEST_F(ProviderListTest, WithoutProvidersConnectSelectsNothingAndStillPostsInstall) {
    // The frame is removed and rebuilt while an empty FakeProviders is in scope; root is cleared
    // afterwards so TearDown skips removeChild for a frame already removed.
    root->removeChild(frame);
    {
        FakeProviders none({});
        build();
        activate();
        const std::vector<std::string> texts = shownTexts(paint());
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0], "T_ID_SELECT_PROVIDER");
        EXPECT_EQ(texts[1], "T_ID_NO_PROVIDERS");
        tap(centre(drawer->arrowRect()), centre(drawer->arrowRect()));
        EXPECT_EQ(shownTexts(paint())[1], "T_ID_NO_PROVIDERS");
        tap(centre(drawer->connectRect()), centre(drawer->connectRect()));
        EXPECT_EQ(current(), "");
        EXPECT_EQ(installs(), 1);
        root->removeChild(frame);
    }
    root = nullptr;
}

TEST_F(ProviderListTest, APressActsOnlyWhereItIsReleased) {
    activate();
    paint();
    // Arrow pressed, released on connect: neither steps nor connects.
    tap(centre(drawer->arrowRect()), centre(drawer->connectRect()));
    EXPECT_EQ(shown(), "GPSAPI");
    EXPECT_EQ(current(), "");
    EXPECT_EQ(installs(), 0);
    EXPECT_FALSE(frame->isCapturing());
    // The release clears the machine's pressed item even though it landed elsewhere.
    EXPECT_EQ(fsm->pressed(), CLocationProviderListDrawer::kNone);
    // A press outside both items is not taken.
    EXPECT_FALSE(root->dispatchMouse(1, {kFrame.x + 1, kFrame.y + 1}));
    EXPECT_FALSE(frame->isCapturing());
    EXPECT_EQ(drawer->pressed(), CLocationProviderListDrawer::kNone);
    // A press redraws its item.
    sink.rects.clear();
    root->dispatchMouse(1, centre(drawer->connectRect()));
    ASSERT_EQ(sink.rects.size(), 1u);
    EXPECT_EQ(sink.rects[0], drawer->connectRect());
    // Released at the origin, outside the frame: no LPInstall.
    root->dispatchMouse(2, {0, 0});
    EXPECT_EQ(installs(), 0);
}

TEST_F(ProviderListTest, HitAreasHoldTheirLeftEdgeButNotTheirTopOrRightEdge) {
    EXPECT_EQ(drawer->hitTest({0, 0}), CLocationProviderListDrawer::kNone);  // before the first paint
    paint();
    const CRectF a = drawer->arrowRect(), b = drawer->connectRect();
    struct Case {
        const char* where;
        CPointF point;
        int32_t item;
    } const cases[] = {
        {"arrow left edge", {a.x, a.y + a.height / 2}, CLocationProviderListDrawer::kArrow},
        {"arrow top edge", {a.x + a.width / 2, a.y}, CLocationProviderListDrawer::kNone},
        {"arrow right edge", {a.x + a.width, a.y + a.height / 2}, CLocationProviderListDrawer::kNone},
        {"arrow bottom edge", {a.x + a.width / 2, a.y + a.height}, CLocationProviderListDrawer::kNone},
        {"arrow inside", centre(a), CLocationProviderListDrawer::kArrow},
        {"connect left edge", {b.x, b.y + b.height / 2}, CLocationProviderListDrawer::kConnect},
        {"connect top edge", {b.x + b.width / 2, b.y}, CLocationProviderListDrawer::kNone},
        {"connect right edge", {b.x + b.width, b.y + b.height / 2}, CLocationProviderListDrawer::kNone},
        {"connect inside", centre(b), CLocationProviderListDrawer::kConnect},
    };
    // An item holds its left edge but not its top, right or bottom edge.
    for (const Case& c : cases) EXPECT_EQ(drawer->hitTest(c.point), c.item) << c.where;
    // Both items stand where the page's layout puts them.
    const float u = 0.14f * kFrame.height, w = 0.95f * kFrame.width;
    const float left = kFrame.x + 0.025f * kFrame.width, top = kFrame.y + 0.025f * kFrame.width;
    EXPECT_EQ(a, (CRectF{left + w - u, top + 1.2f * u, u, u}));
    EXPECT_EQ(b, (CRectF{left + 0.25f * w, top + 2.7f * u, 0.5f * w, u}));
}

TEST_F(ProviderListTest, APressedItemLooksPressedUntilTheRelease) {
    activate();
    paint();
    // The connect button's face: the rounded rectangle and the line width
    // and colours set before it.
    auto face = [&](const std::vector<Call>& calls, const CRectF& r) {
        std::vector<float> width, stroke, fill;
        for (const Call& c : calls) {
            if (c.name == "setLineWidth") width = c.args;
            if (c.name == "setStrokeColor") stroke = c.args;
            if (c.name == "setFillColor") fill = c.args;
            if (c.name == "addRoundedRect" && std::abs(c.args[0] - r.x) < 1e-3f && std::abs(c.args[1] - r.y) < 1e-3f &&
                std::abs(c.args[2] - r.width) < 1e-3f)
                return std::vector<std::vector<float>>{width, stroke, fill};
        }
        return std::vector<std::vector<float>>{};
    };
    // Pressed without a release, the button is painted in its pressed look.
    root->dispatchMouse(1, centre(drawer->connectRect()));
    auto pressed = face(paint(), drawer->connectRect());
    ASSERT_EQ(pressed.size(), 3u);
    EXPECT_FLOAT_EQ(pressed[0][0], theme_line_width(true));
    EXPECT_TRUE(sameColor(pressed[1], theme_frame_color(true)));
    EXPECT_TRUE(sameColor(pressed[2], theme_fill_color(true)));
    // Released outside the button, the next paint shows the released look.
    root->dispatchMouse(2, {0, 0});
    auto released = face(paint(), drawer->connectRect());
    ASSERT_EQ(released.size(), 3u);
    EXPECT_FLOAT_EQ(released[0][0], theme_line_width(false));
    EXPECT_TRUE(sameColor(released[1], theme_frame_color(false)));
    EXPECT_TRUE(sameColor(released[2], theme_fill_color(false)));
}

}  // namespace
