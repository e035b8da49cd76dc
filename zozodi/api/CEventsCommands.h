#pragma once
// The commands through which remote clients poll the API event queue.
#include "zozodi/api/CApiCommand.h"

namespace zozodi {

// "zozodi.api.events.currentTimestamp": the queue's counter, a bare number.
class CEventsCurrentTimestampCommand : public CApiCommand {
    ZOZODI_CLASS(CEventsCurrentTimestampCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override;
};

// "zozodi.api.events.receive": the events from "minTimestamp" (default 0)
// on, waiting up to "timeout" ms (default 5000) when there are none yet.
class CEventsReceiveCommand : public CApiCommand {
    ZOZODI_CLASS(CEventsReceiveCommand)
public:
    static constexpr uint32_t defaultTimeoutMs = 5000;
    bool execute(const Json::Value& args, Json::Value& result) override;
};

}  // namespace zozodi
