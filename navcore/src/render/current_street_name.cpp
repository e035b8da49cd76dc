/*
 * Keeps the current street name behind its own mutex, so one thread can set it while another reads
 * a copy.
 */
#include "navcore/render/render_manager.h"

namespace navcore {

void Render_manager::set_current_street_name(const String& name) {
    Mutex_guard guard(current_street_name_mutex);
    current_street_name_ = name;
}

String Render_manager::current_street_name() {
    Mutex_guard guard(current_street_name_mutex);
    return current_street_name_;
}

}  // namespace navcore
