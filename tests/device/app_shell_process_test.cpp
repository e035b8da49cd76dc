// The program as a process: it starts, shows the start-up screen, answers a
// second start, and closes on SIGTERM after saving its settings. Under
// xvfb-run (ctest -R Shell.UnderXvfb) its SDL window must show what a
// headless run draws.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sqlite3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/png_picture.h"
#include "support/program_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xwd_picture.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"

namespace {

using namespace std::chrono_literals;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One run of the program, its output in a file; killed if a test leaves it running.
class Program : public navtest::ProgramProcess {
public:
    Program(const std::vector<std::string>& args, const std::filesystem::path& output)
        : ProgramProcess(NAV_PROGRAM, args, output) {}
};

using Picture = navtest::RgbPicture;

// The program's own view of its window, once the start-up has finished and
// the new root has painted (a light background over most of the screen), or
// the last view after 30 s.
std::optional<Picture> startupScreen(const std::filesystem::path& folder) {
    const auto until = std::chrono::steady_clock::now() + navtest::patient(60s);
    while (std::chrono::steady_clock::now() < until) {
        if (readFile(folder / "zozodi.log").find("CLoaderFSM::finished()") != std::string::npos) {
            const auto painted = std::chrono::steady_clock::now() + navtest::patient(30s);
            std::optional<Picture> last;
            do {
                std::this_thread::sleep_for(200ms);
                const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
                if (reply.rfind("ok ", 0) != 0) {
                    ADD_FAILURE() << "screenshot: " << reply;
                    return std::nullopt;
                }
                last = navtest::read_png(reply.substr(3));
                if (!last) return last;
                const size_t light = std::count_if(last->rgb.begin(), last->rgb.end(),
                                                   [](uint32_t p) { return (p & 0xFF) >= 0x40; });
                if (light > last->rgb.size() / 2) return last;
            } while (std::chrono::steady_clock::now() < painted);
            return last;
        }
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the start-up did not finish:\n" << readFile(folder / "zozodi.log");
    return std::nullopt;
}

void writeProgramFolder(const navtest::TempDir& dir, const std::string& deviceFile) {
    // No start-up wizard in a window either: nobody answers its pages here.
    dir.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                                    "Enable console log": false, "Log flush period": 50,
                                    "Enable start-up wizard": false})");
    if (!deviceFile.empty()) dir.write("unit.device", deviceFile);
}

TEST(ShellProcess, StartsAnswersASecondStartAndSavesTheSettingsOnSigterm) {
    navtest::TempDir dir;
    writeProgramFolder(dir, R"({"Screen Size": 5, "Inet": "GPRS"})");
    Program program({"--headless", "--screen", "480x320", "--appdir", dir.str()}, dir.path() / "out.txt");

    std::optional<Picture> screen = startupScreen(dir.path());
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->width, 480);
    ASSERT_EQ(screen->height, 320);
    // Dark text on a light background: the screen is drawn, not blank.
    size_t dark = 0, light = 0;
    for (uint32_t p : screen->rgb) ((p & 0xFF) < 0x40 ? dark : light) += 1;
    EXPECT_GT(dark, 500u);
    EXPECT_GT(light, screen->rgb.size() / 2);

    {
        Program second({"--headless", "--appdir", dir.str()}, dir.path() / "second.txt");
        EXPECT_EQ(second.wait(20s), 0);
        EXPECT_NE(readFile(dir.path() / "second.txt").find("already running"), std::string::npos);
    }
    // The log file is flushed within its period even when nothing follows;
    // a loaded machine may still take a while to get there.
    for (int i = 0; i < 600 && readFile(dir.path() / "zozodi.log").find("command \"front\"") == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(readFile(dir.path() / "zozodi.log").find("command \"front\""), std::string::npos);

    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(30s), 0) << readFile(dir.path() / "out.txt");
    const std::string log = readFile(dir.path() / "zozodi.log");
    EXPECT_NE(log.find("WM_DESTROY, settings saved"), std::string::npos);
    EXPECT_NE(log.find("start_lisp_runtime(): Lisp run time started"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "zozodi.sock"));

    // What the device file set was stored.
    navtest::AppDirectoryGuard appDir(dir.str());
    {
        zozodi::CProfile profile;
        profile.Init(zozodi::CPath("settings.db"));
        zozodi::CDeviceInfo info(profile);
        EXPECT_NEAR(info.m_DpiX.get(), 115.38, 0.01);  // a 480 x 320 screen of 5 inches
        EXPECT_NEAR(info.m_DpiY.get(), 115.38, 0.01);
        zozodi::MainSettings settings(profile);
        EXPECT_EQ(settings.getInetConnectionType().str(), "GPRS");
    }
}

