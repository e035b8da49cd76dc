/*
 * Wraps platform queries as engine strings and sizes: a missing platform type falls back to a
 * fixed generic name, and missing OEM info to an empty string.
 */
#include "navcore/platform_info.h"

#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/system_info.h"

namespace navcore {

String get_platform_type() {
    auto type = platform::system_platform_type();
    return type ? String(type->c_str()) : String("generic-wince");
}

String get_oem_info() {
    auto info = platform::system_oem_info();
    return info ? String(info->c_str()) : String();
}

size_t get_page_size() { return platform::page_size(); }

size_t get_allocation_granularity() { return platform::allocation_granularity(); }

String get_application_directory_string() { return String(platform::app_directory_device().c_str()); }

bool is_regular_file(const char* path) {
    if (!path || !*path) return false;
    struct stat st {};
    // Any path that stat accepts and that is not a directory counts, so device nodes also pass;
    // the path is converted to native form first.
    return stat(platform::to_native_path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace navcore
