#pragma once
// The "tracks" folder in the program folder, where the diagnostic logs of
// the location subsystem go: the GPX track dump of the location manager and
// the raw NMEA log of the serial reader. Their files are named after the
// local date and time at which they were created, to the second.
#include <cstdint>

#include "zozodi/base/CDateTime.h"
#include "zozodi/base/CPath.h"

namespace zozodi {

// The folder's path, made when missing (readable by its owner only: the
// files in it are the user's location history). When the name is taken by
// anything but a folder (a file, a FIFO, a link to nothing) nothing there
// is touched: that is logged and the answer is empty, so that nothing is
// written.
CPath prepareTracksFolder();

// "wayfindorix_YYYY-MM-DD_hhmmss.<extension>".
CString trackFileName(const CDateTime& local, const char* extension);

// One instant of the program's clock, as UTC and as local time.
struct TrackTimes {
    CDateTime utc;
    CDateTime local;
    static TrackTimes now();
};

}  // namespace zozodi
