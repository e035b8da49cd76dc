#pragma once
// Point markers: the small images drawn on point objects. One marker per
// layer display packet, from the packet itself or from a PNG below the
// program's "img\poi" folder chosen by the screen's DPI class, the product
// title and the map icon set. The render manager caches them; the cache is
// read and filled on the render thread and purged from the thread that sets
// the view, so every access holds the engine's "render_manager" mutex.
#include <cstdint>
#include <functional>

#include "navcore/engine_string.h"
#include "navcore/render/rgba_img.h"
#include "navcore/shared_ptr.h"

namespace navcore {

class Render_manager;
struct Ld_packet;

// The two folder names the application chooses: the map icon set picked on
// the map icons settings page, and the product title ("<name> <major>").
// The application installs them at start; without them both are empty and
// only the plain DPI folders are looked in.
struct Marker_folder_source {
    std::function<String()> map_icon_set;
    std::function<String()> product_title;
};
void set_marker_folder_source(Marker_folder_source source);
String main_settings_map_icon_set();
String default_product_title();

// The DPI class whose folder holds the markers for a screen of `dpi`.
int32_t point_marker_dpi_class(float dpi);

// The PNG file to try for a marker name (device form).
String get_point_marker_path(Render_manager& rm, const char* name);
// A prepared marker image (forced colour, quarter turn for a screen turned
// by pi/2, opacity, premultiplied), or null. Never throws for a bad file.
Shared_ptr<Rgba_img> load_point_marker_image(Render_manager& rm, const Ld_packet* packet, const char* name);
// The cached lookup: a packet's first lookup decides its marker, failures
// included, until a purge.
Shared_ptr<Rgba_img> get_point_marker(Render_manager& rm, const Ld_packet* packet, const char* name);
// Forgets the failed loads, so that they are tried again.
void purge_empty_point_markers(Render_manager& rm);

// Tells the renderer that marker files changed: bit 1 asks for a purge of
// every marker, bit 0 for a purge of the failed ones. The bits are taken
// (and cleared) once per render.
class Point_marker_change_source {
public:
    virtual ~Point_marker_change_source() = default;
    virtual uint32_t take_changes() = 0;
};

// The render pass's marker steps: a changed map icon set empties the cache
// (the render goes on where it was), and the change source's bits purge
// what they ask for.
void purge_markers_for_icon_set(Render_manager& rm);
void apply_point_marker_changes(Render_manager& rm);

}  // namespace navcore
