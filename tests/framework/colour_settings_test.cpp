/*
 * Tests the colour-scheme settings kept in a settings database and the brightness rule applied to
 * scheme colours. A table test checks adjust_brightness on its own. The fixture tests open a
 * CProfile on "settings.db" and build a ColorSettingsList or MainSettings from it. They save with
 * saveAll and then read the database back through the fixture's query and tableSql helpers. The
 * listener tests count notifications per brightness or scheme change, including listeners that
 * leave mid-notification, and a last test drives the theme_ accessors, which need no database.
 */
#include "settings_fixture.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/MainSettings.h"

namespace settingstest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Compares all four channels within 1e-4 rather than exactly, because brightness scaling goes
// through float arithmetic and exact equality would fail on rounding.
void expectColor(ColorF actual, ColorF expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4);
    EXPECT_NEAR(actual.g, expected.g, 1e-4);
    EXPECT_NEAR(actual.b, expected.b, 1e-4);
    EXPECT_NEAR(actual.a, expected.a, 1e-4);
}

TEST(BrightnessRule, Cases) {
    struct Case {
        const char* name;
        ColorF in;
        int brightness;
        bool night;
        bool adjustAlpha;
        ColorF out;
    };
    // About 0.4118. In the orange case both value and saturation of {1, 0.5, 0} are scaled by it,
    // so red becomes darkest and blue becomes darkest * (1 - darkest), which keeps the hue.
    const float darkest = 1 - 150.0f / 255;  // brightness 0 scales value and saturation by this
    const Case cases[] = {
        {"neutral leaves any colour", {0.3f, 0.6f, 0.9f, 0.7f}, 150, false, true, {0.3f, 0.6f, 0.9f, 0.7f}},
        {"neutral leaves white uncapped", {1, 1, 1, 1}, 150, false, true, {1, 1, 1, 1}},
        {"white brighter is capped", {1, 1, 1, 1}, 200, false, true, {0.99f, 0.99f, 0.99f, 1}},
        {"white darker", {1, 1, 1, 1}, 0, false, true, {darkest, darkest, darkest, 1}},
        {"black darker changes alpha", {0, 0, 0, 1}, 50, false, true, {0, 0, 0, 1 - 100.0f / 255}},
        {"black darker without alpha", {0, 0, 0, 1}, 50, false, false, {0, 0, 0, 1}},
        {"dark grey deepens by day", {0.25f, 0.25f, 0.25f, 1}, 255, false, true, {0.1f, 0.1f, 0.1f, 1}},
        {"dark grey lightens by night", {0.25f, 0.25f, 0.25f, 1}, 255, true, true, {0.4f, 0.4f, 0.4f, 1}},
        {"orange keeps its hue", {1, 0.5f, 0, 1}, 0, false, true, {darkest, 0.326990f, darkest * (1 - darkest), 1}},
        {"blue-magenta keeps its hue", {0.5f, 0, 1, 1}, 0, false, true, {0.326990f, darkest * (1 - darkest), darkest, 1}},
    };
    // SCOPED_TRACE attaches the case name to any failing channel check inside expectColor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectColor(adjust_brightness(c.in, c.brightness, c.night, c.adjustAlpha), c.out);
    }
}

// The inner block destroys the first profile after saveAll, so the raw queries and the reload
// below see only what was written.
TEST_F(SettingsTest, FreshDatabaseGetsExactlyTheDayAndTheNightScheme) {
    {
        CProfile profile;
        profile.Init("settings.db");
        ColorSettingsList list(profile);
        // A fresh database gets two schemes, id 1 (day, active) and id 2 (night, inactive).
        ASSERT_EQ(list.m_Count, 2);
        ColorSettings* day = list.at(0);
        ColorSettings* night = list.at(1);
        EXPECT_EQ(day->m_SchemeId.get(), 1);
        EXPECT_EQ(night->m_SchemeId.get(), 2);
        EXPECT_EQ(list.getActive(), day);
        EXPECT_EQ(night->m_Active.get(), 0);
        expectColor(day->getFrameColor(true), {0.6f, 0, 0, 1});
        expectColor(day->getScaleControlColor(), {1, 1, 1, 1});
        expectColor(night->getScaleControlColor(), {0, 0, 0, 1});
        expectColor(night->getFrameColor(), {1, 1, 1, 0.5f});
        EXPECT_EQ(day->fields().size(), 84u);
        ASSERT_TRUE(profile.saveAll());
    }
    // The rows match active flag then scheme id: day active with id 1, night inactive with id 2.
    EXPECT_EQ(query("SELECT Field0, Field1 FROM ColorSettings ORDER BY id"), (Rows{{"1", "1"}, {"0", "2"}}));
    // Stored defaults are the single-precision values widened.
    EXPECT_EQ(query("SELECT Field27 = CAST(0.15 AS REAL), abs(Field27 - 0.15) < 1e-7 FROM ColorSettings LIMIT 1"),
              (Rows{{"0", "1"}}));

    // Reopening the same file finds the two saved rows and adds no further defaults, so the count
    // stays 2.
    CProfile profile;
    profile.Init("settings.db");
    ColorSettingsList reloaded(profile);
    EXPECT_EQ(reloaded.m_Count, 2);
    expectColor(reloaded.at(1)->getMapWidgetColor(true), {0.031f, 0.031f, 0.031f, 1});
}

