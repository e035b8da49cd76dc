#pragma once
// A wait that a command hands to the remote-control server instead of
// blocking the thread that serves its request (a long-poll of
// "zozodi.api.events.receive"): the server keeps the connection without a
// worker, asks `ready` whenever the API event queue changes, and once it
// says yes, the time is up, the client hangs up or the server stops, runs
// `finish` on a worker to make the command's answer.
#include <cstdint>
#include <functional>

#include <json/value.h>

namespace zozodi {

struct ApiParkedWait {
    enum class End {
        ready,     // `ready` said yes
        timedOut,  // the deadline passed
        ended,     // the client hung up or the server stops: the answer is empty
    };
    // Called on the server's own thread, never on the command's.
    std::function<bool()> ready;
    // platform::tick_count_ms() time.
    int64_t deadlineMs = 0;
    // Makes the command's result (null on entry) as execute() would have;
    // the command's return value.
    std::function<bool(End end, Json::Value& result)> finish;
};

// Whether the request this thread serves may end in a parked wait (the
// server that runs it can wait without a thread); false on any other thread.
bool api_can_park();
// Hands the wait to the server: the command returns at once and what it
// returns is not answered; `finish` answers instead. Only when api_can_park().
void api_park(ApiParkedWait wait);

}  // namespace zozodi
