// Entry point of the navigator.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "navcore/navcore_init.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "zozodi/api/CHttpApiServerProc.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/device/CPowerManager.h"
#include "zozodi/device/SdlFatalMessageBox.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/DeveloperProps.h"
#include "zozodi/framework/MainThreadCall.h"

namespace {

std::atomic<bool> g_quit{false};

void onTerminationSignal(int) { g_quit = true; }

// Until the application object exists, the main thread itself answers the
// application events: close ends the run, show has no window to show yet.
class CStartupAppEvents : public zozodi::CEventHandler {
public:
    void handle(zozodi::CRefPtr<zozodi::CEvent>& event) override {
        if (auto* show = zozodi::queryAs<zozodi::CShowAppEvent>(event.get())) {
            platform::log_printf("zozodi: %s the window: there is no window yet", show->m_bShow ? "show" : "hide");
        } else {
            platform::log_printf("zozodi: closing");
            g_quit = true;
        }
        event->setHandled();
    }
};

// Runs the main queue until the application is closed (remotely, or by a
// termination signal).
void runUntilClosed() {
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    zozodi::CRefPtr<zozodi::CEventHandler> events(new CStartupAppEvents);
    const zozodi::CClassInfo* classes[] = {&zozodi::CShowAppEvent::classInfo(), &zozodi::CCloseAppEvent::classInfo()};
    zozodi::mainEQ().installHandler(events, 2, classes);
    zozodi::run_main_event_loop(g_quit, 10);
    zozodi::mainEQ().uninstallHandler(events, 0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments other than the options are the device configuration's
    // command line: one JSON object, e.g. {"server": "127.0.0.1:5588"}.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: zozodi [--help] [--appdir DIR] [JSON]\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--appdir") == 0 && i + 1 < argc) {
            // The program folder: data, settings and maps live below it.
            platform::set_app_directory(argv[++i]);
            continue;
        }
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += argv[i];
    }
    // After --appdir: the crash folder is fixed when the handlers go in.
    zozodi::install_crash_handlers();
    zozodi::restore_power_defaults_on_fatal();
    zozodi::install_sdl_fatal_message_box();
    // The developer options come first: they decide what the log shows.
    zozodi::readDeveloperProps("developer.props");
    const zozodi::DeveloperOptions& developer = zozodi::developerOptions();
    zozodi::applyDeveloperLogOptions(developer);
    navcore::navcore_init({developer.m_bGuidanceDebugMode, developer.m_bMapRenderStats});
    platform::log_printf("zozodi: starting (%d arguments)", argc - 1);

    zozodi::create_app_ready_signal();
    zozodi::CDeviceConfig deviceConfig;
    deviceConfig.init(zozodi::getAppDirectory(), zozodi::CString::fromBytes(commandLine));
    zozodi::CRefPtr<zozodi::CHttpApiServerProc> server =
        zozodi::CHttpApiServerProc::start(deviceConfig.deviceData());
    if (server) {
        std::printf("zozodi: remote control on %s:%s; close with the command zozodi.api.app.close or Ctrl-C\n",
                    server->host().empty() ? zozodi::CHttpApiServerProc::defaultHost : server->host().c_str(),
                    server->port().empty() ? zozodi::CHttpApiServerProc::defaultPort : server->port().c_str());
        runUntilClosed();
        server->requestStop();
        server.reset();
    } else {
        std::printf("zozodi: the navigator is not yet able to show a map; see README.md\n");
    }
    // Threads the program started and did not end itself (self-deleting
    // workers) finish before static objects go.
    if (!platform::wait_for_all_threads(5000))
        platform::log_printf("zozodi: %d threads still running at exit", platform::running_thread_count());
    zozodi::destroy_app_ready_signal();
    return 0;
}
