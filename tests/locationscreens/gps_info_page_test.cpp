// The GPS information page: the signal status, the values as text, what
// the page draws from a fix and a satellite report, which parts it asks to
// redraw, its listening to the location manager, and the hand-over of
// reports from the provider's thread to the painting main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "framework/frame_fixtures.h"
#include "graphics/support/surface_image.h"
#include "location_screens_fixture.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/location/CSatelliteInfo.h"
#include "zozodi/locationscreens/CNMEAInfoDrawer.h"
#include "zozodi/locationscreens/CNMEAInfoFSM.h"
#include "zozodi/locationscreens/GpsInfoFormat.h"
#include "zozodi/locationscreens/GpsSignalStatus.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"

namespace {

using namespace zozodi;
using namespace locationtest;

// Degrees to radians as the receivers' values are converted.
double radians(double degrees) { return double(float(degrees) * 0.017453292f); }

CLocationFix fixWith(double accuracy) {
    CLocationFix fix;
    fix.latitude = radians(47.1);
    fix.longitude = radians(9.5);
    fix.horizontalAccuracy = accuracy;
    return fix;
}

// A satellite report as a provider hands it over: its own nodes from the
// pool, given back after the call.
struct Report {
    struct Sat {
        int prn;
        float elevation, azimuth;
        int snr;
    };
    int channels = 12;
    std::vector<int32_t> used;
    std::vector<Sat> sats;
    // The used count as a receiver may give it; used.size() when not set.
    std::optional<int> usedCount;

    template <class Fn>
    void send(Fn&& to) const {
        CSatelliteInfo* head = nullptr;
        CSatelliteInfo** tail = &head;
        for (const Sat& s : sats) {
            CSatelliteInfo* node = allocateSatelliteInfo();
            node->prn = uint8_t(s.prn);
            node->elevation = s.elevation;
            node->azimuth = s.azimuth;
            node->snr = uint8_t(s.snr);
            *tail = node;
            tail = &node->next;
        }
        if (!head) head = allocateSatelliteInfo();
        // Exactly as many numbers as the receiver sent: a read past them is
        // reported by AddressSanitizer.
        auto prns = std::make_unique<int32_t[]>(used.size() ? used.size() : 1);
        for (size_t i = 0; i < used.size(); ++i) prns[i] = used[i];
        to(channels, usedCount.value_or(int(used.size())), prns.get(), head);
        releaseSatelliteList(head);
    }
};

// Eight satellites in view, five of them used.
Report eightOfTwelve() {
    Report r;
    r.channels = 12;
    r.used = {3, 7, 12, 19, 24};
    r.sats = {{3, 90, 0, 0},     {7, 0, 90, 10},    {12, 45, 180, 25},  {19, 30, 270, 49},
              {24, 60, 45, 50},  {28, 10, 135, 75}, {31, 75, 315, 90},  {32, 20, 225, 99}};
    return r;
}

TEST(GpsSignal, StatusByAccuracyUnlessAReplayIsCurrent) {
    FakeProviders providers({kGpsApi, kNmeaFile});
    providers[kNmeaFile].kind = CLocationProvider::kFileReplay;
    struct Case {
        const char* current;
        double accuracy;
        int status;
    } const cases[] = {
        {kGpsApi, 49.9, kGpsSignalNormal},   {kGpsApi, 50.0, kGpsSignalInaccurate},
        {kGpsApi, 99.9, kGpsSignalInaccurate}, {kGpsApi, 100.0, kGpsSignalWeak},
        {kGpsApi, -1.0, kGpsSignalWeak},     {kGpsApi, 0.0, kGpsSignalWeak},
        {nullptr, 10.0, kGpsSignalNormal},   {kNmeaFile, 10.0, kGpsSignalReplay},
        {kNmeaFile, -1.0, kGpsSignalReplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.current ? c.current : "none") << " " << c.accuracy);
        if (c.current)
            ASSERT_TRUE(FakeProviders::manager().selectProvider(providers.provider(c.current)));
        else
            FakeProviders::manager().deactivate();
        EXPECT_EQ(classifyGpsSignal(fixWith(c.accuracy)), c.status);
    }
    EXPECT_STREQ(gpsSignalText(kGpsSignalReplay).id(), "T_ID_GPS_BY_NMEA_LOG");
    EXPECT_STREQ(gpsSignalText(kGpsSignalWeak).id(), "T_ID_GPS_WEAK_SIGNAL");
    EXPECT_EQ(gpsSignalColor(kGpsSignalNormal), (ColorF{0, 1, 0, 1}));
}

