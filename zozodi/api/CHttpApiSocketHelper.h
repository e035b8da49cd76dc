#pragma once
// Sending on the remote-control server's sockets.
#include <cstddef>

namespace zozodi {

class CHttpApiSocketHelper {
public:
    // Pieces per send call.
    static constexpr size_t pieceBytes = 400;

    // Sends all bytes, in pieces; false on the first send error. A peer that
    // has gone away gives false, never a signal.
    static bool sendBinary(int socket, const void* bytes, size_t length);

    // Whether the peer has closed its sending side (or the connection
    // failed), without waiting and without taking any byte it sent. HTTP
    // clients do not half-close while they wait for an answer, so this is
    // taken as the client having gone.
    static bool peerGone(int socket);
};

}  // namespace zozodi