// Runs the program once over the folder: it starts, finishes its start-up
// and is closed as the system closes it. The run's log is kept as `logName`.
void startAndClose(const navtest::TempDir& dir, const std::string& logName) {
    {
        Program program({"--headless", "--appdir", dir.str()}, dir.path() / "out.txt");
        const auto until = std::chrono::steady_clock::now() + navtest::patient(60s);
        while (readFile(dir.path() / "zozodi.log").find("CLoaderFSM::finished()") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        program.signal(SIGTERM);
        EXPECT_EQ(program.wait(30s), 0) << readFile(dir.path() / "out.txt");
    }
    std::filesystem::rename(dir.path() / "zozodi.log", dir.path() / logName);
}

// Changes the stored main settings as the settings screens would, between two runs.
template <typename Change>
void withStoredSettings(const navtest::TempDir& dir, Change change) {
    navtest::AppDirectoryGuard appDir(dir.str());
    {
        zozodi::CProfile profile;
        profile.Init(zozodi::CPath("settings.db"));
        zozodi::MainSettings settings(profile);
        change(settings);
        profile.saveAll();
    }
}

TEST(ShellProcess, OnlyTheFirstStartIsAFirstRunAndWhatTheUserSetIsKept) {
    navtest::TempDir dir;
    writeProgramFolder(dir, "");
    const std::string firstRun = "CLoaderCEFSM: first run";

    startAndClose(dir, "first.log");
    EXPECT_NE(readFile(dir.path() / "first.log").find(firstRun), std::string::npos);
    withStoredSettings(dir, [](zozodi::MainSettings& s) {
        ASSERT_TRUE(s.existsInProfile());
        s.setVolume(100);
        s.setTimeZoneName(zozodi::CString("Europe/Berlin"));
    });

    startAndClose(dir, "second.log");
    const std::string second = readFile(dir.path() / "second.log");
    EXPECT_NE(second.find("start-up done"), std::string::npos) << second;
    EXPECT_EQ(second.find(firstRun), std::string::npos) << second;
    withStoredSettings(dir, [](zozodi::MainSettings& s) {
        EXPECT_EQ(s.getVolume(), 100);
        EXPECT_EQ(s.getTimeZoneName().str(), "Europe/Berlin");
        EXPECT_EQ(s.getView3D(), 1);  // a default the user never touched
    });
}

// Rows of the table in settings.db, read beside the running program; -1
// while the table is not there.
int storedRows(const std::filesystem::path& folder, const char* table) {
    sqlite3* db = nullptr;
    int rows = -1;
    const std::string path = (folder / "settings.db").string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// What a run changed is saved while it runs: after the autosave period a
// kill -9 loses nothing, and the next start is no first run.
TEST(ShellProcess, SettingsSurviveAKillAfterTheAutosavePeriod) {
    navtest::TempDir dir;
    dir.write("developer.props", R"({"Usage": "Developer props", "Enable logging": true, "Enable file log": true,
                                    "Enable console log": false, "Log flush period": 50,
                                    "Settings autosave period": 0.2})");
    {
        Program program({"--headless", "--appdir", dir.str()}, dir.path() / "out.txt");
        const auto until = std::chrono::steady_clock::now() + navtest::patient(60s);
        while (readFile(dir.path() / "zozodi.log").find("CLoaderFSM::finished()") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        ASSERT_NE(readFile(dir.path() / "zozodi.log").find("first run"), std::string::npos);
        // The first run's choices reach the file without an exit.
        while (storedRows(dir.path(), "MainSettings") < 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(storedRows(dir.path(), "MainSettings"), 1);
        program.signal(SIGKILL);
        program.wait(30s);
    }
    std::filesystem::rename(dir.path() / "zozodi.log", dir.path() / "first.log");
    EXPECT_EQ(readFile(dir.path() / "first.log").find("WM_DESTROY"), std::string::npos);

    startAndClose(dir, "second.log");
    const std::string second = readFile(dir.path() / "second.log");
    EXPECT_NE(second.find("start-up done"), std::string::npos) << second;
    EXPECT_EQ(second.find("first run"), std::string::npos) << second;
}

TEST(ShellProcess, HelpAndBadArgumentsPrintTheUsage) {
    navtest::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string printed;
    } cases[] = {
        {{"--help"}, 0, "usage: zozodi"},
        {{"--headless", "--appdir"}, 2, "usage: zozodi"},
        {{"--fullscreen"}, 2, "usage: zozodi"},
        {{"--screen", "100x100"}, 2, "--screen needs WIDTHxHEIGHT"},
        {{"--appdir", dir.write("a-file", "x").string()}, 2,
         "zozodi: the program folder " + (dir.path() / "a-file").string() + " exists and is not a folder"},
    };
    for (const Case& c : cases) {
        Program program(c.args, dir.path() / "out.txt");
        EXPECT_EQ(program.wait(20s), c.code) << c.args[0];
        const std::string out = readFile(dir.path() / "out.txt");
        EXPECT_NE(out.find(c.printed), std::string::npos) << c.args[0] << ": " << out;
    }
}

// ---------------------------------------------------------------- under Xvfb

size_t differingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return SIZE_MAX;
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        if (navtest::channel_diff(a.rgb[i], b.rgb[i]) > 8) ++n;
    return n;
}

TEST(ShellUnderXvfb, WindowShowsTheStartupScreenOfAHeadlessRun) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R Shell.UnderXvfb)";
    navtest::TempDir headlessDir, windowDir;
    writeProgramFolder(headlessDir, "");
    writeProgramFolder(windowDir, "");
    Program headless({"--headless", "--appdir", headlessDir.str()}, headlessDir.path() / "out.txt");
    Program windowed({"--appdir", windowDir.str()}, windowDir.path() / "out.txt");

    std::optional<Picture> expected = startupScreen(headlessDir.path());
    ASSERT_TRUE(expected);
    ASSERT_TRUE(startupScreen(windowDir.path()));
    EXPECT_NE(readFile(windowDir.path() / "zozodi.log").find("InitInstance(): SDL window"), std::string::npos);

    const std::string dump = (windowDir.path() / "window.xwd").string();
    const std::string command =
        std::string(std::getenv("NAV_XWD")) + " -silent -name 'WAYFINDORIX 5' -out '" + dump + "'";
    size_t differing = SIZE_MAX;
    int dumped = -1;
    for (int attempt = 0; attempt < 50 && differing != 0; ++attempt) {
        // The start screen is logged before the window manager has the
        // window under its name on a loaded machine: try again until it has.
        dumped = std::system(command.c_str());
        if (dumped != 0) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        std::string why;
        std::optional<Picture> shown = navtest::read_xwd(dump, &why);
        ASSERT_TRUE(shown) << why;
        differing = differingPixels(*shown, *expected);
        if (differing != 0) {
            std::this_thread::sleep_for(100ms);
            // On a loaded machine the headless run may have been shot before
            // its new root's first paint: shoot it again with the window.
            if (std::optional<Picture> again = startupScreen(headlessDir.path())) expected = again;
        }
    }
    EXPECT_EQ(dumped, 0) << command << "\n" << readFile(windowDir.path() / "zozodi.log");
    EXPECT_EQ(differing, 0u);

    headless.signal(SIGTERM);
    windowed.signal(SIGTERM);
    EXPECT_EQ(headless.wait(30s), 0);
    EXPECT_EQ(windowed.wait(30s), 0) << readFile(windowDir.path() / "out.txt");
}

