// The map drawer over the demo town with its real thread "Renderer" and a
// gated map stage (held until the test lets it go, ended by an interrupt):
// the paint, drag and tap, zoom, the notification chain, auto-zoom,
// message lines and the notifications of the engine host and the traffic
// transfer.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <set>

#include "mapscreen/mapscreen_fixture.h"
#include "mapscreen/paint_context.h"
#include "support/jam_file_writer.h"
#include "support/temp_dir.h"
#include "navcore/env.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "mapscreen/render_gate.h"

namespace mapscreentest {
namespace {

// Codes as the chain receives them.
struct Recorder {
    MapViewNotification node;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> codes;
    Recorder() {
        node.callback = [this](int32_t code) {
            std::lock_guard<std::mutex> guard(lock);
            codes.push_back(code);
            changed.notify_all();
        };
    }
    std::vector<int> seen() {
        std::lock_guard<std::mutex> guard(lock);
        return codes;
    }
    void waitFor(int code) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return std::find(codes.begin(), codes.end(), code) != codes.end(); });
    }
    // Until `code` came `n` times; false when it did not within a bound far
    // beyond any render (a failure, not a measure).
    bool waitForCount(int code, long n) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30),
                                [&] { return std::count(codes.begin(), codes.end(), code) >= n; });
    }
};

class NavcoreDrawerTest : public MapCommandsTest {
protected:
    void SetUp() override {
        MapCommandsTest::SetUp();
        drawer.reset(new CNavcoreDrawer);
        drawer->view().setView(navcore::geo_to_map_point(townLon * M_PI / 180, townLat * M_PI / 180), 5000, 0, false);
        rect = {0, 0, 800, 480};
        drawer->draw(rect, gc);  // the first paint: targets, renderer, first image
        gate.install(*drawer->view().renderer());
        drawer->addNotification(&recorder.node);
    }
    void TearDown() override {
        gate.let(true);
        if (drawer) drawer->removeNotification(&recorder.node);
        drawer.reset();
        MapCommandsTest::TearDown();
    }
    PaintContext gc;
    CRefPtr<CNavcoreDrawer> drawer;
    Gate gate;
    Recorder recorder;
    CRectF rect;
};

TEST_F(NavcoreDrawerTest, ThePaintShowsTheFinishedImageAndNothingWithoutAMap) {
    EXPECT_EQ(CNavcoreDrawer::instance(), drawer.get());
    // The first paint rendered on this thread and showed target 0.
    EXPECT_EQ(drawer->view().renderIndex(), 1);
    EXPECT_EQ(gc.named("copy"), (std::vector<std::string>{"copy(0,0,0,0,800,480)"}));
    drawer->onMapDatasetEvent(IMapDatasetListener::MapWillBeDestroyed);
    gc.calls.clear();
    drawer->draw(rect, gc);
    EXPECT_TRUE(gc.calls.empty());
    drawer->onMapDatasetEvent(IMapDatasetListener::MapOpened);
    drawer->draw(rect, gc);
    EXPECT_EQ(gc.named("copy").size(), 1u);
}

TEST_F(NavcoreDrawerTest, ATapOrACommittedDrag) {
    drawer->beginDrag({100, 100});
    drawer->onDrag({100.5f, 99.5f});
    drawer->endDrag();
    EXPECT_FALSE(drawer->dragging());
    EXPECT_EQ(recorder.seen(), (std::vector<int>{CNavcoreDrawer::DragStarted, CNavcoreDrawer::DragFinished}));
    EXPECT_EQ(gate.count(), 0);  // a tap renders nothing

    // While dragging the paint follows the pointer over the backdrop.
    const navcore::Map_point touched = drawer->view().mapPointAt({100, 100});
    drawer->beginDrag({100, 100});
    drawer->onDrag({101.5f, 100});
    gc.calls.clear();
    drawer->draw(rect, gc);
    EXPECT_EQ(gc.named("copy"), (std::vector<std::string>{"copy(0,0,-1.5,0,800,480)"}));
    EXPECT_EQ(gc.named("fillRect").size(), 1u);
    drawer->onDrag({150, 120});
    drawer->endDrag();
    // The map point first touched ends under the release point.
    const navcore::Map_point under = drawer->view().mapPointAt({150, 120});
    // Within two pixels (5 m each at 1:5,000 and one pixel a millimetre).
    EXPECT_LT(navcore::map_point_distance(under.x, under.y, touched.x, touched.y), 12.0);
    recorder.waitFor(CNavcoreDrawer::RenderShown);
    EXPECT_FALSE(drawer->dragging());
    EXPECT_EQ(gate.count(), 1);
}

