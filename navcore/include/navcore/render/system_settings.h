/*
 * Engine-wide settings are declared once, as the X-macro list below, and that list is expanded
 * inside System_settings by NAVCORE_PROPS_DECLARE_MEMBER. The struct also describes its fields as
 * a static table through fields(). It can be built on its own or from a parent, and it keeps
 * pointers to other System_settings objects.
 */
#pragma once
// The engine-wide choices of the product properties (the tree "System"):
// languages of map names and voice, search layers, the default display mode.
#include <span>
#include <vector>

#include "navcore/render/props_fields.h"

// Each entry is X(type, member name, property text, value). The value argument is left empty for
// every String_list entry. An expansion of this list sees every entry, so a setting added here
// reaches each macro applied to it.
#define NAVCORE_SYSTEM_SETTINGS(X)                                                                   \
    X(String_list, position_search_layers, "Position search layers", )                               \
    X(String_list, name_search_layers, "Name search layers", )                                       \
    X(int32_t, name_search_max_results, "Name search max. results", 1000)                            \
    X(float, scale128_factor, "Scale128 factor", 128.0f)                                             \
    X(String, language, "Language", "ru_RU")                                                         \
    X(String, fallback_language, "Fallback language", "ru_RU")                                       \
    X(String, common_name_format, "Common name format", "full")                                      \
    X(float, gps_emulator_speed, "GPS emulator speed", 300.0f)                                       \
    X(float, gps_emulator_junction_pause, "GPS emulator junction pause", 5.0f)                       \
    X(float, gps_emulator_junction_slope, "GPS emulator junction slope", 0.0f)                       \
    X(float, gps_emulator_junction_slope_dist, "GPS emulator junction slope dist", 100.0f)           \
    X(float, jam_fix_radius, "Jam fix radius", 500.0f)                                               \
    X(String, default_display_mode, "Default display mode", "default")                               \
    X(bool, default_display_mode_fast_mode_enable, "Default display mode fast mode enable", false)   \
    X(String, voice_name, "Voice name", "female")                                                    \
    X(String, voice_language, "Voice language", "ru_RU")                                             \
    X(String_list, common_name_format_disable_layers, "Common name format disable layers", )         \
    X(String_list, jam_speed_caps, "Jam speed caps (km/h)", )                                        \
    X(String_list, disabled_poi_layers, "Disabled poi layers", )

namespace navcore {

struct System_settings {
    using Self = System_settings;

    // Raw pointers to other settings objects, stored with the engine's heap allocator.
    std::vector<System_settings*, Heap_allocator<System_settings*>> children;
    NAVCORE_SYSTEM_SETTINGS(NAVCORE_PROPS_DECLARE_MEMBER)

    System_settings();
    // The From_parent tag keeps this overload apart from the copy constructor, so building from a
    // parent is always an explicit choice.
    System_settings(From_parent, const System_settings& parent);

    // Static, so the field descriptions can be read without any settings object.
    static std::span<const Field_desc<System_settings>> fields();
};

}  // namespace navcore
