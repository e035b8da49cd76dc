// Entry point of the navigator.
#include <cstdio>
#include <string>

#include "navcore/exception_reporter.h"
#include "navcore/lisp_runtime.h"
#include "navcore/navcore_init.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "zozodi/api/CApplicationCommandHost.h"
#include "zozodi/api/CHttpApiServerProc.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/device/CommandLineJson.h"
#include "zozodi/device/InstalledResources.h"
#include "zozodi/device/CPowerManager.h"
#include "zozodi/device/SdlFatalMessageBox.h"
#include "zozodi/device/ShellArguments.h"
#include "zozodi/device/SingleInstance.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/DeveloperProps.h"
#include "zozodi/framework/ProductTitle.h"
#include "zozodi/host/MapDamage.h"
#include "zozodi/location/LocationServices.h"
#include "zozodi/online/HttpLibrary.h"
#include "zozodi/online/OnlineServices.h"
#include "zozodi/route/RouteServices.h"

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread inherits it.
    zozodi::blockCloseSignals();
    // Each line as it is printed, also into a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Arguments other than the options are the device configuration's
    // command line: JSON objects, e.g. {"server": "127.0.0.1:5588"}, merged.
    zozodi::ShellOptions options;
    std::string error;
    if (!zozodi::parseShellArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "zozodi: %s\n%s", error.c_str(), zozodi::shellUsage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", zozodi::shellUsage());
        return 0;
    }
    if (!zozodi::joinCommandLineObjects(options.commandLine, error)) {
        std::fprintf(stderr, "zozodi: %s\n%s", error.c_str(), zozodi::shellUsage());
        return 2;
    }
    // The program folder: data, settings and maps live below it.
    if (!options.appDir.empty()) {
        if (!zozodi::prepareProgramFolder(options.appDir, error)) {
            std::fprintf(stderr, "zozodi: %s\n", error.c_str());
            return 2;
        }
        platform::set_app_directory(options.appDir);
    }
    // Texts, images, fonts and the other read-only files a program folder
    // lacks come from beside the executable.
    zozodi::use_installed_resources();

    // One program per folder: a later start brings the running one forward.
    zozodi::SingleInstance instance;
    switch (instance.acquire(platform::app_directory())) {
        case zozodi::SingleInstance::Outcome::running: {
            const std::string reply = zozodi::SingleInstance::send(platform::app_directory(), "front");
            std::printf("zozodi: already running in %s%s\n", platform::app_directory().c_str(),
                        reply.empty() ? " (it did not answer)" : "; brought to the front");
            return 0;
        }
        case zozodi::SingleInstance::Outcome::failed:
            std::fprintf(stderr, "zozodi: cannot use the program folder %s\n", platform::app_directory().c_str());
            return 1;
        case zozodi::SingleInstance::Outcome::first: break;
    }

    // After --appdir: the crash folder is fixed when the handlers go in.
    zozodi::install_crash_handlers();
    // Guarded engine code (route searches) reports what it survives quietly.
    navcore::set_exception_reporter(
        [](const std::string& reason) { zozodi::report_error(zozodi::CString(reason.c_str()), true); });
    zozodi::restore_power_defaults_on_fatal();
    zozodi::install_sdl_fatal_message_box();
    // The developer options come first: they decide what the log shows.
    zozodi::readDeveloperProps("developer.props");
    const zozodi::DeveloperOptions& developer = zozodi::developerOptions();
    zozodi::applyDeveloperLogOptions(developer);
    // A class refused by the registry is not found by its name: say so now
    // that the log goes where the developer options send it.
    zozodi::log_refused_class_records();
    zozodi::applyDeveloperFontOption(developer);
    navcore::navcore_init({developer.m_bGuidanceDebugMode, developer.m_bMapRenderStats});
    zozodi::install_marker_folder_source();
    // The Lisp run time starts only on the main thread; route guidance's
    // thread joins it when it boots the rules.
    navcore::start_lisp_runtime();
    platform::log_printf("zozodi: starting (%d arguments)", argc - 1);

    zozodi::create_app_ready_signal();
    // Once, before the device configuration starts services that fetch.
    zozodi::initHttpLibrary();
    // Before the device data is applied: that starts the position provider.
    zozodi::installLocationServices();
    // Map opening makes the routing controller and gives it the voice.
    zozodi::installRouteServices();
    // A map found damaged while in use is refused; the program runs on.
    zozodi::install_damaged_map_handling();
    zozodi::installOnlineServices();
    zozodi::deviceProfile().init(zozodi::getAppDirectory(), zozodi::CString::fromBytes(options.commandLine));
    zozodi::startOnlineServices();
    // The remote control is announced once its socket listens; a failure
    // is told once, however often the server retries.
    zozodi::CHttpApiServerProc::ListenObserver announce;
    const std::string portFile = options.portFile;
    announce.listening = [portFile](const std::string& address) {
        std::printf("zozodi: remote control on %s; close with the command zozodi.api.app.close or Ctrl-C\n",
                    address.c_str());
        std::fflush(stdout);
        if (!portFile.empty() && !zozodi::writePortFile(portFile, address.substr(address.rfind(':') + 1)))
            std::fprintf(stderr, "zozodi: cannot write the port to %s\n", portFile.c_str());
    };
    announce.cannotListen = [](const std::string& address, const std::string& reason) {
        std::fprintf(stderr, "remote control: cannot listen on %s: %s\n", address.c_str(), reason.c_str());
    };
    // The app commands reach the application object through it.
    zozodi::CApplicationCommandHost commandHost;
    zozodi::set_app_command_host(&commandHost);
    zozodi::CRefPtr<zozodi::CHttpApiServerProc> server =
        zozodi::CHttpApiServerProc::start(zozodi::deviceProfile().deviceData(), announce);

    const int code = zozodi::AppMain(options, instance);
    if (server) {
        server->requestStop();
        server.reset();
    }
    zozodi::set_app_command_host(nullptr);
    // Threads the program started and did not end itself (self-deleting
    // workers) finish before static objects go.
    const bool threadsEnded = platform::wait_for_all_threads(5000);
    if (!threadsEnded)
        platform::log_printf("zozodi: %d threads still running at exit", platform::running_thread_count());
    zozodi::destroy_app_ready_signal();
    // Never under a transfer that may still run, nor under a worker that
    // may still connect.
    if (threadsEnded) {
        zozodi::shutdownOnlineServices();
        zozodi::cleanupHttpLibrary();
    }
    return code;
}
