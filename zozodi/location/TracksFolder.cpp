/*
 * Finds or makes the tracks folder, names log files after a local time, and reads the clock once
 * for both UTC and local time. When the folder cannot be had, the cause is logged and the path is
 * empty.
 */
#include "zozodi/location/TracksFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/log.h"
#include "zozodi/base/FileSystem.h"

namespace zozodi {

CPath prepareTracksFolder() {
    CPath folder = getAppDirectory();
    folder.append(CString("tracks"));
    if (is_directory(folder) || create_private_directory(folder)) return folder;
    // Saved before lstat and logging can overwrite errno.
    const int error = errno;
    // A file of that name may be the user's: it is kept as it is.
    struct stat st {};
    const std::string native = native_path(folder);
    // lstat does not follow links, so a dangling link is reported as a link. When lstat itself
    // fails, the saved error is logged instead.
    const char* what = ::lstat(native.c_str(), &st) != 0 ? nullptr
                       : S_ISLNK(st.st_mode)             ? "a symbolic link to no folder"
                       : S_ISREG(st.st_mode)             ? "a file"
                                                         : "not a folder";
    if (what)
        platform::log_printf("tracks: %s is %s and is left as it is; no track, GPX or NMEA log is written",
                             native.c_str(), what);
    else
        platform::log_printf("tracks: %s cannot be made (%s); no track, GPX or NMEA log is written", native.c_str(),
                             std::strerror(error));
    return CPath();
}

CString trackFileName(const CDateTime& local, const char* extension) {
    CString name;
    // The fields are zero-padded, so the names sort in time order.
    name.format("wayfindorix_%04d-%02d-%02d_%02d%02d%02d.%s", local.year, local.month, local.day, local.hour,
                local.minute, local.second, extension);
    return name;
}

TrackTimes TrackTimes::now() {
    // Both from one reading, so that they name the same second.
    const int64_t seconds = platform::unix_time_ms() / 1000;
    // Local time is the same second shifted by the offset that applies at that instant.
    return {CDateTime::fromUnixTime(seconds),
            CDateTime::fromUnixTime(seconds + platform::local_offset_seconds(seconds))};
}

}  // namespace zozodi
