#pragma once
// Text_sink: the banner with the street name of the next manoeuvre. The
// application implements it; called on the guidance thread "route_nav".
#include "navcore/engine_string.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Text_sink {
public:
    virtual ~Text_sink() = default;
    // The map path the text names.
    virtual void set_edge(obj_id edge) = 0;
    virtual void show(const String& text) = 0;
    virtual void hide() = 0;
};

}  // namespace navcore
