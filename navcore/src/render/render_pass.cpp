// The render pass: change detection, the render state's set-up, the map
// data and the overlays in render order, interruption and resumption.
// Stages whose code is not there yet are empty steps in their place.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "navcore/cache_manager.h"
#include "navcore/env.h"
#include "navcore/errors.h"
#include "navcore/geo_math.h"
#include "navcore/legendmgr/legend_analyzer.h"
#include "navcore/legendmgr/legend_placement.h"
#include "navcore/render/highlight_marker_texts.h"
#include "navcore/render/image_sinks.h"
#include "navcore/render/highlight_styles.h"
#include "navcore/render/legend_stage.h"
#include "navcore/render/route_highlight.h"
#include "navcore/render/packet_lookup.h"
#include "navcore/render/point_markers.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/render_stats_overlay.h"
#include "navcore/store2/dataset_tables.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"
#include "navcore/store2/map_block_cache.h"
#include "navcore/store2/store_pager.h"
#include "navcore/text_match.h"
#include "platform/log.h"
#include "platform/performance_counter.h"

#include <cstring>

namespace navcore {
namespace {

// The completed_render_order of a render that ran to the end. -1 marks a render that must start
// from scratch, and other values record the sink order reached so far.
constexpr int32_t render_complete = INT_MAX;
// The amount set on the manager's cache budget counter for the length of each render call.
constexpr uint32_t render_memory_claim = 2097152;

// The tick of the last render call of any render manager.
std::atomic<uint32_t> last_render_call_tick{0};

// Lists differ when their sizes differ or when any id differs at the same index, so the same ids
// in another order count as a change.
template <class List>
bool ids_differ(const List& a, const List& b) {
    if (a.size() != b.size()) return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id) return true;
    return false;
}

// Only the two angles, the two scales and the four rectangle values are compared.
bool viewports_differ(const Viewport_info& a, const Viewport_info& b) {
    // Float comparisons: a NaN always differs.
    if (!(a.map_angle == b.map_angle) || !(a.screen_angle == b.screen_angle) || !(a.map_scale_x == b.map_scale_x) ||
        !(a.map_scale_y == b.map_scale_y))
        return true;
    return !std::equal(a.rect, a.rect + 4, b.rect);
}

// Logs the target's size and its first eight bytes as two words, read only when the buffer holds
// that many. A null target logs 0 x 0 with zero words.
void log_target(const char* who, Render_target* target) {
    uint32_t words[2] = {};
    if (target && target->buf() && static_cast<size_t>(target->stride_abs()) * target->height() >= sizeof words)
        std::memcpy(words, target->buf(), sizeof words);
    platform::log_printf("%s: dc %d x %d %08x - %08x", who, target ? static_cast<int>(target->width()) : 0,
                         target ? static_cast<int>(target->height()) : 0, words[0], words[1]);
}

// Holds the render claim on the manager's cache counter for its lifetime. The budget is checked
// right after the counter is raised, and again after the destructor's release_render_memory sets
// it to 0. Every exit from render, thrown or returned, therefore gives the claim back.
struct Memory_claim {
    explicit Memory_claim(Render_manager& rm) : rm(rm) {
        Cache_manager::instance().set_counter(rm.cache_slot, render_memory_claim);
        Cache_manager::instance().check_budget();
    }
    ~Memory_claim() { release_render_memory(rm); }
    Render_manager& rm;
};

// Each collection is reset and cleared before the map drops its entries.
void clear_sink_map(Render_manager& rm) {
    for (auto& [order, coll] : rm.sink_map) {
        reset_sink_coll(coll);
        clear_sink_coll(coll);
    }
    rm.sink_map.clear();
}

}  // namespace

// Setting the counter to 0 and rechecking lets the budget see the freed amount at once.
void release_render_memory(Render_manager& rm) {
    Cache_manager::instance().set_counter(rm.cache_slot, 0);
    Cache_manager::instance().check_budget();
}

void release_render_styles(Render_manager& rm) { rm.render_styles.clear(); }

