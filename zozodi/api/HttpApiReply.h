#pragma once
// One HTTP answer waiting to go out on a remote-control connection: the
// status line, the header fields and (for JSON answers) the envelope in
// `head`, then the bytes a command left in `body`, sent with one call where
// the socket takes them. A socket that takes part of it keeps the rest for
// a later call, so that a client that reads slowly holds no thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zozodi {

class HttpApiReply {
public:
    enum class Sent { all, later, failed };

    bool empty() const { return m_Head.empty() && m_Body.empty(); }
    size_t size() const { return m_Head.size() + m_Body.size(); }
    size_t sent() const { return m_Sent; }
    void clear();

    std::string& head() { return m_Head; }
    std::vector<uint8_t>& body() { return m_Body; }

    // Sends what the socket takes now, without waiting: `later` when it is
    // full (the rest stays), `failed` on a send error (the peer is gone).
    Sent sendSome(int socket);
    // Sends everything, waiting up to waitMs whenever the socket is full;
    // false on a send error or when the client read nothing for waitMs.
    bool sendAll(int socket, int waitMs);

private:
    std::string m_Head;
    std::vector<uint8_t> m_Body;
    size_t m_Sent = 0;
};

}  // namespace zozodi
