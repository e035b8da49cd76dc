/*
 * The dial-up backend is a process-wide pointer; while none is set, backend() returns one shared
 * backend whose load always fails.
 */
#include "platform/dialup.h"

#include <atomic>

namespace platform::dialup {

namespace {

class None_backend final : public Backend {
public:
    bool load(Functions&) override { return false; }
};

std::atomic<Backend*> current{nullptr};

}  // namespace

Backend& none_backend() {
    static None_backend none;
    return none;
}

Backend& backend() {
    Backend* b = current.load(std::memory_order_acquire);
    return b ? *b : none_backend();
}

// Null goes back to that failing backend.
void set_backend(Backend* backend) { current.store(backend, std::memory_order_release); }

}  // namespace platform::dialup
