#include "zozodi/bookmarks/BookmarkFieldLock.h"

namespace zozodi {

std::mutex& bookmark_field_lock() {
    // Never destroyed: bookmarks held by static owners may be read during exit.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

}  // namespace zozodi
