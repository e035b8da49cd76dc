// The GPS driver over gpsd. Each open device is one libgps connection with a
// JSON watch and a reader thread that merges gpsd's TPV (position, time,
// motion) and SKY (dilutions, satellites) reports into one latest record.
// The reader sleeps in poll() on the socket and an eventfd, so close() can
// wake and join it before the connection goes.
#include <gps.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/event.h"
#include "platform/gps_driver.h"
#include "platform/log.h"

namespace platform {
namespace {

constexpr double metres_per_second_per_knot = 0.514444444;

// Guards server_text(), which callers on any thread may set while devices are being opened.
std::mutex& server_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& server_text() {
    static std::string text = "localhost:2947";
    return text;
}

// "host:port", "[v6]:port", "host" (the default port).
void split_server(const std::string& text, std::string& host, std::string& port) {
    host.clear();
    port.clear();
    // A bracketed IPv6 host: "[::1]:2947" gives host "::1" and port "2947"; the port is taken only
    // when ':' follows the bracket.
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        host = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < text.size() && text[close + 1] == ':')
            port = text.substr(close + 2);
    } else {
        // The last colon splits, so "myhost:2947" gives "myhost" and "2947"; without a colon the
        // whole text is the host.
        const size_t colon = text.rfind(':');
        host = text.substr(0, colon);
        if (colon != std::string::npos) port = text.substr(colon + 1);
    }
    // An empty text ends up as localhost on the default gpsd port.
    if (host.empty()) host = "localhost";
    if (port.empty()) port = DEFAULT_GPSD_PORT;
}

// Non-finite values give 0; others are clamped first, then rounded: an azimuth of 359.6 gives 359
// and -3 gives 0.
uint32_t whole_degrees(double value, double low, double high) {
    if (!std::isfinite(value)) return 0;
    return static_cast<uint32_t>(std::lround(std::clamp(value, low, high)));
}

// Runs a libgps call that writes to the socket without letting a connection
// that gpsd closed end the process with SIGPIPE: the signal is blocked on
// this thread for the call and a pending one is taken away afterwards.
template <typename Call>
int without_sigpipe(Call call) {
    sigset_t pipe_only, old;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
    const int result = call();
    const timespec zero{0, 0};
    // Drains every SIGPIPE now pending with a zero timeout; otherwise restoring the old mask would
    // deliver it.
    while (sigtimedwait(&pipe_only, nullptr, &zero) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return result;
}

// One gpsd connection with its reader thread; latest_ is written by the reader and read by
// get_position under mutex_.
class Gpsd_device : public Gps_device {
public:
    Gpsd_device(Handle new_location, Handle device_state) : new_location_(new_location), device_state_(device_state) {}

    bool open(const std::string& server) {
        std::string host, port;
        split_server(server, host, port);
        if (gps_open(host.c_str(), port.c_str(), &data_) != 0) {
            log_printf("gpsd: cannot connect to %s: %s", server.c_str(), gps_errstr(errno));
            return false;
        }
        // Set before the watch starts so the destructor closes the connection even when a later
        // step fails.
        connected_ = true;
        if (without_sigpipe([this] { return gps_stream(&data_, WATCH_ENABLE | WATCH_JSON, nullptr); }) != 0) {
            log_printf("gpsd: cannot start a watch on %s", server.c_str());
            return false;
        }
        // The reader's wake-up channel, used only by the destructor; the thread starts last, once
        // data_ and stop_fd_ are ready.
        stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stop_fd_ < 0) return false;
        reader_ = std::thread([this] { read_reports(); });
        return true;
    }

    ~Gpsd_device() override {
        if (reader_.joinable()) {
            // The flag and the eventfd write wake the reader from poll(); it is joined before
            // gps_close so it never reads a closed connection.
            stopping_.store(true);
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(stop_fd_, &one, sizeof one);
            reader_.join();
        }
        if (connected_) {
            // A lost connection gets no WATCH_DISABLE: it is only closed.
            if (!lost_) without_sigpipe([this] { return gps_stream(&data_, WATCH_DISABLE, nullptr); });
            gps_close(&data_);
        }
        if (stop_fd_ >= 0) ::close(stop_fd_);
    }

    // ENODATA until a TPV report has arrived, or when the last one is older than max_age_ms: one
    // taken 1500 ms ago fails with max_age_ms 1000.
    uint32_t get_position(Gps_position& position, uint32_t max_age_ms) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!have_position_) return ENODATA;
        const auto age = std::chrono::steady_clock::now() - position_at_;
        if (age > std::chrono::milliseconds(max_age_ms)) return ENODATA;
        position = latest_;
        return 0;
    }

