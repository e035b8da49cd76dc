// The device profile: the device's shell and other programs (through a
// stand-in for the machine), the online and audio settings.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/process_list.h"
#include "support/app_directory_guard.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/device/CCEDeviceConfig.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/framework/MainSettings.h"

namespace {

using namespace zozodi;

// The machine as the profile sees it: one shell window owned by process 77,
// and a few running programs.
class FakeMachine : public DeviceProcessControl {
public:
    // Records the lookup as "find title/class". Only the pair ShellClass/Shell is owned by a
    // process (77); any other pair gives 0, which the profile treats as a window with no owner.
    pid_t findWindowProcess(const CString& cls, const CString& title) override {
        record("find " + title.str() + "/" + cls.str());
        return cls.str() == "ShellClass" && title.str() == "Shell" ? 77 : 0;
    }
    // When closesOnRequest is set, pid 77 is dropped from alive, so processExists(77) turns false
    // and models a shell that obeys the close request. Clearing the flag keeps 77 alive, which
    // drives the profile to terminate it.
    void closeWindow(const CString& cls, const CString& title) override {
        record("close " + title.str());
        if (closesOnRequest) alive.erase(77);
    }
    void bringWindowToFront(const CString&, const CString& title) override { record("front " + title.str()); }
    // Only pid 77 has an executable; the shell test expects shellPath() to hold exactly this path
    // after the close.
    CString processExecutable(pid_t pid) override { return pid == 77 ? CString("\\Windows\\shell.exe") : CString(); }
    // The name is lowercased before the lookup, so "RADIO.EXE" finds 501, while the recorded call
    // keeps the caller's spelling.
    pid_t findProcessByName(const CString& name) override {
        record("lookup " + name.str());
        std::string key = name.str();
        for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        auto it = programs.find(key);
        return it == programs.end() ? 0 : it->second;
    }
    bool processExists(pid_t pid) override { return alive.count(pid) != 0; }
    // Reports success for any pid, even one that isn't alive, and removes it from alive.
    bool terminate(pid_t pid) override {
        record("terminate " + std::to_string(pid));
        alive.erase(pid);
        return true;
    }
    // Only records the start: the restarted shell gets no pid in alive.
    bool startProcess(const CString& path) override {
        record("start " + path.str());
        return true;
    }
    // No real waiting: the wait is recorded and counts as over.
    bool pause(uint32_t ms) override {
        record("pause " + std::to_string(ms));
        return true;
    }
    // The mutex guards calls, because the profile's unload thread records here while the test
    // thread later reads the list.
    void record(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    // Moving the vector out leaves calls empty, so each call returns only what happened since the
    // previous one; tests rely on this to expect an empty list.
    std::vector<std::string> takeCalls() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::move(calls);
    }

