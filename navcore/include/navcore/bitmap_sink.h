#pragma once
// Bitmap_sink: the banner of manoeuvre images that guidance fills. The
// application implements it (its map screen). Distances are metres;
// opacity 0..255. Called on the guidance thread "route_nav".
#include <cstdint>

#include "navcore/engine_string.h"

namespace navcore {

class Bitmap_sink {
public:
    virtual ~Bitmap_sink() = default;
    virtual void clear() = 0;
    virtual void push_id(int32_t image_id, double distance, bool blink, uint8_t opacity) = 0;
    virtual void push_id_text(int32_t image_id, const String& text, bool blink, uint8_t opacity) = 0;
    virtual void push_named(const String& image_name, double distance, uint8_t opacity) = 0;
    // The image that points back to the route, `distance` metres away.
    virtual void push_to_route(const String& image_name, double distance) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

}  // namespace navcore
