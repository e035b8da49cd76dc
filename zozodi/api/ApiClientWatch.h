#pragma once
// Whether the remote client of the request a thread serves is still there.
// A command that waits (a long-poll) asks, so that a client that hung up
// frees its request slot at once instead of when the wait ends.
#include <atomic>
#include <optional>

#include "zozodi/api/ApiParkedWait.h"

namespace zozodi {

// True once the client of the request this thread serves has closed its
// side of the connection, or the server is stopping; false on a thread that
// serves no request.
bool api_client_gone();

// Watches the connection's socket for its lifetime, on this thread.
class ApiClientWatch {
public:
    // `stopping`, when given, is the server's flag (it outlives the watch).
    // `parking`, when given, takes the wait of a command that parks
    // (ApiParkedWait.h); without it commands wait on their thread.
    explicit ApiClientWatch(int socket, const std::atomic<bool>* stopping = nullptr,
                            std::optional<ApiParkedWait>* parking = nullptr);
    ~ApiClientWatch();
    ApiClientWatch(const ApiClientWatch&) = delete;
    ApiClientWatch& operator=(const ApiClientWatch&) = delete;

private:
    int m_PreviousSocket;
    const std::atomic<bool>* m_PreviousStopping;
    std::optional<ApiParkedWait>* m_PreviousParking;
};

}  // namespace zozodi
