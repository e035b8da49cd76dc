// The start-up wizard: the first page, the init screen, the pages the
// device still needs, the last page, and "zozodi.event.finit" at the end.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/thread.h"
#include "support/app_directory_guard.h"
#include "support/log_capture.h"
#include "support/program_location_provider.h"
#include "support/temp_dir.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/locationscreens/CLocationProviderFrame.h"
#include "zozodi/locationscreens/GpsTimeSyncPage.h"
#include "zozodi/settings/CLoaderCEFSM.h"
#include "zozodi/settings/SettingsPageSources.h"
#include "zozodi/settings/WizardPageLinks.h"
#include "zozodi/settings/WizardSteps.h"

namespace loadertest {

using namespace zozodi;

std::vector<std::string>& entered() {
    static std::vector<std::string> names;
    return names;
}

// A wizard page of the test's own that records its entries by its name.
template <int N>
class Page : public CFrameState {
public:
    static const char* label() {
        static const char* const names[] = {"device", "screen", "zone", "location"};
        return names[N];
    }
    void enter(CRefPtr<CEvent>&) override { entered().push_back(label()); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override { entered().push_back(std::string(label()) + " again"); }
};
#define LOADERTEST_PAGE(N, NAME)                      \
    class NAME : public Page<N> {                     \
        ZOZODI_CLASS(NAME)                            \
    };                                                \
    ZOZODI_REGISTER_CLASS(NAME, CFrameState, "zozodi.test.loader." #NAME)
LOADERTEST_PAGE(0, DevicePage);
LOADERTEST_PAGE(1, ScreenPage);
LOADERTEST_PAGE(2, ZonePage);
LOADERTEST_PAGE(3, LocationPage);

class StepDrawer : public CDrawer {
    ZOZODI_CLASS(StepDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
};
ZOZODI_REGISTER_CLASS(StepDrawer, CDrawer, "zozodi.test.loader.drawer")

const CClassInfo* stepDrawer() { return &StepDrawer::classInfo(); }

// The program's rows with the test's pages: the predicates are the real ones.
std::vector<CWizardStep> testRows() {
    std::vector<CWizardStep> rows = default_wizard_steps();
    rows.at(0).stateClass = [] { return &DevicePage::classInfo(); };
    rows.at(1).stateClass = [] { return &ScreenPage::classInfo(); };
    rows.at(2).stateClass = [] { return &ZonePage::classInfo(); };
    rows.at(3).stateClass = [] { return &LocationPage::classInfo(); };
    for (CWizardStep& row : rows) row.drawerClass = stepDrawer;
    return rows;
}

// The screen's density as the pages set it, recorded.
struct ScreenRecord {
    float dpiX = 0, dpiY = 0;
    int sets = 0;
};
ScreenRecord& screenRecord() {
    static ScreenRecord record;
    return record;
}
const ScreenDensityAccess kRecordedScreen{
    [] { return 4.3f; }, [] { return screenRecord().dpiX; }, [] { return screenRecord().dpiY; },
    [](float x, float y) {
        screenRecord().dpiX = x;
        screenRecord().dpiY = y;
        ++screenRecord().sets;
    }};

// Counts the start-up's end on mainEQ.
class FinitCounter : public CEventHandler {
public:
    void handle(CRefPtr<CEvent>& event) override {
        if (queryAs<CFinitEvent>(event.get())) ++count;
    }
    int count = 0;
};

std::string langFile(const std::string& locale, const std::string& name) {
    return "{ \"Usage\": \"UI language\", \"Locale id\": \"" + locale + "\", \"Language name\": \"" + name +
           "\", \"Strings\": {} }";
}

class LoaderFSM : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        tmp.write("langres/a.lang", langFile("de_DE", "Deutsch"));
        tmp.write("langres/b.lang", langFile("ru_RU", "Русский"));
        CProfile::instance().Init(CPath("settings.db"));
        CStrResMgr::instance().init(CPath("strres.db"));
        counter = new FinitCounter();
        const CClassInfo* finit = &CFinitEvent::classInfo();
        mainEQ().installHandler(CRefPtr<CEventHandler>(counter), 1, &finit);
        entered().clear();
        screenRecord() = ScreenRecord();
        set_settings_page_screen(&kRecordedScreen);
        savedRows = wizard_steps();
        wizard_steps() = testRows();
    }
    void TearDown() override {
        if (root) root->setFSM(nullptr);
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(counter), 0, nullptr);
        wizard_steps() = savedRows;
        set_settings_page_screen(nullptr);
        CDeviceInfo::instance().setDpi(-1, -1);
    }
    // A device database listing one device (or none).
    void deviceDatabase(bool withDevices) {
        tmp.write("units.devicedb", withDevices ? R"({"Devices": {"Alpha": {"a1": {}}}})" : R"({"Devices": {}})");
        config = std::make_unique<CDeviceConfig>();
        config->init(CPath(tmp.str().c_str()), CString());
    }
    // Everything a configured device has stored but the main settings row.
    void configured() {
        CDeviceInfo::instance().setDpi(150, 160);
        MainSettings::instance().setTimeZoneName(CString("(UTC+04:00) Samara, Dubai, Baku"));
        MainSettings::instance().setInetConnectionType(CString("None"));
        provider = std::make_unique<navtest::ProgramLocationProvider>();
        ASSERT_TRUE(provider->start());
    }
    // The start-up root as the application makes it; the machine is told
    // whether it runs the wizard before it starts.
    void build(bool wizard = true) {
        root = new CRootFrame();
        root->setRect({0, 0, 100, 60});
        CRefPtr<CLoaderFSM> machine;
        assignCast(machine, findClass("zozodi.fsm.loader_ce")->createInstance());
        ASSERT_TRUE(machine);
        machine->setWizard(wizard);
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    }
    // Built and made current.
    void start(bool wizard = true) {
        build(wizard);
        post(activate_root_event());
    }
    // The event, and everything the states post in answer.
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        for (int i = 0; i < 4; ++i) root->queue().dispatch();
        mainEQ().dispatch();
    }
    void next() { post(CRefPtr<CEvent>(new CNextDlgEvent())); }
    std::string current() {
        CFSMState* state = root->getFSM()->currentState();
        return state ? state->getClass()->name : "none";
    }
    // The current state after the start and after each Next, to the end.
    std::vector<std::string> walk() {
        std::vector<std::string> seen{current()};
        for (int i = 0; i < 10 && current() != "none"; ++i) {
            next();
            seen.push_back(current());
        }
        return seen;
    }

