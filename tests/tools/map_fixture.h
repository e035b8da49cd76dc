#pragma once
// A database built by the OpenStreetMap mapping, opened from memory and
// registered, with its hierarchy objects read back through the engine.
#include <string>
#include <vector>

#include "dataset/dataset_fixture.h"
#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "navcore/geo_math.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/obj_id.h"

namespace navtest {

struct Mapped_map {
    mapbuild::Map_summary summary;
    mapbuild::Database_spec spec;
    mapbuild::Built_database built;
    Dataset_fixture f;
    uint32_t slot = 0;
    navcore::Map_objects objects{*f.pager, *f.dataset};

    Mapped_map(const mapbuild::Osm_extract& extract, const mapbuild::Mapping_options& options = {}) {
        spec = mapbuild::map_osm_extract(extract, options, summary);
        built = mapbuild::build_database(spec);
        slot = f.open("osm.ndb", built.image);
        f.dataset->register_db(slot);
    }

    navcore::obj_id hier_id(size_t i) const {
        const mapbuild::Written_place& p = built.written.hier_objs.at(i);
        return navcore::make_hier_obj_id(navcore::make_page_id(slot, p.page_index), p.page_offset);
    }
    const navcore::Map_hier_obj& hier(size_t i) { return objects.get_hier_obj(hier_id(i)); }
    size_t hier_count() const { return built.written.hier_objs.size(); }

    // The first object whose main name is `name`; -1 when none.
    int find(const std::string& name) {
        for (size_t i = 0; i < hier_count(); ++i) {
            const navcore::Map_hier_obj& o = hier(i);
            if (!o.names.empty() && std::string(o.names[0].text.c_str()) == name) return int(i);
        }
        return -1;
    }
    // The layer of a path, by its database layer number.
    std::string layer_of(navcore::obj_id path) const {
        return spec.vocabulary.layers.at(navcore::obj_item_index(path)).name;
    }
    // Main names from the object up to the root.
    std::vector<std::string> chain(navcore::obj_id id) {
        std::vector<std::string> names;
        for (int guard = 0; id && guard < 20; ++guard) {
            const navcore::Map_hier_obj& o = objects.get_hier_obj(id);
            names.push_back(o.names.empty() ? "" : o.names[0].text.c_str());
            id = o.parents.empty() ? 0 : o.parents[0];
        }
        return names;
    }
};

}  // namespace navtest
