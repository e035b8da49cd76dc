// The GPS driver provider against a real gpsd: gpsfake plays an NMEA drive
// written by the stream generator to a gpsd on a loopback port of the
// test's choosing, and the location manager's GPSAPI provider, pointed there
// by the device data's "gpsd server", delivers the drive's fixes and
// satellite reports; stopping and releasing the provider leaves no thread.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nmea_gen/lib/nmea_stream.h"
#include "platform/clock.h"
#include "platform/gps_driver.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/device/CDeviceConfig.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/location/CGPSAPIProvider.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

extern char** environ;

namespace zozodi {
namespace {

constexpr double pi = 3.14159265358979323846;

// The program's full path when it is on PATH, else empty.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin:/usr/sbin:/sbin";
    dirs += ":/usr/sbin:/sbin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// A loopback port nobody listens on right now.
int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// gpsfake (and the gpsd it runs) in a process group of its own, ended with
// the test.
class GpsFake {
public:
    GpsFake(const std::string& program, const std::string& log, int port, const std::string& output) {
        const std::string portText = std::to_string(port);
        std::vector<std::string> args = {program, "-1", "-q", "-c", "0.03", "-P", portText, log};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&m_Pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~GpsFake() {
        if (m_Pid <= 0) return;
        kill(-m_Pid, SIGTERM);
        // gpsfake catches SIGTERM and, with its gpsd gone, can sleep on in
        // its feeding loop: after a generous while the group is killed.
        int status = 0;
        for (int i = 0; i < 500 && waitpid(m_Pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(m_Pid, &status, WNOHANG) == 0) {
            kill(-m_Pid, SIGKILL);
            waitpid(m_Pid, &status, 0);
        }
    }
    bool started() const { return m_Pid > 0; }
    // Still running (not yet reaped).
    bool running() {
        if (m_Pid <= 0) return false;
        int status = 0;
        if (waitpid(m_Pid, &status, WNOHANG) == 0) return true;
        m_Pid = -1;
        return false;
    }

private:
    pid_t m_Pid = -1;
};

struct FixCopy {
    int64_t unixTime;
    double latitude, longitude, speed, heading;  // degrees, m/s
};

class DriveListener : public ILocationListener {
public:
    void onLocation(const CLocationFix& fix) override {
        std::lock_guard<std::mutex> guard(m_Mutex);
        fixes.push_back({fix.fixTime.toUnixTime(), fix.latitude * 180.0 / pi, fix.longitude * 180.0 / pi, fix.speed,
                         fix.heading * 180.0 / pi});
        m_Changed.notify_all();
    }
    void onSatellites(int channels, int usedCount, const int32_t*, const CSatelliteInfo* satellites) override {
        std::lock_guard<std::mutex> guard(m_Mutex);
        ++reports;
        maxChannels = std::max(maxChannels, channels);
        maxUsed = std::max(maxUsed, usedCount);
        int nodes = 0;
        for (const CSatelliteInfo* s = satellites; s; s = s->next) {
            ++nodes;
            if (s->prn != 0 && s->prn != CSatelliteInfo::no_prn && s->elevation > 0.0f) ++namedSatellites;
        }
        maxNodes = std::max(maxNodes, nodes);
    }
    // Until `count` fixes came from the first one `isFull` accepts on, or
    // the bound passed (a failure, not a measure: a working daemon answers
    // within seconds).
    template <class IsFull>
    bool waitForFixes(size_t count, IsFull isFull, std::chrono::seconds bound) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, bound, [&] {
            const auto first = std::find_if(fixes.begin(), fixes.end(), isFull);
            return static_cast<size_t>(fixes.end() - first) >= count;
        });
    }
    std::vector<FixCopy> fixesSoFar() {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return fixes;
    }

