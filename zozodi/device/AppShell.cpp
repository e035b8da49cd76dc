#include "zozodi/device/AppShell.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/device/CAboutBox.h"
#include "zozodi/device/CPowerManager.h"
#include "zozodi/device/CWakeLockThread.h"
#include "zozodi/device/DeviceServices.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CDeviceInfo.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/CMainThreadProc.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CloseSaveReport.h"
#include "zozodi/framework/DeveloperProps.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/framework/ShellState.h"

namespace zozodi {

namespace {

// 1 / 4.3: a 4.3-inch diagonal, when the user has chosen no density.
constexpr double defaultInchesPerPixelDiagonal = 0.2325581292193156;

sigset_t closeSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// What the window procedure and the shell's helper threads share.
struct ShellRun {
    std::mutex windowLock;            // guards `window` for the helper threads
    platform::Window* window = nullptr;
    CRefPtr<CMainThreadProc> mainProc;
    bool ctrlDown = false;            // UI thread only
    bool aboutShown = false;          // UI thread only: our own About box is up
    std::atomic<bool> closeAsked{false};
};

ShellRun& run() {
    static ShellRun state;
    return state;
}

bool postToWindow(uint32_t message, uintptr_t wparam = 0) {
    std::lock_guard<std::mutex> lock(run().windowLock);
    return run().window && run().window->post(message, wparam, 0);
}

void closeApplication() {
    // Without an application object nobody would handle the close event.
    if (CBaseApp::getInstance())
        postCloseApp();
    else
        postToWindow(platform::wm_destroy);
}

// Our own About box, drawn in the window as a screen over the current one.
void openOwnAbout() {
    if (run().aboutShown) return;
    // Its screen is there once the application's first screen is.
    if (!wait_app_ready(0)) {
        platform::log_printf("AboutDlgProc(): no About box before the first screen is up");
        return;
    }
    postEnterRoot(&CAboutRoot::classInfo(), CRefPtr<CEvent>());
    run().aboutShown = true;
    platform::log_printf("AboutDlgProc(): About box drawn in the window");
}

// True when our own About box was up and is now closed.
bool closeOwnAbout() {
    if (!run().aboutShown) return false;
    run().aboutShown = false;
    postLeaveRoot(CRefPtr<CEvent>());
    platform::log_printf("AboutDlgProc(): About box closed");
    return true;
}

// The application's About dialog, once the application has built it: the
// program's own screen, so no system box. False when it is not there.
bool enterAboutDialog() {
    const CClassInfo* dialog = findClass("zozodi.root.about");
    if (!dialog || !wait_app_ready(0)) return false;
    bool entered = false;
    const auto enter = [dialog, &entered] {
        CRefPtr<CBaseApp> app = CBaseApp::getInstance();
        if (!app || !app->findRoot(dialog)) return;
        entered = true;
        // Already shown: a second Ctrl+A must not stack it on itself.
        if (app->currentRoot() && app->currentRoot()->getClass() == dialog) return;
        app->enterRoot(dialog, CRefPtr<CEvent>());
    };
    if (run_on_main_thread(enter, 2000) != MainThreadCallResult::done) return false;
    if (entered) platform::log_printf("AboutDlgProc(): the About dialog entered");
    return entered;
}

// Our own box until then, also in an SDL window: a system message box is
// modal and would hold the main loop (and with it the close signals) while
// it is up, and whether one can open at all depends on the desktop.
void showAbout() {
    if (enterAboutDialog()) return;
    platform::log_printf("AboutDlgProc(): %s", aboutText().c_str());
    openOwnAbout();
}

void onCommand(platform::Window& window, uint32_t command) {
    switch (command) {
        case cmd_close: closeApplication(); break;
        case cmd_about: showAbout(); break;
        default: break;  // Ctrl+Q's command 1 among them: nothing
    }
}

}  // namespace

int32_t device_key_code(int virtualKey) {
    switch (virtualKey) {
        case platform::vk_back: return CKeyboardEvent::keyDelete;
        case platform::vk_return: return CKeyboardEvent::keySearch;
        case platform::vk_escape: return CKeyboardEvent::keyBack;
        default: return 0;
    }
}

namespace {

void onKey(platform::Window& window, const platform::Window_message& m, bool down) {
    const int key = int(m.wparam);
    if (key == platform::vk_control) {
        run().ctrlDown = down;
        return;
    }
    if (down && (key == platform::vk_return || key == platform::vk_escape) && closeOwnAbout()) return;
    // The device's delete, search and back keys go to the current screen.
    if (const int32_t code = down ? device_key_code(key) : 0; code != 0 && !run().ctrlDown) {
        CRefPtr<CKeyboardEvent> event(new CKeyboardEvent);
        event->m_Arg1 = CKeyboardEvent::kActionPressed;
        event->m_Arg2 = CKeyboardEvent::kDeviceKey;
        event->m_Arg3 = code;
        mainEQ().post(CRefPtr<CEvent>(event.get()));
        return;
    }
    if (!down || !run().ctrlDown) return;
    if (key == 'A') onCommand(window, cmd_about);
    if (key == 'Q') onCommand(window, 1);
}

// The last save of the run. A failure is said on the console too (a full
// disk must not go unnoticed when logging is off) and answers a remote
// client that asked for the close.
void reportClosingSave(CProfile& profile) {
    CloseSaveOutcome outcome;
    outcome.saved = profile.saveAll();
    if (outcome.saved) {
        platform::log_printf("WndProc(): WM_DESTROY, settings saved");
    } else {
        outcome.reason = profile.lastSaveError();
        platform::log_printf("WndProc(): WM_DESTROY, the settings could not all be saved: %s", outcome.reason.c_str());
        std::fprintf(stderr, "zozodi: the settings could not be saved: %s\n", outcome.reason.c_str());
    }
    report_close_save(outcome);
}

void windowProcedureImpl(platform::Window& window, const platform::Window_message& m) {
    CMainThreadProc* proc = run().mainProc.get();
    const int x = platform::pointer_x(m.lparam);
    const int y = platform::pointer_y(m.lparam);
    switch (m.message) {
        case platform::wm_paint: CBaseApp::SetNeedsDisplay(); break;
        case platform::wm_close: closeApplication(); break;
        case platform::wm_destroy:
            runShutdownSteps();
            // The last save is this one.
            CProfile::instance().setAutosavePeriod(-1);
            reportClosingSave(CProfile::instance());
            window.destroy();
            break;
        case wm_command: onCommand(window, uint32_t(m.wparam & 0xFFFF)); break;
        // While our About box is up, a tap closes it and reaches nothing else.
        case platform::wm_mousemove:
            if (proc && !run().aboutShown) proc->pointerMoved(x, y);
            break;
        case platform::wm_lbuttondown:
            if (proc && !run().aboutShown) proc->pointerPressed(x, y);
            break;
        case platform::wm_lbuttonup:
            if (closeOwnAbout()) break;
            if (proc) proc->pointerReleased(x, y);
            break;
        case platform::wm_mousewheel:
            if (proc && !run().aboutShown) proc->wheelTurned(platform::wheel_delta(m.wparam), x, y);
            break;
        case platform::wm_pinch:
            if (proc && !run().aboutShown) proc->pinched(platform::pinch_phase(m.wparam), platform::pinch_ratio(m.wparam), x, y);
            break;
        case platform::wm_keydown: onKey(window, m, true); break;
        case platform::wm_keyup: onKey(window, m, false); break;
        case wm_show_app: {
            const bool on = m.wparam != 0;
            shell_set_display_on(on);
            window.show(on);
            window.raise();
            if (on) CBaseApp::SetNeedsDisplay();
            break;
        }
        case wm_bring_to_front: window.raise(); break;
        default: break;
    }
}

// The window's graph context, the main-thread object and the application
// object, in the order the application needs them.
bool createApplication(platform::Window& window, CThread*& mainThread) {
    const int width = window.width();
    const int height = window.height();
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc(new CGraphContext_WinCE_GDI_AGG_565());
    if (!gc->init(float(width), float(height))) return false;
    CDeviceInfo& info = CDeviceInfo::instance();
    float dpiX = float(info.m_DpiX.get());
    float dpiY = float(info.m_DpiY.get());
    if (!(dpiX > 0.0f) || !(dpiY > 0.0f)) {
        const double d = std::sqrt(double(height) * height + double(width) * width) * defaultInchesPerPixelDiagonal;
        dpiX = dpiY = float(d);
    }
    gc->setDPI(dpiX, dpiY);
    gc->setFlag(false);

    CRefPtr<CMainThreadProc> proc(new CMainThreadProc());
    proc->setWindow(&window);
    proc->setGraphContext(gc);
    run().mainProc = proc;
    shell_set_main_window(&window);
    shell_set_main_thread(proc);
    shell_set_restore_hook([] { deviceProfile().restoreShell(); });

    shell_set_start_fsm_key(shellStartMachine);
    // The application's flag asks the start-up for no wizard: nobody can
    // answer its pages in a headless run.
    const bool noWizard = window.kind() == platform::Window_kind::headless || !developerOptions().m_bStartupWizard;
    CBaseApp::Create(shellApplicationKey, gc->getDrawingArea(), noWizard ? 1 : 0);
    mainThread = CThread::create(proc.get(), CString("MainThread"), false, 2, 0);
    return mainThread != nullptr;
}

// Turns the close signals into the window's close message.
class CloseSignalWatcher {
public:
    void start() {
        const sigset_t set = closeSignals();
        // Not blocking: a signal that poll reported can be taken by another
        // thread before the read, and a read that waited then would hold up
        // the stop (and the program's exit) for good.
        m_SignalFd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
        m_StopFd = ::eventfd(0, EFD_CLOEXEC);
        if (m_SignalFd < 0 || m_StopFd < 0) {
            platform::log_printf("CloseSignalWatcher: no signal descriptor; signals end the program unsaved");
            return;
        }
        m_Thread = std::thread([this] { watch(); });
    }
    void stop() {
        if (m_Thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(m_StopFd, &one, sizeof one);
            m_Thread.join();
        }
        if (m_SignalFd >= 0) ::close(m_SignalFd);
        if (m_StopFd >= 0) ::close(m_StopFd);
        m_SignalFd = m_StopFd = -1;
    }

private:
    void watch() {
        for (;;) {
            pollfd fds[2] = {{m_SignalFd, POLLIN, 0}, {m_StopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            signalfd_siginfo info{};
            if (::read(m_SignalFd, &info, sizeof info) != ssize_t(sizeof info)) continue;
            platform::log_printf("zozodi: signal %u, closing", info.ssi_signo);
            run().closeAsked.store(true);
            postToWindow(platform::wm_close);
        }
    }

    int m_SignalFd = -1;
    int m_StopFd = -1;
    std::thread m_Thread;
};

std::string answerCommand(const std::string& command) {
    if (command == "front") return postToWindow(wm_bring_to_front) ? "ok" : "closing";
    if (command == "show 1" || command == "show 0")
        return postToWindow(wm_show_app, command.back() == '1' ? 1 : 0) ? "ok" : "closing";
    if (command == "screenshot") {
        std::lock_guard<std::mutex> lock(run().windowLock);
        if (!run().window) return "closing";
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(platform::app_directory()) / "screenshots";
        std::filesystem::create_directories(folder, error);
        const std::string path = (folder / "window.png").string();
        return run().window->dump_png(path) ? "ok " + path : "failed";
    }
    return "unknown";
}

void endThread(CThread*& thread, const char* name) {
    if (!thread) return;
    if (CThread::Destroy(thread, true, 5000) != 0) platform::log_printf("zozodi: %s did not end", name);
    thread = nullptr;
}

}  // namespace

CCEDeviceConfig& deviceProfile() {
    static CCEDeviceConfig profile;
    return profile;
}

void blockCloseSignals() {
    const sigset_t set = closeSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void shellWindowProcedure(platform::Window& window, const platform::Window_message& message) {
    windowProcedureImpl(window, message);
}


int AppMain(const ShellOptions& options, SingleInstance& instance) {
    // The application object starts the settings autosave once its
    // screens are built.
    CBaseApp::Create();
    // A remote close learns whether the closing save worked.
    expect_close_save_reports(true);

    CCEDeviceConfig& profile = deviceProfile();
    profile.setProcessControlEnabled(developerOptions().m_bProcessControl);
    profile.setScreenSize(options.screenWidth, options.screenHeight);
    MainSettings& settings = MainSettings::instance();
    profile.apply(settings.getDeviceName(), settings.getDeviceVariant());

    platform::Window_config config;
    config.width = options.screenWidth;
    config.height = options.screenHeight;
    config.title = shellWindowTitle;
    config.kind = options.headless ? platform::Window_kind::headless : platform::Window_kind::automatic;
    config.always_on_top = profile.isAlwaysOnTop();
    std::unique_ptr<platform::Window> window = platform::create_window(config, shellWindowProcedure);
    if (!window) {
        platform::log_printf("InitInstance(): no window could be created");
        std::fprintf(stderr, "zozodi: no window could be created (see the log)\n");
        return 1;
    }
    platform::log_printf("InitInstance(): %s window %dx%d, always on top %d",
                         window->kind() == platform::Window_kind::sdl ? "SDL" : "headless", window->width(),
                         window->height(), int(config.always_on_top));
    if (window->kind() == platform::Window_kind::headless)
        std::printf("zozodi: running headless (program folder %s); SIGTERM or Ctrl+C ends it\n",
                    platform::app_directory().c_str());
    {
        std::lock_guard<std::mutex> lock(run().windowLock);
        run().window = window.get();
    }
    CloseSignalWatcher signals;
    signals.start();

    CThread* mainThread = nullptr;
    CThread* wakeThread = nullptr;
    const bool created = createApplication(*window, mainThread);
    if (created) {
        window->show(true);
        // As a freshly shown window is painted.
        window->post(platform::wm_paint);
        instance.listen(answerCommand);
        wakeThread = CThread::create(new CWakeLockThread(), CString("WakeLockThread"), false, 0, 0);
        // A signal that came while the window was made.
        if (run().closeAsked.load()) window->post(platform::wm_close);
        window->run();
    } else {
        platform::log_printf("WM_CREATE: the application could not be created");
    }

    // Also when the window never ran (the steps run once).
    runShutdownSteps();
    expect_close_save_reports(false);
    // Nothing may reach the window any more before it goes.
    instance.release();
    signals.stop();
    {
        std::lock_guard<std::mutex> lock(run().windowLock);
        run().window = nullptr;
    }
    endThread(wakeThread, "WakeLockThread");
    endThread(mainThread, "MainThread");
    CBaseApp::releaseInstance();
    shell_set_main_thread(nullptr);
    shell_set_main_window(nullptr);
    run().mainProc.reset();
    window.reset();
    power_manager().RestoreDefaults();
    platform::log_printf("zozodi: closed");
    return created ? 0 : 1;
}

}  // namespace zozodi
