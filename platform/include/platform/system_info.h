#pragma once
// What the system tells about the machine: platform and maker texts, page
// size, free memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The device's platform type ("PocketPC", "SmartPhone", ...). Linux has no
// such query: always empty.
std::optional<std::string> system_platform_type();
// The maker's product text (DMI product name); empty when unknown.
std::optional<std::string> system_oem_info();

size_t page_size();
// Granularity of address-space reservations; the page size on Linux.
size_t allocation_granularity();

// Physical memory available to programs (MemAvailable of /proc/meminfo).
std::optional<uint64_t> available_physical_memory();
// MemAvailable of a /proc/meminfo text, in bytes.
std::optional<uint64_t> parse_meminfo_available(std::string_view meminfo);

}  // namespace platform