TEST_F(NavcoreDrawerTest, AReleaseWhileBusyCommitsWhenTheInterruptedRenderReports) {
    gate.let(false);
    drawer->beginDrag({100, 100});
    drawer->requestRender(false);
    gate.waitEntered(1);
    drawer->onDrag({200, 100});
    drawer->endDrag();
    EXPECT_TRUE(drawer->commitPending());
    EXPECT_TRUE(drawer->dragging());
    // The render ends interrupted; the commit follows with a new render.
    drawer->view().interrupt();
    gate.waitEntered(2);
    EXPECT_FALSE(drawer->commitPending());
    gate.let(true);
    recorder.waitFor(CNavcoreDrawer::RenderShown);
    EXPECT_FALSE(drawer->dragging());
    const std::vector<int> codes = recorder.seen();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), int(CNavcoreDrawer::DragFinished)), 1);
}

TEST_F(NavcoreDrawerTest, ADragReleasedWhileTheRenderCompletesEndsAtItsLastOffset) {
    gate.let(false);
    const navcore::Map_point touched = drawer->view().mapPointAt({100, 100});
    drawer->beginDrag({100, 100});
    drawer->requestRender(false);
    gate.waitEntered(1);
    drawer->onDrag({200, 100});
    drawer->endDrag();
    EXPECT_TRUE(drawer->commitPending());
    // The running render completes (not interrupted): the drag's offset is
    // applied and rendered before the drag ends; the image of the centre
    // before is not shown.
    gate.let(true);
    ASSERT_TRUE(recorder.waitForCount(CNavcoreDrawer::RenderShown, 1));
    const navcore::Map_point under = drawer->view().mapPointAt({200, 100});
    // Within two pixels (5 m each at 1:5,000 and one pixel a millimetre).
    EXPECT_LT(navcore::map_point_distance(under.x, under.y, touched.x, touched.y), 12.0);
    EXPECT_FALSE(drawer->dragging());
    EXPECT_FALSE(drawer->commitPending());
    EXPECT_GE(gate.count(), 2);
    const std::vector<int> codes = recorder.seen();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 3),
              (std::vector<int>{CNavcoreDrawer::DragStarted, CNavcoreDrawer::DragFinished, CNavcoreDrawer::RenderShown}));
}

TEST_F(NavcoreDrawerTest, ZoomFactorsAndTheStretchedPaint) {
    drawer->setScale(5000);
    drawer->beginZoom();
    drawer->setZoomFactor(0.01f);
    EXPECT_FLOAT_EQ(drawer->zoomFactor(), 0.1f);  // 1:500 at least
    drawer->setZoomFactor(20000);
    EXPECT_FLOAT_EQ(drawer->zoomFactor(), 10000);  // 1:50,000,000 at most
    const struct Row {
        float f;
        const char* call;
    } rows[] = {
        {2, "blit(200,120,400,240,0,0,800,480)"},
        {0.5f, "blit(0,0,800,480,200,120,400,240)"},
        {1, "copy(0,0,0,0,800,480)"},
    };
    for (const Row& row : rows) {
        drawer->setZoomFactor(row.f);
        gc.calls.clear();
        drawer->draw(rect, gc);
        std::vector<std::string> shown = gc.named("blit");
        for (const std::string& c : gc.named("copy")) shown.push_back(c);
        EXPECT_EQ(shown, (std::vector<std::string>{row.call})) << row.f;
    }
    drawer->setZoomFactor(2);
    drawer->endZoom();
    recorder.waitFor(CNavcoreDrawer::ZoomEnded);
    EXPECT_FALSE(drawer->zooming());
    EXPECT_NEAR(drawer->getScale(), 10000, 1);
}

