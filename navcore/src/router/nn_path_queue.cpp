/*
 * Queues paths by priority and hands them to a sink in the order the queue is walked. page
 * releases paths while priority plus margin stays below the bound, the sink keeps accepting, the
 * path count stays within max_paths_ and the priority stays within limit2_. The destructor gives
 * whatever is left to the sink and checks only the count and the sink. dequeued_ and
 * sink_continues_ are shared by both paths.
 */
#include "navcore/router/nn_path_queue.h"

#include <cinttypes>
#include <cstdio>

#include "platform/log.h"

namespace navcore {
namespace {

uint64_t with_margin(uint64_t p) {
    uint64_t q = p + NN_path_queue::margin;
    return q < p ? UINT64_MAX : q;  // saturating: a far path never wraps to near
}

// Formats the id as 16 zero-padded hex digits, which with the terminator fits in 24 bytes.
const char* id_text(obj_id id, char (&buf)[24]) {
    std::snprintf(buf, sizeof buf, "%016" PRIx64, uint64_t(id));
    return buf;
}

}  // namespace

NN_path_queue::NN_path_queue(NN_path_sink& sink, uint32_t max_paths, uint64_t limit2)
    : sink_(sink), max_paths_(max_paths), limit2_(limit2) {}

NN_path_queue::~NN_path_queue() {
    char buf[24];
    for (auto it = queue_.begin(); it != queue_.end() && sink_continues_; it = queue_.erase(it)) {
        // The counter rises before the check, so with max_paths_ 3 the fourth path is refused; 0
        // means no limit.
        if (max_paths_ != 0 && ++dequeued_ > max_paths_) {
            platform::log_printf(
                "NN_path_queue(): stopping condition reached; dequeued %u paths (max %u), %u paths remains in queue",
                dequeued_, max_paths_, unsigned(queue_.size()));
            break;
        }
        platform::log_printf("NN_path_queue(): dequeueing path %s with priority %lf", id_text(it->second, buf),
                             double(it->first));
        sink_continues_ = sink_.take_path(it->second);
    }
}

void NN_path_queue::push(uint64_t priority, obj_id path) { queue_.emplace(priority, path); }

bool NN_path_queue::page(Page_id page, uint64_t bound) {
    char buf[24];
    while (!queue_.empty()) {
        auto it = queue_.begin();
        const uint64_t p = it->first;
        // Reaching the bound, or a sink that refused, is a normal pause: true is returned and the
        // remaining paths stay queued.
        if (!(with_margin(p) < bound) || !sink_continues_) return true;
        // A stopping condition returns false and leaves the current path in the queue.
        if ((max_paths_ != 0 && ++dequeued_ > max_paths_) || with_margin(p) > limit2_) {
            platform::log_printf(
                "NN_path_queue::page(): stopping condition reached; dequeued %u paths (max %u), %u paths remains in "
                "queue",
                dequeued_, max_paths_, unsigned(queue_.size()));
            return false;
        }
        platform::log_printf("NN_path_queue::page(%08x, %" PRIu64 "): dequeueing path %s with priority %" PRIu64,
                             unsigned(page), bound, id_text(it->second, buf), p);
        // The sink's answer is stored before erasing, and it decides whether the next loop pass or
        // call goes on.
        sink_continues_ = sink_.take_path(it->second);
        queue_.erase(it);
    }
    return true;
}

}  // namespace navcore
