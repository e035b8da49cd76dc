#pragma once
// The machine's memory figures as the device's global memory status gave
// them: physical memory (MemTotal and MemAvailable of /proc/meminfo) and
// the process's virtual address space (its VmSize of /proc/self/status
// against the size of the user address space). Tests install a source of
// their own.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace platform {

struct Memory_status {
    uint64_t total_physical = 0;  // bytes
    uint64_t available_physical = 0;
    uint64_t total_virtual = 0;
    uint64_t available_virtual = 0;
};

// The figures; a field that cannot be read is 0.
Memory_status global_memory_status();
// Null restores the system's own figures.
void set_memory_status_source(std::function<Memory_status()> source);

// A "<key> <number> kB" line of a /proc text, in bytes.
std::optional<uint64_t> parse_proc_kib_field(std::string_view text, std::string_view key);

}  // namespace platform
