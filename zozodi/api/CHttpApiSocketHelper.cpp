#include "zozodi/api/CHttpApiSocketHelper.h"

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

}  // namespace zozodi
