// The traffic settings page's drawer: the status texts, the traffic light's
// colours, animation and sector, the layout and its hit test, the kilobyte
// line, the period and free-jams selectors, and a change of language.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/recording_graph_context.h"
#include "online/jam_page_fixture.h"
#include "zozodi/online/CJamSettingsMainDrawer.h"
#include "zozodi/online/TrafficLight.h"

namespace jampage {
namespace {

using frametest::RecordingGraphContext;

// The layout numbers asserted below all derive from this 100 by 80 frame.
constexpr CRectF kFrame{0, 0, 100, 80};

class JamDrawer : public JamPageTest {
protected:
    void SetUp() override {
        JamPageTest::SetUp();
        // With a region list the installed service knows three regions, which the button label and
        // region tests depend on.
        install(makeService(true));
    }
    // Lays the drawer out by painting it once.
    CRefPtr<CJamSettingsMainDrawer> laidOut() {
        CRefPtr<CJamSettingsMainDrawer> d(new CJamSettingsMainDrawer());
        RecordingGraphContext gc;
        // The first paint is what lays the drawer out, so rects and selectors are only valid after
        // this.
        d->draw(kFrame, gc);
        return d;
    }
};

TEST_F(JamDrawer, StatusAndTrafficTexts) {
    // The error rows need the service's own status to be an error.
    std::shared_ptr<CMainJamTransfer> without = makeService(false);
    // Neither service has servers, so both report status 5, and the "!error" rows resolve to the
    // connection error text.
    ASSERT_EQ(service->attempt(), 5);
    ASSERT_EQ(without->attempt(), 5);
    const CString error = text("T_ID_CONNECTION_ERROR");
    ASSERT_FALSE(error.empty());
    const char* const time = "22:13 14-11-2023";  // 1700000000 taken as it is
    const struct Case {
        int state, status;
        bool hasData, stoppedByUser, regions;
        int points;
        const char* upper;  // a text id, a literal, or "" for empty
        const char* lower;
        bool red;
    } cases[] = {
        {3, 0, true, false, true, 7, time, "T_ID_TRAFFIC_STATUS_07", false},
        {3, 1, true, false, true, 0, time, "T_ID_TRAFFIC_STATUS_00", false},
        {3, 0, true, false, true, 10, time, "T_ID_TRAFFIC_STATUS_10", false},
        {3, 0, true, false, true, 11, time, "", false},  // no text for 11 or more
        {3, 5, true, false, true, 4, "", "", false},
        {0, 5, false, false, true, 0, "!error", "", false},  // idle: the error above, not red
        {0, 5, true, false, true, 3, "!error", "", false},
        {0, 0, false, true, true, 0, "T_ID_CANCELED_BY_USER", "", false},
        {0, 1, false, true, false, 0, "", "", false},  // stopped, but no regions known
        {0, 0, true, false, true, 6, "", "", false},
        {1, 0, false, false, true, 0, "T_ID_CONNECTING", "", false},
        {2, 1, false, false, true, 0, "T_ID_DOWNLOADING", "", false},
        {2, 0, true, false, true, 3, time, "T_ID_TRAFFIC_STATUS_03", false},
        {1, 5, false, false, true, 0, "T_ID_CONNECTING", "!error", true},  // busy: the error below, red
        {2, 5, true, false, true, 2, time, "!error", true},
        {4, 0, true, false, true, 2, "", "T_ID_TRAFFIC_STATUS_02", false},  // no upper line for another state
    };
    CRefPtr<CJamSettingsMainDrawer> d = laidOut();
    // Only rows whose upper text is the time string read this value; the rest ignore it.
    d->m_DataTime = 1700000000;
    // "!error" maps to the connection error text, ids starting with T_ID_ are looked up in the
    // current language, and anything else, including "", is compared as written.
    auto expected = [&](const char* what) {
        if (std::string(what) == "!error") return error;
        if (std::string(what).rfind("T_ID_", 0) == 0) return text(what);
        return CString(what);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " status " << c.status << " data " << c.hasData
                                        << " stopped " << c.stoppedByUser << " regions " << c.regions << " points "
                                        << c.points);
        // The service installed as the page's decides whether regions are known, which changes the
        // stopped-by-user row.
        set_jam_page_sources(c.regions ? service : without, settings.get());
        d->m_State = c.state;
        d->m_Status = c.status;
        d->m_HasData = c.hasData;
        d->m_StoppedByUser = c.stoppedByUser;
        d->m_Points = uint8_t(c.points);
        EXPECT_EQ(d->statusText(), expected(c.upper));
        // The flag starts as the opposite of the expected value, so the check below proves
        // trafficText writes it rather than leaving it as it was.
        bool red = !c.red;
        EXPECT_EQ(d->trafficText(red), expected(c.lower));
        EXPECT_EQ(red, c.red);
    }
}

// With status 5, the busy state 1 must paint the lower status line red, while the idle state 0
// must not.
TEST_F(JamDrawer, PaintedLinesUseTheNormalColourOrRedForAnError) {
    ASSERT_EQ(service->attempt(), 5);
    CRefPtr<CJamSettingsMainDrawer> d = laidOut();
    const struct {
        int state;
        const char* fill;  // the fill colour set just before the lower line
    } cases[] = {{1, "setFillColor(1,0,0,1)"}, {0, nullptr}};
    for (const auto& c : cases) {
        d->m_State = c.state;
        d->m_Status = 5;
        RecordingGraphContext gc;
        // Clipping to the status row limits the recorded calls to that row, so the second showText
        // is the lower line.
        gc.clip = d->statusRect();
        d->draw(kFrame, gc);
        // The lower line is the second text of the status row.
        size_t texts = 0, at = 0;
        for (size_t i = 0; i < gc.calls.size(); ++i)
            if (gc.calls[i].rfind("showText:", 0) == 0 && ++texts == 2) at = i;
        // An index of 0 means no second text was found, since the second text can never be the
        // first call.
        ASSERT_GT(at, 0u);
        std::string fill;
        // Walking back from the lower line finds the last fill colour set before it, which is the
        // colour it is drawn in.
        for (size_t i = at; i-- > 0;)
            if (gc.calls[i].rfind("setFillColor", 0) == 0) {
                fill = gc.calls[i];
                break;
            }
        // For the idle row only "not red" is required, since the normal colour is not pinned here.
        if (c.fill)
            EXPECT_EQ(fill, c.fill);
        else
            EXPECT_NE(fill, "setFillColor(1,0,0,1)");
    }
}

// With data, state 3 or 2 and colour 1, 2 or 3, the fill is green, yellow or red over a grey
// sector; phase false while turning, or stale data, moves the colour to the sector; an unknown
// colour, no data or state 0 give grey throughout.
TEST(TrafficLight, Colours) {
    const ColorF grey{0.5f, 0.5f, 0.5f, 1}, light{0.8f, 0.8f, 0.8f, 1};
    const ColorF green{0.15f, 0.64f, 0, 1}, yellow{1, 0.87f, 0.122f, 1}, red{0.89f, 0, 0, 1};
    const struct Case {
        bool hasData;
        int state, color;
        bool phase, animating, stale;
        ColorF fill, sector;
    } cases[] = {
        {true, 3, 1, true, false, false, green, grey},
        {true, 3, 2, true, false, false, yellow, grey},
        {true, 2, 3, true, false, false, red, grey},
        {true, 3, 1, false, true, false, grey, green},   // the other colour in front
        {true, 3, 2, true, false, true, grey, yellow},   // stale: the other colour
        {true, 3, 7, true, false, false, grey, grey},    // an unknown colour
        {false, 3, 1, true, false, false, grey, grey},   // no current data
        {true, 0, 1, true, false, false, grey, grey},    // idle
        {false, 2, 1, true, true, false, grey, light},   // turning without data
        {false, 2, 1, false, true, false, light, grey},
        {true, 2, 2, true, true, false, yellow, grey},   // turning with data: plain grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data " << c.hasData << " state " << c.state << " color " << c.color
                                        << " phase " << c.phase << " animating " << c.animating << " stale "
                                        << c.stale);
        TrafficLightView v;
        v.hasData = c.hasData;
        v.state = c.state;
        v.color = c.color;
        v.phase = c.phase;
        v.animating = c.animating;
        // Staleness is passed apart from the view, so the same view can be checked fresh and
        // stale.
        const TrafficLightColors colors = traffic_light_colors(v, c.stale);
        EXPECT_EQ(colors.fill, c.fill);
        EXPECT_EQ(colors.sector, c.sector);
    }
}

