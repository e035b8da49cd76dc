#include "navcore/store2/map_host.h"

#include <atomic>

#include "navcore/env.h"
#include "navcore/named_mutex.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/map_objects.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"

namespace navcore {
namespace {

// Both coordinates in one word, so that readers never see half a move.
std::atomic<uint64_t> current_position{0};
std::atomic<int32_t> map_opened_flag{0};

std::shared_mutex& map_readers() {
    static std::shared_mutex readers;
    return readers;
}

Global_dataset& installed() {
    Shared_ptr<Global_dataset> dataset = install_map_dataset();
    return *dataset;  // the environment keeps it for the run
}

}  // namespace

Shared_ptr<Global_dataset> install_map_dataset() {
    if (Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset) return dataset;
    Env_write_lock lock;
    Env& env = lock.env();
    // Another thread may have installed them while this one waited.
    if (!env.dataset) {
        if (!env.pager) env.pager = Shared_ptr<Store2_pager>(new Store2_pager);
        env.dataset = Shared_ptr<Global_dataset>(new Global_dataset(env.pager));
        // The environment's object caches are the dataset's own.
        env.path_cache = &env.dataset->objects().paths();
        env.hier_obj_cache = &env.dataset->objects().hier_objs();
        env.hier_name_cache = &env.dataset->hier_names();
    }
    // The holder of live traffic, one for the process, published with the
    // dataset so that every thread that sees a dataset sees it too.
    if (!env.jam_table_ref) env.jam_table_ref = Shared_ptr<Jam_table_ref>(new Jam_table_ref);
    return env.dataset;
}

uint32_t open_map_database(const std::string& path) {
    Global_dataset& dataset = installed();
    Store2_pager& pager = dataset.pager();
    Unique_lock lock(navcore_global_mutexes().db_open_close);
    if (pager.is_file_opened(path)) return pager.find_db(path);
    uint32_t slot = pager.open(path, false);
    try {
        dataset.register_db(slot);
    } catch (...) {
        platform::log_printf("open_map_database(%s): registration failed", path.c_str());
        pager.close(slot);
        throw;
    }
    return slot;
}

namespace {

void unregister_and_close(Global_dataset& dataset, uint32_t db_slot) {
    dataset.unregister_db(db_slot);
    // Decoded blocks of the database go before its file does.
    if (Shared_ptr<Map_block_cache> blocks = Env_ref::get().map_block_cache) blocks->drop_db(db_slot);
    dataset.pager().close(db_slot);
}

}  // namespace

void close_map_database(uint32_t db_slot) {
    Global_dataset& dataset = installed();
    Unique_lock lock(navcore_global_mutexes().db_open_close);
    std::unique_lock<std::shared_mutex> no_readers(map_readers());
    unregister_and_close(dataset, db_slot);
}

Map_readers_guard::Map_readers_guard() { map_readers().lock_shared(); }

Map_readers_guard::~Map_readers_guard() { map_readers().unlock_shared(); }

bool close_map_database_unless_in_use(uint32_t db_slot) {
    Global_dataset& dataset = installed();
    Unique_lock lock(navcore_global_mutexes().db_open_close);
    std::unique_lock<std::shared_mutex> no_readers(map_readers(), std::try_to_lock);
    if (!no_readers.owns_lock()) return false;
    // The dataset's trees keep a page pinned while registered: the pins
    // that count are those left after it lets go.
    dataset.unregister_db(db_slot);
    if (Shared_ptr<Map_block_cache> blocks = Env_ref::get().map_block_cache) blocks->drop_db(db_slot);
    if (dataset.pager().close_unless_pinned(db_slot)) return true;
    dataset.register_db(db_slot);
    return false;
}

void close_all_maps(Global_dataset& dataset) {
    Unique_lock lock(navcore_global_mutexes().db_open_close);
    // The pager gives a closed database's page buffers back at once, pinned
    // or not: a client's read in progress would go on in freed memory.
    std::unique_lock<std::shared_mutex> no_readers(map_readers());
    for (uint32_t slot : dataset.pager().opened_dbs()) unregister_and_close(dataset, slot);
}

int32_t map_opened() { return map_opened_flag.load(std::memory_order_acquire); }

int32_t exchange_map_opened(int32_t value) { return map_opened_flag.exchange(value, std::memory_order_acq_rel); }

Map_point current_map_position() {
    uint64_t word = current_position.load(std::memory_order_acquire);
    return {int32_t(uint32_t(word >> 32)), int32_t(uint32_t(word))};
}

void set_current_map_position(Map_point position) {
    current_position.store(uint64_t(uint32_t(position.x)) << 32 | uint32_t(position.y), std::memory_order_release);
}

}  // namespace navcore
