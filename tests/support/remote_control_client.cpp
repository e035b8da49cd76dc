#include "support/remote_control_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <thread>

#include "support/json_text.h"
#include "support/slowness.h"

namespace navtest {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// Binding port 0 makes the kernel pick a free port; the socket is closed before returning, so the
// port is only known to be free at that moment.
int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

std::string askLoopback(int port, const std::string& request, std::chrono::seconds idle) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // The idle time, stretched by patient(), limits each recv on its own, not the whole reply:
        // every arriving piece starts it again.
        timeval t{static_cast<time_t>(patient(idle).count()), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return reply;
}

Json::Value replyBody(const std::string& reply) {
    const size_t at = reply.find("\r\n\r\n");
    // A reply with no blank line, empty or with a cut head, gives a null Json value.
    return at == std::string::npos ? Json::Value() : parse_json(reply.substr(at + 4));
}

Json::Value callCommand(int port, const std::string& command, const std::string& args, const std::string& headers) {
    return replyBody(askLoopback(port, "POST /api/json/" + command + " HTTP/1.1\r\n" + headers +
                                           "Content-Length: " + std::to_string(args.size()) + "\r\n\r\n" + args));
}

std::string waitUntilStarted(int port, std::chrono::milliseconds limit, const std::string& headers) {
    const auto until = std::chrono::steady_clock::now() + patient(limit);
    std::string reply;
    // An empty reply means the connect failed or nothing came back, so the loop tries again.
    while (reply.empty() && std::chrono::steady_clock::now() < until) {
        reply = askLoopback(port, "GET /api/json/zozodi.api.app.waitUntilStarted HTTP/1.1\r\n" + headers + "\r\n");
        if (reply.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return reply;
}

}  // namespace navtest