TEST_F(NavcoreDrawerTest, TheChainHeadFirstMutedSkipped) {
    std::mutex lock;
    std::vector<std::string> log;
    auto node = [&](const char* name) {
        MapViewNotification n;
        n.callback = [&, name](int32_t code) {
            std::lock_guard<std::mutex> guard(lock);
            log.push_back(std::string(name) + ":" + std::to_string(code));
        };
        return n;
    };
    MapViewNotification first = node("first"), muted = node("muted"), head = node("head");
    muted.muted = true;
    drawer->removeNotification(&recorder.node);
    drawer->addNotification(&first);
    drawer->addNotification(&muted);
    drawer->addNotification(&head);
    drawer->addNotification(&recorder.node);
    drawer->removeNotification(&recorder.node);
    drawer->addNotification(&recorder.node);  // the head now, called first
    drawer->beginDrag({10, 10});
    drawer->onDrag({10.2f, 10});
    drawer->endDrag();
    drawer->removeNotification(&head);
    drawer->setViewMode(false);
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(log, (std::vector<std::string>{"head:2", "first:2", "head:3", "first:3", "first:5"}));
    EXPECT_EQ(recorder.seen(), (std::vector<int>{2, 3, 5}));
}

TEST_F(NavcoreDrawerTest, AutoZoomSetsTheScaleOfTheSpeed) {
    EXPECT_TRUE(drawer->autoScale(100 / 3.6f + 0.01f, true));
    EXPECT_NEAR(drawer->getScale(), 32300, 700);
    EXPECT_FALSE(drawer->autoScale(100.5f / 3.6f, true));
    EXPECT_FALSE(drawer->autoScale(-1, true));
    drawer->autoZoom().enabled = false;
    EXPECT_FALSE(drawer->autoScale(30, true));
}

TEST_F(NavcoreDrawerTest, MessagesLastFromTheFirstPaintThatShowsThem) {
    int64_t now = 5000;
    drawer->clock = [&] { return now; };
    drawer->showMessage({"one", "three"}, 1000);
    now = 9000;
    gc.calls.clear();
    drawer->draw(rect, gc);  // shown from 9000
    const std::vector<std::string> texts = gc.named("showText");
    EXPECT_EQ(texts, (std::vector<std::string>{"showText:one", "showText:three"}));
    now = 10000;
    gc.calls.clear();
    drawer->draw(rect, gc);
    EXPECT_EQ(gc.named("showText").size(), 2u);
    now = 10001;
    gc.calls.clear();
    drawer->draw(rect, gc);
    EXPECT_TRUE(gc.named("showText").empty());
}

TEST_F(NavcoreDrawerTest, AClosingMapInterruptsTheRenderAndWaitsForIt) {
    gate.let(false);
    drawer->requestRender(false);
    gate.waitEntered(1);
    // The host tells its listeners on the thread that closes the map.
    std::thread host([&] { drawer->onMapDatasetEvent(IMapDatasetListener::MapWillBeDestroyed); });
    host.join();
    EXPECT_FALSE(drawer->mapOpen());
    EXPECT_FALSE(drawer->view().isBusy());
    EXPECT_TRUE(recorder.seen().empty());  // the interrupted render was not shown
    drawer->onMapDatasetEvent(IMapDatasetListener::MapOpened);
    EXPECT_TRUE(drawer->mapOpen());
}

TEST_F(NavcoreDrawerTest, NewTrafficFromTheServiceAsksForARender) {
    // A jam file applied through the process's traffic service tells the
    // drawer, which renders; once the drawer is gone the service tells no one.
    navtest::TempDir dir;
    navtest::JamFileWriter jams;
    jams.time = 1234;
    jams.keyV6(1, true, 10, 1);
    const std::string file = (dir.path() / "one.gz").string();
    std::ofstream(file, std::ios::binary) << navtest::gzipBytes(jams.bytes());
    ASSERT_TRUE(CMainJamTransfer::instance().updateFromFile(file));
    gate.waitEntered(1);
    drawer->view().waitIdle();
    // While "Renderer" runs the engine names the screen's renderer; once the
    // drawer is gone it names none.
    EXPECT_EQ(navcore::Env_ref::get().render_manager.get(), drawer->view().renderer());
    gate.let(true);
    drawer->removeNotification(&recorder.node);
    drawer.reset();
    EXPECT_FALSE(navcore::Env_ref::get().render_manager);
    EXPECT_TRUE(CMainJamTransfer::instance().updateFromFile(file));
}

