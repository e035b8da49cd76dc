// A draw as a remote client receives it from the server on loopback: the
// JSON envelope, the blank line, a zero byte and the pixels.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "mapscreen/mapscreen_fixture.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "zozodi/api/CHttpApiServerProc.h"
#include "zozodi/base/CThread.h"

namespace mapscreentest {
namespace {

// Connects to the loopback port, sends the request in one call and collects bytes until recv
// returns 0 or fails, so the reply is complete only once the server closes the connection; an
// unreachable port gives an empty string.
std::string ask(int port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return "";
    }
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    timeval t{10, 0};
    // Set after the send: a server that neither answers nor closes ends the loop through a failing
    // recv after 10 s without data.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    std::string reply;
    char buffer[65536];
    for (;;) {
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reply.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return reply;
}

TEST_F(MapCommandsTest, TheReplyOnTheWire) {
    // Port "0" leaves the choice to the system; boundPort stays 0 until the listener is bound, and
    // it is polled every 5 ms for at most 5000 ms.
    CRefPtr<CHttpApiServerProc> server(new CHttpApiServerProc("127.0.0.1", "0"));
    CThread* thread = CThread::create(server.get(), "HttpApiServer", false, 0, 0);
    const int64_t end = platform::tick_count_ms() + 5000;
    while (server->boundPort() == 0 && platform::tick_count_ms() < end) platform::sleep_ms(5);
    ASSERT_NE(server->boundPort(), 0);

    const std::string body = R"({"viewportInfo": {"bitmapWidth": 37, "bitmapHeight": 23, "scale": 5000,
        "screenLinkedPoint": {"x": 18, "y": 11}, "worldLinkedPoint": {"lon": 37.529, "lat": 55.511}}})";
    const std::string reply = ask(server->boundPort(), "POST /api/json/zozodi.api.map.draw HTTP/1.1\r\nContent-Length: " +
                                                            std::to_string(body.size()) + "\r\n\r\n" + body);
    CThread::Destroy(thread, true, 5000);

    const size_t headerEnd = reply.find("\r\n\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << reply;
    const std::string header = reply.substr(0, headerEnd);
    const std::string content = reply.substr(headerEnd + 4);
    EXPECT_EQ(header.substr(0, header.find("\r\n")), "HTTP/1.1 200 OK");
    // Appending CR LF lets the header's last line match the same pattern; the length must equal
    // every byte after the blank line.
    EXPECT_NE((header + "\r\n").find("\r\nContent-Length: " + std::to_string(content.size()) + "\r\n"), std::string::npos)
        << header << " " << content.size();
    // The envelope on one line, then CR LF CR LF, a zero byte and the rows.
    const size_t lineEnd = content.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    const Json::Value envelope = json(content.substr(0, lineEnd));
    EXPECT_EQ(envelope["status"].asString(), "success");
    // 37 rgb565 pixels take 74 bytes, so each row of stride 80 carries 6 bytes of padding.
    EXPECT_EQ(text(envelope["result"]), R"({"height":23,"pixelFormat":"rgb565","stride":80,"width":37})");
    const size_t blank = content.find("\r\n\r\n", lineEnd);
    ASSERT_NE(blank, std::string::npos);
    // Worked: the content ends at blank + 4 + 1 + 1840, which is one zero byte then 23 rows of 80
    // bytes, with nothing after.
    ASSERT_EQ(content.size(), blank + 4 + 1 + 80 * 23);
    EXPECT_EQ(content[blank + 4], '\0');
    const std::string pixels = content.substr(blank + 5);

    // The same bytes as the in-process entry, padding 0.
    const Reply direct = draw(body);
    ASSERT_TRUE(direct.ok);
    // The string holds char and the in-process reply holds uint8_t, so each pair is compared as
    // unsigned bytes.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), direct.bytes.begin(), direct.bytes.end(),
                           [](char a, uint8_t b) { return uint8_t(a) == b; }));
    // Bytes 74 to 79 of every row are the padding and must be zero.
    for (size_t row = 0; row < 23; ++row)
        for (size_t b = 74; b < 80; ++b) EXPECT_EQ(pixels[row * 80 + b], '\0') << row;
}

}  // namespace
}  // namespace mapscreentest