TEST(GpsInfoFormat, ValuesAsTheBoxesShowThem) {
    struct Course {
        double degrees;
        int sector;
        const char* text;
    } const courses[] = {
        {0.0, kCourseN, "N 000°"},      {22.5, kCourseN, "N 022°"},    {22.6, kCourseNE, "NE 023°"},
        {67.5, kCourseNE, "NE 068°"},   {112.6, kCourseSE, "SE 113°"}, {202.5, kCourseS, "S 202°"},
        {292.6, kCourseNW, "NW 293°"},  {337.4, kCourseNW, "NW 337°"}, {337.6, kCourseN, "N 338°"},
        {359.9, kCourseN, "N 360°"},
    };
    const char* const sectorNames[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    for (const Course& c : courses) {
        SCOPED_TRACE(c.degrees);
        const float d = gps_degrees(radians(c.degrees));
        EXPECT_EQ(gps_course_sector(d), c.sector);
        EXPECT_EQ(gps_course_text(d, CString(sectorNames[c.sector]), CString("°")).str(), c.text);
    }
    EXPECT_EQ(gps_speed_text(13.9, CString("km/h")).str(), "50 km/h");
    EXPECT_EQ(gps_speed_text(0.0, CString("km/h")).str(), "0 km/h");
    EXPECT_EQ(gps_elevation_text(456.6, CString("m")).str(), "457 m");
    CDateTime t;
    t.set(2024, 3, 1, 7, 5, 9);
    EXPECT_EQ(gps_time_text(t).str(), "7:05:09");
    struct Coordinate {
        double degrees;
        char positive, negative;
        const char* text;
    } const coordinates[] = {
        {-45.0, 'N', 'S', "S -45.000000°"}, {0.0, 'N', 'S', "S 0.000000°"}, {30.0, 'N', 'S', "N 30.000000°"},
        {0.0, 'E', 'W', "W 0.000000°"},     {60.0, 'E', 'W', "E 60.000000°"}, {-180.0, 'E', 'W', "W -180.000000°"},
    };
    for (const Coordinate& c : coordinates)
        EXPECT_EQ(gps_coordinate_text(radians(c.degrees), c.positive, c.negative, CString("°")).str(), c.text);
}

// The page on the band of a 127 x 72 mm screen between its title strip and
// its button bar, its machine on the frame as the provider frame puts them.
class GpsInfoPageTest : public testing::Test {
protected:
    const CRectF kScreen{0.0f, 0.0f, 127.0f, 72.0f};
    const CRectF kFrame{0.0f, 0.09f * 72.0f, 127.0f, 0.79f * 72.0f};

    void SetUp() override {
        neutralTheme();
        frame = CRefPtr<CFrame>(new CFrame());
        frame->setRect(kFrame);
        frame->setDrawer(CRefPtr<CDrawer>(drawer));
        assignCast(fsm, createFSM(&CNMEAInfoFSM::classInfo()));
        ASSERT_TRUE(fsm);
        frame->setFSM(CRefPtr<CFrameFSM>(fsm));
    }
    void TearDown() override {
        send(CRefPtr<CEvent>(new CLocationProviderDeactivateEvent()));
        frame->setFSM(nullptr);
    }
    void send(CRefPtr<CEvent> event) { fsm->handle(event); }
    void activate() { send(CRefPtr<CEvent>(new CLocationProviderActivateEvent())); }
    void deactivate() { send(CRefPtr<CEvent>(new CLocationProviderDeactivateEvent())); }
    // A paint of the whole screen. The first one after a layout takes the
    // frame for its clip, so it leaves out the header above the frame.
    Painted paint() {
        frametest::RecordingGraphContext gc;
        gc.clip = kScreen;
        drawer->draw(kFrame, gc);
        return Painted(parseCalls(gc.calls));
    }
    CLocationManager& manager() { return FakeProviders::manager(); }
    void report(const Report& r) {
        r.send([this](int c, int u, const int32_t* p, const CSatelliteInfo* s) { manager().onSatellites(c, u, p, s); });
    }

    FakeProviders providers{{kGpsApi, kNmeaComm, kNmeaFile}};
    frametest::RecordingSink sink;
    CRefPtr<CNMEAInfoDrawer> drawer{new CNMEAInfoDrawer()};
    CRefPtr<CNMEAInfoFSM> fsm;
    CRefPtr<CFrame> frame;
};

TEST_F(GpsInfoPageTest, BarsFollowTheSignalAndEmptyChannelsShowTheTrackOnly) {
    activate();
    report(eightOfTwelve());
    const Painted painted = paint();
    const CRectF bars = drawer->layout().bars;
    const float rowH = bars.height / 13;

    const auto tracks = painted.segmentsOfWidth(0.5f * rowH);
    ASSERT_EQ(tracks.size(), 12u);
    for (const auto& t : tracks) EXPECT_TRUE(sameColor(t.color, {0.5f, 0.5f, 0.5f, 0.7f}));
    const auto barLines = painted.segmentsOfWidth(rowH / 3);
    ASSERT_EQ(barLines.size(), 8u);
    // Each bar starts a little inside its track and runs SNR / 99 of the
    // longest bar, whose colour runs from red through yellow to green.
    const float full = barLines[7].to.x - barLines[7].from.x;
    EXPECT_GT(full, 0);
    const Report r = eightOfTwelve();
    for (size_t i = 0; i < barLines.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& bar = barLines[i];
        const float f = float(r.sats[i].snr) / 99.0f;
        EXPECT_FLOAT_EQ(bar.from.y, tracks[i].from.y);
        EXPECT_GT(bar.from.x, tracks[i].from.x);
        EXPECT_NEAR(bar.to.x - bar.from.x, f * full, 1e-4f);
        const ColorF expected = f < 0.5f ? ColorF{1, 2 * f, 0, 1} : ColorF{2 * (1 - f), 1, 0, 1};
        EXPECT_TRUE(sameColor(bar.color, expected)) << bar.color[0] << "," << bar.color[1];
    }
    EXPECT_TRUE(sameColor(barLines[0].color, {1, 0, 0, 1}));
    EXPECT_EQ(barLines[0].to.x, barLines[0].from.x);
    EXPECT_TRUE(sameColor(barLines[7].color, {0, 1, 0, 1}));
    EXPECT_NEAR(barLines[7].to.x, tracks[7].to.x - 0.1f * rowH, 1e-4f);

    // Labels: the eight numbers, then "-" for the four empty channels, each
    // on its row.
    std::vector<std::string> labels;
    for (const auto& t : painted.texts)
        if (t.at.x < bars.x + bars.width / 4 && t.at.y > bars.y && t.at.y < bars.y + bars.height)
            labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"03", "07", "12", "19", "24", "28", "31", "32", "-", "-", "-", "-"}));
}

