#include "zozodi/api/CEventsCommands.h"

#include <algorithm>
#include <memory>

#include "platform/clock.h"
#include "zozodi/api/ApiClientWatch.h"
#include "zozodi/api/CApiEventQueue.h"

namespace zozodi {
namespace {

// A number argument from 0 to 2^32 - 1 (a fraction is cut); the default for
// a missing value or one of another type. False for a number out of range.
bool numberArgument(const Json::Value& args, const char* key, uint32_t fallback, uint32_t& out) {
    out = fallback;
    if (!args.isObject()) return true;
    const Json::Value& value = args[key];
    if (!value.isNumeric()) return true;
    if (value.isUInt()) {
        out = value.asUInt();
        return true;
    }
    const double number = value.asDouble();
    if (!(number >= 0 && number < 4294967296.0)) return false;
    out = static_cast<uint32_t>(number);
    return true;
}

}  // namespace

ZOZODI_REGISTER_CLASS(CEventsCurrentTimestampCommand, CApiCommand, "zozodi.api.events.currentTimestamp")
ZOZODI_REGISTER_CLASS(CEventsReceiveCommand, CApiCommand, "zozodi.api.events.receive")

bool CEventsCurrentTimestampCommand::execute(const Json::Value&, Json::Value& result) {
    result = Json::UInt(CApiEventQueue::instance().currentTimestamp());
    return true;
}

bool CEventsReceiveCommand::execute(const Json::Value& args, Json::Value& result) {
    uint32_t minTimestamp = 0;
    uint32_t timeoutMs = 0;
    if (!numberArgument(args, "minTimestamp", 0, minTimestamp) ||
        !numberArgument(args, "timeout", defaultTimeoutMs, timeoutMs)) {
        setError(result, "invalidArguments", "<minTimestamp> and <timeout> must be numbers from 0 to 4294967295");
        return false;
    }
    result = Json::Value();
    CApiEventQueue& queue = CApiEventQueue::instance();
    if (timeoutMs > 0 && api_can_park()) {
        // The server waits for the events without a thread: collect now,
        // and when nothing matched leave the wait to the server.
        const CApiEventQueue::WaitTicket ticket = queue.beginWait();
        if (queue.collect(minTimestamp, result)) return true;
        auto endedByQueue = std::make_shared<bool>(false);
        ApiParkedWait wait;
        wait.deadlineMs = platform::tick_count_ms() + std::min(timeoutMs, CApiEventQueue::maxReceiveTimeoutMs);
        wait.ready = [ticket, endedByQueue] {
            const CApiEventQueue::WaitState state = CApiEventQueue::instance().checkWait(ticket);
            *endedByQueue = state == CApiEventQueue::WaitState::ended;
            return state != CApiEventQueue::WaitState::waiting;
        };
        wait.finish = [minTimestamp, endedByQueue](ApiParkedWait::End end, Json::Value& out) {
            if (end == ApiParkedWait::End::ended || *endedByQueue) {
                out = Json::Value(Json::arrayValue);
            } else {
                CApiEventQueue::instance().collect(minTimestamp, out);
            }
            return true;
        };
        api_park(std::move(wait));
        return true;
    }
    // A client that hung up frees its request slot now, not at the time-out.
    queue.receive(minTimestamp, timeoutMs, result, &api_client_gone);
    return true;
}

}  // namespace zozodi
