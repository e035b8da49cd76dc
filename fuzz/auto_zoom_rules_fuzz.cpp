// The auto-zoom rule files ("custom.scales", "default.scales"), which a
// user may edit by hand: arbitrary bytes as the custom file, read into
// both rules and evaluated over the whole speed range. Whatever the file,
// loading falls back as it must, every evaluation ends with a number and
// nothing crashes.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"

namespace {

// A folder of the run's own, removed at exit.
struct Folder {
    std::string path;
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::string& folder() {
    static const Folder dir{[] {
        platform::Log_options quiet;
        quiet.enabled = false;
        platform::configure_log(quiet);
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("auto-zoom-rules-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }()};
    return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    {
        std::ofstream out(folder() + "/custom.scales", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    zozodi::CNavParamsCalcBezier rules(folder());
    for (int speed = -10; speed <= 320; speed += 7)
        for (bool is3D : {false, true}) {
            const float s = rules.calc_scale(float(speed), is3D);
            if (std::isnan(s)) std::abort();
        }
    return 0;
}
