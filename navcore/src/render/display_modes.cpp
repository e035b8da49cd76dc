// Display modes: which display-mode packet styles the map, the renderer-wide
// values it sets, and the layer order filled from the open map.
#include <set>

#include "navcore/env.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/dataset_tables.h"
#include "platform/log.h"

namespace navcore {

// A default thread id means no owner is stored yet, and then every caller counts as the rendering
// thread.
bool Render_manager::on_rendering_thread() const {
    std::thread::id owner = rendering_thread_.load();
    return owner == std::thread::id() || owner == std::this_thread::get_id();
}

void Render_manager::set_display_mode(int32_t mode, const String& scheme) {
    platform::log_printf("Render_manager::set_display_mode(%d, %s)", mode, scheme.c_str());
    mark_rendering_thread();
    refresh_packets();
    // The transform update of other threads reads the mode and the table.
    Mutex_guard guard(viewport_info_mutex);
    display_mode = mode;
    // The scheme name is lower-cased and given the suffix "_1"; for example, "Night" becomes
    // "night_1".
    String name = to_lower_string(scheme);
    name.append("_1");
    select_display_mode_name(name);
}

void Render_manager::select_display_mode_name(const String& name) {
    Mutex_guard guard(viewport_info_mutex);
    // A changed name sets the dirty flag. update_app_options clears it only when a dataset and an
    // open map exist, so otherwise the flag stays set for the next call.
    if (name != display_mode_name) app_options_dirty.exchange(1);
    display_mode_name = name;
    if (app_options_dirty.load() != 0) update_app_options();
}

Display_mode_entry Render_manager::get_display_mode_entry(const String& name) {
    Mutex_guard guard(viewport_info_mutex);
    String key = to_lower_string(name);
    // operator[] makes an empty entry for an unknown lower-cased name, which then receives the
    // effective packet and its packet name.
    Display_mode_entry& entry = display_mode_table[key];
    entry.packet = &get_effective_dm_packet(*this, std::string_view(key.data(), key.size()), entry.packet_name);
    apply_display_mode_params(entry.packet);
    return entry;
}

void Render_manager::apply_display_mode_params(Dm_packet* dmp) {
    if (!dmp) navcore_assertion_failed("&dmp != 0", __FILE__, __LINE__);
    // Legend strengths may empty the glyph cache, which only the rendering
    // thread uses; the render's own lookup applies them there.
    if (!on_rendering_thread()) return;
    font_manager.set_legend_strengths(dmp->legend_bold_strength.get(), dmp->legend_halo_strength.get());
    // The background colour is corrected with the new gamma table, keeping its alpha.
    gamma_correction = make_gamma_correction(*dmp);
    Rgba_colour c = dmp->map_background_color.get();
    background_colour = Rgba_colour(gamma_correct_channel(gamma_correction, c.r), gamma_correct_channel(gamma_correction, c.g),
                                    gamma_correct_channel(gamma_correction, c.b), c.a);
}

void Render_manager::update_app_options() {
    Shared_ptr<Global_dataset> dataset = Env_ref::get().dataset;
    if (!dataset || !map_is_open()) return;
    Display_mode_entry entry = get_display_mode_entry(display_mode_name);
    std::set<obj_id> layer_ids;
    std::shared_ptr<const Dataset_tables> tables = dataset->tables();
    // The set gathers the global id of every layer in the map's tables, sorted and without
    // duplicates.
    for (size_t i = 0; i < tables->layers.size(); ++i) layer_ids.insert(tables->layers.global_id(static_cast<uint32_t>(i)));
    String_list& order = entry.packet->layer_order.get();
    // Only an empty layer order is filled, with layer names in ascending id order; an order
    // already present is kept.
    if (order.empty()) {
        platform::log_printf("update_app_options(): populating empty layers_order vector");
        for (obj_id id : layer_ids) order.push_back(dataset->layer_name(id));
    }
    if (app_options_dirty.load() != 0) app_options_dirty.exchange(0);
}

}  // namespace navcore