TEST_F(GpsInfoPageTest, SkyPlotPlacesSatellitesByElevationAndAzimuth) {
    activate();
    report(eightOfTwelve());
    const Painted painted = paint();
    const CRectF rose = drawer->layout().roseSquare;
    EXPECT_FLOAT_EQ(rose.width, rose.height);
    const CPointF c = rose.center();
    const Report r = eightOfTwelve();
    ASSERT_EQ(painted.dots.size(), r.sats.size());
    for (size_t i = 0; i < r.sats.size(); ++i) {
        SCOPED_TRACE(r.sats[i].prn);
        const double distance = 0.45 * rose.width * std::cos(r.sats[i].elevation * M_PI / 180.0);
        const double b = r.sats[i].azimuth * M_PI / 180.0;
        const CPointF at = painted.dots[i].center();
        EXPECT_NEAR(at.x, c.x + distance * std::sin(b), 0.01);
        EXPECT_NEAR(at.y, c.y - distance * std::cos(b), 0.01);
        const bool used = std::find(r.used.begin(), r.used.end(), r.sats[i].prn) != r.used.end();
        EXPECT_TRUE(sameColor(painted.dots[i].color, used ? ColorF{0, 1, 0, 1} : ColorF{1, 0, 0, 1}));
    }
    // Elevation 90 at the centre; elevation 0 at azimuth 90 right of it.
    EXPECT_NEAR(painted.dots[0].center().x, c.x, 0.01);
    EXPECT_NEAR(painted.dots[0].center().y, c.y, 0.01);
    EXPECT_NEAR(painted.dots[1].center().x, c.x + 0.45 * rose.width, 0.01);
    EXPECT_NEAR(painted.dots[1].center().y, c.y, 0.01);
}

