#pragma once
// Street_name_sink: the name of the street the vehicle is on. The
// application implements it; route following calls it on the GPS thread,
// show then set_edge for a named street, hide for none.
#include "navcore/engine_string.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Street_name_sink {
public:
    virtual ~Street_name_sink() = default;
    // The map path the shown name belongs to.
    virtual void set_edge(obj_id edge) = 0;
    virtual void show(const String& text) = 0;
    virtual void hide() = 0;
};

}  // namespace navcore
