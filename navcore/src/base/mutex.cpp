/*
 * CMutex wraps a platform critical section; if creation gave none, lock and unlock do nothing and
 * try_lock fails. Named_mutex keeps a copy of its name, cut to max_name characters.
 * navcore_global_mutexes builds one shared set on first use.
 */
#include "navcore/mutex.h"

#include "navcore/named_mutex.h"

#include <cstring>

namespace navcore {

CMutex::CMutex() : cs_(platform::critical_section_create()) {}

CMutex::~CMutex() {
    platform::critical_section_destroy(cs_);
    cs_ = nullptr;
}

void CMutex::lock() {
    if (cs_) platform::enter_critical_section(cs_);
}

void CMutex::unlock() {
    if (cs_) platform::leave_critical_section(cs_);
}

bool CMutex::try_lock() { return cs_ && platform::try_enter_critical_section(cs_); }

Named_mutex::Named_mutex(const char* name) {
    // A null name is stored as the empty string.
    size_t n = name ? std::strlen(name) : 0;
    if (n > max_name) n = max_name;
    if (n) std::memcpy(name_, name, n);
    name_[n] = 0;
}

Global_mutexes& navcore_global_mutexes() {
    static Global_mutexes mutexes;
    return mutexes;
}

}  // namespace navcore
