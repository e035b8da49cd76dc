#include "zozodi/location/TracksFolder.h"

#include "platform/clock.h"
#include "zozodi/base/FileSystem.h"

namespace zozodi {

CPath prepareTracksFolder() {
    CPath folder = getAppDirectory();
    folder.append(CString("tracks"));
    if (!is_directory(folder)) {
        if (file_exists(folder)) delete_file(folder);
        create_directory(folder);
    }
    return folder;
}

CString trackFileName(const CDateTime& local, const char* extension) {
    CString name;
    name.format("wayfindorix_%04d-%02d-%02d_%02d%02d%02d.%s", local.year, local.month, local.day, local.hour,
                local.minute, local.second, extension);
    return name;
}

TrackTimes TrackTimes::now() {
    // Both from one reading, so that they name the same second.
    const int64_t seconds = platform::unix_time_ms() / 1000;
    return {CDateTime::fromUnixTime(seconds),
            CDateTime::fromUnixTime(seconds + platform::local_offset_seconds(seconds))};
}

}  // namespace zozodi