TEST_F(GpsInfoPageTest, AReportThatNamesNoSatelliteShowsItsFreshNode) {
    activate();
    Report r;
    r.channels = 4;
    report(r);  // one fresh node: PRN 255, SNR 255
    const Painted painted = paint();
    const float rowH = drawer->layout().bars.height / 5;
    const auto bars = painted.segmentsOfWidth(rowH / 3);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_LT(bars[0].to.x, bars[0].from.x);  // -1/99 of the bar, backwards
    ASSERT_TRUE(painted.findText("-1"));
    EXPECT_EQ(std::count_if(painted.texts.begin(), painted.texts.end(), [](auto& t) { return t.text == "-"; }), 3);
}

TEST_F(GpsInfoPageTest, BoxesShowTheFixAndNothingWithoutUsableAccuracy) {
    activate();
    EXPECT_FALSE(paint().findText("T_ID_GPS_WEAK_SIGNAL"));
    CLocationFix fix = fixWith(12.0);
    fix.fixTime.set(2024, 5, 2, 13, 4, 59);
    fix.altitude = 456.6;
    fix.speed = 13.9;
    fix.heading = radians(22.6);
    fix.latitude = radians(-45.0);
    fix.longitude = radians(60.0);
    manager().onLocation(fix);
    EXPECT_EQ(drawer->signalStatus(), kGpsSignalNormal);
    Painted painted = paint();
    for (const char* shown : {"T_ID_GPS_NORMAL_SIGNAL", "13:04:59", "457 T_ID_METER_SHORT", "50 T_ID_KMH",
                              "T_ID_GPS_COURSE_NE 023T_ID_GPS_DEGREE", "S -45.000000T_ID_GPS_DEGREE",
                              "E 60.000000T_ID_GPS_DEGREE", "T_ID_GPS_TIME_GMT", "T_ID_LATITUDE"})
        EXPECT_TRUE(painted.findText(shown)) << shown;
    const auto* header = painted.findText("T_ID_GPS_NORMAL_SIGNAL");
    ASSERT_TRUE(header);
    EXPECT_TRUE(sameColor(header->color, {0, 1, 0, 1}));

    fix.horizontalAccuracy = -1.0;
    manager().onLocation(fix);
    EXPECT_EQ(drawer->signalStatus(), kGpsSignalWeak);
    painted = paint();
    EXPECT_FALSE(painted.findText("50 T_ID_KMH"));
    EXPECT_FALSE(painted.findText("13:04:59"));
    ASSERT_TRUE(painted.findText("T_ID_GPS_WEAK_SIGNAL"));
    EXPECT_TRUE(sameColor(painted.findText("T_ID_GPS_WEAK_SIGNAL")->color, {1.0f, 0.6f, 0.6f, 1}));
    // No report yet: no needle, no sky plot, an empty bar panel.
    EXPECT_TRUE(painted.dots.empty());
    EXPECT_TRUE(painted.segmentsOfWidth(0.5f * drawer->layout().bars.height / 13).empty());
}

