#pragma once
// What the demo's end-to-end tests share: a copy of the build's demo folder
// with its log in a file, waiting for a log line, and the pictures the
// program and the X server give back (the socket's PNG screenshots, xwd
// window dumps).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/command_run.h"
#include "support/png_picture.h"
#include "support/slowness.h"
#include "support/temp_dir.h"
#include "support/xwd_picture.h"

namespace demotest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Picture = navtest::RgbPicture;
using navtest::channel_diff;
using navtest::read_png;

inline bool waitForLog(const fs::path& log, const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + navtest::patient(limit);
    while (std::chrono::steady_clock::now() < until) {
        if (navtest::read_text(log).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// How often `text` stands in the log; a log line that repeats (a screen
// entered again) is waited for by its count.
inline size_t logCount(const fs::path& log, const std::string& text) {
    const std::string all = navtest::read_text(log);
    size_t n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
    return n;
}

inline bool waitForLogCount(const fs::path& log, const std::string& text, size_t count, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + navtest::patient(limit);
    while (std::chrono::steady_clock::now() < until) {
        if (logCount(log, text) >= count) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// A copy of the build's demo folder below `dir`, as a user would run it,
// with its log in a file; its path.
inline fs::path copyDemoFolder(const navtest::TempDir& dir) {
    const fs::path demo = fs::path(NAV_BINARY_DIR) / "apps";
    const fs::path folder = dir.path() / "demo";
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(demo)) {
        const std::string name = entry.path().filename().string();
        if (name == "zozodi" || name.rfind("zozodi.", 0) == 0 || name == "CMakeFiles" || name == "screenshots" ||
            name == "developer.props" || entry.path().extension() == ".cmake")
            continue;
        fs::copy(entry.path(), folder / name, fs::copy_options::recursive);
    }
    // No start-up wizard: the window tests drive the screens behind it.
    dir.write("demo/developer.props", R"({"Usage": "Developer props", "Enable logging": true,
        "Enable file log": true, "Enable console log": false, "Log flush period": 50,
        "Enable start-up wizard": false})");
    return folder;
}

inline const char* const mapRootLine = "changeRoot(zozodi.root.navcore,null) end";

}  // namespace demotest