// The analyzer works in units 64 times the screen pixels: a viewport of (0, 0, 800, 480) becomes
// (0, 0, 51200, 30720). Each keep-out rectangle is reserved as a closed five-point outline whose
// first corner is repeated, and the timer restarts.
void rebuild_legend_analyzer(Text_context& context) {
    int32_t rect[4];
    for (int i = 0; i < 4; ++i) rect[i] = context.viewport_rect[i] * 64;
    context.analyzer = Shared_ptr<Legend_analyzer>(new Legend_analyzer(rect, context.screen_angle));
    for (const auto& r : context.keep_out)
        context.analyzer->reserve_keep_out(outline_of(path_from_points(
            {{r[0] * 64, r[1] * 64}, {r[2] * 64, r[1] * 64}, {r[2] * 64, r[3] * 64}, {r[0] * 64, r[3] * 64}, {r[0] * 64, r[1] * 64}})));
    context.timer = Perf_timer();
}

// Makes the map block cache on first use, checking again under the write lock so two threads
// cannot both install one. It uses the dataset as its id translator when there is one, else the
// identity. Without a pager no cache is made, and read_map_paths returns without reading.
void render_map_paths(Render_manager& rm, Render_state& state) {
    if (!Env_ref::get().map_block_cache) {
        Env_write_lock lock;
        Env& env = lock.env();
        if (!env.map_block_cache && env.pager) {
            const Obj_id_translator& translator =
                env.dataset ? static_cast<const Obj_id_translator&>(*env.dataset) : Identity_obj_id_translator::instance();
            env.map_block_cache = Shared_ptr<Map_block_cache>(new Map_block_cache(*env.pager, translator));
        }
    }
    read_map_paths(rm, state);
}

// Resets the jam palette to a single default entry at index 0 and zeroes the slots before
// set_up_jam_kinds fills them. No current collection is left set on either side of the set-up.
void jam_style_setup(Render_manager& rm, Render_state& state) {
    state.current_sink_coll = nullptr;
    state.jam_palette.resize(1);
    state.jam_palette.front() = Jam_palette_entry{};
    state.jam_slots.fill(0);
    state.jam_styles_present = false;
    set_up_jam_kinds(rm, state);
    // The jam styles never draw by themselves.
    clear_sink_map(rm);
    state.current_sink_coll = nullptr;
}

// Colour and display scale are read together under viewport_info_mutex, so both come from one
// viewport. The style width becomes pixels as width * dpi / 25.4 * multiplier: 0.5 at 160 dpi with
// a multiplier of 1 gives about 3.15.
Jam_palette_entry make_jam_palette_entry(Render_manager& rm, Ld_packet& packet, Dm_packet& mode_packet) {
    Jam_palette_entry entry;
    entry.layer_packet = &packet;
    entry.mode_packet = &mode_packet;
    float display_scale;
    {
        Mutex_guard guard(rm.viewport_info_mutex);
        entry.colour = prepare_style_colour(rm.gamma_correction, rm.viewport.source.get(), packet.line_color.get());
        display_scale = rm.viewport.display_scale;
    }
    entry.line_width = style_value_at_scale(rm, packet.line_width.get(), display_scale) * rm.screen_dpi_x *
                       0.03937007859349251f * mode_packet.width_interval_multiplier.get();
    return entry;
}