    bool closesOnRequest = true;
    // Only the keys matter; processExists tests membership, and the bool values are never read.
    std::map<pid_t, bool> alive{{77, true}, {501, true}, {502, true}};
    // Keys must be lowercase, because findProcessByName lowercases before the search.
    std::map<std::string, pid_t> programs{{"radio.exe", 501}, {"mp3.exe", 502}};
    std::mutex mutex;
    std::vector<std::string> calls;
};

// Each test gets a temporary program folder, blank service hooks, and a profile that owns a
// FakeMachine; a raw pointer to that machine is kept for inspection.
class DeviceProfileTest : public testing::Test {
protected:
    void SetUp() override {
        // Points the program folder at the temporary folder where applyDeviceFile writes
        // unit.device.
        platform::set_app_directory(tmp.str());
        // Blank hooks, so lambdas installed by an earlier test, which capture its dead locals, are
        // never called.
        deviceServices() = DeviceServices();
        auto owned = std::make_unique<FakeMachine>();
        // The pointer stays valid only while profile owns the machine; profile.reset() in TearDown
        // frees it.
        machine = owned.get();
        profile = std::make_unique<CCEDeviceConfig>(std::move(owned));
        // MainSettings is a process-wide singleton, so the connection choice is cleared here and
        // again in TearDown; the online test depends on starting with an empty type.
        MainSettings::instance().setInetConnectionType(CString());
        MainSettings::instance().setInetConnectionName(CString());
    }
    void TearDown() override {
        profile.reset();
        MainSettings::instance().setInetConnectionType(CString());
        MainSettings::instance().setInetConnectionName(CString());
        // Default hooks rather than blank ones, for code that runs after this fixture.
        deviceServices() = defaultDeviceServices();
    }
    // Writes the file, re-reads it, and applies it. Joining the unload thread makes every machine
    // call of the apply visible before the test reads takeCalls().
    void applyDeviceFile(const std::string& text) {
        tmp.write("unit.device", text);
        profile->init(CPath(platform::app_directory_device().c_str()), CString());
        profile->apply(CString(), CString());
        profile->joinUnloadThread();
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    FakeMachine* machine = nullptr;
    std::unique_ptr<CCEDeviceConfig> profile;
};

using Calls = std::vector<std::string>;

TEST_F(DeviceProfileTest, UnloadAppsIsADryRunUntilProcessControlIsEnabled) {
    // The 3 is not a name and gets no lookup; "absent.exe" is looked up but finds no process, so
    // it is never terminated.
    const std::string data = R"({"Unload Apps": ["RADIO.EXE", 3, "mp3.exe", "absent.exe"]})";
    {
        navtest::LogCapture log;
        applyDeviceFile(data);
        // With process control off, only lookups happen, and the log tells what would have been
        // terminated.
        EXPECT_EQ(machine->takeCalls(), (Calls{"lookup RADIO.EXE", "lookup mp3.exe", "lookup absent.exe"}));
        EXPECT_TRUE(log.contains("would terminate process 502"));
    }
    // The setting persists on the profile, so the next apply terminates 501 and 502.
    profile->setProcessControlEnabled(true);
    applyDeviceFile(data);
    EXPECT_EQ(machine->takeCalls(), (Calls{"lookup RADIO.EXE", "terminate 501", "lookup mp3.exe", "terminate 502",
                                           "lookup absent.exe"}));
}

TEST_F(DeviceProfileTest, ShellIsClosedAndEndedOnlyWhenItStaysAndRestoredOnlyWhenThisRunClosedIt) {
    const std::string data = R"({"Unload Shell": true, "Shell cls": "ShellClass", "Shell wnd": "Shell"})";
    profile->setProcessControlEnabled(true);

    // It closes when asked: not terminated.
    applyDeviceFile(data);
    // After the close, the pause of 15000 ms finds 77 gone (closesOnRequest), so no terminate
    // follows.
    EXPECT_EQ(machine->takeCalls(), (Calls{"find Shell/ShellClass", "close Shell", "pause 15000"}));
    EXPECT_FALSE(profile->shellRunning());
    // The path is taken from the window's owner, so restoreShell can start the same program later.
    EXPECT_EQ(profile->shellPath().str(), "\\Windows\\shell.exe");

    // A second apply while the shell is closed starts nothing.
    applyDeviceFile(data);
    // The profile knows it closed the shell and makes no call at all, not even a find.
    EXPECT_EQ(machine->takeCalls(), Calls{});

    profile->restoreShell();
    // Restoring starts the remembered path and brings the window to the front; after that the
    // second restore has nothing to undo.
    EXPECT_EQ(machine->takeCalls(), (Calls{"start \\Windows\\shell.exe", "front Shell"}));
    EXPECT_TRUE(profile->shellRunning());
    profile->restoreShell();
    EXPECT_EQ(machine->takeCalls(), Calls{});
}

TEST_F(DeviceProfileTest, ShellThatStaysIsTerminatedAfterTheWait) {
    machine->closesOnRequest = false;
    profile->setProcessControlEnabled(true);
    applyDeviceFile(R"({"Unload Shell": true, "Shell cls": "ShellClass", "Shell wnd": "Shell"})");
    // Here 77 outlives the pause, so the profile ends it by terminate after the wait.
    EXPECT_EQ(machine->takeCalls(), (Calls{"find Shell/ShellClass", "close Shell", "pause 15000", "terminate 77"}));
}

TEST_F(DeviceProfileTest, ShellIsLeftAloneWithoutItsWindowNamesOrWithProcessControlOff) {
    // flag is the expected unloadShellFlag(), and log is the expected log text or null. The cases
    // are: no window title; a non-string title; a non-boolean "Unload Shell" (which reads as
    // false); process control off; and a class that no process owns.
    struct Case {
        const char* data;
        bool control;
        bool flag;
        const char* log;
    } cases[] = {
        {R"({"Unload Shell": true, "Shell cls": "ShellClass"})", true, true, nullptr},
        {R"({"Unload Shell": true, "Shell cls": "ShellClass", "Shell wnd": 5})", true, true, nullptr},
        {R"({"Unload Shell": "yes", "Shell cls": "ShellClass", "Shell wnd": "Shell"})", true, false, nullptr},
        {R"({"Unload Shell": true, "Shell cls": "ShellClass", "Shell wnd": "Shell"})", false, true,
         "would close the shell Shell/ShellClass"},
        // A window nobody owns: the procedure ends quietly.
        {R"({"Unload Shell": true, "Shell cls": "Other", "Shell wnd": "Shell"})", true, true, nullptr},
    };
    // SetUp and TearDown are called by hand so each case gets a fresh profile and machine. The
    // SetUp after the loop leaves a fixture for the TearDown that the framework runs.
    for (const Case& c : cases) {
        SetUp();
        profile->setProcessControlEnabled(c.control);
        navtest::LogCapture log;
        applyDeviceFile(c.data);
        EXPECT_EQ(profile->unloadShellFlag(), c.flag) << c.data;
        EXPECT_TRUE(profile->shellRunning()) << c.data;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.data;
        }
        // Every call made must be a lookup (a starts-with test): nothing is closed, terminated or
        // started.
        for (const std::string& call : machine->takeCalls()) EXPECT_EQ(call.rfind("find ", 0), 0u) << c.data;
        profile->restoreShell();
        // Nothing was closed in this run, so restoreShell must not start the shell.
        EXPECT_EQ(machine->takeCalls(), Calls{}) << c.data;
        TearDown();
    }
    SetUp();
}

// byName tells which hook was called; message stays 0 for the named form.
struct PostMsgCall {
    std::string window, name;
    uint32_t message = 0, wOn = 0, wOff = 0, lOn = 0, lOff = 0;
    bool byName = false;
};

TEST_F(DeviceProfileTest, AudioSettingsTakeOnlyTheirTypesAndPostMsgIsANumberOrAName) {
    std::vector<PostMsgCall> posts;
    int pauseMs = -1;
    // Values of -1 mean that the hook was never called; the boolean hooks store 0 or 1.
    int restore = -1;
    int reinit = -1;
    DeviceServices& services = deviceServices();
    services.setVoicePause = [&](int ms) { pauseMs = ms; };
    services.setVoiceRestoreVolume = [&](bool on) { restore = on; };
    services.setVoiceReinitOutput = [&](bool on) { reinit = on; };
    services.setVoicePlaybackMsg = [&](const CString& w, uint32_t m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        posts.push_back({w.str(), "", m, a, b, c, d, false});
    };
    services.setVoicePlaybackMsgByName = [&](const CString& w, const CString& n, uint32_t a, uint32_t b, uint32_t c,
                                             uint32_t d) { posts.push_back({w.str(), n.str(), 0, a, b, c, d, true}); };

    applyDeviceFile(R"({"Audio": {"PausePriorPlayback": 2, "RestoreVolumePriorPlayback": true,
        "ReinitializeAudioOutput": false,
        "PostMsg": {"Msg": 1234, "WND": "Radio", "wParamOn": 1, "wParamOff": 0, "lParamOn": -1, "lParamOff": 7}}})");
    // PausePriorPlayback is given in seconds and is passed on in milliseconds: 2 becomes 2000.
    EXPECT_EQ(pauseMs, 2000);
    EXPECT_EQ(restore, 1);
    EXPECT_EQ(reinit, 0);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_FALSE(posts[0].byName);
    EXPECT_EQ(posts[0].window, "Radio");
    EXPECT_EQ(posts[0].message, 1234u);
    EXPECT_EQ(posts[0].wOn, 1u);
    // lParamOn of -1 reaches the hook as the 32-bit value 0xFFFFFFFF.
    EXPECT_EQ(posts[0].lOn, 0xFFFFFFFFu);
    EXPECT_EQ(posts[0].lOff, 7u);

    posts.clear();
    // A string Msg selects the by-name hook. A non-string WND doesn't skip PostMsg; it arrives as
    // an empty window name.
    applyDeviceFile(R"({"Audio": {"PostMsg": {"Msg": "AUDIO_MUTE", "WND": 3,
        "wParamOn": 2, "wParamOff": 3, "lParamOn": 4, "lParamOff": 5}}})");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(posts[0].byName);
    EXPECT_EQ(posts[0].name, "AUDIO_MUTE");
    EXPECT_EQ(posts[0].window, "");
    EXPECT_EQ(posts[0].wOff, 3u);

    // Wrong types are skipped one by one; a missing or non-integer parameter skips PostMsg.
    pauseMs = restore = reinit = -1;
    posts.clear();
    // In order: three wrongly typed values, plus a PostMsg without lParamOff; lParamOff given as a
    // string; a non-integer Msg; no Msg at all; and "Audio" given as an array instead of an
    // object.
    const char* skipped[] = {
        R"({"Audio": {"PausePriorPlayback": "2", "RestoreVolumePriorPlayback": 1, "ReinitializeAudioOutput": "no",
            "PostMsg": {"Msg": 1, "wParamOn": 1, "wParamOff": 0, "lParamOn": 1}}})",
        R"({"Audio": {"PostMsg": {"Msg": 1, "wParamOn": 1, "wParamOff": 0, "lParamOn": 1, "lParamOff": "0"}}})",
        R"({"Audio": {"PostMsg": {"Msg": 1.5, "wParamOn": 1, "wParamOff": 0, "lParamOn": 1, "lParamOff": 0}}})",
        R"({"Audio": {"PostMsg": {"wParamOn": 1, "wParamOff": 0, "lParamOn": 1, "lParamOff": 0}}})",
        R"({"Audio": [1]})",
    };
    for (const char* data : skipped) applyDeviceFile(data);
    // None of the five files reached any hook.
    EXPECT_EQ(pauseMs, -1);
    EXPECT_EQ(restore, -1);
    EXPECT_EQ(reinit, -1);
    EXPECT_TRUE(posts.empty());
}