// Each tick adds 0.157 to the angle; the phase flips only when the angle crosses the start angle
// from below, and a result of a full turn or more resets to 0 without a flip.
TEST(TrafficLight, TickSteppingWrapAndPhase) {
    const struct Case {
        float before;
        bool phase;
        float after;
        bool phaseAfter;
    } cases[] = {
        {kTrafficLightStartAngle, false, kTrafficLightStartAngle + 0.157f, false},  // starts on the line
        {4.6f, false, 4.757f, true},                                                // crosses it upwards
        {4.6f, true, 4.757f, false},
        {0, true, 0.157f, true},
        {6.1f, false, 6.257f, false},
        {6.13f, true, 0, true},  // 6.287 is a full turn or more: 0, no flip
        {6.2831f, false, 0, false},
    };
    for (const Case& c : cases) {
        float angle = c.before;
        bool phase = c.phase;
        tick_traffic_light(angle, phase);
        EXPECT_NEAR(angle, c.after, 1e-5) << c.before;
        EXPECT_EQ(phase, c.phaseAfter) << c.before;
    }
    // After a wrap the next upward crossing flips again: the 31st step from 0.
    float angle = 0;
    bool phase = false;
    for (int step = 1; step <= 40; ++step) {
        tick_traffic_light(angle, phase);
        EXPECT_EQ(phase, step >= 31) << step;
    }
}

