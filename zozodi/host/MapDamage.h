#pragma once
// A map found damaged while it is in use: a page that fails its checksum or
// lies beyond the end of a cut file, read by the renderer, the GPS thread or
// a screen long after the map opened. The map is refused as a failed opening
// is: every map closes, the map-opening screen shows the failure (and then
// the list), and the map is no longer the one every start opens. The
// program runs on.
#include "zozodi/base/CString.h"

namespace navcore {
class E_store_db_error;
}

namespace zozodi {

// At the program's start: installs the handler through which the threads
// that read maps report damage (zozodi/base/CrashReport.h).
void install_damaged_map_handling();

// What the handler does, from any thread: the first report of a map in use
// is taken up on the main thread (the maps close, the map-opening screen
// comes up); reports that follow it before that are only logged. False
// when there is no main thread to take it up.
bool refuse_damaged_map(const navcore::E_store_db_error& error);

// The failure the map-opening screen is to show at its next check, taken
// once (main thread).
struct MapFailure {
    CString path;
    CString caption;
    CString text;
};
bool take_map_failure(MapFailure& out);

}  // namespace zozodi