TEST_F(NavcoreDrawerTest, TrafficAsksForARenderOnlyWhenTheMapIsStill) {
    drawer->onStatus(0);
    gate.waitEntered(1);
    drawer->view().waitIdle();
    drawer->transferState = [] { return 1; };
    drawer->onStatus(1);  // a transfer runs: nothing
    drawer->transferState = [] { return 0; };
    drawer->beginDrag({10, 10});
    drawer->onStatus(0);  // dragging: nothing
    drawer->onDrag({10.2f, 10});
    drawer->endDrag();
    drawer->onStatus(1);
    gate.waitEntered(2);
    drawer->view().waitIdle();
    EXPECT_EQ(gate.count(), 2);
}

// The pixels of a layer, rows top first.
std::vector<uint16_t> pixelsOf(const CRefPtr<CGraphLayer>& layer, int& width, int& height) {
    CGraphBuffer b;
    layer->getBuffer(b);
    width = b.width;
    height = b.height;
    std::vector<uint16_t> out(size_t(b.width) * b.height);
    for (int y = 0; y < b.height; ++y)
        std::memcpy(&out[size_t(y) * b.width], b.pixels + size_t(y) * b.stride, size_t(b.width) * 2);
    layer->endAccess();
    return out;
}

TEST_F(NavcoreDrawerTest, ACentre100MetresEastMovesTheMap) {
    int w = 0, h = 0;
    const std::vector<uint16_t> before = pixelsOf(drawer->view().shownTarget(), w, h);
    ASSERT_EQ(w, 800);
    EXPECT_GT(std::set<uint16_t>(before.begin(), before.end()).size(), 3u);
    const navcore::Map_point c = drawer->view().center();
    // 100 m is 20 pixels at 1:5,000 and one pixel a millimetre.
    drawer->setCenter({c.x + int32_t(std::lround(100 / navcore::map_dx_distance(1, c.x, c.y))), c.y});
    drawer->requestRender(true);
    recorder.waitFor(CNavcoreDrawer::RenderShown);
    const std::vector<uint16_t> after = pixelsOf(drawer->view().shownTarget(), w, h);
    auto matching = [&](int shift) {
        int same = 0;
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x + 24 < w; x += 3)
                if (after[size_t(y) * w + x] == before[size_t(y) * w + x + shift]) ++same;
        return same;
    };
    // The image moved by 20 pixels: that shift matches best (large areas of
    // one colour make every shift match a part).
    const int best = matching(20);
    for (int shift : {0, 5, 10, 15, 17, 23, 24})
        EXPECT_GT(best, matching(shift) * 5 / 4) << shift;
}


TEST_F(NavcoreDrawerTest, TheDrawersScaleStaysWithinItsRange) {
    const std::pair<float, float> rows[] = {{100, 500}, {60000000, 50000000}, {12345, 12345}};
    for (auto [asked, kept] : rows) {
        drawer->setScale(asked);
        EXPECT_FLOAT_EQ(drawer->getScale(), kept) << asked;
    }
}

// Paints a red square into each finished image.
struct RedSquare : COptionalMapDrawer {
    void draw(CNavcoreDrawer&, CGraphContext& target) override {
        target.setAntialias(false);
        target.setFillColor(1, 0, 0, 1);
        target.fillRect({10, 10, 20, 20});
        ++calls;
    }
    std::atomic<int> calls{0};
};