TEST_F(GpsInfoPageTest, AFixRedrawsTheFrameAndAReportItsThreeParts) {
    activate();
    manager().onLocation(fixWith(10));
    report(eightOfTwelve());
    EXPECT_TRUE(sink.rects.empty());  // nothing painted yet
    paint();
    manager().onLocation(fixWith(10));
    ASSERT_EQ(sink.rects.size(), 1u);
    EXPECT_EQ(sink.rects[0], kFrame);
    sink.rects.clear();
    report(eightOfTwelve());
    const CNMEAInfoDrawer::Layout l = drawer->layout();
    ASSERT_EQ(sink.rects.size(), 3u);
    EXPECT_EQ(sink.rects[0], l.bars);
    EXPECT_EQ(sink.rects[1], l.roseSquare);
    EXPECT_EQ(sink.rects[2], l.header);
    EXPECT_EQ(l.header, (CRectF{0, 0, kFrame.width, 0.1f * kFrame.height}));

    // A repaint of the header draws it; one of the bar panel alone leaves it out.
    EXPECT_TRUE(paint().findText("T_ID_GPS_NORMAL_SIGNAL"));
    frametest::RecordingGraphContext gc;
    gc.clip = l.bars;
    drawer->draw(kFrame, gc);
    EXPECT_FALSE(Painted(parseCalls(gc.calls)).findText("T_ID_GPS_NORMAL_SIGNAL"));
}

TEST_F(GpsInfoPageTest, TheNodeListFollowsEachReportsLength) {
    activate();
    const int base = satelliteInfoPool().inUse();
    Report r = eightOfTwelve();
    report(r);
    EXPECT_EQ(satelliteInfoPool().inUse() - base, 8);
    r.sats.resize(3);
    report(r);
    EXPECT_EQ(drawer->satellites().size(), 3u);
    EXPECT_EQ(satelliteInfoPool().inUse() - base, 3);
    r = eightOfTwelve();
    r.sats.push_back({40, 5, 5, 5});
    report(r);
    EXPECT_EQ(drawer->satellites().size(), 9u);
    EXPECT_EQ(satelliteInfoPool().inUse() - base, 9);
    drawer = nullptr;
    frame->setDrawer(nullptr);
    deactivate();
    EXPECT_EQ(satelliteInfoPool().inUse(), base);
}

TEST_F(GpsInfoPageTest, UsedCountsBeyondTheArrayAndBadChannelCountsAreContained) {
    activate();
    // The receiver counts 11 used satellites but names only 4.
    Report r;
    r.channels = 4;
    r.used = {5, 6, 7, 8};
    r.usedCount = 11;
    r.sats = {{5, 40, 10, 40}, {6, 40, 80, 40}, {7, 40, 150, 40}, {8, 40, 220, 40}, {9, 40, 290, 40},
              {10, 40, 330, 40}};
    report(r);
    EXPECT_EQ(drawer->usedCount(), 4);
    Painted painted = paint();
    int green = 0, red = 0;
    for (const auto& d : painted.dots) (sameColor(d.color, {0, 1, 0, 1}) ? green : red) += 1;
    EXPECT_EQ(green, 4);
    EXPECT_EQ(red, 2);

    // Negative and zero channel counts keep the array; the used numbers of
    // such a report still go into it.
    report(eightOfTwelve());
    for (int channels : {-3, 0}) {
        SCOPED_TRACE(channels);
        Report bad = eightOfTwelve();
        bad.channels = channels;
        bad.used = {3, 7};
        report(bad);
        EXPECT_EQ(drawer->channelCount(), 12);
        EXPECT_EQ(drawer->usedPrns(), (std::vector<int32_t>{3, 7}));
        painted = paint();
        EXPECT_EQ(painted.segmentsOfWidth(0.5f * drawer->layout().bars.height / 13).size(), 12u);
    }
    // A negative used count keeps no number.
    r.usedCount = -2;
    report(r);
    EXPECT_EQ(drawer->usedCount(), 0);
}

