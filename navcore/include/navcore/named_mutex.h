#pragma once
// Named mutexes: a CMutex with a name that identifies it in logs
// ("Env_ref::ref_lock", "Store2_pager::pager_mutex_"), and the fixed set of
// process-wide ones that serialise engine-wide activities.
#include <cstddef>
#include <string>

#include "navcore/mutex.h"

namespace navcore {

// The name is kept inline (cut at max_name bytes): a named mutex never
// allocates, because the engine heap itself locks named mutexes and the
// engine-wide set may be made inside an allocation.
class Named_mutex : public CMutex {
public:
    static constexpr size_t max_name = 63;

    explicit Named_mutex(const char* name = "");

    const char* name() const { return name_; }

private:
    char name_[max_name + 1];
};

// What the global-object journal says of a named lock (global_object.h).
inline std::string global_object_value(const Named_mutex& mutex) { return mutex.name(); }

// Members are destroyed at exit in the reverse of this order.
struct Global_mutexes {
    Named_mutex store{"store"};
    Named_mutex render_manager{"render_manager"};
    Named_mutex log{"log"};
    Named_mutex current_transient_id{"current_transient_id"};
    Named_mutex opnew_oom{"opnew_oom"};
    Named_mutex va_oom{"va_oom"};
    Named_mutex nsm{"nsm"};
    Named_mutex pp{"pp"};
    Named_mutex map_update_manager{"map_update_manager"};
    Named_mutex router{"router"};
    Named_mutex font_manager{"font_manager"};
    Named_mutex db_open_close{"db_open_close"};
};

// The engine-wide set, created on first use (the engine start-up makes that
// use before any other engine thread exists) and destroyed at exit.
Global_mutexes& navcore_global_mutexes();

}  // namespace navcore