// The window is the screen the user asked for, and the start-up screen
// fills it.
TEST(ShellUnderXvfb, WindowHasTheScreenSizeAsked) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R Shell.UnderXvfb)";
    navtest::TempDir dir;
    writeProgramFolder(dir, "");
    Program windowed({"--screen", "1024x600", "--appdir", dir.str()}, dir.path() / "out.txt");
    std::optional<Picture> own = startupScreen(dir.path());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->width, 1024);
    EXPECT_EQ(own->height, 600);

    const std::string dump = (dir.path() / "window.xwd").string();
    const std::string command =
        std::string(std::getenv("NAV_XWD")) + " -silent -name 'WAYFINDORIX 5' -out '" + dump + "'";
    std::optional<Picture> shown;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        if (std::system(command.c_str()) == 0) shown = navtest::read_xwd(dump);
        if (!shown) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(shown) << readFile(dir.path() / "zozodi.log");
    EXPECT_EQ(shown->width, 1024);
    EXPECT_EQ(shown->height, 600);
    windowed.signal(SIGTERM);
    EXPECT_EQ(windowed.wait(30s), 0) << readFile(dir.path() / "out.txt");
}

// Types keys into the top-level window of that name on the test's X
// server, as a keyboard would (the program's window has no other input).
class XKeyboard {
public:
    explicit XKeyboard(const char* windowName) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        for (int attempt = 0; attempt < 100 && !window_; ++attempt) {
            window_ = find(DefaultRootWindow(display_), windowName);
            if (!window_) std::this_thread::sleep_for(50ms);
        }
    }
    ~XKeyboard() {
        if (display_) XCloseDisplay(display_);
    }
    bool ready() const { return window_ != 0; }
    void key(KeySym symbol, bool down) {
        XKeyEvent e{};
        e.type = down ? KeyPress : KeyRelease;
        e.display = display_;
        e.window = window_;
        e.root = DefaultRootWindow(display_);
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(display_, symbol);
        XSendEvent(display_, window_, True, down ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
        XFlush(display_);
    }
    void press(KeySym symbol) {
        key(symbol, true);
        key(symbol, false);
    }

private:
    Window find(Window parent, const char* name) {
        char* own = nullptr;
        if (XFetchName(display_, parent, &own) && own) {
            const bool same = std::string(own) == name;
            XFree(own);
            if (same) return parent;
        }
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display_, parent, &root, &up, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) found = find(children[i], name);
            if (children) XFree(children);
        }
        return found;
    }

    Display* display_;
    Window window_ = 0;
};

