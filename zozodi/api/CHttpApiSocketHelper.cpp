#include "zozodi/api/CHttpApiSocketHelper.h"

#include <poll.h>
#include <sys/socket.h>

namespace zozodi {

bool CHttpApiSocketHelper::peerGone(int socket) {
    pollfd ready{socket, POLLIN | POLLRDHUP, 0};
    if (::poll(&ready, 1, 0) <= 0) return false;
    if (ready.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
    // Bytes waiting: gone only when they end in the end of the stream.
    char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace zozodi
