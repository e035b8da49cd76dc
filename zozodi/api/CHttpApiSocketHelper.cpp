#include "zozodi/api/CHttpApiSocketHelper.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace zozodi {

bool CHttpApiSocketHelper::sendBinary(int socket, const void* bytes, size_t length) {
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
        ssize_t sent = ::send(socket, p, std::min(length, pieceBytes), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool CHttpApiSocketHelper::peerGone(int socket) {
    pollfd ready{socket, POLLIN | POLLRDHUP, 0};
    if (::poll(&ready, 1, 0) <= 0) return false;
    if (ready.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
    // Bytes waiting: gone only when they end in the end of the stream.
    char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace zozodi
