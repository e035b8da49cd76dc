#pragma once
// The one-time import of the previous version's bookmarks: the SQLite file
// "waypoints.wpa" (tables POI_LIST_TBL and POI_LIST_STRINGS_TBL) is copied
// into "bmmain" of the bookmark database, and the old file then moves into
// the folder "backup" beside it.
//
// The old file is only read. Everything that goes into the bookmark
// database goes in one transaction, so an import either lands whole or
// leaves both files as they were; rows without a name or a numeric
// position are skipped and counted. A marker row in "bmimport" (the old
// file's name, size and modification time) is written with the rows, so
// a file that could not be moved away is never imported twice.
//
// An old file that is no regular file (a FIFO, a folder, a device, a link
// to nothing or a loop of links) is refused, and so is a bookmark database
// of that kind. Reading the old file is bounded in time and rows: its
// tables may be views that never end. A refused file stays where it is
// for another try.
#include <chrono>
#include <cstdint>

#include "zozodi/base/CString.h"

namespace zozodi {

struct BookmarkImportLimits {
    // Far above any file the previous version wrote: it kept some thousand
    // bookmarks, read in well under a second.
    int64_t rows = 1000000;
    std::chrono::milliseconds time{5000};
};

// Both paths below the program folder unless absolute. True when there
// was nothing to import or the import committed (also when the old file
// could not be moved afterwards); false when it failed.
bool ImportBookmarkWF3(const CString& oldFile, const CString& newDatabase, const BookmarkImportLimits& limits = {});

}  // namespace zozodi
