/*
 * Sends a reply's head and body through non-blocking sendmsg calls, resuming from m_Sent after a
 * partial write; sendAll repeats sendSome and waits with poll for room between tries.
 */
#include "zozodi/api/HttpApiReply.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

namespace zozodi {

void HttpApiReply::clear() {
    m_Head.clear();
    m_Body.clear();
    m_Sent = 0;
}

HttpApiReply::Sent HttpApiReply::sendSome(int socket) {
    while (m_Sent < size()) {
        iovec pieces[2];
        int count = 0;
        // While part of the head is unsent, its remainder and the whole body go out in one gather;
        // with a 100-byte head, a 50-byte body and m_Sent 40, the pieces are 60 and 50 bytes.
        if (m_Sent < m_Head.size()) {
            pieces[count++] = {m_Head.data() + m_Sent, m_Head.size() - m_Sent};
            if (!m_Body.empty()) pieces[count++] = {m_Body.data(), m_Body.size()};
        } else {
            const size_t at = m_Sent - m_Head.size();
            pieces[count++] = {m_Body.data() + at, m_Body.size() - at};
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = static_cast<size_t>(count);
        // Never a signal for a peer that has gone, never a wait.
        const ssize_t done = ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (done < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return Sent::later;
            return Sent::failed;
        }
        m_Sent += static_cast<size_t>(done);
    }
    return Sent::all;
}

bool HttpApiReply::sendAll(int socket, int waitMs) {
    for (;;) {
        switch (sendSome(socket)) {
            case Sent::all: return true;
            case Sent::failed: return false;
            case Sent::later: break;
        }
        pollfd ready{socket, POLLOUT, 0};
        int polled = ::poll(&ready, 1, waitMs);
        if (polled < 0 && errno == EINTR) continue;
        // A poll timeout (0) means the client took nothing for waitMs; a poll error other than
        // EINTR ends the send the same way.
        if (polled <= 0) return false;
    }
}

}  // namespace zozodi
