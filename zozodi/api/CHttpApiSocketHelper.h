#pragma once
// Looking at the remote-control server's sockets.

namespace zozodi {

class CHttpApiSocketHelper {
public:
    // Whether the peer has closed its sending side (or the connection
    // failed), without waiting and without taking any byte it sent. HTTP
    // clients do not half-close while they wait for an answer, so this is
    // taken as the client having gone.
    static bool peerGone(int socket);
};

}  // namespace zozodi
