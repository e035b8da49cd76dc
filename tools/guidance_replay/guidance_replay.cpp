// guidance-replay --map FILE --from LAT,LON --to LAT,LON [--via LAT,LON]...
// [--speed KMH] [--nmea FILE] [--voice DIR] [--props FILE] [--appdir DIR]:
// drives a route on a map through guidance and prints what it shows and
// plays (guidance_replay/lib/guidance_replay.h).
#include <iostream>
#include <string>
#include <vector>

#include "guidance_replay/lib/guidance_replay.h"
#include "platform/log.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    greplay::Options options;
    if (const std::string why = greplay::parse_options(args, options); !why.empty()) {
        std::cerr << "guidance-replay: " << why
                  << "\nusage: guidance-replay --map FILE --from LAT,LON --to LAT,LON [--via LAT,LON]... "
                     "[--speed KMH] [--nmea FILE] [--voice DIR] [--props FILE] [--appdir DIR]\n";
        return 1;
    }
    // Only the replay's own lines on the console, not the engine's log.
    platform::Log_options quiet;
    quiet.console = false;
    platform::configure_log(quiet);
    return greplay::run(options, std::cout, std::cerr) ? 0 : 1;
}
