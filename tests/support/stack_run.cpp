/*
 * Starts one pthread whose stack is the requested size rounded up to whole pages and raised to at
 * least PTHREAD_STACK_MIN, runs the body there and joins it before returning.
 */
#include "support/stack_run.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>

namespace navtest {

bool run_on_stack(size_t stack_bytes, const std::function<void()>& body) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 10000 bytes round up to 12288; a request below PTHREAD_STACK_MIN is
    // raised to it.
    const size_t size = std::max<size_t>((stack_bytes + page - 1) / page * page, PTHREAD_STACK_MIN);
    pthread_t thread;
    auto entry = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    const bool made = pthread_attr_setstacksize(&attr, size) == 0 &&
                      pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&body)) == 0;
    pthread_attr_destroy(&attr);
    // Joining keeps `body`, passed to the thread by address, alive until it has finished.
    if (made) pthread_join(thread, nullptr);
    return made;
}

}  // namespace navtest
