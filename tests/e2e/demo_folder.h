#pragma once
// What the demo's end-to-end tests share: a copy of the build's demo folder
// with its log in a file, waiting for a log line, and the pictures the
// program and the X server give back (the socket's PNG screenshots, xwd
// window dumps).
#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/command_run.h"
#include "support/temp_dir.h"

namespace demotest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB

    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

inline std::optional<Picture> readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return std::nullopt;
    Picture p{int(image.width), int(image.height), {}};
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        p.rgb.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    return p;
}

inline uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// An X window dump: a big-endian header of 25 words and the window name,
// the colour table (12 bytes an entry), then the rows; only 32-bit
// TrueColor dumps are read.
inline std::optional<Picture> readXwd(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 100) return std::nullopt;
    const uint32_t headerSize = be32(b, 0), width = be32(b, 16), height = be32(b, 20), byteOrder = be32(b, 28);
    const uint32_t bpp = be32(b, 44), bytesPerLine = be32(b, 48);
    const uint32_t redMask = be32(b, 56), greenMask = be32(b, 60), blueMask = be32(b, 64), colours = be32(b, 76);
    if (bpp != 32 || redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF) return std::nullopt;
    const size_t data = size_t(headerSize) + size_t(colours) * 12;
    if (b.size() < data + size_t(bytesPerLine) * height) return std::nullopt;
    Picture image{int(width), int(height), {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &b[data + y * bytesPerLine + x * 4];
            const uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                                              : (uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
            image.rgb.push_back(v & 0xFFFFFF);
        }
    return image;
}

// The largest difference of one colour channel.
inline int channelDiff(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

inline bool waitForLog(const fs::path& log, const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (navtest::read_text(log).find(text) != std::string::npos) return true;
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
    dir.write("demo/developer.props", R"({"Usage": "Developer props", "Enable logging": true,
        "Enable file log": true, "Enable console log": false, "Log flush period": 50})");
    return folder;
}

inline const char* const mapRootLine = "changeRoot(zozodi.root.navcore,null) end";

}  // namespace demotest