// Turning with data and phase true paints the yellow fill and a grey sector from the start angle
// to the current angle of 5.
TEST_F(JamDrawer, LightSectorAndPoints) {
    CRefPtr<CJamSettingsMainDrawer> d = laidOut();
    d->m_HasData = true;
    d->m_State = 2;
    d->m_LightColor = 2;
    d->m_Points = 7;
    d->m_LightPhase = true;
    d->m_Animating = true;
    d->m_Angle = 5;
    RecordingGraphContext gc;
    gc.clip = d->lightRect();
    d->draw(kFrame, gc);
    // The light square {2.4, 9.6, 12, 12}; shrunk by 0.25: centre (8.4, 15.6), radius 5.75.
    std::vector<std::string> path;
    bool in = false;
    for (const std::string& call : gc.calls) {
        if (call.rfind("arc(", 0) == 0) in = true;
        if (in) path.push_back(call);
        if (in && call.rfind("drawCurrentPath", 0) == 0) break;
    }
    // The sector is an arc around the centre, closed through the centre and the top point 15.6 -
    // 5.75 = 9.85, then filled grey.
    EXPECT_EQ(path, (std::vector<std::string>{"arc(8.4,15.6,5.75,4.71239,5,0)", "lineTo(8.4,15.6)", "lineTo(8.4,9.85)",
                                              "closePath()", "setFillColor(0.5,0.5,0.5,1)", "drawCurrentPath(1)"}));
    EXPECT_EQ(gc.named("addEllipse"), (std::vector<std::string>{"addEllipse(2.4,9.6,12,12)"}));
    EXPECT_EQ(gc.named("showText:7").size(), 1u);
    // The points text is 0.667 of the 12 mm light height.
    EXPECT_EQ(gc.named("setFontSize:Tahoma")[0], "setFontSize:Tahoma(" + RecordingGraphContext::num(0.667f * 12) + ")");

    // Without turning no sector arc is drawn, and 11 points or more are left unwritten.
    d->m_Animating = false;
    d->m_Points = 11;
    RecordingGraphContext still;
    still.clip = d->lightRect();
    d->draw(kFrame, still);
    EXPECT_TRUE(still.named("arc").empty());
    EXPECT_TRUE(still.named("showText:11").empty()) << "11 points or more are not written";
}

