#pragma once
// The product properties: the engine's configuration of map display and of a
// few engine-wide choices, read from "default.props". Four settings trees;
// every node may have children of its own kind, which start with their
// parent's settings and override what their part of the file sets. Nodes
// and values live in the props arena and are never freed one by one.
//
// The record has no lock: it is filled before any map is open, and after
// that readers take their own copies of what they change (the display
// trees, copy_display_trees) or only read.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "navcore/heap_allocator.h"
#include "navcore/render/display_mode_packet.h"
#include "navcore/render/layer_settings.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/system_settings.h"

namespace navcore {

class Product_props {
public:
    // Empty child list and four roots with their defaults.
    Product_props();
    Product_props(const Product_props&) = delete;
    Product_props& operator=(const Product_props&) = delete;

    // Back to defaults (the old nodes stay in the arena); the load count
    // stays.
    void reset();

    // Reads of the file so far, failed ones included. A holder of copies of
    // the display trees compares it with the count its copy was taken at.
    uint32_t load_count() const { return load_count_.load(std::memory_order_acquire); }
    void count_load() { load_count_.fetch_add(1, std::memory_order_acq_rel); }

    std::vector<Product_props*, Heap_allocator<Product_props*>> children;  // child records, in the arena
    System_settings system;
    Ld_packet layer_display;
    Display_mode_packet display_mode;
    Layer_settings layer_settings;

private:
    std::atomic<uint32_t> load_count_{0};
};

// A private copy of the two display trees of a record: the same nodes in the
// same order, the same sharing between a node and its ancestors, and values
// of its own, so that first reads and writes through the copy reach neither
// the record nor another copy. Made in an arena of its own, values first
// read through the copy too, and given back with it: renderers come and go
// for the life of the program, and the style may be read again.
struct Display_trees {
    std::unique_ptr<Props_arena> arena;
    Ld_packet* layer_display = nullptr;
    Display_mode_packet* display_mode = nullptr;
    uint32_t load_count = 0;  // the record's load count the copy was taken at
};

Display_trees copy_display_trees(const Product_props& props);

}  // namespace navcore
