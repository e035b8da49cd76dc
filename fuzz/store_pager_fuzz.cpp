// Arbitrary bytes opened as a map database, then every page pinned: a bad
// file may only fail with an exception, never read outside a buffer, loop
// or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "mapbuild/memory_file.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        platform::Log_options options;
        options.enabled = false;
        platform::configure_log(options);
        return true;
    }();
    (void)quiet;
    auto bytes = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
    navcore::Store2_pager pager(navcore::Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr});
    uint32_t db;
    try {
        db = pager.open("fuzz.ndb", false);
    } catch (const std::exception&) {
        return 0;
    }
    uint32_t pages = pager.page_count(db);
    for (uint32_t index = 1; index <= pages; ++index) {
        navcore::Page_id page = navcore::make_page_id(db, index);
        try {
            volatile uint8_t first = pager.pin_page(page)[0];
            (void)first;
            pager.unpin_page(page, index % 2 == 0, 0);
        } catch (const std::exception&) {
        }
    }
    // Cached pages come back through the cache.
    for (uint32_t index = 1; index <= pages; ++index) {
        navcore::Page_id page = navcore::make_page_id(db, index);
        try {
            pager.pin_page(page);
            pager.unpin_page(page, true, 0);
        } catch (const std::exception&) {
        }
    }
    pager.metadata(db);
    pager.close(db);
    return 0;
}
