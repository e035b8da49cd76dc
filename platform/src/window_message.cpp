/*
 * Numbers window message names for the whole process and answers posts addressed to other windows.
 * Names are case-folded and kept under g_mutex, and the number of each is first_registered plus
 * its index. Posting by title always returns false: a titled post fails at once, and a broadcast
 * is only logged.
 */
#include "platform/window_message.h"

#include <unicode/unistr.h>

#include <mutex>
#include <vector>

#include "platform/log.h"

namespace platform {

namespace {

constexpr uint32_t first_registered = 0xC000;
constexpr uint32_t last_registered = 0xFFFF;

std::mutex g_mutex;
std::vector<std::string> g_names;  // folded names; index + first_registered is the number

}  // namespace

uint32_t register_window_message(const std::string& name) {
    if (name.empty()) return 0;
    std::string folded;
    // Folding gives names that differ only in case, such as Foo and FOO, one shared number.
    icu::UnicodeString::fromUTF8(name).foldCase().toUTF8String(folded);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (size_t i = 0; i < g_names.size(); ++i)
        if (g_names[i] == folded) return first_registered + static_cast<uint32_t>(i);
    // When the range is full, a new name gets 0, the same result as an empty name.
    if (first_registered + g_names.size() > last_registered) return 0;
    g_names.push_back(folded);
    return first_registered + static_cast<uint32_t>(g_names.size() - 1);
}

bool post_window_message(const std::string& title, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (!title.empty()) return false;
    // A broadcast reaches no window here either: it is only logged.
    log_printf("post_window_message(broadcast, 0x%X, %lu, %ld): no receiver", static_cast<unsigned>(message),
               static_cast<unsigned long>(wparam), static_cast<long>(lparam));
    return false;
}

}  // namespace platform
