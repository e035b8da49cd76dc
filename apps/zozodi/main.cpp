// Entry point of the navigator.
#include <cstdio>
#include <cstring>

#include "navcore/navcore_init.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "zozodi/framework/DeveloperProps.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/device/CPowerManager.h"
#include "zozodi/device/SdlFatalMessageBox.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: zozodi [--help] [--appdir DIR]\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--appdir") == 0 && i + 1 < argc) {
            // The program folder: data, settings and maps live below it.
            platform::set_app_directory(argv[++i]);
        }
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
    std::printf("zozodi: the navigator is not yet able to show a map; see README.md\n");
    // Threads the program started and did not end itself (self-deleting
    // workers) finish before static objects go.
    if (!platform::wait_for_all_threads(5000))
        platform::log_printf("zozodi: %d threads still running at exit", platform::running_thread_count());
    return 0;
}
