// Arbitrary bytes as the paths area of a map-block page of a small valid
// map, read by the single-path readers of the renderer at offsets the
// input chooses: a damaged record ends its path, and nothing reads outside
// a buffer, overflows, loops or leaves a page pinned.
//
// Input: a byte whose low two bits choose the reader (object highlight
// passes, route highlight) and whose next three bits give the number of
// reads (1 to 8); that many 16-bit little-endian offsets into the paths
// area (from 0x8000 on: the n-th record the writer put on the page); then
// the bytes that overwrite the paths area from its start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "mapbuild/complete_db.h"
#include "mapbuild/memory_file.h"
#include "mapbuild/scene.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/single_path_sink.h"
#include "navcore/store2/db_format.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_block.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace {

using namespace navcore;

const char* const scene = R"({
  "origin": [37.6, 55.75],
  "databases": [{
    "map-id": "fuzz",
    "block-size": 2000,
    "languages": ["ru_RU", "en_US"],
    "layers": [{"name": "road", "type": 2}, {"name": "street"}, {"name": "building"}, {"name": "poi"}],
    "features": [
      {"layer": "street", "line": [[-700, 0], [0, 10], [700, 0]], "names": {"ru_RU": "Ленина", "en_US": "Lenina"}},
      {"layer": "street", "line": [[700, 0], [800, 40]], "names": {"ru_RU": "Ленина", "en_US": "Lenina"}},
      {"highway": "residential", "line": [[0, -700], [10, 0], [0, 700]], "name": "Mira"},
      {"layer": "building", "area": [[50, 50], [90, 50], [90, 80], [50, 80]], "names": {"en_US": "Town hall"}},
      {"layer": "poi", "point": [70, 40], "names": {"en_US": "Pharmacy"}}
    ]
  }]
})";

struct Valid_map {
    std::string image;
    uint32_t page_index = 0;  // the first map-block page
    size_t page_offset = 0;   // of that page in the file
    uint32_t page_size = 0;
    std::vector<uint32_t> record_offsets;  // the paths the writer put on that page
};

const Valid_map& valid_map() {
    static const Valid_map map = [] {
        mapbuild::Built_database built = mapbuild::build_database(mapbuild::read_scene(scene).at(0));
        Valid_map m;
        m.image = built.image.bytes();
        const Db_header_fmt header = Db_header_fmt::decode(reinterpret_cast<const uint8_t*>(m.image.data()));
        m.page_size = header.page_size;
        m.page_index = built.written.block_pages.at(0).at(0);
        m.page_offset = size_t(page_file_offset(header.header_size, header.page_size, m.page_index));
        for (const auto& block : built.written.paths)
            for (const auto& list : block)
                for (const mapbuild::Written_path& path : list)
                    if (path.place.page_index == m.page_index) m.record_offsets.push_back(path.place.page_offset);
        if (m.record_offsets.empty()) std::abort();  // the scene must put paths on its first page
        return m;
    }();
    return map;
}

struct Host {
    std::shared_ptr<std::string> file = std::make_shared<std::string>();
    Shared_ptr<Store2_pager> pager{new Store2_pager(Store2_pager::Options{
        [this](const std::string& path, Engine_file::Mode mode) { return mapbuild::memory_file_factory(file)(path, mode); },
        nullptr})};
    Product_props props;
    std::unique_ptr<Render_manager> rm;
};

void read_paths(const uint8_t* data, size_t size) {
    static Host host;
    if (!host.rm) host.rm = std::make_unique<Render_manager>(&host.props);
    const Valid_map& valid = valid_map();
    std::string image = valid.image;
    uint8_t* page = reinterpret_cast<uint8_t*>(&image[valid.page_offset]);
    const Map_block_page view(page, Store2_page(page).logical_size());
    const uint32_t area_start = Map_block_fmt::list_table_offset + 4 * view.list_count();
    const uint32_t area_size = view.paths_size();
    if (size == 0) return;
    const uint32_t variant = data[0] & 3;
    const uint32_t reads = (data[0] >> 2 & 7) + 1;
    size_t at = 1;
    uint32_t offsets[8] = {};
    for (uint32_t i = 0; i < reads && at + 2 <= size; ++i, at += 2) offsets[i] = data[at] | data[at + 1] << 8;
    std::memcpy(page + area_start, data + at, std::min<size_t>(size - at, area_size));
    store_u32le(page, page_checksum(page, Store2_page(page).logical_size()));
    *host.file = std::move(image);

    uint32_t db = 0;
    try {
        db = host.pager->open("fuzz.ndb", false);
    } catch (const std::exception&) {
        return;
    }
    Render_state& state = host.rm->render_state;
    state.map_rect[0] = state.map_rect[1] = INT32_MIN;
    state.map_rect[2] = state.map_rect[3] = INT32_MAX;
    for (auto& edge : state.viewport_quad_edges) edge = Render_state::Quad_edge{};
    state.style.gs_distance = 2;
    state.current_sink_coll = nullptr;
    {
        Path_reader reader(*host.rm, state, variant == 3 ? Render_path_sink::route_highlight
                                                         : static_cast<Render_path_sink::Variant>(variant % 2));
        reader.pager = host.pager.get();
        for (uint32_t i = 0; i < reads; ++i) {
            const uint32_t offset = offsets[i] >= 0x8000 ? valid.record_offsets[offsets[i] % valid.record_offsets.size()]
                                                         : offsets[i] % (area_size + 8);
            state.reading.path_id = make_path_obj_id(make_page_id(db, valid.page_index), offset, 0);
            try {
                render_path(reader);
            } catch (const std::exception&) {
                // A page the pager refuses (a checksum, a damaged chain)
                // raises the store's error; the render ends with it.
            }
        }
    }
    state.point_buffer.clear();
    state.paths.remove_all();
    host.pager->close(db);
    if (host.pager->pin_count() != 0) std::abort();  // a reader left a page pinned
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Log_options options;
    options.enabled = false;
    platform::configure_log(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    read_paths(data, size);
    return 0;
}
