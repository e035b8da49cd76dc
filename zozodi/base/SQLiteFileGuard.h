#pragma once
// How SQLite reaches the files of the program: the same rules as every other
// open by name (platform/regular_file.h), applied inside SQLite's own Unix
// layer so that they also hold when a name changes between the program's
// check and SQLite's open.
//
// - Names are resolved by platform::resolve_file_path instead of SQLite's
//   own resolution, which recursed once per symbolic link with a 4 KiB
//   buffer (a database named by a link to itself overflowed every thread
//   stack below about a megabyte). A loop of links or a link to nothing
//   cannot be opened.
// - Every open adds O_NONBLOCK and looks at what it opened: a FIFO, a
//   socket or a device is closed again at once (SQLite then reports that it
//   cannot open the file), so no open waits for another process. Folders
//   (SQLite syncs its journals' folder) and the two devices SQLite itself
//   reads (/dev/urandom, /dev/null) pass.
//
// The guard is SQLite's default file system from the first call on;
// CSQLiteDB and the bookmark import call it before they open anything.
namespace zozodi {

void install_sqlite_file_guard();

}  // namespace zozodi
