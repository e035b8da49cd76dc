/*
 * Reads the Liechtenstein OpenStreetMap extract, maps it with default options and builds one
 * database image in memory. A pager serves that image under any name through memory_file_factory,
 * and the image is opened as "liechtenstein.ndb" and registered with a new dataset. The static
 * initializer runs once per program; when the extract file is absent it yields null.
 */
#pragma once
// The Liechtenstein map built by the map writer from the OpenStreetMap
// extract, in memory and registered with a dataset, once per benchmark
// program; null when the extract is absent.
#include <filesystem>
#include <memory>
#include <string>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/osm_reader.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/store_pager.h"

namespace navbench {

// Holds the byte image alongside the pager and dataset that read it, so all three live as long as
// the map.
struct Liechtenstein_map {
    std::shared_ptr<std::string> bytes;
    navcore::Shared_ptr<navcore::Store2_pager> pager;
    navcore::Shared_ptr<navcore::Global_dataset> dataset;
    // The slot that pager->open returned and that was registered with the dataset.
    uint32_t slot = 0;
};

// NAV_OSM_DIR comes from the build; the extract's file name is fixed.
inline std::string liechtenstein_osm_file() { return std::string(NAV_OSM_DIR) + "/liechtenstein-2013-08-03.osm.pbf"; }

inline Liechtenstein_map* liechtenstein_map() {
    // This runs once. A missing extract leaves the pointer null for the rest of the program, and
    // the lookup is not retried on later calls.
    static std::unique_ptr<Liechtenstein_map> map = []() -> std::unique_ptr<Liechtenstein_map> {
        if (!std::filesystem::exists(liechtenstein_osm_file())) return nullptr;
        auto m = std::make_unique<Liechtenstein_map>();
        mapbuild::Map_summary summary;
        mapbuild::Osm_extract extract = mapbuild::read_osm_file(liechtenstein_osm_file());
        m->bytes = std::make_shared<std::string>(
            mapbuild::build_database(mapbuild::map_osm_extract(extract, {}, summary)).image.bytes());
        m->pager.reset(new navcore::Store2_pager(
            navcore::Store2_pager::Options{mapbuild::memory_file_factory(m->bytes), nullptr}));
        m->dataset.reset(new navcore::Global_dataset(m->pager));
        m->slot = m->pager->open("liechtenstein.ndb", false);
        m->dataset->register_db(m->slot);
        return m;
    }();
    return map.get();
}

}  // namespace navbench