private:
    void read_reports() {
        char message[16384];  // larger than any report gpsd sends
        while (!stopping_.load()) {
            // Data libgps has already buffered is read without polling, since poll() would not
            // report it.
            if (!gps_waiting(&data_, 0)) {
                pollfd fds[2] = {{data_.gps_fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
                // No timeout: only the socket or the eventfd ends the wait, and a signal just
                // retries.
                if (poll(fds, 2, -1) < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                // A stop request wins over data arriving at the same moment.
                if (fds[1].revents) break;
                if (!fds[0].revents) continue;
            }
            message[0] = '\0';
            const int status = gps_read(&data_, message, sizeof message);
            if (status < 0) {
                // gpsd went away: no more positions until the device is
                // opened again.
                log_printf("gpsd: connection lost");
                // device_state_ tells the owner; lost_ is read by the destructor only after the
                // join.
                lost_ = true;
                event_set(device_state_);
                break;
            }
            if (status == 0) continue;
            // Reports are told apart by their JSON class; only TPV signals new_location_, as SKY
            // carries no position.
            if (std::strstr(message, "\"class\":\"TPV\"")) {
                merge_tpv();
                event_set(new_location_);
            } else if (std::strstr(message, "\"class\":\"SKY\"")) {
                merge_sky();
            }
        }
    }

    // Runs on the reader thread; data_.fix was just filled by gps_read.
    void merge_tpv() {
        using namespace gps_valid;
        const gps_fix_t& fix = data_.fix;
        std::lock_guard<std::mutex> guard(mutex_);
        Gps_position& p = latest_;
        // The TPV fields lose their valid bits first, so a field missing from this report is not
        // left marked valid from an earlier one; the SKY bits stay.
        uint32_t valid = p.valid_fields & ~(utc_time | latitude | longitude | speed | heading | altitude_sea_level |
                                            altitude_ellipsoid);
        if (fix.time.tv_sec != 0) {
            tm parts{};
            const time_t seconds = fix.time.tv_sec;
            if (gmtime_r(&seconds, &parts)) {
                p.utc_time.year = static_cast<uint16_t>(parts.tm_year + 1900);
                p.utc_time.month = static_cast<uint16_t>(parts.tm_mon + 1);
                p.utc_time.day = static_cast<uint16_t>(parts.tm_mday);
                p.utc_time.hour = static_cast<uint16_t>(parts.tm_hour);
                p.utc_time.minute = static_cast<uint16_t>(parts.tm_min);
                p.utc_time.second = static_cast<uint16_t>(parts.tm_sec);
                // Nanoseconds to milliseconds, truncated: 250000000 ns gives 250.
                p.utc_time.milliseconds = static_cast<uint16_t>(fix.time.tv_nsec / 1000000);
                valid |= utc_time;
            }
        }
        // Latitude and longitude are taken only from a 2D or 3D fix.
        if (fix.mode >= MODE_2D) {
            if (std::isfinite(fix.latitude)) {
                p.latitude = fix.latitude;
                valid |= latitude;
            }
            if (std::isfinite(fix.longitude)) {
                p.longitude = fix.longitude;
                valid |= longitude;
            }
        }
        // A report without a position (gpsd sends some between fixes)
        // leaves none: the previous one read at this report's time would
        // be a fix that never was.
        if ((valid & (latitude | longitude)) != (latitude | longitude)) {
            p.latitude = 0.0;
            p.longitude = 0.0;
            valid &= ~(latitude | longitude);
        }
        if (std::isfinite(fix.speed)) {
            // gpsd gives metres per second; 10 m/s is about 19.44 knots.
            p.speed = static_cast<float>(fix.speed / metres_per_second_per_knot);
            valid |= speed;
        }
        if (std::isfinite(fix.track)) {
            p.heading = static_cast<float>(fix.track);
            valid |= heading;
        }
        // Altitudes need a 3D fix.
        if (fix.mode >= MODE_3D) {
            if (std::isfinite(fix.altMSL)) {
                p.altitude_sea_level = static_cast<float>(fix.altMSL);
                valid |= altitude_sea_level;
            }
            if (std::isfinite(fix.altHAE)) {
                p.altitude_ellipsoid = static_cast<float>(fix.altHAE);
                valid |= altitude_ellipsoid;
            }
        }
        p.valid_fields = valid;
        have_position_ = true;
        // Stamped on every TPV, even one without a position, so have_position_ means a report
        // arrived; callers check valid_fields for the position itself.
        position_at_ = std::chrono::steady_clock::now();
    }

    void merge_sky() {
        using namespace gps_valid;
        std::lock_guard<std::mutex> guard(mutex_);
        Gps_position& p = latest_;
        // The SKY fields lose their valid bits first; when no satellite is visible they stay
        // invalid and their old values stay in place.
        uint32_t valid = p.valid_fields & ~(horizontal_dilution | vertical_dilution | satellite_count |
                                            satellites_used_prns | satellites_in_view | in_view_prn |
                                            in_view_elevation | in_view_azimuth | in_view_snr);
        if (std::isfinite(data_.dop.hdop)) {
            p.horizontal_dilution = static_cast<float>(data_.dop.hdop);
            valid |= horizontal_dilution;
        }
        if (std::isfinite(data_.dop.vdop)) {
            p.vertical_dilution = static_cast<float>(data_.dop.vdop);
            valid |= vertical_dilution;
        }
        const int visible = std::clamp(data_.satellites_visible, 0, MAXCHANNELS);
        if (visible > 0) {
            uint32_t used = 0;
            bool any_elevation = false, any_azimuth = false, any_snr = false;
            // Cleared so the PRNs of satellites no longer used do not remain.
            std::fill(std::begin(p.satellites_used_prns), std::end(p.satellites_used_prns), 0u);
            for (int i = 0; i < visible; ++i) {
                const satellite_t& sat = data_.skyview[i];
                if (sat.used) {
                    // Every used satellite is counted, but only gps_max_satellites PRNs are
                    // stored, so satellite_count can exceed the stored entries.
                    if (used < gps_max_satellites) p.satellites_used_prns[used] = static_cast<uint32_t>(sat.PRN);
                    ++used;
                }
                // Satellites past gps_max_satellites are counted in satellites_in_view but not
                // stored.
                if (i >= gps_max_satellites) continue;
                p.in_view_prn[i] = sat.PRN > 0 ? static_cast<uint32_t>(sat.PRN) : 0;
                p.in_view_elevation[i] = whole_degrees(sat.elevation, 0.0, 90.0);
                p.in_view_azimuth[i] = whole_degrees(sat.azimuth, 0.0, 359.0);
                p.in_view_snr[i] = whole_degrees(sat.ss, 0.0, 254.0);
                // Each angle or SNR field is valid when any satellite had a finite value;
                // non-finite ones are stored as 0.
                any_elevation = any_elevation || std::isfinite(sat.elevation);
                any_azimuth = any_azimuth || std::isfinite(sat.azimuth);
                any_snr = any_snr || std::isfinite(sat.ss);
            }
            p.satellite_count = used;
            p.satellites_in_view = static_cast<uint32_t>(visible);
            valid |= satellite_count | satellites_used_prns | satellites_in_view | in_view_prn;
            if (any_elevation) valid |= in_view_elevation;
            if (any_azimuth) valid |= in_view_azimuth;
            if (any_snr) valid |= in_view_snr;
        }
        p.valid_fields = valid;
    }

    gps_data_t data_{};
    bool connected_ = false;
    bool lost_ = false;  // written by the reader, read after it was joined
    int stop_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
    const Handle new_location_;
    const Handle device_state_;

    // Guards latest_, have_position_ and position_at_ between the reader and callers of
    // get_position.
    std::mutex mutex_;
    Gps_position latest_;
    bool have_position_ = false;
    std::chrono::steady_clock::time_point position_at_;
};

class Gpsd_driver : public Gps_driver {
public:
    bool loaded() const override { return true; }

    // Opens against the server named at this moment; a device that fails is destroyed here, and a
    // returned one belongs to the caller until close().
    Gps_device* open(Handle new_location, Handle device_state) override {
        auto device = std::make_unique<Gpsd_device>(new_location, device_state);
        if (!device->open(gpsd_server())) return nullptr;
        return device.release();
    }

    uint32_t get_position(Gps_device* device, Gps_position& position, uint32_t max_age_ms) override {
        // A device this driver did not open gives EINVAL.
        auto* gpsd = dynamic_cast<Gpsd_device*>(device);
        if (!gpsd) return EINVAL;
        return gpsd->get_position(position, max_age_ms);
    }

    // Deleting stops and joins the reader before the connection closes.
    void close(Gps_device* device) override { delete device; }
};

}  // namespace

std::shared_ptr<Gps_driver> system_gps_driver() {
    // One driver for the whole process, made on the first call.
    static const std::shared_ptr<Gps_driver> driver = std::make_shared<Gpsd_driver>();
    return driver;
}

void set_gpsd_server(const std::string& host_port) {
    std::lock_guard<std::mutex> guard(server_mutex());
    // An empty text restores the default; the change reaches only devices opened afterwards, since
    // open reads the server once.
    server_text() = host_port.empty() ? std::string("localhost:2947") : host_port;
}

std::string gpsd_server() {
    std::lock_guard<std::mutex> guard(server_mutex());
    return server_text();
}

}  // namespace platform