TEST_F(NavcoreDrawerTest, OverlaysDrawIntoTheImageBeforeItIsShown) {
    CRefPtr<RedSquare> square(new RedSquare), hidden(new RedSquare);
    hidden->setVisible(false);
    drawer->addViewListener(square);
    drawer->addViewListener(square);  // once only
    drawer->addViewListener(hidden);
    EXPECT_EQ(square->refCount(), 2);  // the list holds its own reference
    drawer->requestRender(false);
    recorder.waitFor(CNavcoreDrawer::RenderShown);
    drawer->removeViewListener(square.get());
    drawer->removeViewListener(hidden.get());
    EXPECT_EQ(square->refCount(), 1);
    EXPECT_EQ(square->calls.load(), 1);
    EXPECT_EQ(hidden->calls.load(), 0);  // not visible: skipped
    CGraphBuffer b;
    CRefPtr<CGraphLayer> shown = drawer->view().shownTarget();
    shown->getBuffer(b);
    const uint16_t inside = reinterpret_cast<const uint16_t*>(b.pixels + size_t(20) * b.stride)[20];
    shown->endAccess();
    EXPECT_EQ(inside, 0xF800);
    // Removed: the next image is drawn without it.
    drawer->requestRender(false);
    gate.waitEntered(2);
    drawer->view().waitIdle();
    EXPECT_EQ(square->calls.load(), 1);
}

TEST_F(NavcoreDrawerTest, AZoomReleasedWhileBusyCommitsWhenTheRenderReports) {
    drawer->setScale(5000);
    gate.let(false);
    drawer->beginZoom();
    drawer->requestRender(false);
    gate.waitEntered(1);
    drawer->setZoomFactor(4);
    drawer->endZoom();
    EXPECT_TRUE(drawer->commitPending());
    EXPECT_NEAR(drawer->getScale(), 5000, 1);
    drawer->view().interrupt();
    gate.waitEntered(2);
    EXPECT_NEAR(drawer->getScale(), 20000, 1);
    gate.let(true);
    recorder.waitFor(CNavcoreDrawer::ZoomEnded);
    EXPECT_FALSE(drawer->zooming());
    EXPECT_FLOAT_EQ(drawer->zoomFactor(), 1.0f);
}

TEST_F(NavcoreDrawerTest, AZoomReleasedWhileTheRenderCompletesEndsAtItsLastFactor) {
    drawer->setScale(5000);
    gate.let(false);
    drawer->beginZoom();
    drawer->requestRender(false);
    gate.waitEntered(1);
    drawer->setZoomFactor(4);
    drawer->endZoom();
    EXPECT_TRUE(drawer->commitPending());
    // The running render completes (not interrupted): the zoom's factor is
    // applied and rendered before the zoom ends; the image of 1:5,000 is
    // not shown.
    gate.let(true);
    ASSERT_TRUE(recorder.waitForCount(CNavcoreDrawer::RenderShown, 1));
    EXPECT_NEAR(drawer->getScale(), 20000, 1);
    EXPECT_FALSE(drawer->zooming());
    EXPECT_FALSE(drawer->commitPending());
    EXPECT_GE(gate.count(), 2);
    const std::vector<int> codes = recorder.seen();
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 3),
              (std::vector<int>{CNavcoreDrawer::ZoomStarted, CNavcoreDrawer::ZoomEnded, CNavcoreDrawer::RenderShown}));
}

TEST_F(NavcoreDrawerTest, AZoomReleasedAsTheRunningRenderReportsEndsAtItsLastFactor) {
    // The release races with the report of an interrupted render (which
    // leaves the zoom running): whichever comes first, the zoom ends at the
    // released factor.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        drawer->setScale(5000);
        gate.let(false);
        drawer->beginZoom();
        const int entered = gate.count();
        drawer->requestRender(false);
        gate.waitEntered(entered + 1);
        const float factor = i % 2 ? 2.0f : 0.5f;
        drawer->setZoomFactor(factor);
        drawer->view().interrupt();
        drawer->endZoom();
        gate.let(true);
        ASSERT_TRUE(recorder.waitForCount(CNavcoreDrawer::ZoomEnded, i + 1));
        ASSERT_TRUE(recorder.waitForCount(CNavcoreDrawer::RenderShown, i + 1));
        drawer->view().waitIdle();
        EXPECT_NEAR(drawer->getScale(), 5000 * factor, 1);
        EXPECT_FALSE(drawer->zooming());
        EXPECT_FALSE(drawer->commitPending());
    }
}

