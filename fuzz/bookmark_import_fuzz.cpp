// Arbitrary bytes as the old "waypoints.wpa" and as "bookmarks.db": the
// import and the store open, take a bookmark and save without fault or
// leak, and a destination found damaged is set aside, never deleted.
//
// The first byte chooses what the rest is: 0 the old file, 1 the store,
// 2 both (split in the middle).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/bookmarks/CBookmarks.h"

namespace {

void writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "bookmark-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        platform::set_app_directory(pattern);
        platform::Log_options options;
        options.enabled = false;
        platform::configure_log(options);
        return std::filesystem::path(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const std::filesystem::path& dir = folder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry, ec);

    const int mode = data[0] % 3;
    const uint8_t* rest = data + 1;
    const size_t n = size - 1;
    const bool storeGiven = mode != 0;
    if (mode == 0) writeFile(dir / "waypoints.wpa", rest, n);
    if (mode == 1) writeFile(dir / "bookmarks.db", rest, n);
    if (mode == 2) {
        writeFile(dir / "waypoints.wpa", rest, n / 2);
        writeFile(dir / "bookmarks.db", rest + n / 2, n - n / 2);
    }
    {
        zozodi::CBookmarks store;
        store.open(zozodi::CString("bookmarks.db"));
        for (zozodi::CRefPtr<zozodi::CBookmark> b = store.first(); b; b = zozodi::ref_list_next(b))
            if (b->name().byteSize() == 0) __builtin_trap();
        store.add({47.1f, 9.5f}, zozodi::CString("fuzz"));
        // Once the store could write, nothing is left pending.
        if (store.database().isOpen() && !store.save() && store.database().replacements() > 0) __builtin_trap();
    }
    // A damaged store is moved, never removed: with a store given, its
    // bytes are in place or set aside.
    if (storeGiven) {
        bool found = std::filesystem::exists(dir / "bookmarks.db");
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            found |= entry.path().filename().string().rfind("bookmarks.db_corrupt_", 0) == 0;
        if (!found) __builtin_trap();
    }
    return 0;
}
