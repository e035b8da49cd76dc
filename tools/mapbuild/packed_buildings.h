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
    bool empty() const { return chunks_.empty(); }

private:
    std::vector<std::string> chunks_;
    std::string record_;  // the record being packed
};

}  // namespace mapbuild