// Maps the corners (x0, y0), (x0, y1), (x1, y1), (x1, y0) of the rectangle to rounded map points.
// Edge i then runs from corner i to corner i + 1, wrapping after the fourth. For each edge, a*x +
// b*y equals c at every point on its line: the edge (0, 0) to (10, 0) gives a = 0, b = -10, c = 0.
// The products are taken in 64 bits because two 32-bit coordinates multiplied need more than 32.
void Render_state::set_viewport_quad(const int32_t rect[4]) {
    const double corners[4][2] = {{double(rect[0]), double(rect[1])},
                                  {double(rect[0]), double(rect[3])},
                                  {double(rect[2]), double(rect[3])},
                                  {double(rect[2]), double(rect[1])}};
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        screen_to_map.screen_to_map(x, y);
        int32_t ix = 0, iy = 0;
        round_coordinate(x, ix);
        round_coordinate(y, iy);
        viewport_quad[2 * i] = ix;
        viewport_quad[2 * i + 1] = iy;
    }
    for (int i = 0; i < 4; ++i) {
        Quad_edge& e = viewport_quad_edges[i];
        e.x0 = viewport_quad[2 * i];
        e.y0 = viewport_quad[2 * i + 1];
        e.x1 = viewport_quad[(2 * i + 2) % 8];
        e.y1 = viewport_quad[(2 * i + 3) % 8];
        e.a = int64_t(e.y1) - e.y0;
        e.b = int64_t(e.x0) - e.x1;
        e.c = int64_t(e.x0) * e.y1 - int64_t(e.y0) * e.x1;
    }
}

// The colour is gamma corrected, filtered and packed as 16-bit 5-6-5: red keeps its top 5 bits,
// green 6 and blue 5, and alpha is dropped, so (255, 128, 0) packs to 0xFC00. Each row is filled
// through row_ptr, so the stride is honoured. A missing or empty buffer is left alone once the
// colour is worked out.
void Render_manager::fill_background() {
    log_target("Render_manager::fill_background()", target_buffer);
    Rgba_colour c;
    {
        Mutex_guard guard(viewport_info_mutex);
        c = background_colour;
        c.r = gamma_correct_channel(gamma_correction, c.r);
        c.g = gamma_correct_channel(gamma_correction, c.g);
        c.b = gamma_correct_channel(gamma_correction, c.b);
        c = apply_colour_filter(c, viewport.source.get());
    }
    if (!target_buffer || target_buffer->width() == 0 || target_buffer->height() == 0) return;
    const uint16_t pixel = static_cast<uint16_t>(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3));
    for (unsigned y = 0; y < target_buffer->height(); ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(target_buffer->row_ptr(static_cast<int>(y)));
        std::fill(row, row + target_buffer->width(), pixel);
    }
}

// render_lock is held for the whole call, so a render and the route colour operations never
// overlap. With no opened database the result is not_drawn, and with no target it is failed;
// memory is claimed only after both checks. The jam table taken for the pass is dropped on every
// exit. Store database errors pass through to the caller. Any other exception is logged, forces
// the next render to start from scratch, counts the render as finished and returns failed with its
// message.
Render_result Render_manager::render(uint32_t time_limit) {
    Mutex_guard render_guard(render_lock);
    interrupt_flag.exchange(0);
    mark_rendering_thread();
    {
        Env& env = Env_ref::get();
        if (!env.pager || env.pager->opened_dbs().empty()) return {Render_result::not_drawn, String()};
    }
    if (!target_buffer) {
        platform::log_printf("Render_manager::render(): no target buffer");
        return {Render_result::failed, String("no target buffer")};
    }
    Memory_claim claim(*this);
    try {
        Render_result result = render_pass(time_limit);
        render_state.jam_table = Shared_ptr<Jam_table>();
        return result;
    } catch (const E_store_db_error&) {
        render_state.jam_table = Shared_ptr<Jam_table>();
        throw;
    } catch (const std::exception& e) {
        render_state.jam_table = Shared_ptr<Jam_table>();
        platform::log_printf("render(): exception '%s'", e.what());
        completed_render_order = -1;
        finish_completed_render();
        return {Render_result::failed, String(e.what())};
    }
}

// Both counters are incremented together and logged. Every perf counter of the environment is
// logged with its time and event count and then removed, so the next render's counters start
// empty.
void Render_manager::finish_completed_render() {
    release_render_styles(*this);
    int32_t first = ++completed_renders;
    int32_t second = ++interrupted_renders;
    platform::log_printf("Render_manager::increment_completed_renders(): new values: %d, %d", first, second);
    Env& env = Env_ref::get();
    for (const auto& [name, timer] : env.perf_counters)
        platform::log_printf("perf counter %s: %.2f ms (%d events)", name.c_str(),
                             static_cast<double>(perf_timer_ms(timer)),
                             static_cast<int>(timer.count));
    env.perf_counters.clear();
}

