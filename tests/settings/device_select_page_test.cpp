// The device selection page over a device database of the test's own: the
// order of the groups, the devices of the chosen group, and what Next,
// Apply and its confirmation store.
#include <gtest/gtest.h>

#include "graphics/support/test_surfaces.h"
#include "settings/page_machine.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/settings/CLoaderFSM.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/location/GPSsettings.h"
#include "zozodi/settings/CDeviceSelectPage.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// Fixture that builds the device selection page over a device database the test writes itself;
// each test calls open after SetUp, and the config object lives until TearDown has run the base
// class's teardown.
class DeviceSelectPage : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        // The profile is set up before the database is written and the config reads it, so the
        // stored device settings have a profile to go into.
        CProfile::instance().Init(CPath("device.db"));
        // The groups are written in an order the page must not keep: "beta", an empty name and
        // "Alpha", whose devices a2 and a1 are also out of order; the tests expect the empty group
        // first, then Alpha and beta, and a1 before a2.
        folder.write("units.devicedb", R"({"Devices": {
            "beta": {"b1": {"Inet": "GPRS"}},
            "": {"plain": {}},
            "Alpha": {"a2": {"Inet": "System"}, "a1": {"Inet": "None"}}}})");
        config = std::make_unique<CDeviceConfig>();
        // Reads the folder that now holds units.devicedb; the Apply test later reads the Inet
        // value merged into this same config.
        config->init(CPath(folder.str().c_str()), CString());
    }
    void TearDown() override {
        PageMachineTest::TearDown();
        config.reset();
    }
    // With settingsMode the open event is posted after activation, so the page runs as a settings
    // page (Back and Apply); without it the page runs as a wizard step, where the left button
    // quits and the right one goes on.
    void open(bool settingsMode) {
        page = new CDeviceSelectState();
        drawer = new CDeviceSelectDrawer();
        build(page, drawer, {&CSelectDeviceOpenEvent::classInfo()});
        // Only back, apply and next-dialog events from the root queue are recorded, so
        // events->take() lists just these.
        events->listenTo(root->queue(), {&CSettingsBackEvent::classInfo(), &CSettingsApplyEvent::classInfo(),
                                         &CNextDlgEvent::classInfo()});
        activate();
        if (settingsMode) post(CRefPtr<CEvent>(new CSelectDeviceOpenEvent()));
        // Painting last comes before any test reads rects from the drawer.
        paint();
    }
    // Copies each item's label to std::string so that selectors compare with plain vectors.
    static std::vector<std::string> labels(const CStringSelector& s) {
        std::vector<std::string> out;
        for (const auto& item : s.items()) out.push_back(item.label.c_str());
        return out;
    }
    // The point at five sixths of the rect's width and half its height, where a selector's right
    // arrow is tapped; a rect at x 10 and 60 wide gives x 10 + 50 = 60.
    CPointF rightArrowOf(int32_t rect) const {
        const CRectF& r = drawer->rect(rect);
        return {r.x + r.width * 5 / 6, r.y + r.height / 2};
    }

    std::unique_ptr<CDeviceConfig> config;
    CDeviceSelectState* page = nullptr;
    CDeviceSelectDrawer* drawer = nullptr;
    CRefPtr<EventRecorder> events{new EventRecorder()};
};

// Case is ignored and a name that is a prefix of another comes first: "" before "alp", "alp"
// before "Alpha", "beta" before "Beta2".
TEST(DeviceNames, SortedWithoutRegardToCaseAPrefixFirst) {
    const std::vector<CString> sorted =
        sorted_device_names({CString("beta"), CString("Alpha"), CString(""), CString("alp"), CString("Beta2")});
    std::vector<std::string> got;
    for (const CString& s : sorted) got.push_back(s.c_str());
    EXPECT_EQ(got, (std::vector<std::string>{"", "alp", "Alpha", "beta", "Beta2"}));
}

TEST_F(DeviceSelectPage, TheGroupsInOrderAndAGroupChangeRefillsTheDevices) {
    // A stored device name that names no group in the database.
    settings->setDeviceName(CString("gone"));
    open(true);
    // The empty group is labelled with the T_ID_DEFAULT_DEVICE_GROUP text and is listed first.
    EXPECT_EQ(labels(drawer->groups()), (std::vector<std::string>{text("T_ID_DEFAULT_DEVICE_GROUP").c_str(), "Alpha", "beta"}));
    EXPECT_EQ(drawer->groups().selection(), 0) << "a stored group the database lacks: the first";
    EXPECT_EQ(labels(drawer->devices()), (std::vector<std::string>{"plain"}));
    // One step right moves from the empty group to Alpha, and the device list is refilled in
    // sorted order.
    tap(rightArrowOf(CDeviceSelectDrawer::groupSelector));
    EXPECT_EQ(drawer->selectedGroup(), "Alpha");
    EXPECT_EQ(labels(drawer->devices()), (std::vector<std::string>{"a1", "a2"}));
    // Pressed on one selector, released on the other: nothing more.
    stroke(rightArrowOf(CDeviceSelectDrawer::groupSelector), {}, rightArrowOf(CDeviceSelectDrawer::deviceSelector));
    EXPECT_EQ(drawer->selectedGroup(), "Alpha");
}