TEST_F(GpsInfoPageTest, ListensOnlyWhileShownAndOnlyOnce) {
    paint();
    // A fix that reaches the page once asks for one redraw of the frame.
    auto deliveries = [&] {
        sink.rects.clear();
        manager().onLocation(fixWith(10));
        return sink.rects.size();
    };
    EXPECT_EQ(deliveries(), 0u);
    activate();
    EXPECT_EQ(deliveries(), 1u);
    activate();
    EXPECT_EQ(deliveries(), 1u);
    deactivate();
    EXPECT_EQ(deliveries(), 0u);
    activate();
    EXPECT_EQ(deliveries(), 1u);
    deactivate();
    deactivate();
    CLocationFix late = fixWith(10);
    late.speed = 3.25;
    manager().onLocation(late);
    EXPECT_NE(drawer->fix().speed, 3.25);
    EXPECT_FALSE(fsm->isListening());
}

TEST_F(GpsInfoPageTest, ReportsFromTheProviderThreadWhileThePagePaints) {
    // Redraw requests from two threads: only counted.
    struct CountingSink : CRedrawSink {
        explicit CountingSink(CRedrawSink* previous) : previous(previous) { set_redraw_sink(this); }
        ~CountingSink() override { set_redraw_sink(previous); }
        std::atomic<int> requests{0};
        CRedrawSink* previous;
        void setNeedsDisplay(const CRectF&) override { ++requests; }
        void setNeedsDisplay() override { ++requests; }
    } counting(&sink);
    const int blocksBefore = satelliteInfoPool().blockCount();
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread provider([&] {
        Report r = eightOfTwelve();
        for (int i = 0; !done.load(); ++i) {
            // Reports of changing lengths and channel counts.
            r.sats.resize(size_t(1 + i % 8), {33, 10, float(i % 360), i % 100});
            r.channels = 8 + i % 5;
            r.send([this](int c, int u, const int32_t* p, const CSatelliteInfo* s) {
                manager().onSatellites(c, u, p, s);
            });
            CLocationFix fix = fixWith(5 + i % 120);
            fix.speed = i % 40;
            manager().onLocation(fix);
            ++sent;
        }
    });
    frametest::RecordingGraphContext gc;
    for (int i = 0; i < 1000; ++i) {
        if (i % 10 == 0) (i % 20 == 0) ? activate() : deactivate();
        gc.calls.clear();
        gc.clip = kFrame;
        drawer->draw(kFrame, gc);
    }
    done = true;
    provider.join();
    EXPECT_GT(sent.load(), 0);
    // At most two reports' nodes are out at a time: the page's and the provider's.
    EXPECT_LE(satelliteInfoPool().blockCount() - blocksBefore, 4);
}

// The page in English at 800 x 480 with the program's font and density.
TEST_F(GpsInfoPageTest, PageImage) {
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard folder(tmp.str());
    std::filesystem::create_directories(tmp.path() / "langres");
    std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                               tmp.path() / "langres/en.lang");
    CStrResMgr::instance().init("strres.db");
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(window->init(800, 480));
    const float dpi = float(std::hypot(800.0, 480.0) / 4.3);
    window->setDPI(dpi, dpi);
    const CRectF screen = window->getDrawingArea();
    const CRectF page{screen.x, screen.y + 0.09f * screen.height, screen.width, 0.79f * screen.height};
    activate();
    CLocationFix fix = fixWith(8.0);
    fix.fixTime.set(2024, 5, 2, 13, 4, 59);
    fix.altitude = 457;
    fix.speed = 13.9;
    fix.heading = radians(63.0);
    manager().onLocation(fix);
    report(eightOfTwelve());
    // Over a grey screen; the first paint lays the page out, the second is
    // one of the whole screen.
    window->setFillColor(0.6f, 0.6f, 0.6f, 1);
    window->fillRect(screen);
    drawer->draw(page, *window);
    drawer->draw(page, *window);
    const CGraphBuffer s = window->getSurface();
    EXPECT_TRUE(graphtest::matchesReference("gps_info_page", graphtest::from565(s.pixels, s.width, s.height, s.stride)));
    // Back to no language for the tests after this one.
    std::filesystem::remove_all(tmp.path() / "langres");
    CStrResMgr::instance().init("strres.db");
}

}  // namespace
