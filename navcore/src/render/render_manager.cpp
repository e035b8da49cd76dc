#include "navcore/render/render_manager.h"

#include "navcore/cache_manager.h"
#include "navcore/env.h"
#include "navcore/render/resource_manager.h"
#include "platform/clock.h"

namespace navcore {
namespace {

std::unique_ptr<Font_descriptor> builtin_text_style(Font_manager& fonts, uint32_t height, Rgba_colour colour,
                                                    Rgba_colour halo_colour) {
    return std::make_unique<Font_descriptor>(fonts.get_font(builtin_text_font, 0), static_cast<int32_t>(height), colour,
                                             false, false, halo_colour, true, builtin_text_baseline);
}

}  // namespace

Render_manager::Render_manager(Product_props* props)
    : packets_(copy_display_trees(*props)),
      tick_ms(platform::tick_count_ms),
      render_start_tick(static_cast<uint32_t>(platform::tick_count_ms())),
      product_props(props) {
    // A counter of the engine cache budget, counted only while rendering;
    // given back on destruction. None free: an engine error, and nothing
    // else of this object has been made yet that outlives it.
    cache_slot = Cache_manager::instance().new_counter();
    try {
        finish_construction();
    } catch (...) {
        Cache_manager::instance().release_counter(cache_slot);
        throw;
    }
}

void Render_manager::finish_construction() {
    default_text_height = static_cast<uint32_t>(screen_dpi_x * 0.15748031f);  // 4 mm
    stats_text_style = builtin_text_style(font_manager, default_text_height, Rgba_colour(0, 0, 0, 127),
                                          Rgba_colour(255, 255, 255, 127));
    opaque_text_style = builtin_text_style(font_manager, default_text_height, Rgba_colour(0, 0, 0, 255),
                                           Rgba_colour(255, 255, 255, 255));
    text_context.font_manager = &font_manager;
    font_manager.tick_ms = [this] { return tick_ms(); };
    {
        // Every renderer installs a new resource manager; the old one lives
        // on in whoever still holds it.
        Env_write_lock lock;
        lock.env().resource_manager = Shared_ptr<Resource_manager>(new Resource_manager_fs_impl(String()));
    }
    packet_scratch.reserve(32);
    map_data_stage = render_map_paths;
}

Render_manager::~Render_manager() { Cache_manager::instance().release_counter(cache_slot); }

void Render_manager::refresh_packets() {
    if (!product_props || product_props->load_count() == packets_.load_count) return;
    // The old copy is given back: no render (nor the route colour
    // operations, which hold render_lock) may be reading it, and
    // display-mode lookups of other threads hold viewport_info_mutex while
    // they read the packets.
    Mutex_guard render_guard(render_lock);
    Mutex_guard guard(viewport_info_mutex);
    if (product_props->load_count() == packets_.load_count) return;
    forget_packets();
    packets_ = copy_display_trees(*product_props);
}

void Render_manager::forget_packets() {
    ld_packets_by_style_set.clear();
    ld_packets_by_layer_and_style_set.clear();
    dm_packets_by_style_set.clear();
    packet_scratch.clear();
    display_mode_table.clear();
    purge_point_markers();
    // Style objects, jam colours and the labels of a resumed render point
    // into the old copy: the next render starts from scratch.
    completed_render_order = -1;
}

}  // namespace navcore