TEST_F(DeviceProfileTest, OnlineSettingsKeepTheUsersConnectionChoice) {
    std::vector<std::pair<int, std::string>> connections;
    int serverIndex = -1;
    int dump = -1;
    DeviceServices& services = deviceServices();
    services.createConnection = [&](int kind, const CString& name) { connections.push_back({kind, name.str()}); };
    services.setTrackServerIndex = [&](int i) { serverIndex = i; };
    services.setTrackDump = [&](bool on) { dump = on; };
    MainSettings& settings = MainSettings::instance();

    // The type was empty at the start, so the file's "GPRS" is taken; the server index and track
    // dump pass straight to their hooks.
    applyDeviceFile(R"({"Inet": "GPRS", "Online Server": 2, "Track dump": true})");
    EXPECT_EQ(settings.getInetConnectionType().str(), "GPRS");
    EXPECT_EQ(serverIndex, 2);
    EXPECT_EQ(dump, 1);

    settings.setInetConnectionType(CString("BT"));
    settings.setInetConnectionName(CString("Phone"));
    // A connection type the user chose is kept over the file's "Inet".
    applyDeviceFile(R"({"Inet": "GPRS"})");
    EXPECT_EQ(settings.getInetConnectionType().str(), "BT");

    settings.setInetConnectionType(CString("System"));
    applyDeviceFile(R"({"Online Server": "2", "Track dump": 1})");
    settings.setInetConnectionType(CString("gprs"));
    applyDeviceFile("{}");
    // Across the four applies only three connections are made; each uses the connection name set
    // by then, and the name is empty before the user set one.
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, ""}, {2, "Phone"}, {3, "Phone"}}), connections);
    // The wrongly typed "2" and 1 of the third apply left the earlier values in place.
    EXPECT_EQ(serverIndex, 2);
    EXPECT_EQ(dump, 1);
}

