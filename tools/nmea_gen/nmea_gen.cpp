// nmea-gen [--speed KMH] [--start YYYY-MM-DDTHH:MM:SS] [--only RMC,GGA,...]
//          [--noise SEED] INPUT.json OUTPUT.nm
// Writes a drive along a polyline (or a town plan's "drive") as an NMEA
// stream, one sentence group per second. Everything is checked before the
// output is written: a bad input or option writes nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "nmea_gen/lib/nmea_stream.h"

namespace {

// Prints the reason and the usage line to stderr and returns exit code 2, which main hands
// straight back for any bad option or argument count.
int usage(const std::string& message) {
    std::cerr << "nmea-gen: " << message << "\n"
              << "usage: nmea-gen [--speed KMH] [--start YYYY-MM-DDTHH:MM:SS] [--only RMC,GGA,GSA,GSV] "
                 "[--noise SEED] INPUT.json OUTPUT.nm\n";
    return 2;
}

// Reads the whole file as raw bytes; false when it cannot be opened or the stream ends in a hard
// read error. An empty file gives true and empty text.
bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

// A whole decimal number; false for anything else.
bool parse_number(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    // True only when strtod consumed the whole, non-empty text without a range error, so "12km"
    // and "" both fail.
    return *text && end && *end == '\0' && errno == 0;
}

}  // namespace

int main(int argc, char** argv) {
    nmeagen::Options options;
    std::vector<std::string> files;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Takes the argument after the option and advances i past it, so the loop never reads
            // a value as an option; an option in last place becomes a usage error.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--speed") {
                double speed = 0;
                const std::string v = value();
                // The negated range test also rejects NaN, since any comparison with NaN is false:
                // "0" fails, "1000" passes, "1000.5" fails.
                if (!parse_number(v.c_str(), speed) || !(speed > 0 && speed <= 1000))
                    throw std::invalid_argument("--speed wants km/h in (0, 1000]");
                options.speed_kmh = speed;
            } else if (arg == "--start") {
                options.start_unix_time = nmeagen::parse_start_time(value());
            } else if (arg == "--only") {
                options.types = nmeagen::parse_types(value());
            } else if (arg == "--noise") {
                double seed = 0;
                const std::string v = value();
                // The range check runs before the cast so the cast only sees values that fit; "7"
                // passes, while "7.5" fails because uint32_t(7.5) is 7 and differs.
                if (!parse_number(v.c_str(), seed) || seed < 0 || seed > 4294967295.0 || seed != double(uint32_t(seed)))
                    throw std::invalid_argument("--noise wants a whole number seed");
                options.noise_seed = uint32_t(seed);
            } else if (arg.size() > 1 && arg[0] == '-') {
                throw std::invalid_argument("unknown option " + arg);
            } else {
                files.push_back(arg);
            }
        }
        // Exactly two positional names are wanted, the input first and the output second.
        if (files.size() != 2) throw std::invalid_argument("wants INPUT.json and OUTPUT.nm");
    } catch (const std::invalid_argument& e) {
        return usage(e.what());
    }

    std::string input;
    if (!read_file(files[0], input)) {
        std::cerr << "nmea-gen: cannot read " << files[0] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    std::string stream;
    try {
        const nmeagen::Drive drive = nmeagen::read_drive(input);
        // The sampling speed is --speed when given, else the drive's own speed_kmh; any
        // invalid_argument from reading, sampling or writing is reported against the input and
        // nothing is written.
        stream = nmeagen::write_stream(nmeagen::sample_drive(drive, options.speed_kmh.value_or(drive.speed_kmh)),
                                       options);
    } catch (const std::invalid_argument& e) {
        std::cerr << "nmea-gen: " << files[0] << ": " << e.what() << "\n";
        return 1;
    }
    // Written beside the target and moved into place, so that a failed write
    // leaves no half file under the output's name.
    const std::string partial = files[1] + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(stream.data(), std::streamsize(stream.size()));
        out.close();
        // close flushes, so testing the stream after it catches failed writes and flushes; the
        // partial file is then removed.
        if (!out) {
            std::remove(partial.c_str());
            std::cerr << "nmea-gen: cannot write " << files[1] << "\n";
            return 1;
        }
    }
    // Only a complete file is renamed over the output name; if the rename fails the partial file
    // is removed too.
    if (std::rename(partial.c_str(), files[1].c_str()) != 0) {
        std::remove(partial.c_str());
        std::cerr << "nmea-gen: cannot write " << files[1] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}
