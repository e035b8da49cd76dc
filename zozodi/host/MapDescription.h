#pragma once
// What the map commands tell of a map: its path, props, extent, the texts
// the catalogue shows and whether it is open and routed on.
#include <cstdint>
#include <string>

#include <json/value.h>

namespace zozodi {

// The description of the open database `id`; `wasOpen` says whether it was
// open before the command that asks.
Json::Value describeMap(uint32_t id, bool wasOpen);

// The description of the map file at `path` that no one has open: the file
// is opened, registered, described and closed again under "db_open_close".
// Descriptions are kept by path, size and modification time, failures too,
// so an unchanged file is opened once (a file opened and closed on every
// call would use up the store's slots). A failure throws the exception of
// the first attempt again (as std::runtime_error with its text).
Json::Value describeClosedMap(const std::string& path);

// Forgets every kept description (tests).
void forgetMapDescriptions();

}  // namespace zozodi
