#include "kernel_object.h"

namespace platform {

std::mutex& wait_mutex() {
    // Never destroyed: threads may still wait or end while static objects go.
    static std::mutex* m = new std::mutex;
    return *m;
}

bool close_handle(Handle h) {
    if (!h) return false;
    if (!h->is_pseudo()) h->release();
    return true;
}

}  // namespace platform
