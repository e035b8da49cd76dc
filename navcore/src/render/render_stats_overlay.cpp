/*
 * Builds the text lines of the render statistics overlay and logs and draws them. The figures come
 * from the render state's timers and counters, cache sizes, and memory and garbage-collector
 * status. start_render_stats, resume_render_stats and finish_render_stats bracket a frame. Start
 * saves the live stats and restarts the total and setup timers. Resume folds the setup time
 * measured since then into the saved copy and puts it back. Finish stops the total timer and draws
 * the overlay only when the developer option or either flag asks for it.
 */
#include "navcore/render/render_stats_overlay.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

#include "navcore/cache_manager.h"
#include "navcore/env.h"
#include "navcore/gc_stats.h"
#include "navcore/geo_math.h"
#include "navcore/perf_timer.h"
#include "navcore/render/render_manager.h"
#include "navcore/store2/map_objects.h"
#include "platform/log.h"
#include "platform/memory_status.h"

namespace navcore {
namespace {

// Kilobytes as the overlay prints them (%d).
int kib(uint64_t bytes) {
    // The shift truncates, so 1536 bytes print as 1K. Anything beyond INT_MAX kilobytes is clamped
    // to fit %d.
    const uint64_t k = bytes >> 10;
    return k > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(k);
}

// When available exceeds total, the result is 0 rather than a wrapped value.
uint64_t used(uint64_t total, uint64_t available) { return total > available ? total - available : 0; }

double ms(const Perf_timer& timer) { return static_cast<double>(perf_timer_ms(timer)); }

// The attribute has the variadic arguments checked against the format like printf.
String line_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
String line_printf(const char* format, ...) {
    // vsnprintf cuts longer lines to 255 characters plus the terminator.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return String(text);
}

}  // namespace

// Gives an estimate, not a measurement. Each path counts 220 bytes. Each part adds its point bytes
// rounded down to a multiple of 8, plus 20; for example, 30 bytes of points count as 24 + 20 = 44.
// The sum is kept in 64 bits and clamped to UINT32_MAX.
uint32_t path_cache_bytes(Map_obj_cache<Map_path>& cache) {
    uint64_t total = 0;
    cache.for_each([&total](const Map_path& path) {
        total += 220;
        for (const Map_path_segment& part : path.parts) total += (part.points.size() * sizeof(Map_point)) / 8 * 8 + 20;
    });
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

std::vector<Stats_line> render_stats_lines(Render_manager& rm, const int32_t rect[4], double centre_lon,
                                           double centre_lat, bool full) {
    const Render_stats& s = rm.render_state.stats;
    const Perf_timer* t = s.timers;  // record n is t[n - 1]
    const int32_t* c = s.counters;   // counter n is c[n - 1]
    std::vector<Stats_line> lines;
    // Brief mode shows only the total frame time, 5 pixels in from the left and 5 above rect[3].
    if (!full) {
        lines.push_back({line_printf("%.2fms", ms(t[total_timer])), 5, rect[3] - 5});
        return lines;
    }
    const float dpi = rm.screen_dpi_x;
    // dpi × 0.787402 is 20 mm in pixels, and dpi × 0.19685 is 5 mm, so the block keeps the same
    // physical margins at any screen density.
    const int32_t x = static_cast<int32_t>(dpi * 0.787402f);
    const int32_t first_y = static_cast<int32_t>(static_cast<float>(rect[3]) - dpi * 0.19685f);
    const int32_t step = static_cast<int32_t>(static_cast<float>(rm.default_text_height) * 1.15f);

    Env& env = Env_ref::get();
    // The pager keeps no page cache of its own: its unpinned pages wait in
    // the cache manager's queue and count in cm.
    const uint64_t page_cache = 0;
    uint32_t path_bytes = env.path_cache ? path_cache_bytes(*env.path_cache) : 0;
    const platform::Memory_status memory = platform::global_memory_status();
    const Gc_stats gc = gc_stats();
    float scale;
    {
        // The scale is read under the viewport mutex.
        Mutex_guard guard(rm.viewport_info_mutex);
        scale = rm.viewport.display_scale;
    }
    // The centre is converted from radians to degrees by multiplying by 57.2957764 in float
    // precision.
    const String texts[11] = {
        line_printf("q se/pa/qc/a/ag:%.0f+%.0f+%.0f+%.0f+%.0f", ms(t[4]), ms(t[5]), ms(t[6]), ms(t[7]), ms(t[12])),
        line_printf("q clr:%.0f hl o/r/j/p/t:%.0f+%.0f+%.0f+%.0f+%.0f", ms(t[19]), ms(t[14]), ms(t[15]), ms(t[16]),
                    ms(t[17]), ms(t[18])),
        line_printf("q cl/st/pt/le:%.0f+%.0f+%.0f+%.0f tot:%.0f", ms(t[9]), ms(t[10]), ms(t[11]), ms(t[13]), ms(t[8])),
        line_printf("rnd p/o/oi/ic:%.0f+%.0f+%.0f+%.0f st:%.0f pp:%.0f", ms(t[0]), ms(t[1]), ms(t[2]), ms(t[3]),
                    ms(t[setup_timer]), ms(t[23])),
        line_printf("lg tot:%.0f ao:%.0f to:%.0f(%.0f) tot:%.0fms", ms(t[21]), ms(rm.text_context.timer), ms(t[20]),
                    ms(rm.target_buffer_timer), ms(t[total_timer])),
        line_printf("l:%d o:%d go:%d -%d pgv:%d/%d cm:%dK", c[0], c[1], c[2], c[3], c[4], c[5],
                    kib(Cache_manager::instance().currently_allocated())),
        line_printf("plv:%d/%d/%d pv:%d pgc:%dK pac:%dK", c[6], c[7], c[8], c[9], kib(page_cache), kib(path_bytes)),
        line_printf("(%f %f) 1:%.2f", static_cast<double>(static_cast<float>(centre_lon) * 57.2957764f),
                    static_cast<double>(static_cast<float>(centre_lat) * 57.2957764f), static_cast<double>(scale)),
        line_printf("u/a v:%dK/%dK ph:%dK/%dK", kib(used(memory.total_virtual, memory.available_virtual)),
                    kib(memory.available_virtual), kib(used(memory.total_physical, memory.available_physical)),
                    kib(memory.available_physical)),
        line_printf("map c:%dK gc h:%dK fr:%dK tot:%dK", 0, kib(gc.heap_size), kib(gc.free_bytes), kib(gc.total_bytes)),
        line_printf("fbm c:%dK agg h:%dK tot a:%dK", kib(rm.font_manager.bitmap_glyph_cache_size), 0,
                    kib(memory.available_physical)),
    };
    // Each line's y is one step (1.15 text heights) less than the previous one's.
    for (int n = 0; n < 11; ++n) lines.push_back({texts[n], x, first_y - n * step});
    return lines;
}

void start_render_stats(Render_manager& rm, Render_stats& kept) {
    Render_stats& live = rm.render_state.stats;
    kept = live;
    clear_render_stats(live);
    rm.target_buffer_timer = Perf_timer();
    perf_timer_start(live.timers[total_timer]);
    perf_timer_start(live.timers[setup_timer]);
}

void resume_render_stats(Render_manager& rm, Render_stats& kept) {
    Render_stats& live = rm.render_state.stats;
    // Setup time measured since start goes into both the saved total and the saved setup timer.
    // For example, a saved total of 10 ms and a live setup of 3 ms give 13 ms. The live figures
    // are then replaced by the saved ones.
    kept.timers[total_timer].total += live.timers[setup_timer].total;
    kept.timers[total_timer].count += live.timers[setup_timer].count;
    kept.timers[setup_timer].total += live.timers[setup_timer].total;
    kept.timers[setup_timer].count += live.timers[setup_timer].count;
    live = kept;
}

void finish_render_stats(Render_manager& rm, bool show_brief, bool show_full) {
    Render_state& state = rm.render_state;
    perf_timer_stop(state.stats.timers[total_timer]);
    const bool developer_option = Env_ref::get().map_render_stats;
    if (!developer_option && !show_brief && !show_full) return;
    const int32_t* r = state.map_rect;
    // The midpoint is summed in 64 bits so that large coordinates cannot overflow.
    const int32_t cx = static_cast<int32_t>((int64_t(r[0]) + r[2]) / 2), cy = static_cast<int32_t>((int64_t(r[1]) + r[3]) / 2);
    const Geo_point centre = map_point_to_geo(cx, cy);
    const int32_t* v = state.viewport_rect;
    draw_render_stats(rm, v[0], v[1], v[2], v[3], centre.lon, centre.lat, developer_option || show_full);
}

void draw_render_stats(Render_manager& rm, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double centre_lon,
                       double centre_lat, bool full) {
    const int32_t rect[4] = {x0, y0, x1, y1};
    // Each line is logged with a "stat: " prefix before it is drawn.
    for (const Stats_line& line : render_stats_lines(rm, rect, centre_lon, centre_lat, full)) {
        platform::log_printf("stat: %s", line.text.c_str());
        draw_stats_text(rm, line);
    }
}

}  // namespace navcore