TEST_F(JamDrawer, LayoutOnceAtTheFirstPaint) {
    CRefPtr<CJamSettingsMainDrawer> d(new CJamSettingsMainDrawer());
    // Before the first paint there are no rects, so every point misses.
    EXPECT_FALSE(d->laidOut());
    EXPECT_EQ(d->hitTest({60, 27}), CJamSettingsMainDrawer::none) << "nothing to hit before the layout";
    RecordingGraphContext gc;
    d->draw(kFrame, gc);
    ASSERT_TRUE(d->laidOut());
    // 100 x 80: margin 2.4, rows 12 high and 45 wide, right-aligned.
    expectRect(d->titleRect(), {0, 0, 100, 7.2f}, "title");
    expectRect(d->barRect(), {0, 70.4f, 100, 9.6f}, "bar");
    expectRect(d->contentRect(), {2.4f, 9.6f, 95.2f, 58.4f}, "content");
    expectRect(d->statusRect(), {2.4f, 9.6f, 95.2f, 12}, "status");
    expectRect(d->lightRect(), {2.4f, 9.6f, 12, 12}, "light");
    expectRect(d->regionRect(), {52.6f, 21.6f, 45, 12}, "region");
    expectRect(d->freeJamsRect(), {52.6f, 33.6f, 45, 12}, "free jams");
    expectRect(d->periodRect(), {52.6f, 45.6f, 45, 12}, "period");
    expectRect(d->buttonRect(), {52.6f, 57.6f, 45, 12}, "button");
    // The kilobyte row shares the button's height band and ends at 50.2, 2.4 short of the button.
    expectRect(d->kilobyteRect(), {4.8f, 57.6f, 45.4f, 12}, "kilobytes");
    expectRect(d->m_ServiceButton.getRect(), d->buttonRect(), "service button");
    // Selectors take their rows when painted.
    expectRect(d->m_Region.getRect(), d->regionRect(), "region selector");
    expectRect(d->m_Period.getRect(), d->periodRect(), "period selector");

    const CRectF before = d->regionRect();
    RecordingGraphContext again;
    // A second paint at twice the size must leave the rects as they were.
    d->draw({0, 0, 200, 160}, again);
    EXPECT_EQ(d->regionRect(), before) << "laid out once";
    EXPECT_EQ(d->bar().count(), 2);
}

