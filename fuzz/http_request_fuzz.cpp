// Arbitrary bytes as one remote-control connection: the handler parses,
// dispatches and answers (or closes) without reading or writing outside its
// buffers, and never blocks. Only commands that answer at once are known.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/CHttpApiRequestHandlerProc.h"

namespace {

class EchoCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(EchoCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override {
        result = args;
        return true;
    }
};

class ThrowCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(ThrowCommand)
public:
    bool execute(const Json::Value&, Json::Value&) override { throw std::runtime_error("fuzz"); }
};

class BytesCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(BytesCommand)
public:
    bool executeHttp(const Json::Value& args, Json::Value& result, zozodi::CString& type,
                     zozodi::CString&, std::vector<uint8_t>& body) override {
        body.assign(3, 'b');
        if (args.isArray()) type = "text/plain";
        result = 1;
        return true;
    }
};

ZOZODI_REGISTER_CLASS(EchoCommand, zozodi::CApiCommand, "zozodi.api.fuzz.e")
ZOZODI_REGISTER_CLASS(ThrowCommand, zozodi::CApiCommand, "zozodi.api.fuzz.t")
ZOZODI_REGISTER_CLASS(BytesCommand, zozodi::CApiCommand, "zozodi.api.fuzz.b")

// Commands that answer at once and leave nothing queued behind them: no
// waiting ones, none that posts to a main thread that does not run here.
bool answersAtOnce(const zozodi::CString& name) {
    return std::strncmp(name.c_str(), "zozodi.api.fuzz.", 16) == 0 ||
           name == "zozodi.api.events.currentTimestamp" ||
           name == "zozodi.api.app.getScreenDimensions";
}

zozodi::CApiDispatcher& dispatcher() {
    static zozodi::CApiDispatcher instance(&answersAtOnce);
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole request and the whole answer must fit the socket buffers,
    // since one thread writes, serves and reads.
    if (size < 1 || size > 16384) return 0;
    zozodi::HttpApiLimits limits;
    if (data[0] & 1) {
        limits.maxHeaderBytes = 64 + data[0];
        limits.maxBodyBytes = data[0] / 2u;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    int buffer = 1 << 20;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    (void)!send(fds[0], data + 1, size - 1, MSG_NOSIGNAL);
    shutdown(fds[0], SHUT_WR);
    {
        zozodi::CRefPtr<zozodi::CHttpApiRequestHandlerProc> handler(
            new zozodi::CHttpApiRequestHandlerProc(fds[1], limits, &dispatcher()));
        zozodi::http_api_requests_in_flight().fetch_add(1);
        handler->run();
    }
    char sink[4096];
    while (recv(fds[0], sink, sizeof sink, 0) > 0) {
    }
    close(fds[0]);
    return 0;
}
