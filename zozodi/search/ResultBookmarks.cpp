/*
 * Stores the installed keeper in a function-local atomic pointer, null until set; storing and
 * reading need no lock.
 */
#include "zozodi/search/ResultBookmarks.h"

#include <atomic>

namespace zozodi {

namespace {

std::atomic<IResultBookmarks*>& keeper() {
    static std::atomic<IResultBookmarks*> installed{nullptr};
    return installed;
}

}  // namespace

void set_result_bookmarks(IResultBookmarks* k) { keeper().store(k); }

IResultBookmarks* result_bookmarks() { return keeper().load(); }

}  // namespace zozodi