    std::vector<FixCopy> fixes;
    int reports = 0, maxChannels = 0, maxUsed = 0, maxNodes = 0, namedSatellites = 0;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
};

TEST(GpsdEndToEnd, TheManagersGpsdProviderDeliversTheDrive) {
    const std::string gpsfake = findProgram("gpsfake");
    if (gpsfake.empty() || findProgram("gpsd").empty())
        GTEST_SKIP() << "gpsfake or gpsd is not installed (Debian packages gpsd-clients and gpsd)";

    navtest::TempDir tmp;
    // A drive east, then north round a corner, once a second.
    nmeagen::Drive drive;
    drive.polyline = {{9.5, 47.1}, {9.5026, 47.1}, {9.5026, 47.1018}};
    const std::vector<nmeagen::Sample> samples = nmeagen::sample_drive(drive, 36.0);
    ASSERT_GT(samples.size(), 30u);
    std::map<int64_t, nmeagen::Sample> byTime;
    // The stream counts the drive's seconds from its start time.
    for (const nmeagen::Sample& s : samples) byTime[nmeagen::Options().start_unix_time + s.unix_time] = s;
    const std::string log = tmp.str() + "/drive.nm";
    {
        std::ofstream out(log, std::ios::binary);
        out << nmeagen::write_stream(samples, nmeagen::Options());
    }

    const int port = freeLoopbackPort();
    ASSERT_GT(port, 0);
    GpsFake fake(gpsfake, log, port, tmp.str() + "/gpsfake.out");
    ASSERT_TRUE(fake.started());
    // gpsd listens once gpsfake has set it up.
    for (int i = 0; i < 1500 && !accepts(port) && fake.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(accepts(port)) << "gpsd did not listen on port " << port;

    // gpsd learns the date from RMC only: a report before the first RMC it
    // read (it may join the stream mid-way under load) has a position but
    // no time, speed or course, and its fix is stamped when it arrived.
    // The drive is checked from the first full report on.
    const auto isFull = [&byTime](const FixCopy& fix) { return byTime.count(fix.unixTime) != 0; };

    navtest::AppDirectoryGuard appDir;  // restores the program folder
    platform::set_app_directory(tmp.str());
    const int threadsBefore = platform::running_thread_count();
    DriveListener listener;
    {
        CDeviceConfig config;
        config.init(CPath(""), CString(("{\"gpsd server\": \"127.0.0.1:" + std::to_string(port) + "\"}").c_str()));
        CProfile profile;
        profile.Init(CPath("settings.db"));
        LocationManagerSettings settings(profile);
        CLocationManager manager(
            settings, [](std::vector<CLocationProvider*>& out) { out.push_back(new CGPSAPIProvider()); },
            &platform::tick_count_ms);
        manager.addListener(&listener);
        manager.init(config.deviceData());
        ASSERT_TRUE(manager.isRunning());
        EXPECT_EQ(platform::gpsd_server(), "127.0.0.1:" + std::to_string(port));

        EXPECT_TRUE(listener.waitForFixes(10, isFull, std::chrono::seconds(60)));
        manager.shutdown();
        manager.removeListener(&listener);
    }
    platform::set_gpsd_server("");
    EXPECT_EQ(platform::running_thread_count(), threadsBefore);

    const std::vector<FixCopy> fixes = listener.fixesSoFar();
    const size_t firstFull = static_cast<size_t>(std::find_if(fixes.begin(), fixes.end(), isFull) - fixes.begin());
    ASSERT_GE(fixes.size() - firstFull, 10u);
    for (size_t i = 0; i < firstFull; ++i) {
        // A position-only fix lies on the drive all the same.
        double nearest = 1e9;
        for (const nmeagen::Sample& s : samples)
            nearest = std::min(nearest, nmeagen::distance_m({fixes[i].longitude, fixes[i].latitude}, s.at));
        EXPECT_LT(nearest, 1.0) << "leading fix " << i;
    }
    for (size_t i = firstFull; i < fixes.size(); ++i) {
        const FixCopy& fix = fixes[i];
        // Which fix, and what it carried, tell a fault of gpsd's reports
        // from one of ours.
        SCOPED_TRACE("fix " + std::to_string(i) + " of " + std::to_string(fixes.size()) + " at " +
                     std::to_string(fix.unixTime) + ", " + std::to_string(fix.latitude) + "/" +
                     std::to_string(fix.longitude) + ", " + std::to_string(fix.speed) + " m/s");
        const auto it = byTime.find(fix.unixTime);
        ASSERT_NE(it, byTime.end()) << "a fix at a time the drive does not have";
        const nmeagen::Sample& s = it->second;
        EXPECT_LT(nmeagen::distance_m({fix.longitude, fix.latitude}, s.at), 1.0);
        EXPECT_NEAR(fix.speed, s.speed_mps, 0.1);
        double course = std::fmod(std::fabs(fix.heading - s.course_deg), 360.0);
        course = std::min(course, 360.0 - course);
        EXPECT_LT(course, 1.0);
    }
    EXPECT_GT(listener.reports, 0);
    EXPECT_EQ(listener.maxChannels, 12);
    EXPECT_GT(listener.maxUsed, 0);
    EXPECT_GT(listener.maxNodes, 1);
    EXPECT_GT(listener.namedSatellites, 0);
}

}  // namespace
}  // namespace zozodi