// The program's own picture of its window once it differs from `before`
// (or equals it, with `same`), within 20 s.
std::optional<Picture> screenWhen(const std::filesystem::path& folder, const Picture& before, bool same) {
    std::optional<Picture> now;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string reply = zozodi::SingleInstance::send(folder.string(), "screenshot", 10000);
        if (reply.rfind("ok ", 0) == 0) now = navtest::read_png(reply.substr(3));
        if (now && (differingPixels(*now, before) == 0) == same) return now;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

// The application's About dialog answers Ctrl+A in the window, never a
// system message box; shown again, it holds nothing up: SIGTERM ends the
// program as it would without it.
TEST(ShellUnderXvfb, CtrlAOpensTheAboutDialogWithoutAMessageBox) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R Shell.UnderXvfb)";
    navtest::TempDir dir;
    writeProgramFolder(dir, "");
    Program windowed({"--appdir", dir.str()}, dir.path() / "out.txt");
    std::optional<Picture> start = startupScreen(dir.path());
    ASSERT_TRUE(start);
    for (int i = 0; i < 100 && readFile(dir.path() / "zozodi.log").find("start-up done") == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);

    XKeyboard keyboard("WAYFINDORIX 5");
    ASSERT_TRUE(keyboard.ready());
    auto ctrlA = [&] {
        keyboard.key(XK_Control_L, true);
        keyboard.press(XK_a);
        keyboard.key(XK_Control_L, false);
    };
    ctrlA();
    // The application's own dialog, in the window: no system box is tried.
    std::optional<Picture> about = screenWhen(dir.path(), *start, false);
    ASSERT_TRUE(about) << readFile(dir.path() / "zozodi.log");
    ASSERT_TRUE(navtest::wait_for([&] {
        return readFile(dir.path() / "zozodi.log").find("activate(zozodi.root.about") != std::string::npos;
    })) << readFile(dir.path() / "zozodi.log");
    const std::string log = readFile(dir.path() / "zozodi.log");
    EXPECT_NE(log.find("the About dialog entered"), std::string::npos) << log;
    EXPECT_EQ(log.find("the system's message box failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("About box drawn in the window"), std::string::npos) << log;

    ctrlA();
    std::optional<Picture> again = screenWhen(dir.path(), *start, false);
    ASSERT_TRUE(again) << readFile(dir.path() / "zozodi.log");
    windowed.signal(SIGTERM);
    EXPECT_EQ(windowed.wait(30s), 0) << readFile(dir.path() / "out.txt");
    EXPECT_NE(readFile(dir.path() / "zozodi.log").find("WM_DESTROY, settings saved"), std::string::npos);
}

// A virtual X server of the test's own, on the first free display.
class OwnXServer {
public:
    explicit OwnXServer(const char* binary) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(binary, binary, "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "800x600x24", nullptr);
            _exit(127);
        }
        close(fds[1]);
        // The display number and a newline once it listens, perhaps in two
        // writes: closing the pipe before the newline ends the server.
        std::string number;
        char c;
        while (number.size() < 8 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~OwnXServer() { stop(); }
    const std::string& display() const { return display_; }
    // Gone at once, as a crashed server or a closed session goes.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The X server going away mid-run ends the program without a crash or a
// hang. When the UI thread sees the loss first (the usual case) the program
// closes the orderly way and saves its settings; when a thread waking the UI
// thread sees it first, the process ends at once and says so.
TEST(ShellUnderXvfb, ClosesInOrderWhenTheDisplayGoesAway) {
    if (!std::getenv("NAV_XVFB_TEST")) GTEST_SKIP() << "runs under xvfb-run only (ctest -R Shell.UnderXvfb)";
    const char* xvfb = std::getenv("NAV_XVFB");
    ASSERT_TRUE(xvfb);
    OwnXServer server(xvfb);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    navtest::TempDir dir;
    writeProgramFolder(dir, "");
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    Program windowed({"--appdir", dir.str()}, dir.path() / "out.txt");
    setenv("DISPLAY", display.c_str(), 1);

    const auto until = std::chrono::steady_clock::now() + navtest::patient(60s);
    while (readFile(dir.path() / "zozodi.log").find("CLoaderFSM::finished()") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    ASSERT_NE(readFile(dir.path() / "zozodi.log").find("InitInstance(): SDL window"), std::string::npos)
        << readFile(dir.path() / "zozodi.log");

    server.stop();
    const int code = windowed.wait(30s);
    const std::string log = readFile(dir.path() / "zozodi.log");
    EXPECT_NE(log.find("display connection is lost"), std::string::npos) << log;
    if (code == 0) {
        EXPECT_NE(log.find("WM_DESTROY, settings saved"), std::string::npos) << log;
    } else {
        EXPECT_EQ(code, 1) << readFile(dir.path() / "out.txt");
        EXPECT_NE(log.find("ending the process"), std::string::npos) << log;
    }
    EXPECT_EQ(readFile(dir.path() / "out.txt").find("Sanitizer"), std::string::npos)
        << readFile(dir.path() / "out.txt");
}

}  // namespace
