/*
 * Reports a few host facts from Linux sources: the DMI product name, the page size, and available
 * memory parsed from /proc/meminfo. Missing or unreadable sources give nullopt, and a failed
 * page-size query gives 4096.
 */
#include "platform/system_info.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace platform {
namespace {

std::optional<std::string> read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

}  // namespace

std::optional<std::string> system_platform_type() { return std::nullopt; }

std::optional<std::string> system_oem_info() {
    // Trailing newlines and spaces are trimmed, and a name that is blank after trimming counts as
    // absent.
    auto text = read_text("/sys/class/dmi/id/product_name");
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    if (text->empty()) return std::nullopt;
    return text;
}

size_t page_size() {
    long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

size_t allocation_granularity() { return page_size(); }

// Uses only the first line starting with "MemAvailable:", which must hold a number followed by
// exactly " kB". "MemAvailable:   8000 kB" gives 8192000 bytes, and a byte count that would pass
// UINT64_MAX gives nullopt.
std::optional<uint64_t> parse_meminfo_available(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    for (size_t pos = 0; pos < meminfo.size();) {
        size_t end = meminfo.find('\n', pos);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        uint64_t kib = 0;
        auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kib);
        if (error != std::errc() || rest == line.data()) return std::nullopt;
        std::string_view unit(rest, static_cast<size_t>(line.data() + line.size() - rest));
        if (unit != " kB") return std::nullopt;
        if (kib > UINT64_MAX / 1024) return std::nullopt;
        return kib * 1024;
    }
    return std::nullopt;
}

std::optional<uint64_t> available_physical_memory() {
    auto text = read_text("/proc/meminfo");
    if (!text) return std::nullopt;
    return parse_meminfo_available(*text);
}

}  // namespace platform
