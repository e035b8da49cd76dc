// The gpsd driver against a scripted gpsd on a loopback port: each report
// replaces what the latest position says of its group, and a report
// without a position (gpsd sends some between fixes) leaves none, so that
// the previous position is never taken for a fix at a later time.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/event.h"
#include "platform/gps_driver.h"
#include "platform/handle.h"
#include "platform/wait.h"

namespace {

using namespace platform;

// Listens on a loopback port; takes the one client and speaks to it.
class ScriptedGpsd {
public:
    ScriptedGpsd() {
        m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_Listener, 1) == 0 &&
            getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_Port = ntohs(address.sin_port);
    }
    ~ScriptedGpsd() {
        if (m_Client >= 0) close(m_Client);
        close(m_Listener);
    }
    int port() const { return m_Port; }
    // The client that connected (it has, once the driver opened), and its
    // first command: the watch request.
    std::string acceptClient() {
        m_Client = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_Client < 0) return {};
        char text[512];
        const ssize_t n = read(m_Client, text, sizeof text);
        return n > 0 ? std::string(text, size_t(n)) : std::string();
    }
    bool send(const std::string& line) {
        const std::string text = line + "\r\n";
        return write(m_Client, text.data(), text.size()) == ssize_t(text.size());
    }

private:
    int m_Listener = -1;
    int m_Client = -1;
    int m_Port = 0;
};

TEST(GpsdDriver, AReportWithoutAPositionLeavesNone) {
    ScriptedGpsd gpsd;
    ASSERT_GT(gpsd.port(), 0);
    const std::string saved = gpsd_server();
    set_gpsd_server("127.0.0.1:" + std::to_string(gpsd.port()));
    std::shared_ptr<Gps_driver> driver = system_gps_driver();
    ASSERT_TRUE(driver->loaded());
    const Handle newLocation = event_create(false, false);
    const Handle deviceState = event_create(false, false);
    Gps_device* device = driver->open(newLocation, deviceState);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(gpsd.acceptClient().find("?WATCH="), std::string::npos);

    using namespace gps_valid;
    struct Case {
        const char* what;
        const char* report;
        uint32_t valid;  // of time and position
        double latitude, longitude;
    } cases[] = {
        {"a fix", R"({"class":"TPV","device":"/dev/gps","mode":3,"time":"2026-01-02T03:04:05.000Z","lat":47.1,)"
                  R"("lon":9.5,"altMSL":450.0,"speed":10.0,"track":90.0})",
         utc_time | latitude | longitude, 47.1, 9.5},
        {"errors only", R"({"class":"TPV","device":"/dev/gps","mode":3,"epv":27.6,"eph":17.1})", 0, 0, 0},
        {"the next fix", R"({"class":"TPV","device":"/dev/gps","mode":2,"time":"2026-01-02T03:04:06.000Z",)"
                         R"("lat":47.2,"lon":9.6})",
         utc_time | latitude | longitude, 47.2, 9.6},
        {"time without a fix", R"({"class":"TPV","device":"/dev/gps","mode":1,"time":"2026-01-02T03:04:07.000Z"})",
         utc_time, 0, 0},
        {"a latitude alone", R"({"class":"TPV","device":"/dev/gps","mode":2,"lat":47.3})", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(gpsd.send(c.report));
        ASSERT_TRUE(wait_for(newLocation, 10000));
        Gps_position p;
        ASSERT_EQ(driver->get_position(device, p, 60000), 0u);
        EXPECT_EQ(p.valid_fields & (utc_time | latitude | longitude), c.valid);
        EXPECT_EQ(p.latitude, c.latitude);
        EXPECT_EQ(p.longitude, c.longitude);
    }
    driver->close(device);
    close_handle(newLocation);
    close_handle(deviceState);
    set_gpsd_server(saved);
}

}  // namespace
