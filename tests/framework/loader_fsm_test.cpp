// The start-up wizard: the splash, the first-run language step, the
// connection step, and "zozodi.event.finit" at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CLoaderCEFSM.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RootActivityEvents.h"

namespace loadertest {

using namespace zozodi;

// The list lives in a function-local static so the step states can append to it from anywhere;
// SetUp clears it for each test.
std::vector<std::string>& entered() {
    static std::vector<std::string> names;
    return names;
}

// A step that records only its entries, which is all the tests check; leaving does nothing.
class LanguagesState : public CFrameState {
    ZOZODI_CLASS(LanguagesState)
public:
    void enter(CRefPtr<CEvent>&) override { entered().push_back("languages"); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override { entered().push_back("languages again"); }
};
class ConnectionState : public CFrameState {
    ZOZODI_CLASS(ConnectionState)
public:
    void enter(CRefPtr<CEvent>&) override { entered().push_back("connection"); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override { entered().push_back("connection again"); }
};
// Draws nothing; each test step still names a drawer key, and the missing-screen test shows that a
// step whose drawer key finds no class is left out.
class StepDrawer : public CDrawer {
    ZOZODI_CLASS(StepDrawer)
public:
    void draw(const CRectF&, CGraphContext&) override {}
};

// These keys are what useTestSteps writes into the step classes.
ZOZODI_REGISTER_CLASS(LanguagesState, CFrameState, "zozodi.test.loader.languages")
ZOZODI_REGISTER_CLASS(ConnectionState, CFrameState, "zozodi.test.loader.inetconn")
ZOZODI_REGISTER_CLASS(StepDrawer, CDrawer, "zozodi.test.loader.drawer")

// Counts the start-up's end on mainEQ.
class FinitCounter : public CEventHandler {
public:
    // Counts only finit events; SetUp installs it on mainEQ for that single class.
    void handle(CRefPtr<CEvent>& event) override {
        if (queryAs<CFinitEvent>(event.get())) ++count;
    }
    int count = 0;
};

// Builds a language file with an empty string table; SetUp writes two of them under langres.
std::string langFile(const std::string& locale, const std::string& name) {
    return "{ \"Usage\": \"UI language\", \"Locale id\": \"" + locale + "\", \"Language name\": \"" + name +
           "\", \"Strings\": {} }";
}

class LoaderFSM : public testing::Test {
protected:
    // The program folder is set first, so the profile and string databases opened by relative path
    // land in the temporary folder; a splash of 0 ms moves on at the next dispatch.
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        tmp.write("langres/a.lang", langFile("de_DE", "Deutsch"));
        tmp.write("langres/b.lang", langFile("ru_RU", "Русский"));
        CProfile::instance().Init(CPath("settings.db"));
        CStrResMgr::instance().init(CPath("strres.db"));
        CLoaderFSM::setSplashMs(0);
        counter = new FinitCounter();
        const CClassInfo* finit = &CFinitEvent::classInfo();
        mainEQ().installHandler(CRefPtr<CEventHandler>(counter), 1, &finit);
        entered().clear();
    }
    // stepClasses() is shared by all tests, so it is reset to a default-constructed StepClasses
    // here.
    void TearDown() override {
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(counter), 0, nullptr);
        CLoaderCEFSM::stepClasses() = CLoaderCEFSM::StepClasses();
    }
    // Points both steps at the test states and the empty drawer.
    void useTestSteps() {
        CLoaderCEFSM::StepClasses& classes = CLoaderCEFSM::stepClasses();
        classes.languagesState = "zozodi.test.loader.languages";
        classes.languagesDrawer = "zozodi.test.loader.drawer";
        classes.connectionState = "zozodi.test.loader.inetconn";
        classes.connectionDrawer = "zozodi.test.loader.drawer";
    }
    // The start-up root as the application makes it, made current; the
    // machine is told whether it runs the wizard before it starts.
    void start(bool wizard = true) {
        root = new CRootFrame();
        root->setRect({0, 0, 100, 60});
        CRefPtr<CLoaderFSM> machine;
        assignCast(machine, findClass("zozodi.fsm.loader_ce")->createInstance());
        ASSERT_TRUE(machine);
        machine->setWizard(wizard);
        machine->start();
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        post(activate_root_event());
    }
    // The first root dispatch handles the event; the second carries the splash's delayed step;
    // mainEQ's dispatch delivers any finit event to the counter.
    void post(const CRefPtr<CEvent>& event) {
        root->queue().post(event);
        root->queue().dispatch();
        // The splash's delayed step (no delay here) comes with the next dispatch.
        root->queue().dispatch();
        mainEQ().dispatch();
    }
    void next() { post(CRefPtr<CEvent>(new CNextDlgEvent())); }
    // Gives the registry name of the current state, or "none" once the machine has ended.
    std::string current() {
        CFSMState* state = root->getFSM()->currentState();
        return state ? state->getClass()->name : "none";
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    FinitCounter* counter = nullptr;
    CRefPtr<CRootFrame> root;
};

using Names = std::vector<std::string>;

// With no stored settings and no connection kind, the language step comes first, Next moves to the
// connection step, and a second Next ends the machine with exactly one finit event.
TEST_F(LoaderFSM, FirstRunStartsWithTheLanguageStepAfterTheSplash) {
    useTestSteps();
    // No connection kind stored: the connection step follows.
    start();
    EXPECT_EQ(current(), "zozodi.test.loader.languages");
    EXPECT_EQ(counter->count, 0);
    next();
    EXPECT_EQ(current(), "zozodi.test.loader.inetconn");
    EXPECT_EQ(counter->count, 0);
    next();
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(entered(), (Names{"languages", "connection"}));
}

TEST_F(LoaderFSM, TheEndOfTheFirstRunStoresTheMainSettingsEvenWhenNothingWasChanged) {
    // What the next start of the program will read.
    auto storedOnDisk = [] {
        CProfile nextStart;
        nextStart.Init(CPath("settings.db"));
        MainSettings settings(nextStart);
        return settings.existsInProfile() && settings.getVolume() == 255 && settings.getLanguage() == 0;
    };
    useTestSteps();
    // With a connection kind stored, the connection step is skipped, so one Next ends the
    // start-up.
    MainSettings::instance().setInetConnectionType(CString("None"));
    start();
    ASSERT_EQ(current(), "zozodi.test.loader.languages");
    // Quitting on the language page leaves the next start a first run.
    EXPECT_FALSE(storedOnDisk());
    next();
    ASSERT_EQ(counter->count, 1);
    EXPECT_TRUE(storedOnDisk());
}

// The saved language 1 must replace the string manager's 0 during start, and with both steps
// unwanted the splash ends the machine at once.
TEST_F(LoaderFSM, StoredSettingsSkipTheLanguageStepAndMakeTheStoredLanguageCurrent) {
    useTestSteps();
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
    EXPECT_EQ(entered(), Names{});
}

// Each stored kind, including "None", makes connectionStepNeeded false; with the settings saved as
// well, the machine ends without entering a step.
TEST_F(LoaderFSM, ConnectionStepIsOfferedOnlyWhileNoKindIsStored) {
    useTestSteps();
    for (const char* kind : {"None", "GPRS", "System"}) {
        SCOPED_TRACE(kind);
        MainSettings::instance().setInetConnectionType(CString(kind));
        EXPECT_FALSE(CLoaderCEFSM::connectionStepNeeded());
    }
    MainSettings::instance().setInetConnectionType(CString("None"));
    ASSERT_TRUE(CProfile::instance().saveAll());
    start();
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(entered(), Names{});
}

// An empty kind makes the connection step needed; Apply keeps the step and re-enters it, and Next
// ends the start-up.
TEST_F(LoaderFSM, ConnectionStepStaysOnApplyAndMovesOnWithNext) {
    useTestSteps();
    MainSettings::instance().setInetConnectionType(CString());
    ASSERT_TRUE(CProfile::instance().saveAll());
    EXPECT_TRUE(CLoaderCEFSM::connectionStepNeeded());
    start();
    EXPECT_EQ(current(), "zozodi.test.loader.inetconn");
    post(CRefPtr<CEvent>(new CWzdApplyEvent()));
    EXPECT_EQ(current(), "zozodi.test.loader.inetconn");
    next();
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(entered(), (Names{"connection", "connection again"}));
}

// Only the languages state and the connection drawer are replaced by unregistered keys, so each
// log line pairs one of them with the default key of the other half.
TEST_F(LoaderFSM, StepsWhoseScreensAreMissingAreLeftOut) {
    // Keys no class holds (the program's own pages are registered).
    CLoaderCEFSM::StepClasses& classes = CLoaderCEFSM::stepClasses();
    classes.languagesState = "zozodi.test.loader.absent.languages";
    classes.connectionDrawer = "zozodi.test.loader.absent.drawer";
    MainSettings::instance().setInetConnectionType(CString());
    navtest::LogCapture log;
    start();
    EXPECT_TRUE(
        log.contains("step zozodi.test.loader.absent.languages / zozodi.drawer.loader.languages is not available"));
    EXPECT_TRUE(
        log.contains("step zozodi.state.frame.wzd.inetconn / zozodi.test.loader.absent.drawer is not available"));
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(counter->count, 1);
}

// setWizard(false) skips both wanted steps, logs that the first run has no wizard, and still
// stores the settings.
TEST_F(LoaderFSM, WithoutTheWizardNoStepIsShownAndTheFirstRunStillEndsStored) {
    // Both steps would be wanted: a first run without a connection kind.
    useTestSteps();
    MainSettings::instance().setInetConnectionType(CString());
    navtest::LogCapture log;
    start(false);
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(entered(), Names{});
    EXPECT_TRUE(log.contains("CLoaderCEFSM: first run without the start-up wizard"));
    CProfile nextStart;
    nextStart.Init(CPath("settings.db"));
    EXPECT_TRUE(MainSettings(nextStart).existsInProfile()) << "the next start is no first run";
}

// Without the wizard, the stored language 1 is still made current before the end.
TEST_F(LoaderFSM, WithoutTheWizardTheStoredLanguageIsStillMadeCurrent) {
    useTestSteps();
    MainSettings::instance().setLanguage(1);
    MainSettings::instance().setInetConnectionType(CString("None"));
    ASSERT_TRUE(CProfile::instance().saveAll());
    CStrResMgr::instance().setLanguage(0);
    start(false);
    EXPECT_EQ(CStrResMgr::instance().current(), 1);
    EXPECT_EQ(counter->count, 1);
}

// A 60000 ms splash is not advanced by the dispatches in post, so the machine stays on the splash
// with its drawer and no finit event.
TEST_F(LoaderFSM, SplashWaitsForItsRootToBecomeCurrent) {
    CLoaderFSM::setSplashMs(60000);
    start();
    EXPECT_EQ(current(), "zozodi.state.frame.loader.splash");
    EXPECT_TRUE(root->getFSM()->stateDrawer());
    EXPECT_EQ(counter->count, 0);
}

}  // namespace loadertest
