/*
 * Finds, loads, prepares and caches the images drawn for map point markers. A marker comes either
 * from an image held in the layer display packet, or from a PNG file chosen by screen DPI class,
 * product title and icon set. The file is read through the resource manager, decoded, then
 * recoloured, rotated and faded. get_point_marker keeps one cache entry per packet, or one per
 * name when there is no packet, under the render manager's global mutex. The purge functions drop
 * empty entries, or all entries, when the change bits or the icon set ask for it.
 */
#include "navcore/render/point_markers.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "navcore/env.h"
#include "navcore/named_mutex.h"
#include "navcore/platform_info.h"
#include "navcore/render/ld_packet.h"
#include "navcore/render/png_reader.h"
#include "navcore/render/render_manager.h"
#include "navcore/render/resource_manager.h"
#include "navcore/render/style_values.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace navcore {
namespace {

std::mutex& folder_source_mutex() {
    static std::mutex m;
    return m;
}

Marker_folder_source& folder_source() {
    static Marker_folder_source source;
    return source;
}

// The getter is copied under the lock and called after the lock is released, so it runs without
// holding the mutex; an empty getter gives an empty string.
String from_source(std::function<String()> Marker_folder_source::* which) {
    std::function<String()> get;
    {
        std::lock_guard<std::mutex> guard(folder_source_mutex());
        get = folder_source().*which;
    }
    return get ? get() : String();
}

// The path names an existing file or folder.
bool path_exists(const String& device_path) {
    struct stat st {};
    return stat(platform::to_native_path(std::string_view(device_path.data(), device_path.size())).c_str(), &st) == 0;
}

// Paths are built with backslash separators and only converted to native form in path_exists.
String joined(const String& base, const String& part) { return base + "\\" + part; }

// Keeps only the low 32 bits of the address, for the %08x log lines.
unsigned short_address(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Forced colour, quarter turn, opacity: in this order, on an image no one
// else sees yet.
Shared_ptr<Rgba_img> prepare_marker(Render_manager& rm, Shared_ptr<Rgba_img> image, const Ld_packet* packet,
                                    int32_t opacity) {
    if (packet && packet->force_point_marker_image_color.peek()) {
        const Rgba_colour c = packet->point_marker_image_forced_color.peek();
        fill_color(*image, gamma_correct_channel(rm.gamma_correction, c.r), gamma_correct_channel(rm.gamma_correction, c.g),
                   gamma_correct_channel(rm.gamma_correction, c.b), c.a);
    }
    // The render state's copy of the view: the render thread never takes
    // the viewport lock while it holds the marker cache's.
    const float quarter_turn = 1.5707964f;
    // Only a screen angle within 1e-6 of a quarter turn rotates the image.
    if (std::fabs(static_cast<double>(rm.render_state.viewport.screen_angle) - static_cast<double>(quarter_turn)) < 1e-6)
        image = rotated_image(image);
    apply_opacity(*image, opacity);
    return image;
}

}  // namespace

void set_marker_folder_source(Marker_folder_source source) {
    std::lock_guard<std::mutex> guard(folder_source_mutex());
    folder_source() = std::move(source);
}

String main_settings_map_icon_set() { return from_source(&Marker_folder_source::map_icon_set); }

String default_product_title() { return from_source(&Marker_folder_source::product_title); }

// For example, 100 dpi gives 50, 150 gives 125, 240 gives 240, and anything from 275 up gives 275.
int32_t point_marker_dpi_class(float dpi) {
    if (dpi < 125.0f) return 50;
    if (dpi < 160.0f) return 125;
    if (dpi < 200.0f) return 160;
    if (dpi < 240.0f) return 200;
    if (dpi < 275.0f) return 240;
    return 275;
}

String get_point_marker_path(Render_manager& rm, const char* name) {
    platform::log_printf("Render_manager::get_point_marker_path");
    String file(name ? name : "");
    // Colons become underscores, so "a:b" looks for "a_b.png".
    for (char& c : file)
        if (c == ':') c = '_';
    file += ".png";
    // Files are looked for under the application directory's img\poi, in a folder named by the DPI
    // class.
    const String base = joined(joined(get_application_directory_string(), "img"), "poi");
    char dpi_class[16];
    std::snprintf(dpi_class, sizeof dpi_class, "%d", static_cast<int>(point_marker_dpi_class(rm.screen_dpi_x)));

    const String plain_folder = joined(base, dpi_class);
    const String product = default_product_title();
    const String icon_set = main_settings_map_icon_set();
    // An empty folder name would name the plain folder itself: such a
    // candidate does not exist.
    const String product_folder = product.empty() ? String() : joined(joined(base, product), dpi_class);
    const String icon_set_folder = icon_set.empty() ? String() : joined(joined(base, icon_set), dpi_class);
    const String plain_file = joined(plain_folder, file);
    const String product_file = product_folder.empty() ? String() : joined(product_folder, file);
    // Without an icon set, this candidate falls back to the plain file.
    const String icon_set_file = icon_set_folder.empty() ? plain_file : joined(icon_set_folder, file);

    // The search order is an existing icon-set file, then an existing product file, then the plain
    // file. The plain file is used only if the plain folder exists and neither the icon-set nor
    // the product folder does; otherwise the icon-set path is returned even though it does not
    // exist.
    if (!icon_set_folder.empty() && path_exists(icon_set_file)) return icon_set_file;
    if (!product_folder.empty() && path_exists(product_file)) return product_file;
    const bool icon_set_folder_exists = !icon_set_folder.empty() && path_exists(icon_set_folder);
    const bool product_folder_exists = !product_folder.empty() && path_exists(product_folder);
    if (path_exists(plain_folder) && !icon_set_folder_exists && !product_folder_exists) return plain_file;
    return icon_set_file;
}

Shared_ptr<Rgba_img> load_point_marker_image(Render_manager& rm, const Ld_packet* packet, const char* name) {
    Shared_ptr<Rgba_img> result;
    const char* shown_name = name ? name : "";
    // A packet that does not use the layer default gives only its own image. If that image is 0 x
    // 0, the marker is null and no file is looked at.
    if (packet && !packet->use_layer_default_point_marker_image.peek()) {
        const Rgba_img& own = packet->point_marker_image.peek();
        if (own.width() != 0 || own.height() != 0) {
            platform::log_printf("Render_manager::load_point_marker_image(%08x, %s): using ldp image", short_address(packet),
                                 shown_name);
            result = prepare_marker(rm, Shared_ptr<Rgba_img>(new Rgba_img(own)), packet,
                                    packet->point_marker_image_transparency.peek());
        }
        return result;
    }
    Shared_ptr<Resource_manager> resources = Env_ref::get().resource_manager;
    if (!resources) return result;
    platform::log_printf("load_point_marker_image()");
    Fs_resource* handle = nullptr;
    bool locked = false;
    try {
        // A non-empty override name from the packet replaces the given marker name.
        const String& override_name = packet ? packet->point_marker_image_name_override.peek() : String();
        const String file_name = !override_name.empty() ? override_name : String(shown_name);
        const String path = get_point_marker_path(rm, file_name.c_str());
        handle = resources->open(path.c_str());
        platform::log_printf("Render_manager::load_point_marker_image(%08x, %s): using png image (handle %08x)",
                             short_address(packet), shown_name, short_address(handle));
        if (handle) {
            const uint8_t* data = nullptr;
            size_t length = 0;
            // After the try block the handle is unlocked if it was locked, then closed, including
            // when decoding throws.
            locked = resources->lock(handle, data, length);
            if (locked && data && length > 0) {
                Png_input_state input(data, length);
                Shared_ptr<Rgba_img> decoded = read_png(input);
                // Without a packet the opacity is 200.
                result = prepare_marker(rm, decoded, packet, packet ? packet->point_marker_image_transparency.peek() : 200);
                platform::log_printf("Render_manager::load_point_marker_image(%08x, %s): data %08x, length %d, %d images so far",
                                     short_address(packet), shown_name, short_address(data), static_cast<int>(length),
                                     static_cast<int>(rm.point_marker_cache.size()));
            } else {
                platform::log_printf("Render_manager::load_point_marker_image(%08x, %s): load failed", short_address(packet),
                                     shown_name);
            }
        }
    } catch (const std::exception& e) {
        platform::log_printf("Render_manager::load_point_marker_image(%08x, %s): error %s", short_address(packet), shown_name,
                             e.what());
    }
    if (handle) {
        if (locked) resources->unlock(handle);
        resources->close(handle);
    }
    return result;
}

Shared_ptr<Rgba_img> get_point_marker(Render_manager& rm, const Ld_packet* packet, const char* name) {
    // Loading happens while the mutex is held, so concurrent requests for one key load the image
    // once.
    Mutex_guard guard(navcore_global_mutexes().render_manager);
    if (!packet) {
        // Markers named by a point: one entry per name, not one for all.
        const String key(name ? name : "");
        auto found = rm.named_point_marker_cache.find(key);
        if (found != rm.named_point_marker_cache.end()) return found->second.image;
        Shared_ptr<Rgba_img> image = load_point_marker_image(rm, nullptr, name);
        // A failed load is cached too, as a null image, so the file is not tried again until a
        // purge.
        rm.named_point_marker_cache.emplace(key, Point_marker{image});
        return image;
    }
    auto found = rm.point_marker_cache.find(packet);
    if (found != rm.point_marker_cache.end()) return found->second.image;
    Shared_ptr<Rgba_img> image = load_point_marker_image(rm, packet, name);
    rm.point_marker_cache.emplace(packet, Point_marker{image});
    return image;
}

// Entries whose load failed are erased so that the next request loads them again; loaded images
// stay.
void purge_empty_point_markers(Render_manager& rm) {
    platform::log_printf("Render_manager::purge_empty_point_markers()");
    Mutex_guard guard(navcore_global_mutexes().render_manager);
    for (auto it = rm.point_marker_cache.begin(); it != rm.point_marker_cache.end();) {
        if (it->second.image) {
            ++it;
            continue;
        }
        platform::log_printf("Render_manager::purge_empty_point_markers(): purging empty marker for layer %s",
                             it->first->packet_name.peek().c_str());
        it = rm.point_marker_cache.erase(it);
    }
    for (auto it = rm.named_point_marker_cache.begin(); it != rm.named_point_marker_cache.end();)
        it = it->second.image ? std::next(it) : rm.named_point_marker_cache.erase(it);
}

void purge_markers_for_icon_set(Render_manager& rm) {
    const String icon_set = main_settings_map_icon_set();
    // While the icon set is unchanged nothing is purged. The first call after a change drops all
    // markers and remembers the new set.
    if (icon_set == rm.rendered_marker_icon_set) return;
    rm.purge_point_markers();
    rm.rendered_marker_icon_set = icon_set;
}

void apply_point_marker_changes(Render_manager& rm) {
    // Bit 2 purges everything and makes bit 1 redundant; bit 1 alone purges only the empty
    // markers. Without a change source nothing happens.
    const uint32_t bits = rm.point_marker_changes ? rm.point_marker_changes->take_changes() : 0;
    if (bits & 2)
        rm.purge_point_markers();
    else if (bits & 1)
        purge_empty_point_markers(rm);
}

}  // namespace navcore