TEST_F(DeviceSelectPage, ApplyAsksAndOnlyAConfirmationStoresAndForgets) {
    // DPI, port and baud get values first so that a confirmed Apply can be seen resetting them.
    CDeviceInfo::instance().setDpi(120.0f, 120.0f);
    GPSsettings::instance().port.set(CString("COM1:"));
    GPSsettings::instance().baud.set(4800);
    open(true);
    // Group Alpha, then one step from a1 to a2.
    tap(rightArrowOf(CDeviceSelectDrawer::groupSelector));
    tap(rightArrowOf(CDeviceSelectDrawer::deviceSelector));
    ASSERT_EQ(drawer->selectedDevice(), "a2");
    // In settings mode the right button stores nothing yet; it posts a single apply event that
    // carries a callback.
    tap(centreOf(drawer->rect(CDeviceSelectDrawer::rightButton)));
    ASSERT_EQ(events->events.size(), 1u);
    const CRefPtr<CEvent> asked = events->events[0];
    auto* apply = queryAs<CSettingsApplyEvent>(asked.get());
    ASSERT_TRUE(apply && apply->m_Callback);
    // Empties the recorder so the back-button check at the end sees only its own event.
    events->take();

    // Answer 0 declines: the device name stays empty and the baud rate keeps 4800.
    apply->m_Callback(0);
    EXPECT_EQ(settings->getDeviceName(), "");
    EXPECT_EQ(GPSsettings::instance().baud.get(), 4800) << "declined: nothing changes";

    // Answer 1 stores the group as the device name and the device as the variant, merges the
    // device's record into the config, and clears port, baud and both DPI values.
    apply->m_Callback(1);
    EXPECT_EQ(settings->getDeviceName(), "Alpha");
    EXPECT_EQ(settings->getDeviceVariant(), "a2");
    EXPECT_EQ(config->value("Inet").asString(), "System") << "the device's record merged";
    EXPECT_TRUE(GPSsettings::instance().port.get().empty());
    EXPECT_EQ(GPSsettings::instance().baud.get(), 0);
    EXPECT_EQ(CDeviceInfo::instance().m_DpiX.get(), -1.0);
    EXPECT_EQ(CDeviceInfo::instance().m_DpiY.get(), -1.0);

    // In settings mode the left button posts the settings back event.
    tap(centreOf(drawer->rect(CDeviceSelectDrawer::leftButton)));
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.settings.back"}));
}

TEST_F(DeviceSelectPage, TheWizardStoresOnNextAndQuitStoresNothing) {
    open(false);
    // In the wizard the left button closes the application once and stores no device.
    tap(centreOf(drawer->rect(CDeviceSelectDrawer::leftButton)));
    app->takeChanges();
    EXPECT_EQ(app->app().closes, 1);
    EXPECT_EQ(settings->getDeviceName(), "");
    // Next stores the first device of the first group, "plain" from the empty group, and posts the
    // next-dialog event.
    tap(centreOf(drawer->rect(CDeviceSelectDrawer::rightButton)));
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.next_dlg"}));
    EXPECT_EQ(settings->getDeviceVariant(), "plain");
    EXPECT_TRUE(settings->existsInProfile() || profile->recordsChanged());
}

// The state's class info carries the name "zozodi.frame.state.loader.languages", yet findClass
// with that name returns some other entry, and the same holds for the drawer; both classes are
// reached through their own records, and creating from the drawer's record gives a
// CDeviceSelectDrawer.
TEST(DeviceSelectKeys, ReachedByTheirRecordsOnly) {
    EXPECT_STREQ(CDeviceSelectState::classInfo().name, "zozodi.frame.state.loader.languages");
    EXPECT_NE(findClass("zozodi.frame.state.loader.languages"), &CDeviceSelectState::classInfo());
    EXPECT_NE(findClass("zozodi.drawer.loader.languages"), &CDeviceSelectDrawer::classInfo());
    CRefPtr<CObject> made(CDeviceSelectDrawer::classInfo().createInstance());
    EXPECT_TRUE(queryAs<CDeviceSelectDrawer>(made.get()));
}

TEST_F(DeviceSelectPage, ReferenceImage) {
    // The font is set before open so the page lays out with it; the picture must match the stored
    // device_select reference within the given tolerances.
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    open(true);
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("device_select", s.image(), 32, 0.01));
}

}  // namespace
}  // namespace settingstest