TEST_F(DeviceProfileTest, AlwaysOnTopIsATrueBoolean) {
    applyDeviceFile(R"({"Always on top": true})");
    EXPECT_TRUE(profile->isAlwaysOnTop());
    applyDeviceFile(R"({"Always on top": 1})");
    // Only a JSON true counts. A later file with 1 turns the setting off again rather than keeping
    // the earlier true.
    EXPECT_FALSE(profile->isAlwaysOnTop());
}

// The machine's own process control: a copy of a program under a name of
// its own is found by that name in any case and ended with SIGTERM.
TEST(LinuxProcessControl, FindsAndEndsAProgramOfThisUserByName) {
    navtest::TempDir tmp;
    // A copy of sleep under a name of its own, so the search by name can't match any other
    // process.
    const std::filesystem::path program = tmp.path() / "NavTestIdle";
    std::filesystem::copy_file("/bin/sleep", program);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If exec fails, the child exits at once with 127 instead of going on to run the test
        // framework.
        execl(program.c_str(), "NavTestIdle", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    LinuxProcessControl control;
    pid_t found = 0;
    // Polls up to 200 times at 10 ms (about 2 s), because the child needs time to exec under its
    // new name.
    for (int i = 0; i < 200 && found == 0; ++i) {
        // The lowercase name still finds "NavTestIdle", showing that the match ignores case.
        found = control.findProcessByName(CString("navtestidle"));
        if (found == 0) usleep(10000);
    }
    EXPECT_EQ(found, child);
    EXPECT_TRUE(control.processExists(child));
    // Terminating its own process or pid 1 is refused.
    EXPECT_FALSE(control.terminate(getpid()));
    EXPECT_FALSE(control.terminate(1));
    EXPECT_TRUE(control.terminate(child));
    int status = 0;
    // Reaping the child confirms that it ended by SIGTERM, and it also removes it from the process
    // list checked next.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(control.findProcessByName(CString("navtestidle")), 0);
    // No windows exist here, so any window lookup gives 0.
    EXPECT_EQ(control.findWindowProcess(CString("c"), CString("t")), 0);
}

}  // namespace