Render_result Render_manager::render_pass(uint32_t time_limit) {
    Render_state& state = render_state;
    const Render_result interrupted{Render_result::interrupted, String()};
    // completed_render_order is left as it was, so the next call skips the from-scratch steps
    // unless a change resets it.
    auto leave_interrupted = [&] {
        if (completed_render_order == render_complete) text_context.analyzer = Shared_ptr<Legend_analyzer>();
        return interrupted;
    };

    log_target("Render_manager::render()", target_buffer);
    // Points the current render state at this manager's state for the code the pass calls.
    current_render_state() = &state;
    Render_stats kept_stats;
    start_render_stats(*this, kept_stats);
    // The tick is shared by every render manager. The unsigned difference stays right across a
    // wrap of the tick counter.
    const uint32_t now = tick32();
    const uint32_t previous = last_render_call_tick.exchange(now);
    platform::log_printf("Render_manager::render() was called %d ms before, completed_render_order %d",
                         static_cast<int>(now - previous), completed_render_order);
    render_start_tick = now;
    render_time_limit = time_limit;

    // Viewport and change detection.
    int32_t screen_rect[4];
    {
        // The transform is recomputed and copied into the state under viewport_info_mutex, so both
        // transforms and the rectangles come from one viewport.
        Mutex_guard guard(viewport_info_mutex);
        recompute_transform(false);
        state.map_to_screen = map_to_screen;
        state.screen_to_map = screen_to_map;
        if (viewports_differ(viewport, rendered_viewport)) {
            platform::log_printf("reset completed_render_order (viewport info changed)");
            completed_render_order = -1;
            rendered_viewport = viewport;
        }
        state.viewport = viewport;
        std::copy(viewport_rect, viewport_rect + 4, state.viewport_rect);
        std::copy(viewport_rect, viewport_rect + 4, state.viewport_rect_copy);
        get_visible_screen_rect(state.viewport, 1.0f, screen_rect);
    }
    // A view without a usable transform or rectangle gets its background
    // and nothing else.
    bool drawable = state.map_to_screen.valid && state.screen_to_map.valid && screen_rect[2] > screen_rect[0] &&
                    screen_rect[3] > screen_rect[1] &&
                    Map_to_screen_transform::screen_rect_to_map(state.map_rect, screen_rect, state.screen_to_map);
    // A view that cannot be drawn still runs the rest of the set-up, with a zero map rectangle.
    if (!drawable) std::fill(state.map_rect, state.map_rect + 4, 0);
    {
        const int32_t* r = state.map_rect;
        // The centre is summed in 64 bits because, for example, 2,000,000,000 + 2,100,000,000
        // would overflow 32.
        const int32_t cx = static_cast<int32_t>((int64_t(r[0]) + r[2]) / 2), cy = static_cast<int32_t>((int64_t(r[1]) + r[3]) / 2);
        Geo_point centre = map_point_to_geo(cx, cy);
        platform::log_printf(
            "Render_manager::render(): map bbox (%d %d %d %d) center (%d %d) size %d x %d (expansion %f) (%f %f)", r[0], r[1],
            r[2], r[3], cx, cy, static_cast<int>(int64_t(r[2]) - r[0]), static_cast<int>(int64_t(r[3]) - r[1]),
            state.screen_to_map.scale, static_cast<double>(static_cast<float>(centre.lon) * 57.2957764f),
            static_cast<double>(static_cast<float>(centre.lat) * 57.2957764f));
    }
    update_app_options();
    perf_timer_stop(state.stats.timers[setup_timer]);

    const Display_mode_entry entry = get_display_mode_entry(display_mode_name);
    Dm_packet& dmp = *entry.packet;
    // Each of the four checks below resets completed_render_order and records what is now
    // rendered. A change in display mode name, route edges, highlighted objects or disabled layers
    // thus forces a full render.
    if (display_mode_name != rendered_display_mode_name) {
        platform::log_printf("reset completed_render_order (disp mode changed)");
        completed_render_order = -1;
        rendered_display_mode_name = display_mode_name;
    }
    if (ids_differ(route_edges.copy(), route_edges.rendered())) {
        platform::log_printf("reset completed_render_order (route edges changed)");
        completed_render_order = -1;
        route_edges.take_for_render();
    }
    if (ids_differ(highlighted_objects.copy(), highlighted_objects.rendered())) {
        platform::log_printf("reset completed_render_order (highlighted objects list changed)");
        completed_render_order = -1;
        highlighted_objects.take_for_render();
    }
    {
        const String_list& disabled = dmp.disabled_layers.get();
        if (disabled.size() != rendered_disabled_layers.size() ||
            !std::equal(disabled.begin(), disabled.end(), rendered_disabled_layers.begin())) {
            platform::log_printf("reset completed_render_order (disabled_layers list changed)");
            completed_render_order = -1;
            rendered_disabled_layers = disabled;
        }
    }
    purge_markers_for_icon_set(*this);
    // A full render builds its styles again, so the old ones are released first.
    if (completed_render_order == -1) release_render_styles(*this);
    // Nothing has reset the order since the last complete render, so the frame already drawn is
    // kept.
    if (completed_render_order == render_complete) {
        platform::log_printf("skipping render, nothing changed");
        return {Render_result::skipped, String()};
    }
    if (check_interrupt()) return leave_interrupted();

    // The render state.
    if (completed_render_order != -1) resume_render_stats(*this, kept_stats);
    // These per-call lists start empty whether or not the render resumes.
    state.offset_map.clear();
    state.exported_names.clear();
    state.point_part_paths.clear();
    secondary_sinks.clear();
    point_sinks.clear();
    state.render_manager = this;
    Geo_bbox world = map_rect_to_geo_bbox(state.map_rect[0], state.map_rect[1], state.map_rect[2], state.map_rect[3]);
    state.world_rect[0] = world.min_lon;
    state.world_rect[1] = world.min_lat;
    state.world_rect[2] = world.max_lon;
    state.world_rect[3] = world.max_lat;
    // The quad first follows the visible screen rectangle, and the map data step below sets it
    // again.
    if (drawable) state.set_viewport_quad(screen_rect);
    state.attach_target(target_buffer);
    state.renderer_base.clip_box(viewport_rect[0], viewport_rect[1], viewport_rect[2], viewport_rect[3]);
    state.dm_packet = &dmp;
    state.dm_packet_name = entry.packet_name;
    // Perspective styles apply only with a perspective transform and a scaled angle multiplier
    // above 0.01.
    state.perspective_styles =
        state.map_to_screen.has_perspective &&
        static_cast<double>(style_value_at_scale_linear_0(*this, dmp.perspective_angle_scale_multiplier.get(),
                                                          state.viewport.display_scale)) > 0.01;
    state.paths.select_final(state.perspective_styles);
    state.text_context = &text_context;
    state.point_clip_margin = 1;
    {
        Mutex_guard guard(trace_setting_mutex);
        state.trace_setting = trace_setting;
    }
    {
        Env& env = Env_ref::get();
        // The jam table is taken once per call, and render drops it again on every exit.
        state.jam_table = env.jam_table_ref ? env.jam_table_ref->get() : Shared_ptr<Jam_table>();
        state.dataset = env.dataset.get();
    }
    // A sink map still filled at this point is emptied before any layer is gathered.
    if (!sink_map.empty()) {
        platform::log_printf("non-empty sink map (%d entries); clearing", static_cast<int>(sink_map.size()));
        clear_sink_map(*this);
    }
    if (check_interrupt()) return leave_interrupted();

    // Layer order: listed layers by their last position, unlisted visible
    // ones after all of them.
    std::shared_ptr<const Dataset_tables> tables;
    if (state.dataset) tables = state.dataset->tables();
    const size_t layer_count = tables ? tables->layers.size() : 0;
    // Every layer starts unordered at -1. Names are lowercased in ASCII before the lookup, and
    // unknown names are skipped. A name listed twice keeps its later index: with ["Roads",
    // "water", "roads"], roads gets 2 and water 1.
    state.layer_order.assign(layer_count, -1);
    if (tables) {
        const String_list& order = dmp.layer_order.get();
        for (size_t i = 0; i < order.size(); ++i) {
            String name = order[i];
            for (char& ch : name)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            obj_id id = tables->layers.find_by_name(std::string_view(name.data(), name.size()));
            if (id != invalid_obj_id && obj_integral_value(id) < layer_count)
                state.layer_order[obj_integral_value(id)] = static_cast<int32_t>(i);
        }
    }
    if (check_interrupt()) return leave_interrupted();
    // Jam styles are set up only for a render from scratch, so a resumed render keeps the earlier
    // palette.
    if (completed_render_order == -1) jam_style_setup(*this, state);
    if (check_interrupt()) return leave_interrupted();

    state.visible_layers.clear();
    const String_list& disabled = dmp.disabled_layers.get();
    // Without tables, layer_count is 0, so the loop never reads tables. Each packet's visible
    // scale is overwritten with (0, 1e22). A layer is visible when it is enabled, the display
    // scale lies strictly inside that range and no disabled pattern matches its name. A visible
    // layer not in the order list gets size + 1000: with 40 layers, 1040.
    for (size_t i = 0; i < layer_count; ++i) {
        obj_id id = tables->layers.global_id(static_cast<uint32_t>(i));
        Ld_packet& packet = get_effective_ld_packet(*this, id);
        packet.visible_scale.get() = Number_pair(0.0f, 1e22f);
        const float ds = state.viewport.display_scale;
        bool visible = packet.layer_enabled.get() && ds > 0.0f && ds < 1e22f;
        if (visible) {
            String name = state.dataset->layer_name(id);
            for (const String& pattern : disabled)
                if (wildcard_match(std::string_view(name.data(), name.size()), std::string_view(pattern.data(), pattern.size())))
                    visible = false;
        }
        if (!visible) continue;
        if (state.layer_order[i] == -1) state.layer_order[i] = static_cast<int32_t>(state.layer_order.size()) + 1000;
        state.visible_layers.insert(id);
    }
    if (check_interrupt()) return leave_interrupted();

    state.rasterizer.clip_box(viewport_rect[0], viewport_rect[1], viewport_rect[2], viewport_rect[3]);
    // The analyzer is rebuilt for a render from scratch, or when an earlier call dropped it.
    if (completed_render_order == -1 || !text_context.analyzer) {
        text_context.keep_out = label_keep_out();
        rebuild_legend_analyzer(text_context);
        // Names that outrank the icons are placed before the point sinks
        // draw: by the frame's strategy from the start.
        const String& strategy = dmp.legend_placement_strategy.get();
        text_context.analyzer->analyze_strategy = get_AnalyzeStrategy(std::string_view(strategy.data(), strategy.size()));
    }
    gamma_correction = make_gamma_correction(dmp);
    // The background is filled only for a render from scratch; a resumed render draws on top of
    // what the buffer already holds.
    if (completed_render_order == -1) fill_background();

    if (drawable) {
        platform::log_printf("render_store2(): world bbox (%lf %lf %lf %lf)", state.world_rect[0] * 57.29577951308232,
                             state.world_rect[1] * 57.29577951308232, state.world_rect[2] * 57.29577951308232,
                             state.world_rect[3] * 57.29577951308232);
        state.current_sink_coll = nullptr;
        // In a tilted view the visible part, not the whole buffer: the rows
        // above the far edge may reach beyond the horizon, where the
        // screen-to-map transform mirrors points behind the eye, and a
        // quadrilateral through them would skip the paths in view.
        state.set_viewport_quad(display_mode == 2 ? screen_rect : viewport_rect);
        // Language ids are looked up on each call from the language and fallback names in the
        // system settings.
        if (state.dataset && product_props) {
            const String& language = product_props->system.language.peek();
            const String& fallback = product_props->system.fallback_language.peek();
            state.language_id = state.dataset->find_id_by_name(std::string_view(language.data(), language.size()));
            state.fallback_language_id = state.dataset->find_id_by_name(std::string_view(fallback.data(), fallback.size()));
        }
        state.trace = false;

        // Map data.
        map_data_stage(*this, state);
        // The current collection is finished after the map data, and again after the ready
        // collections are rendered and point marker changes applied.
        finish_sink_coll(*this, state);
        if (check_interrupt()) return leave_interrupted();
        render_ready_sink_colls(*this, state);
        apply_point_marker_changes(*this);
        finish_sink_coll(*this, state);
        if (check_interrupt()) return leave_interrupted();

        highlight_objects(*this, state);
        if (check_interrupt()) return leave_interrupted();
        highlight_route(*this, state);
        if (check_interrupt()) return leave_interrupted();

        // Collections draw in the map's key order. After each one, completed_render_order records
        // its order minus one, and the collection is reset and cleared. An interruption between
        // collections leaves the last recorded order in place.
        for (auto& [order, coll] : sink_map) {
            if (check_interrupt()) return leave_interrupted();
            render_sink_coll(coll, &interrupt_flag);
            completed_render_order = order - 1;
            reset_sink_coll(coll);
            clear_sink_coll(coll);
        }
        // Each sink is taken off the front before it draws and destroyed afterwards, so no sink is
        // drawn twice within a call.
        while (!secondary_sinks.empty()) {
            if (check_interrupt()) return leave_interrupted();
            std::unique_ptr<Render_sink_interface> sink = std::move(secondary_sinks.front());
            secondary_sinks.pop_front();
            platform::log_printf("rendering secondary sink %p", static_cast<void*>(sink.get()));
            sink->render_secondary(&interrupt_flag);
        }
        if (check_interrupt()) return leave_interrupted();
        // Names that outrank the labels of every layer with icons (a town's
        // among the icons of its centre) are placed before any icon is
        // drawn, and the icons keep off them; the rest keep off the icons.
        if (Legend_analyzer* analyzer = text_context.analyzer.get(); analyzer && !point_sinks.empty()) {
            // The highest legend_rank among the point marker sinks. INT32_MIN means none was
            // found, and then no names are placed ahead of the icons.
            int32_t top = INT32_MIN;
            for (const auto& sink : point_sinks)
                if (const auto* icons = dynamic_cast<const Point_marker_sink*>(sink.get()))
                    top = std::max(top, icons->legend_rank);
            if (top != INT32_MIN) analyzer->place_above(top);
        }
        while (!point_sinks.empty()) {
            if (check_interrupt()) return leave_interrupted();
            std::unique_ptr<Render_sink_interface> sink = std::move(point_sinks.front());
            point_sinks.pop_front();
            platform::log_printf("rendering point sink %p", static_cast<void*>(sink.get()));
            sink->render(&interrupt_flag);
        }
        // Legends, statistics and highlight marker texts come last, over everything drawn before
        // them.
        if (dmp.enable_legends.get()) run_legend_stage(*this, dmp);
        finish_render_stats(*this, dmp.show_brief_statistics.get(), dmp.show_full_statistics.get());
        draw_highlight_marker_texts(*this, state.map_to_screen);
    }

    // A finished pass, drawable or not, marks the render complete, so the next call with nothing
    // changed is skipped. The analyzer and the jam table are dropped here.
    completed_render_order = render_complete;
    text_context.analyzer = Shared_ptr<Legend_analyzer>();
    state.jam_table = Shared_ptr<Jam_table>();
    finish_completed_render();
    return {Render_result::completed, String()};
}

}  // namespace navcore
