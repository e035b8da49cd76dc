// Arbitrary bytes as the node pages of a search tree, searched with every
// extension and operator: a damaged tree may only end the search with an
// error code or an engine exception, never read outside a page, loop, or
// leave a page pinned.
//
// Input: one selector byte (extension and operator), then the pages: the
// first goes to the root page 2, the next ones to pages 8, 9, ...
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "mapbuild/db_image.h"
#include "mapbuild/memory_file.h"
#include "navcore/store2/gist/bt_ext.h"
#include "navcore/store2/gist/gist_index.h"
#include "navcore/store2/gist/rt_ext.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace {

std::unique_ptr<navcore::Gist_query> make_query(std::uint8_t selector) {
    std::uint32_t ext = selector % 5u;
    if (ext >= 2) {
        auto op = navcore::Bt_query::Operator(selector / 5 % 7);
        if (ext == 4) return std::make_unique<navcore::Bt_query>(navcore::Bt_query::prefix("ab"));
        std::vector<std::uint8_t> lower =
            ext == 2 ? navcore::Bt_query::int_key(100) : navcore::Bt_query::int64_key(100);
        std::vector<std::uint8_t> upper =
            ext == 2 ? navcore::Bt_query::int_key(5000) : navcore::Bt_query::int64_key(5000);
        return std::make_unique<navcore::Bt_query>(op, lower, upper);
    }
    int op = selector / 5 % 9;
    if (selector & 0x80)
        return std::make_unique<navcore::Rt_query>(op, navcore::Rt_query::point_argument,
                                                   navcore::Key_buffer::point({10, 20}));
    return std::make_unique<navcore::Rt_query>(op, navcore::Rt_query::rect_argument,
                                               navcore::Key_buffer::rect({0, 100, 0, 100}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        platform::Log_options options;
        options.enabled = false;
        platform::configure_log(options);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const std::uint32_t page_size = navcore::Gist_node_format::page_size;
    mapbuild::Db_image image = mapbuild::make_metadata_db("{}", page_size);
    for (std::size_t at = 1, n = 0; at < size && n < 8; at += page_size, ++n) {
        std::uint32_t index = n == 0 ? 2 : std::uint32_t(7 + n);
        std::uint8_t* page = image.page(index);
        std::memcpy(page, data + at, std::min<std::size_t>(page_size, size - at));
        image.set_page_kind(index, navcore::Store2_page::tag_tree_node);
    }
    auto bytes = std::make_shared<std::string>(image.bytes());
    navcore::Store2_pager pager(navcore::Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr});
    std::uint32_t db = pager.open("fuzz.ndb", false);

    std::unique_ptr<navcore::Gist_query> query = make_query(data[0]);
    navcore::Gist_index index(&pager);
    index.open("", 2, navcore::gist_ext_by_id(data[0] % 5u));
    index.set_db(db);
    try {
        navcore::Gist_cursor cursor;
        navcore::Gist_rc rc = index.fetch_init(cursor, *query);
        for (int results = 0; rc == navcore::RCOK; ++results) {
            if (results > 1000000) std::abort();  // a search that does not end
            const std::uint8_t *key, *value;
            std::uint32_t klen, dlen;
            bool eof = false;
            rc = index.fetch_buf(cursor, key, klen, value, dlen, eof);
            if (eof) break;
            if (rc == navcore::RCOK) {
                volatile std::uint8_t touch = klen ? key[klen - 1] : 0;
                touch = dlen ? value[dlen - 1] : touch;
                (void)touch;
            }
        }
    } catch (const std::exception&) {
        // References to pages the file lacks fail in the pager.
    }
    index.unpin_pages();
    if (pager.pin_count() != 0) std::abort();
    return 0;
}