    // Destroyed last: workers a page started on threads of their own (the
    // connection page's dial) end before the process's static objects go,
    // as the program waits for them at its end.
    struct WorkersEnded {
        ~WorkersEnded() { EXPECT_TRUE(platform::wait_for_all_threads(10000)) << platform::running_thread_count(); }
    } workersEnded;
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    FinitCounter* counter = nullptr;
    CRefPtr<CRootFrame> root;
    std::vector<CWizardStep> savedRows;
    std::unique_ptr<CDeviceConfig> config;
    std::unique_ptr<navtest::ProgramLocationProvider> provider;
};

using Names = std::vector<std::string>;

constexpr const char* kLanguages = "zozodi.frame.state.loader.languages";
constexpr const char* kInit = "zozodi.state.frame.initscreen";
constexpr const char* kConnection = "zozodi.state.frame.wzd.inetconn";

// One start per case (each runs in a process of its own): what the device
// has stored, and the pages the walk shows.
struct DeviceCase {
    const char* name;
    bool devices;
    bool configured;
    bool wizard;
    Names walk;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class LoaderPageOrder : public LoaderFSM, public testing::WithParamInterface<DeviceCase> {};

TEST_P(LoaderPageOrder, PagesFollowWhatTheDeviceLacks) {
    const DeviceCase& c = GetParam();
    deviceDatabase(c.devices);
    if (c.configured) {
        configured();
        MainSettings::instance().markAllChanged();
        ASSERT_TRUE(CProfile::instance().saveAll());
    }
    navtest::LogCapture log;
    start(c.wizard);
    EXPECT_EQ(walk(), c.walk);
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(log.contains(std::string("try enter ") + kInit), c.walk.size() > 1)
        << "Next on the language page goes through the init screen";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LoaderPageOrder,
    testing::Values(
        DeviceCase{"NewDevice", true, false, true,
                   {kLanguages, "zozodi.test.loader.DevicePage", "zozodi.test.loader.ScreenPage",
                    "zozodi.test.loader.ZonePage", "zozodi.test.loader.LocationPage", kConnection, "none"}},
        DeviceCase{"EmptyDeviceDatabase", false, false, true,
                   {kLanguages, "zozodi.test.loader.ScreenPage", "zozodi.test.loader.ZonePage",
                    "zozodi.test.loader.LocationPage", kConnection, "none"}},
        DeviceCase{"NoWizard", true, false, false, {"none"}},
        DeviceCase{"ConfiguredDevice", true, true, true, {"none"}}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

TEST_F(LoaderFSM, AConfiguredDeviceWaitsOnTheSplashUntilItsRootIsCurrent) {
    deviceDatabase(true);
    configured();
    MainSettings::instance().markAllChanged();
    ASSERT_TRUE(CProfile::instance().saveAll());
    build();
    EXPECT_EQ(current(), kInit);
    EXPECT_TRUE(root->getFSM()->stateDrawer());
    EXPECT_EQ(counter->count, 0);
    post(activate_root_event());
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(entered(), Names{});
}

TEST_F(LoaderFSM, AStoredDensityIsAppliedWhileTheMachineIsBuilt) {
    CDeviceInfo::instance().setDpi(150, 160);
    build();
    EXPECT_EQ(current(), kLanguages);
    EXPECT_EQ(screenRecord().sets, 1);
    EXPECT_EQ(screenRecord().dpiX, 150.0f);
    EXPECT_EQ(screenRecord().dpiY, 160.0f);
    // The page is not in the walk.
    next();
    EXPECT_EQ(current(), "zozodi.test.loader.ZonePage");
}

TEST_F(LoaderFSM, TheStepEventReentersThePageAndTheFinitOnTheSplashEndsTheMachine) {
    deviceDatabase(true);
    start();
    next();
    ASSERT_EQ(current(), "zozodi.test.loader.DevicePage");
    post(CRefPtr<CEvent>(new CWizardStepEvent()));
    EXPECT_EQ(current(), "zozodi.test.loader.DevicePage");
    EXPECT_EQ(entered(), (Names{"device", "device again"}));

    // On the splash: a finit posted to the root ends the machine, whose own
    // finit goes to mainEQ (the counter listens there only).
    root->setFSM(nullptr);
    configured();
    MainSettings::instance().markAllChanged();
    ASSERT_TRUE(CProfile::instance().saveAll());
    build();
    ASSERT_EQ(current(), kInit);
    counter->count = 0;
    root->queue().post(CRefPtr<CEvent>(new CFinitEvent()));
    root->queue().dispatch();
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(counter->count, 0);
    mainEQ().dispatch();
    EXPECT_EQ(counter->count, 1);
}

TEST_F(LoaderFSM, RowsWhoseClassesAreMissingAddNothing) {
    deviceDatabase(true);
    wizard_steps().at(0).stateClass = [] { return static_cast<const CClassInfo*>(nullptr); };
    wizard_steps().at(2).drawerClass = [] { return static_cast<const CClassInfo*>(nullptr); };
    // An abstract record makes no instance.
    wizard_steps().at(3).stateClass = [] { return &CFrameState::classInfo(); };
    MainSettings::instance().setInetConnectionType(CString("None"));
    start();
    EXPECT_EQ(walk(), (Names{kLanguages, "zozodi.test.loader.ScreenPage", "none"}));
}

TEST_F(LoaderFSM, TheProgramsRowsNameThePagesRecords) {
    const std::vector<CWizardStep> rows = default_wizard_steps();
    ASSERT_EQ(rows.size(), 4u);
    // The device page's key finds the language page by name: the row holds
    // the device page's own record.
    EXPECT_NE(rows[0].stateClass(), findClass(kLanguages));
    EXPECT_TRUE(rows[0].stateClass()->isRecordOnly());
    EXPECT_STREQ(rows[1].stateClass()->name, "zozodi.state.frame.wzd.diagset");
    // The time-sync page's key finds the voice-set page by name: the row
    // holds the time-sync page's own record, and its drawer by key.
    ASSERT_TRUE(rows[2].stateClass());
    EXPECT_EQ(rows[2].stateClass(), &CGpsTimeSyncState::classInfo());
    EXPECT_NE(rows[2].stateClass(), findClass(rows[2].stateClass()->name));
    ASSERT_TRUE(rows[2].drawerClass());
    EXPECT_STREQ(rows[2].drawerClass()->name, "zozodi.drawer.settings.gpstimesync");
    EXPECT_EQ(wizard_page_links().providerFrame, &createLocationProviderFrame);
    EXPECT_STREQ(rows[3].stateClass()->name, "zozodi.state.frame.wzd.locationmanager");
    EXPECT_STREQ(rows[3].drawerClass()->name, "zozodi.drawer.wzd.locationmanager");
}

TEST_F(LoaderFSM, TheEndOfTheFirstRunStoresTheMainSettingsEvenWhenNothingWasChanged) {
    // What the next start of the program will read.
    auto storedOnDisk = [] {
        CProfile nextStart;
        nextStart.Init(CPath("settings.db"));
        MainSettings settings(nextStart);
        return settings.existsInProfile() && settings.getVolume() == 255 && settings.getLanguage() == 0;
    };
    wizard_steps().clear();
    MainSettings::instance().setInetConnectionType(CString("None"));
    start();
    ASSERT_EQ(current(), kLanguages);
    // Quitting on the language page leaves the next start a first run.
    EXPECT_FALSE(storedOnDisk());
    next();
    ASSERT_EQ(counter->count, 1);
    EXPECT_TRUE(storedOnDisk());
}

TEST_F(LoaderFSM, ThePagesChoicesAreSavedAtTheEnd) {
    wizard_steps().clear();
    MainSettings::instance().setInetConnectionType(CString("None"));
    start();
    CDeviceInfo::instance().setDpi(120, 130);
    next();
    ASSERT_EQ(counter->count, 1);
    CProfile nextStart;
    nextStart.Init(CPath("settings.db"));
    CDeviceInfo stored(nextStart);
    EXPECT_EQ(stored.m_DpiX.get(), 120.0);
    EXPECT_EQ(stored.m_DpiY.get(), 130.0);
}

TEST_F(LoaderFSM, StoredSettingsSkipTheLanguagePageAndMakeTheStoredLanguageCurrent) {
    wizard_steps().clear();
    MainSettings::instance().setLanguage(1);
    MainSettings::instance().setInetConnectionType(CString("None"));
    ASSERT_TRUE(CProfile::instance().saveAll());
    CStrResMgr::instance().setLanguage(0);
    ASSERT_EQ(CStrResMgr::instance().current(), 0);
    start();
    EXPECT_EQ(CStrResMgr::instance().current(), 1);
    // The splash went straight to the end.
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(counter->count, 1);
}

TEST_F(LoaderFSM, TheConnectionPageIsOfferedOnlyWhileNoKindIsStored) {
    wizard_steps().clear();
    for (const char* kind : {"None", "GPRS", "System"}) {
        SCOPED_TRACE(kind);
        MainSettings::instance().setInetConnectionType(CString(kind));
        EXPECT_FALSE(CLoaderCEFSM::connectionStepNeeded());
    }
    MainSettings::instance().setInetConnectionType(CString("None"));
    ASSERT_TRUE(CProfile::instance().saveAll());
    start();
    EXPECT_EQ(current(), "none");
}

TEST_F(LoaderFSM, TheConnectionPageStaysOnApplyAndMovesOnWithNext) {
    wizard_steps().clear();
    MainSettings::instance().setInetConnectionType(CString());
    ASSERT_TRUE(CProfile::instance().saveAll());
    EXPECT_TRUE(CLoaderCEFSM::connectionStepNeeded());
    start();
    EXPECT_EQ(current(), kConnection);
    navtest::LogCapture log;
    post(CRefPtr<CEvent>(new CWzdApplyEvent()));
    EXPECT_EQ(current(), kConnection);
    EXPECT_TRUE(log.contains(std::string("try reenter ") + kConnection));
    next();
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(counter->count, 1);
}

TEST_F(LoaderFSM, WithoutTheWizardNoPageIsShownAndTheFirstRunStillEndsStored) {
    // Every page would be wanted: a first run without a connection kind.
    deviceDatabase(true);
    MainSettings::instance().setInetConnectionType(CString());
    navtest::LogCapture log;
    build(false);
    EXPECT_EQ(current(), kInit);
    post(activate_root_event());
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(entered(), Names{});
    EXPECT_TRUE(log.contains("CLoaderCEFSM: first run without the start-up wizard"));
    CProfile nextStart;
    nextStart.Init(CPath("settings.db"));
    EXPECT_TRUE(MainSettings(nextStart).existsInProfile()) << "the next start is no first run";
}

TEST_F(LoaderFSM, WithoutTheWizardTheStoredLanguageIsStillMadeCurrent) {
    MainSettings::instance().setLanguage(1);
    MainSettings::instance().setInetConnectionType(CString("None"));
    ASSERT_TRUE(CProfile::instance().saveAll());
    CStrResMgr::instance().setLanguage(0);
    start(false);
    EXPECT_EQ(CStrResMgr::instance().current(), 1);
    EXPECT_EQ(counter->count, 1);
}

}  // namespace loadertest
