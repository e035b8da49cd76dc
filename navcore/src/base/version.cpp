/*
 * Builds the version text from the major and minor numbers, a fixed build name and an architecture
 * label chosen at compile time; the parts are made once, on first use, and shared.
 */
#include "navcore/version.h"

namespace navcore {

namespace {
#if defined(__x86_64__)
constexpr const char* arch = "Linux (x86_64)";
#elif defined(__aarch64__)
constexpr const char* arch = "Linux (aarch64)";
#else
constexpr const char* arch = "Linux";
#endif
}  // namespace

const Version_parts& version_parts() {
    static const Version_parts parts{NAV_VERSION_MAJOR, NAV_VERSION_MINOR, "zozodi", arch};
    return parts;
}

}  // namespace navcore

navcore::String navcore_version_text() {
    const navcore::Version_parts& v = navcore::version_parts();
    return navcore::string_printf("%s.%s build %s (%s)", v.major, v.minor, v.build, v.platform);
}
