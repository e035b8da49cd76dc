#pragma once
// The buildings of an extract held packed until the mapper comes to them: a
// few bytes a point and a tag, in chunks that are appended to and never
// moved, where the extract's list of buildings takes many times that room
// (a building's strings, name map and ring are blocks of their own).
#include <functional>
#include <string>
#include <vector>

#include "mapbuild/osm_extract.h"

namespace mapbuild {

class Packed_buildings {
public:
    void add(const std::string& building, const Osm_names& names, const Osm_address& address, const Ring& ring);
    // Each building, in the order added.
    void for_each(const std::function<void(Osm_building&&)>& take) const;
    // The same, each chunk let go once its buildings are handed over: the
    // chunks are blocks of their own (build_memory.h), back with the system
    // at once. Leaves nothing.
    void take_each(const std::function<void(Osm_building&&)>& take);
    bool empty() const { return chunks_.empty(); }

private:
    static void unpack(const std::string& chunk, const std::function<void(Osm_building&&)>& take);

    std::vector<std::string> chunks_;
    std::string record_;  // the record being packed
};

}  // namespace mapbuild