// Left edges count as inside and right edges as outside, while both top and bottom edges of a row
// fall outside, so 33.6 hits nothing but 33.7 hits the free-jams row.
TEST_F(JamDrawer, HitTestEdgesAndGaps) {
    CRefPtr<CJamSettingsMainDrawer> d = laidOut();
    using D = CJamSettingsMainDrawer;
    const struct {
        CPointF p;
        int32_t hit;
    } cases[] = {
        {{52.6f, 27}, D::regionHit},   // left edge in
        {{97.6f, 27}, D::none},        // right edge out
        {{60, 21.6f}, D::none},        // top edge out
        {{60, 33.6f}, D::none},        // bottom edge out (the next row's top)
        {{60, 33.7f}, D::freeJamsHit},
        {{60, 45.6f}, D::none},
        {{60, 50}, D::periodHit},
        {{60, 60}, D::buttonHit},
        {{60, 69.6f}, D::none},        // the button's bottom edge
        {{0, 3}, D::titleHit},
        {{100, 3}, D::none},
        {{50, 0}, D::none},
        {{50, 75}, D::barHit},
        {{50, 70.4f}, D::none},
        {{50, 80}, D::none},
        {{30, 40}, D::none},           // left of the rows
        {{60, 15}, D::none},           // the status row is not a target
    };
    for (const auto& c : cases) EXPECT_EQ(d->hitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
}

// For 120000 and 1200000 the label equals the stored value divided by 60000; 0, 90000 and -5 all
// show "1", and the list always holds five periods.
TEST_F(JamDrawer, PeriodAndFreeJamsFromTheOptions) {
    const struct {
        int stored;
        const char* label;
    } cases[] = {{0, "1"}, {120000, "2"}, {1200000, "20"}, {90000, "1"}, {-5, "1"}};
    for (const auto& c : cases) {
        settings->setUpdateTimeout(c.stored);
        CRefPtr<CJamSettingsMainDrawer> d = laidOut();
        ASSERT_NE(d->m_Period.selectedItem(), nullptr);
        EXPECT_EQ(d->m_Period.selectedItem()->label, c.label) << c.stored;
        EXPECT_EQ(d->m_Period.items().size(), 5u);
    }
    // The free-jams selector shows Yes with value 1 when on and No with value 0 when off, in the
    // current language.
    for (const bool on : {true, false}) {
        settings->setFreeJams(on);
        CRefPtr<CJamSettingsMainDrawer> d = laidOut();
        ASSERT_NE(d->m_FreeJams.selectedItem(), nullptr);
        EXPECT_EQ(d->m_FreeJams.selectedItem()->label, text(on ? "T_ID_YES" : "T_ID_NO"));
        EXPECT_EQ(d->m_FreeJams.selectedItem()->value, on ? 1 : 0);
    }
}

TEST_F(JamDrawer, KilobyteLineWithDecimalCommas) {
    CRefPtr<CJamSettingsMainDrawer> d = laidOut();
    EXPECT_EQ(d->kilobyteText().str(), text("T_ID_TRAFFIC_RECIEVED").str() + ": 0,0 (0,0) " + text("T_ID_KBYTES").str());
    // 12288 / 1024 = 12 total and 1536 / 1024 = 1.5 last; the line shows the last amount first and
    // the total in parentheses, with decimal commas.
    d->setKilobytes(12288, 1536);
    EXPECT_EQ(d->kilobyteText().str(), text("T_ID_TRAFFIC_RECIEVED").str() + ": 1,5 (12,0) " + text("T_ID_KBYTES").str());
    // Zeros leave both amounts as they were rather than resetting them.
    d->setKilobytes(0, 0);  // nothing new: both stay
    EXPECT_NEAR(d->m_TotalKB, 12, 1e-6);
    EXPECT_NEAR(d->m_LastKB, 1.5, 1e-6);
    // In a language whose texts contain points, those points also become commas.
    useLanguage("zz_ZZ");
    EXPECT_EQ(d->kilobyteText().str(), "Rcvd,: 1,5 (12,0) kB,");
    useLanguage("en_US");
}

TEST_F(JamDrawer, KilobyteLineIsShortenedToItsWidth) {
    // The recording context makes a byte half the font size wide: at 100 x 80
    // (size 4.8) the line's 45.4 mm hold 18 bytes; 300 mm wide, it fits whole.
    const struct {
        CRectF frame;
        bool whole;
    } cases[] = {{kFrame, false}, {{0, 0, 300, 80}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.width);
        CRefPtr<CJamSettingsMainDrawer> d(new CJamSettingsMainDrawer());
        d->setKilobytes(123456789, 98765);
        RecordingGraphContext gc;
        // The first paint lays out; the calls are then cleared and clipped to the kilobyte row, so
        // the first text shown is the line itself.
        d->draw(c.frame, gc);
        gc.calls.clear();
        gc.clip = d->kilobyteRect();
        d->draw(c.frame, gc);
        const std::string full = d->kilobyteText().str();
        std::string shown;
        for (const std::string& call : gc.calls)
            if (call.rfind("showText:", 0) == 0 && shown.empty()) shown = call.substr(9);
        // Font size is 0.06 of the frame height, 4.8 at 80, and each byte is half that wide, so
        // 45.4 / 2.4 leaves room for 18 bytes including the dots.
        const float width = float(shown.size()) * 0.5f * 0.06f * c.frame.height;
        EXPECT_LE(width, d->kilobyteRect().width) << shown;
        if (c.whole) {
            EXPECT_EQ(shown, full);
        } else {
            // A shortened line ends in "..." and is a prefix of the full text.
            ASSERT_GT(shown.size(), 3u);
            EXPECT_EQ(shown.substr(shown.size() - 3), "...");
            EXPECT_EQ(full.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
        }
    }
}

TEST_F(JamDrawer, ServiceButtonLabel) {
    CRefPtr<CJamSettingsMainDrawer> d = laidOut();
    // buttonText reads the installed service on each call: with regions it asks to run the
    // service, without them to fetch regions.
    EXPECT_EQ(d->buttonText(), text("T_ID_SERVICE_RUN"));
    set_jam_page_sources(makeService(false), settings.get());
    EXPECT_EQ(d->buttonText(), text("T_ID_GET_REGIONS"));
    RecordingGraphContext gc;
    d->draw(kFrame, gc);
    // The button itself takes the new label only when painted.
    EXPECT_EQ(d->m_ServiceButton.label(), text("T_ID_GET_REGIONS")) << "set at the paint";
}

TEST_F(JamDrawer, RegionsFilledOnceWithTheStoredRegionSelected) {
    settings->setRegion(33);
    CRefPtr<CJamSettingsMainDrawer> d = laidOut();
    redraws.clear();
    // An empty list fills nothing and asks for no redraw.
    d->fillRegions(std::vector<CMainJamTransfer::Region>{}, true);
    EXPECT_FALSE(d->regionsFilled()) << "an empty list fills nothing";
    EXPECT_TRUE(redraws.rects.empty());
    // Filling from the service's three regions selects the stored 33 and asks for a redraw of the
    // region row.
    d->fillRegions(true);
    ASSERT_TRUE(d->regionsFilled());
    ASSERT_EQ(d->m_Region.items().size(), 3u);
    ASSERT_NE(d->m_Region.selectedItem(), nullptr);
    EXPECT_EQ(d->m_Region.selectedItem()->value, 33);
    EXPECT_GE(redraws.count(d->regionRect()), 1);
    // A second fill leaves the three items as they are.
    d->fillRegions(true);
    EXPECT_EQ(d->m_Region.items().size(), 3u) << "filled once";
}

TEST_F(JamDrawer, LanguageChangeRefillsFreeJamsAndAGoneDrawerIsNotTold) {
    CRefPtr<CJamSettingsMainDrawer> d = laidOut();
    // The selection must survive the relabelling that the language change brings.
    d->m_FreeJams.setSelection(1);
    useLanguage("ru_RU");
    ASSERT_EQ(d->m_FreeJams.items().size(), 2u);
    EXPECT_EQ(d->m_FreeJams.items()[0].label, text("T_ID_YES"));
    EXPECT_EQ(d->m_FreeJams.items()[1].label, text("T_ID_NO"));
    EXPECT_NE(text("T_ID_YES"), CString("Yes"));
    EXPECT_EQ(d->m_FreeJams.selection(), 1);
    {
        // One drawer is laid out and one never painted; both are released at the end of this
        // block, and the language change below must not reach either.
        CRefPtr<CJamSettingsMainDrawer> gone = laidOut();
        CRefPtr<CJamSettingsMainDrawer> never(new CJamSettingsMainDrawer());
    }
    // Under the address sanitizer a call into either would fail here.
    useLanguage("en_US");
    // Back in English, the surviving drawer is relabelled again.
    EXPECT_EQ(d->m_FreeJams.items()[0].label, CString("Yes"));
}

}  // namespace
}  // namespace jampage
