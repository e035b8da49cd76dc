#pragma once
// Serving raw request bytes through a request handler over a socket pair.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "zozodi/api/CHttpApiRequestHandlerProc.h"
#include "zozodi/base/CRefPtr.h"

namespace apitest {

// Writes the request into one end of a socket pair (then ends the writing
// side), runs a handler on the other end and returns every byte it answered.
inline std::string serve(std::string_view request, zozodi::CApiDispatcher& dispatcher,
                         const zozodi::HttpApiLimits& limits = {}) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return "socketpair failed";
    std::thread writer([&] {
        size_t done = 0;
        while (done < request.size()) {
            ssize_t sent = send(fds[0], request.data() + done, request.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) break;  // the handler closed early
            done += static_cast<size_t>(sent);
        }
        shutdown(fds[0], SHUT_WR);
    });
    zozodi::CRefPtr<zozodi::CHttpApiRequestHandlerProc> handler(
        new zozodi::CHttpApiRequestHandlerProc(fds[1], limits, &dispatcher));
    zozodi::http_api_requests_in_flight().fetch_add(1);
    handler->run();
    writer.join();
    std::string reply;
    char buffer[4096];
    for (;;) {
        ssize_t got = recv(fds[0], buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reply.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    return reply;
}

// The exact bytes of a JSON reply: header, envelope line, "\r\n\r\n" and,
// when given, the zero byte and the trailing bytes.
inline std::string jsonReply(int code, const char* reason, std::string_view envelope,
                             std::string_view trailing = {}) {
    std::string body(envelope);
    body += "\n\r\n\r\n";
    if (!trailing.empty()) {
        body += '\0';
        body += trailing;
    }
    char header[256];
    std::snprintf(header, sizeof header,
                  "HTTP/1.1 %d %s\r\nConnection: close\r\nContent-Type: "
                  "application/json;charset=UTF-8\r\nContent-Length: %zu\r\n\r\n",
                  code, reason, body.size());
    return header + body;
}

}  // namespace apitest
