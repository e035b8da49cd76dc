#pragma once
// The typed object caches and their front doors. An object is read from the
// store on first use and kept, at the same address, until its database is
// unregistered (or the cache goes), so callers hold plain references
// without a lock. Nothing of a database may be in use when it is closed:
// its pinned pages go then too.
//
// A read that fails is not cached: the entry is dropped and the caller gets
// E_store_db_error (or the exception the read raised), so that a later get
// tries again rather than handing out half an object. Callers that walk
// many objects skip a damaged one with a log line.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <type_traits>
#include <unordered_map>

#include "navcore/errors.h"
#include "navcore/named_mutex.h"
#include "navcore/store2/map_hier_obj.h"
#include "navcore/store2/map_path.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/obj_id_translator.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace navcore {

// T has a static bool read(const Map_obj_context&, obj_id, T&) and a size
// estimate for the log.
template <class T>
class Map_obj_cache {
public:
    explicit Map_obj_cache(Map_obj_context context) : context_(context) {}
    Map_obj_cache(const Map_obj_cache&) = delete;
    Map_obj_cache& operator=(const Map_obj_cache&) = delete;

    const T& get(obj_id id);
    // Forgets the objects of database `db_slot`; how many there were.
    size_t drop_db(uint32_t db_slot);
    size_t size() {
        Unique_lock lock(mutex_);
        return items_.size();
    }
    // Calls f(const T&) for every cached object, under the cache's mutex.
    template <class F>
    void for_each(F&& f) {
        Unique_lock lock(mutex_);
        for (const auto& [id, entry] : items_) f(entry.object);
    }

private:
    struct Entry {
        uint32_t last_use = 0;
        T object;
    };

    static size_t estimate(const Map_path& path) { return path.size_estimate(); }
    static size_t estimate(const Map_hier_obj& object) { return object.size_estimate + 4; }
    [[noreturn]] void read_failed(obj_id id);

    Map_obj_context context_;
    Named_mutex mutex_{"Map_obj_cache<>::mutex"};
    std::unordered_map<obj_id, Entry, Obj_id_hash> items_;
    uint64_t total_size_ = 0;
};

// The path and hierarchy-object caches over one pager.
class Map_objects {
public:
    explicit Map_objects(Store2_pager& pager,
                         const Obj_id_translator& translator = Identity_obj_id_translator::instance())
        : paths_({&pager, &translator}), hier_objs_({&pager, &translator}) {}

    // Fails "obj_type(path_id) == o_path" for another kind of id.
    const Map_path& get_path(obj_id path_id);
    // Fails "obj_type(hier_obj_id) == o_hier_obj" for another kind of id.
    const Map_hier_obj& get_hier_obj(obj_id hier_obj_id);
    // The item of its hierarchy object; fails "obj_type(item_id) ==
    // o_hier_obj_item", and an assertion for an index beyond the items.
    const Map_hier_obj_item& get_hier_obj_item(obj_id item_id);

    // Forgets every path and hierarchy object of database `db_slot`, so
    // that its ids are not answered once it is closed; how many there were.
    size_t drop_db(uint32_t db_slot) { return paths_.drop_db(db_slot) + hier_objs_.drop_db(db_slot); }

    Map_obj_cache<Map_path>& paths() { return paths_; }
    Map_obj_cache<Map_hier_obj>& hier_objs() { return hier_objs_; }

private:
    Map_obj_cache<Map_path> paths_;
    Map_obj_cache<Map_hier_obj> hier_objs_;
};

// Implementation.

[[noreturn]] void map_obj_read_failed(const Map_obj_context& context, const char* kind, obj_id id);

template <class T>
void Map_obj_cache<T>::read_failed(obj_id id) {
    map_obj_read_failed(context_, std::is_same_v<T, Map_path> ? "path" : "hierarchy object", id);
}

template <class T>
const T& Map_obj_cache<T>::get(obj_id id) {
    Unique_lock lock(mutex_);
    uint32_t now = uint32_t(platform::tick_count_ms());
    auto it = items_.find(id);
    if (it != items_.end()) {
        it->second.last_use = now;
        return it->second.object;
    }
    it = items_.try_emplace(id).first;
    it->second.last_use = now;
    bool ok = false;
    try {
        ok = T::read(context_, id, it->second.object);
    } catch (...) {
        items_.erase(it);
        throw;
    }
    if (!ok) {
        items_.erase(it);
        read_failed(id);
    }
    total_size_ += estimate(it->second.object);
    if (items_.size() % 256 == 0)
        platform::log_printf("T_cache::get(): new item; total %d items occupying %d KB", int(items_.size()),
                             int(total_size_ / 1024));
    return it->second.object;
}

template <class T>
size_t Map_obj_cache<T>::drop_db(uint32_t db_slot) {
    Unique_lock lock(mutex_);
    size_t dropped = 0;
    for (auto it = items_.begin(); it != items_.end();) {
        if (obj_db_slot(it->first) != db_slot) {
            ++it;
            continue;
        }
        total_size_ -= std::min<uint64_t>(total_size_, estimate(it->second.object));
        it = items_.erase(it);
        ++dropped;
    }
    return dropped;
}

}  // namespace navcore
