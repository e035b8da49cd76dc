#include "zozodi/bookmarks/TrackListLock.h"

namespace zozodi {

std::mutex& track_list_lock() {
    // Never destroyed: tracks held by static owners may be read during exit.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

}  // namespace zozodi