TEST_F(NavcoreDrawerTest, MessageLinesAreFittedAndCentred) {
    drawer->showMessage({"a wide line of text", "short"}, 0);
    gc.calls.clear();
    drawer->draw(rect, gc);
    // The recording context measures half the font size a byte. A line is
    // h = min(480 / (2 x 2), a tenth of the 480-high screen) = 48 high,
    // fitted to the 800 wide.
    const std::vector<std::string> positions = gc.named("setTextPosition");
    ASSERT_EQ(positions.size(), 2u);
    auto x = [](const std::string& call) { return std::stof(call.substr(call.find('(') + 1)); };
    auto y = [](const std::string& call) { return std::stof(call.substr(call.find(',') + 1)); };
    // Each line centred: its left end is half the free width in.
    EXPECT_NEAR(x(positions[1]), (800 - 5 * 0.5f * 48) / 2, 0.01);
    EXPECT_NEAR(x(positions[0]), (800 - 19 * 0.5f * 48) / 2, 0.01);
    // The block centred vertically, lines 2h apart.
    EXPECT_NEAR(y(positions[0]), 240 - 48, 0.01);
    EXPECT_NEAR(y(positions[1]), 240 + 48, 0.01);
}

TEST_F(NavcoreDrawerTest, DragZoomAndTheHostFromThreeThreads) {
    // Renders keep running on "Renderer", the host tells its listeners from
    // a thread of its own, and the main thread drags and zooms: nothing
    // races (the suite runs clean under ThreadSanitizer).
    std::atomic<bool> stop{false};
    std::thread host([&] {
        while (!stop.load()) {
            drawer->onMapDatasetEvent(IMapDatasetListener::PositionChanged);
            drawer->onStatus(0);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 20; ++i) {
        drawer->beginDrag({100, 100});
        drawer->onDrag({100.0f + float(i % 7), 103});
        drawer->draw(rect, gc);
        drawer->endDrag();
        drawer->beginZoom();
        drawer->setZoomFactor(i % 2 ? 1.5f : 0.75f);
        drawer->draw(rect, gc);
        drawer->endZoom();
        drawer->requestRender(true);
    }
    stop = true;
    host.join();
    drawer->view().waitIdle();
}

// A node counts the calls it is inside and those that came after its
// removal returned.
struct CountingNode {
    MapViewNotification node;
    std::atomic<bool> removed{false};
    std::atomic<int> inside{0}, lateCalls{0};
    CountingNode() {
        node.callback = [this](int32_t) {
            if (removed.load()) lateCalls.fetch_add(1);
            inside.fetch_add(1);
            std::this_thread::yield();
            inside.fetch_sub(1);
        };
    }
};

TEST_F(NavcoreDrawerTest, ANodeRemovedIsNotCalledAfterwardsFromAnyThread) {
    // A node that removes itself inside its call: called once.
    int selfCalls = 0;
    MapViewNotification self;
    self.callback = [&](int32_t) {
        ++selfCalls;
        drawer->removeNotification(&self);
    };
    drawer->addNotification(&self);
    drawer->setViewMode(false);
    drawer->setViewMode(false);
    EXPECT_EQ(selfCalls, 1);

    // Removal on this thread while another notifies: once removeNotification
    // has returned the node is neither called nor inside its callback, so it
    // may be destroyed at once (ASan and TSan see a late call).
    CountingNode steady;
    drawer->addNotification(&steady.node);
    std::atomic<bool> stop{false};
    std::thread notifier([&] {
        while (!stop.load()) drawer->setViewMode(false);
    });
    int lateCalls = 0;
    for (int i = 0; i < 300; ++i) {
        auto counting = std::make_unique<CountingNode>();
        drawer->addNotification(&counting->node);
        // Removed while the other thread is inside its callback.
        while (counting->inside.load() == 0) std::this_thread::yield();
        drawer->removeNotification(&counting->node);
        counting->removed = true;
        EXPECT_EQ(counting->inside.load(), 0);
        lateCalls += counting->lateCalls.load();
    }
    stop = true;
    notifier.join();
    drawer->removeNotification(&steady.node);
    EXPECT_EQ(lateCalls, 0);
}

// Marks a point of the view with a small magenta square.
struct PointMark : COptionalMapDrawer {
    explicit PointMark(CPointF at) : at(at) {}
    void draw(CNavcoreDrawer&, CGraphContext& target) override {
        target.setAntialias(false);
        target.setFillColor(1, 0, 1, 1);
        target.fillRect({at.x - 1, at.y - 1, 2, 2});
    }
    CPointF at;
};

uint16_t pixelAt(const CGraphBuffer& b, int x, int y) {
    return reinterpret_cast<const uint16_t*>(b.pixels + size_t(y) * b.stride)[x];
}

TEST_F(MapCommandsTest, OnATurnedWindowTheMapAndTheOverlaysTurnAlike) {
    // A turned window (a portrait panel mounted sideways) draws everything
    // turned by a quarter; the map view renders turned into layers turned
    // alike, so an overlay drawn at the view's pivot covers the pixel where
    // the renderer puts the centre, and what lies north of the centre shows
    // above it. A portrait window is upright, as a landscape one.
    const struct Shape {
        CPointF size;
        bool turned;
    } shapes[] = {{{800, 480}, false}, {{480, 800}, false}, {{480, 800}, true}};
    for (const Shape& shape : shapes) {
        const CPointF size = shape.size;
        SCOPED_TRACE(std::to_string(size.x) + (shape.turned ? " turned" : ""));
        CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565);
        ASSERT_TRUE(window->init(size.x, size.y, shape.turned));
        window->setDPI(96, 96);
        const CRectF area = window->getDrawingArea();
        CRefPtr<CNavcoreDrawer> drawer(new CNavcoreDrawer);
        drawer->view().setAnchor(0.5f, 0.64f);
        drawer->view().setView(navcore::geo_to_map_point(townLon * M_PI / 180, townLat * M_PI / 180), 5000, 0, false);
        const CPointF pivot{area.x + 0.5f * area.width, area.y + 0.64f * area.height};
        drawer->addViewListener(CRefPtr<COptionalMapDrawer>(new PointMark(pivot)));
        drawer->draw(area, *window);  // the first render, on this thread
        EXPECT_EQ(drawer->view().rotated(), shape.turned);

        navcore::Render_manager& rm = *drawer->view().renderer();
        const navcore::Map_point c = drawer->view().center();
        navcore::Identity_map_view identity;
        const int32_t centre[2] = {c.x, c.y};
        int32_t at[2];
        ASSERT_TRUE(rm.map_to_screen_point(identity, at, centre));
        // The centre's pixel is the pivot's pixel of the window.
        const CPointF p = window->mmToPixel(pivot.x, pivot.y);
        EXPECT_NEAR(at[0], p.x, 1.0);
        EXPECT_NEAR(at[1], p.y, 1.0);
        // The overlay covers it, in the image and on the window.
        CRefPtr<CGraphLayer> shown = drawer->view().shownTarget();
        CGraphBuffer image;
        shown->getBuffer(image);
        EXPECT_EQ(pixelAt(image, at[0], at[1]), 0xF81F);
        shown->endAccess();
        EXPECT_EQ(pixelAt(window->getSurface(), at[0], at[1]), 0xF81F);
        // North of the centre is up on the window, whichever way it turns.
        const int32_t north[2] = {c.x, c.y + 20000};
        int32_t n[2];
        ASSERT_TRUE(rm.map_to_screen_point(identity, n, north));
        const CPointF up = window->pixelToMm(float(n[0]), float(n[1]));
        EXPECT_NEAR(up.x, pivot.x, 0.5);
        EXPECT_LT(up.y, pivot.y - 1);
        drawer.reset();
    }
}

TEST(NavcoreViewWithoutLayers, RendersAndPaintsNothing) {
    // A context whose layers cannot be made (memory short).
    frametest::RecordingGraphContext gc;
    CRefPtr<CRenderThreadProc> view(new CRenderThreadProc);
    EXPECT_FALSE(view->resize({0, 0, 100, 60}, gc));
    EXPECT_TRUE(view->shownTarget().isNull());
    view->doRender(-1);  // nothing to draw into: no render, no crash
    EXPECT_TRUE(view->targetContext().isNull());
}

}  // namespace
}  // namespace mapscreentest
