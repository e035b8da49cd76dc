/*
 * Recursive locks behind an opaque pointer: the holding thread may enter again and must leave once
 * per entry before another thread gets in.
 */
#include "platform/critical_section.h"

#include <mutex>

namespace platform {

struct Critical_section {
    std::recursive_mutex mutex;
};

Critical_section* critical_section_create() { return new Critical_section; }

void critical_section_destroy(Critical_section* cs) { delete cs; }

void enter_critical_section(Critical_section* cs) { cs->mutex.lock(); }

void leave_critical_section(Critical_section* cs) { cs->mutex.unlock(); }

bool try_enter_critical_section(Critical_section* cs) { return cs->mutex.try_lock(); }

}  // namespace platform
