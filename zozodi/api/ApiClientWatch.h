#pragma once
// Whether the remote client of the request a thread serves is still there.
// A command that waits (a long-poll) asks, so that a client that hung up
// frees its request slot at once instead of when the wait ends.
namespace zozodi {

// True once the client of the request this thread serves has closed its
// side of the connection; false on a thread that serves no request.
bool api_client_gone();

// Watches the connection's socket for its lifetime, on this thread.
class ApiClientWatch {
public:
    explicit ApiClientWatch(int socket);
    ~ApiClientWatch();
    ApiClientWatch(const ApiClientWatch&) = delete;
    ApiClientWatch& operator=(const ApiClientWatch&) = delete;

private:
    int m_Previous;
};

}  // namespace zozodi