// Counts colorsChanged notifications so tests can check that only real changes notify.
struct CountingListener : ColorSettingsListener {
    void colorsChanged() override { ++calls; }
    int calls = 0;
};

// Day scheme at the neutral brightness 150 has opaque black text; each later step checks one
// effect of a brightness or scheme change.
TEST_F(SettingsTest, SchemeColoursFollowBrightnessAndTheActiveScheme) {
    CProfile profile;
    profile.Init("settings.db");
    ColorSettingsList list(profile);
    CountingListener listener;
    list.addListener(&listener);
    ColorSettings* day = list.getActive();

    expectColor(day->getTextColor(), {0, 0, 0, 1});
    list.setBrightness(50);
    EXPECT_EQ(listener.calls, 1);
    // Setting the same brightness again sends no notification.
    list.setBrightness(50);
    EXPECT_EQ(listener.calls, 1);
    expectColor(day->getTextColor(), {0, 0, 0, 1 - 100.0f / 255});  // group getter: alpha adjusted
    float r = 0, g = 0, b = 0, a = 1;
    // adjustColor leaves black opaque at brightness 50, while the group getter above lowered its
    // alpha to 1 - 100/255.
    list.adjustColor(r, g, b, a);
    expectColor({r, g, b, a}, {0, 0, 0, 1});
    // Route body colour carries alpha -1 and is returned as stored, not brightness-adjusted; a
    // setter writes it back the same way.
    expectColor(day->getRouteBodyColor(), {1, 0.62f, 0.25f, -1});
    day->setRouteBodyColor(0.1f, 0.2f, 0.3f, -1);
    expectColor(day->getRouteBodyColor(), {0.1f, 0.2f, 0.3f, -1});

    // A brightness of 255 is a real value, not "not computed yet".
    list.setBrightness(255);
    // At 255 white fill is capped at 0.99, as in the "white brighter is capped" case.
    expectColor(day->getFillColor(true), {0.99f, 0.99f, 0.99f, 1});

    // Switching scheme notifies once more (third call); the new active scheme takes over
    // brightness 255 and the day scheme loses its active flag.
    list.setActiveScheme(2);
    EXPECT_EQ(listener.calls, 3);
    ColorSettings* night = list.getActive();
    EXPECT_EQ(night->m_SchemeId.get(), 2);
    EXPECT_EQ(night->brightness(), 255);
    EXPECT_EQ(day->m_Active.get(), 0);
    // Choosing the already active scheme sends no notification.
    list.setActiveScheme(2);
    EXPECT_EQ(listener.calls, 3);

    // An unknown id creates a third, inactive scheme with the current brightness; asking again
    // returns the same object.
    ColorSettings* extra = list.getScheme(7);
    EXPECT_EQ(list.m_Count, 3);
    EXPECT_EQ(extra->m_Active.get(), 0);
    EXPECT_EQ(extra->brightness(), 255);
    EXPECT_EQ(list.getScheme(7), extra);
    list.removeListener(&listener);
}

// Removes drop from the list from inside its own notification; drop may be this listener itself.
struct LeavingColourListener : ColorSettingsListener {
    ColorSettingsList* list = nullptr;
    ColorSettingsListener* drop = nullptr;
    int calls = 0;
    void colorsChanged() override {
        ++calls;
        if (drop) list->removeListener(drop);
    }
};

// Listeners that leave during a notification, themselves or the one told
// next: the others are still told, the ones gone are not.
TEST_F(SettingsTest, ColourListenersRemovedDuringANotificationAreSkippedSafely) {
    // Listeners are added oldest, dropped, dropper, self.
    CProfile profile;
    profile.Init("settings.db");
    ColorSettingsList list(profile);
    CountingListener oldest, dropped;
    LeavingColourListener self, dropper;
    self.list = dropper.list = &list;
    self.drop = &self;
    dropper.drop = &dropped;
    list.addListener(&oldest);
    list.addListener(&dropped);
    list.addListener(&dropper);
    list.addListener(&self);
    // dropped is never told, so dropper is told before it and removes it first; self removes
    // itself after being told, and oldest is still told.
    list.setBrightness(40);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(dropper.calls, 1);
    EXPECT_EQ(dropped.calls, 0);
    EXPECT_EQ(oldest.calls, 1);
    // On the second change self and dropped are gone; dropper and oldest are told again.
    list.setActiveScheme(ColorSettings::kNightScheme);
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(dropper.calls, 2);
    EXPECT_EQ(oldest.calls, 2);
    // The listeners were declared after the list and so are destroyed before it; removing them
    // here leaves the list with no pointers to them.
    list.removeListener(&dropper);
    list.removeListener(&oldest);
}

