#pragma once
// One connection of the remote-control server's event loop: its request
// handler (the protocol), where it stands and its deadlines. The loop
// changes everything here but `handler` and `sent`, which the worker that
// holds the connection uses while the loop leaves the connection alone.
#include <atomic>
#include <cstdint>

#include "zozodi/api/ApiParkedWait.h"
#include "zozodi/api/CHttpApiRequestHandlerProc.h"
#include "zozodi/api/HttpApiReply.h"
#include "zozodi/base/CRefPtr.h"

namespace zozodi {

struct HttpApiConnection {
    enum class State {
        reading,  // waiting for (the rest of) a request
        working,  // a worker has it, or it waits in the workers' queue
        writing,  // the answer waits for room in the socket
        parked,   // a long-poll waits for the API event queue
        closed,
    };

    HttpApiConnection(int socket, uint32_t generation, const HttpApiLimits& limits)
        : handler(new CHttpApiRequestHandlerProc(socket, limits)), socket(socket), generation(generation) {}

    CRefPtr<CHttpApiRequestHandlerProc> handler;
    const int socket;
    // Tells events of this connection from those of an earlier one that had
    // the same socket number.
    const uint32_t generation;
    State state = State::reading;
    // Since when the request is awaited (accepted, or the last answer sent),
    // and when a byte last moved.
    int64_t waitingSince = 0;
    int64_t lastActivity = 0;
    // The client closed its sending side: no further request comes.
    bool peerClosed = false;
    // The socket may hold bytes (or a hang-up) that raise no further edge:
    // the last receive filled its buffer, or an event came while the loop
    // was not reading. Otherwise the last receive found the socket empty,
    // and whatever comes later raises an edge of its own, so the loop need
    // not look before the event says so.
    bool mayHoldBytes = true;
    // An event told of the client's hang-up (or an error): a receive that
    // stops short has left it behind, and no further edge announces it.
    bool hangUpSeen = false;
    // Events that came while a worker had the connection; the flag tells
    // the worker too, which then hands the connection back at once (the
    // edge that would have woken the loop has passed).
    uint32_t missedEvents = 0;
    std::atomic<bool> heardWhileWorking{false};
    // What the worker's send of the answer came to, and when it was sent
    // in full (the next request's wait counts from then).
    HttpApiReply::Sent sent = HttpApiReply::Sent::all;
    int64_t answeredAt = 0;
};

}  // namespace zozodi
