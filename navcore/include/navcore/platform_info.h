#pragma once
// Platform values the engine environment and the map store ask for.
#include <cstddef>

#include "navcore/engine_string.h"

namespace navcore {

// The device's platform type; "generic-wince" when the system has none.
String get_platform_type();
// The maker's product text; empty when unknown.
String get_oem_info();
size_t get_page_size();
size_t get_allocation_granularity();
// The program folder, device form.
String get_application_directory_string();
// True when `path` (device form; '/' counts as '\') names an existing file
// that is not a folder.
bool is_regular_file(const char* path);

}  // namespace navcore