// Records every value passed to the two callbacks, in order.
struct ModeListener : MainSettingsListener {
    void view3DChanged(int v) override { views.push_back(v); }
    void dayNightModeChanged(int m) override { modes.push_back(m); }
    std::vector<int> views, modes;
};

TEST_F(SettingsTest, MainSettingsDefaultsTableAndListeners) {
    CProfile profile;
    profile.Init("settings.db");
    MainSettings settings(profile);
    EXPECT_FALSE(settings.existsInProfile());  // first run
    EXPECT_EQ(settings.getVolume(), 255);
    EXPECT_EQ(settings.getTransparency(), 51);
    EXPECT_EQ(settings.getDayNightMode(), MainSettings::kAutomatic);
    EXPECT_EQ(settings.getView3D(), 1);
    EXPECT_EQ(settings.getPerspectiveAngle(), 198);
    EXPECT_EQ(settings.getBrightness(), 150);
    EXPECT_EQ(settings.getScaleControlMask(), 3);
    EXPECT_EQ(settings.getMapIconSet(), "Wayfindorix 5");
    EXPECT_EQ(settings.getVoiceSet(), MainSettings::kDefaultVoiceSet);
    EXPECT_EQ(settings.getTimeZoneOffset(), 14400);
    EXPECT_TRUE(settings.getInetConnectionType().empty());

    ModeListener listener;
    settings.addListener(&listener);
    // Day/night mode notifies even when the value repeats (modes {1, 1}), unlike colour listeners;
    // setVolume notifies neither callback.
    settings.setDayNightMode(1);
    settings.setDayNightMode(1);
    settings.setView3D(0);
    settings.setVolume(10);
    EXPECT_EQ(listener.modes, (std::vector<int>{1, 1}));
    EXPECT_EQ(listener.views, (std::vector<int>{0}));
    settings.removeListener(&listener);

    settings.setInetConnectionType("GPRS");
    ASSERT_TRUE(profile.saveAll());
    // The schema has 19 fields: Field0 to Field9 integers, Field10 to Field15 text, Field16 and
    // Field17 integers, Field18 text.
    EXPECT_EQ(tableSql("MainSettings"),
              "CREATE TABLE MainSettings (id INTEGER PRIMARY KEY AUTOINCREMENT, profileID INTEGER NOT NULL "
              "REFERENCES Profiles (id) , Field0 INTEGER(8), Field1 INTEGER(8), Field2 INTEGER(8), "
              "Field3 INTEGER(8), Field4 INTEGER(8), Field5 INTEGER(8), Field6 INTEGER(8), Field7 INTEGER(8), "
              "Field8 INTEGER(8), Field9 INTEGER(8), Field10 TEXT, Field11 TEXT, Field12 TEXT, Field13 TEXT, "
              "Field14 TEXT, Field15 TEXT, Field16 INTEGER(8), Field17 INTEGER(8), Field18 TEXT)");
    // Volume 10 is in Field0, day/night mode 1 in Field4, view 0 in Field6, the connection type in
    // Field10 and the icon set in Field12.
    EXPECT_EQ(query("SELECT Field0, Field4, Field6, Field10, Field12 FROM MainSettings"),
              (Rows{{"10", "1", "0", "GPRS", "Wayfindorix 5"}}));
    // The row exists only after saveAll wrote it; it was false on first run.
    EXPECT_TRUE(settings.existsInProfile());
}

}  // namespace
}  // namespace settingstest

#include "zozodi/framework/Theme.h"

namespace settingstest {
namespace {

// Brightness 50 reaches text colour alpha and adjust_color_brightness at once, but the route body
// colour stays as first read.
TEST(ThemeAccessors, FollowTheBrightnessAtOnceExceptRouteColours) {
    // The program's own scheme list, without a settings database.
    expectColor(theme_text_color(false), {0, 0, 0, 1});
    expectColor(theme_fill_color(true), {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(theme_line_width(true), 0.5f);
    EXPECT_FLOAT_EQ(theme_line_width(false), 0.15f);
    ColorF route = theme_route_body_color();

    theme_set_brightness(50);
    expectColor(theme_text_color(false), {0, 0, 0, 1 - 100.0f / 255});
    ColorF out;
    adjust_color_brightness(out, {0, 0, 0, 1});
    expectColor(out, {0, 0, 0, 1});
    // White is darkened by the distance from 150: 1 - 100/255, about 0.608 per channel, with alpha
    // kept.
    adjust_color_brightness(out, {1, 1, 1, 1});
    const float darker = 1 - 100.0f / 255;
    expectColor(out, {darker, darker, darker, 1});
    expectColor(theme_route_body_color(), route);

    // Returning to 150 restores neutral text colour and leaves the theme at the neutral brightness
    // for whatever runs next.
    theme_set_brightness(150);
    expectColor(theme_text_color(false), {0, 0, 0, 1});
}

}  // namespace
}  // namespace settingstest
