#include "zozodi/api/CEventsCommands.h"

#include "zozodi/api/CApiEventQueue.h"

namespace zozodi {
namespace {

// A number argument as its low 32 bits; the default for any other type. A
// negative or huge number throws (an internal error over HTTP).
uint32_t numberArgument(const Json::Value& args, const char* key, uint32_t fallback) {
    if (!args.isObject()) return fallback;
    const Json::Value& value = args[key];
    if (!value.isNumeric()) return fallback;
    return static_cast<uint32_t>(value.asUInt64());
}

}  // namespace

ZOZODI_REGISTER_CLASS(CEventsCurrentTimestampCommand, CApiCommand, "zozodi.api.events.currentTimestamp")
ZOZODI_REGISTER_CLASS(CEventsReceiveCommand, CApiCommand, "zozodi.api.events.receive")

bool CEventsCurrentTimestampCommand::execute(const Json::Value&, Json::Value& result) {
    result = Json::UInt(CApiEventQueue::instance().currentTimestamp());
    return true;
}

bool CEventsReceiveCommand::execute(const Json::Value& args, Json::Value& result) {
    uint32_t minTimestamp = numberArgument(args, "minTimestamp", 0);
    uint32_t timeoutMs = numberArgument(args, "timeout", defaultTimeoutMs);
    result = Json::Value();
    CApiEventQueue::instance().receive(minTimestamp, timeoutMs, result);
    return true;
}

}  // namespace zozodi
