#pragma once
// Decoded map blocks: the compact, read-only records the renderer draws
// from, built once per block page into the block's own memory region
// (map_block_arena.h). This is the 64-bit layout of the records; the
// renderer reads them field by field. docs/map-format.md describes it.
//
//   Map_block            the block: rectangle, path list in page order
//   Block_path_base      what every path record starts with
//   Block_path           kinds 1 and 2: box and part list
//   Block_path_point     kind 3: the point
//   Block_path_segment   a part of a kind 1 path
//   Block_network_segment a part of a kind 2 path, with its attributes
//   Block_path_hier_link one name of a path with the path's hierarchy link
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "navcore/cache_manager.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/map_block_arena.h"
#include "navcore/store2/map_rect.h"
#include "navcore/store2/obj_id.h"
#include "navcore/store2/page_id.h"

namespace navcore {

// A list of record pointers in one word: bits 0-1 give its shape, 0 empty,
// 1 one record (pointer | 1), 2 a chain of nodes (node | 2). Records and
// nodes are at least 4-aligned.
class Compressed_ptr_slist {
public:
    struct Node {
        Node* next;
        const void* item;
    };

    bool empty() const { return word_ == 0; }
    // Puts the pointer first.
    void push_front(const void* item, Map_block_memory_region& region);
    // Reverses a chain (the decoder adds in front).
    void reverse();

    template <class T, class F>
    void for_each(F&& f) const {
        if ((word_ & 3) == 1) {
            f(static_cast<const T*>(reinterpret_cast<const void*>(word_ & ~uintptr_t(3))));
        } else if ((word_ & 3) == 2) {
            for (const Node* n = reinterpret_cast<const Node*>(word_ & ~uintptr_t(3)); n; n = n->next)
                f(static_cast<const T*>(n->item));
        }
    }
    size_t size() const {
        size_t n = 0;
        for_each<void>([&](const void*) { ++n; });
        return n;
    }

private:
    uintptr_t word_ = 0;
};

struct Block_path_base {
    // bits 0-12 the low 13 bits of the record's page offset, 13-14 kind,
    // 16-19 level of its hierarchy link (at most 15), 20-31 the dataset-wide
    // layer index (low 12 bits).
    uint32_t header = 0;
    const Block_path_base* next = nullptr;  // in page order; null at the end
    Compressed_ptr_slist names;             // of Block_path_hier_link

    uint32_t kind() const { return header >> 13 & 3; }
    uint32_t level() const { return header >> 16 & 0xF; }
    uint32_t layer_index() const { return header >> 20; }
};

struct Block_path : Block_path_base {
    Map_rect box = Map_rect::empty_box();  // of its points
    Compressed_ptr_slist parts;            // Block_path_segment or Block_network_segment, page order
};

struct Block_path_point : Block_path_base {
    int32_t x = 0;
    int32_t y = 0;
};

// 4 bytes and the points: bits 0-3 segment kind, bits 4-31 point count.
struct Block_path_segment {
    uint32_t kind_count;

    uint32_t kind() const { return kind_count & 0xF; }
    uint32_t point_count() const { return kind_count >> 4; }
    const Map_point* points() const { return reinterpret_cast<const Map_point*>(this + 1); }
    Map_point* points() { return reinterpret_cast<Map_point*>(this + 1); }
};

// 32 bytes and the points.
struct Block_network_segment {
    uint32_t kind_count;
    uint32_t link_a_forward;   // bits 0-23 link a (-1: 0xFFFFFF), 24-31 forward value
    uint32_t link_b_backward;  // bits 0-23 link b, 24-31 backward value
    uint32_t word3;            // bits 0-13, 14-27 all ones; 28-30 attribute bits 0-2
    uint32_t word4;            // bits 3-15 attribute bits 21-33; 16-19 bits 12-15; 20-23 bits 17-20; 24-27 bits 8-11
    uint16_t value_pair[2];
    uint64_t network_id;       // relative to the block's base

    uint32_t kind() const { return kind_count & 0xF; }
    uint32_t point_count() const { return kind_count >> 4; }
    const Map_point* points() const { return reinterpret_cast<const Map_point*>(this + 1); }
    Map_point* points() { return reinterpret_cast<Map_point*>(this + 1); }
};
static_assert(sizeof(Block_network_segment) == 32);

// 40 bytes and the tags.
struct Block_path_hier_link {
    // bits 0-1 name number a, 10-12 name number b, 13-15 link roles, 16-31
    // tag count
    uint32_t header;
    const char* text;  // UTF-8, zero-terminated; null without a name
    obj_id language;
    obj_id name_class;
    obj_id hier_obj;

    uint32_t name_kind() const { return header & 3; }
    uint32_t roles() const { return header >> 13 & 7; }
    uint32_t tag_count() const { return header >> 16; }
    const obj_id* tags() const { return reinterpret_cast<const obj_id*>(this + 1); }
    obj_id* tags() { return reinterpret_cast<obj_id*>(this + 1); }
};
static_assert(sizeof(Block_path_hier_link) == 40);

class Map_block_cache;

class Map_block final : public Managed_buffer {
public:
    Map_block(Page_id page, Shared_ptr<Map_block_arena_pool> arena_pool)
        : pool(std::move(arena_pool)), page_id(page), region(new Map_block_memory_region(*pool)) {}

    size_t size() const override { return region->size(); }

    // Kept before the region: a block may outlive its cache in the cache
    // manager's queue, and its region gives its pages back to the pool.
    Shared_ptr<Map_block_arena_pool> pool;
    Page_id page_id;
    std::atomic<int> ref_count{1};
    uint32_t last_use = 0;
    Shared_ptr<Map_block_memory_region> region;
    Map_rect box;
    // Network ids of the block's road segments are relative to this (the
    // page's edge id base).
    uint64_t network_id_base = 0;
    const Block_path_base* paths = nullptr;  // page order
};

class Obj_id_translator;
class Store2_pager;

// Decodes the pinned map-block page into a new block.
Shared_ptr<Map_block> decode_map_block(Store2_pager& pager, Page_id page, const uint8_t* data,
                                       const Shared_ptr<Map_block_arena_pool>& pool,
                                       const Obj_id_translator& translator);

}  // namespace navcore
