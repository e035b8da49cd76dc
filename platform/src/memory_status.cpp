/*
 * Answers memory questions from a function installed at run time or, when none is, from the
 * kernel's /proc files. Physical figures come from /proc/meminfo; the virtual ones come from the
 * process's VmSize measured against a fixed 2^47-byte address space.
 */
#include "platform/memory_status.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace platform {
namespace {

// x86-64 and AArch64 user address spaces hold 2^47 bytes.
constexpr uint64_t user_address_space = uint64_t(1) << 47;

std::mutex& source_mutex() {
    static std::mutex m;
    return m;
}

std::function<Memory_status()>& source() {
    static std::function<Memory_status()> s;
    return s;
}

// An unreadable file gives an empty string, which every field lookup then reports as absent.
std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Memory_status system_memory_status() {
    Memory_status status;
    const std::string meminfo = read_text("/proc/meminfo");
    // A missing or malformed field counts as 0 bytes.
    status.total_physical = parse_proc_kib_field(meminfo, "MemTotal:").value_or(0);
    status.available_physical = parse_proc_kib_field(meminfo, "MemAvailable:").value_or(0);
    const uint64_t used_virtual = parse_proc_kib_field(read_text("/proc/self/status"), "VmSize:").value_or(0);
    status.total_virtual = user_address_space;
    // Free virtual space is the address space less the mapped size, floored at 0.
    status.available_virtual = used_virtual < user_address_space ? user_address_space - used_virtual : 0;
    return status;
}

}  // namespace

// Only the first line starting with key is examined: after spaces or tabs it must hold a decimal
// number followed by exactly " kB", or the result is empty. E.g. "MemTotal:   2048 kB" gives
// 2,097,152 bytes; a KiB count above UINT64_MAX/1024 also gives empty.
std::optional<uint64_t> parse_proc_kib_field(std::string_view text, std::string_view key) {
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        uint64_t kib = 0;
        auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kib);
        if (error != std::errc() || rest == line.data()) return std::nullopt;
        if (std::string_view(rest, static_cast<size_t>(line.data() + line.size() - rest)) != " kB") return std::nullopt;
        if (kib > UINT64_MAX / 1024) return std::nullopt;
        return kib * 1024;
    }
    return std::nullopt;
}

Memory_status global_memory_status() {
    // The source is copied under the lock and called after the lock is released, so a slow source
    // does not block other callers and may itself install a new source.
    std::function<Memory_status()> installed;
    {
        std::lock_guard<std::mutex> guard(source_mutex());
        installed = source();
    }
    return installed ? installed() : system_memory_status();
}

void set_memory_status_source(std::function<Memory_status()> s) {
    std::lock_guard<std::mutex> guard(source_mutex());
    source() = std::move(s);
}

}  // namespace platform
