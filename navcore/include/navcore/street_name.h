#pragma once
// The name of a street as guidance shows it: of a map path's names, those
// of class 0 (else class 1) in the language of the product property
// "Language" (else "Fallback language", else the last of the class), in
// the short form. Empty for 0, for an id that names no path of the open
// maps, and for a path without such a name. Reads through the calling
// thread's dataset.
#include "navcore/engine_string.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

struct Map_path;
struct Map_name;

String street_name(obj_id path_id);

// The name of `path` that guidance shows, chosen as above and not yet
// formatted; null when it has none.
const Map_name* guidance_road_name(const Map_path& path);

}  // namespace navcore
