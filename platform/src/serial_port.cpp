/*
 * Drives a serial device in raw mode, with timeouts done by poll, and maps COM-style names to
 * device paths. Serial_port keeps its descriptors and timeouts under state_mutex_, while
 * read_mutex_ and write_mutex_ let one read and one write run at a time. An eventfd is polled
 * beside the device, so stop wakes both, and close then waits on the I/O locks before closing the
 * descriptors. On the naming side, user aliases are combined with devices found in the device
 * folder, and the rest are numbered COM1:, COM2: and so on.
 */
#include "platform/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <map>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// set_baud accepts only these rates, and get_baud reports 0 for a speed that isn't listed.
const std::pair<int, speed_t> speeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},   {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
    {921600, B921600},
};

}  // namespace

Serial_port::Serial_port() = default;

Serial_port::~Serial_port() { close(); }

// Falls back to read-only when read-write is refused with EACCES. Raw mode with VMIN and VTIME at
// 0 makes each ::read return at once, which leaves all waiting to poll. On failure the port stays
// closed and errno keeps the failing call's value.
bool Serial_port::open(const std::string& device) {
    close();
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &tio);
    int stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stop_fd < 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    std::lock_guard lock(state_mutex_);
    fd_ = fd;
    stop_fd_ = stop_fd;
    return true;
}

bool Serial_port::is_open() const {
    std::lock_guard lock(state_mutex_);
    return fd_ >= 0;
}

// The eventfd counter stays non-zero until clear_stop reads it back to zero, so every read and
// write returns early until then.
void Serial_port::stop() {
    std::lock_guard lock(state_mutex_);
    if (stop_fd_ >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
    }
}

void Serial_port::clear_stop() {
    std::lock_guard lock(state_mutex_);
    if (stop_fd_ >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(stop_fd_, &count, sizeof count);
    }
}

// Stops first so that a read or write blocked in poll leaves and releases its mutex; otherwise the
// scoped_lock could wait out a whole timeout.
void Serial_port::close() {
    stop();
    // The reader and the writer leave at once now; wait for them before the
    // descriptors go.
    std::scoped_lock io(read_mutex_, write_mutex_);
    std::lock_guard lock(state_mutex_);
    if (fd_ >= 0) ::close(fd_);
    if (stop_fd_ >= 0) ::close(stop_fd_);
    fd_ = stop_fd_ = -1;
}

void Serial_port::set_timeouts(const Serial_timeouts& t) {
    std::lock_guard lock(state_mutex_);
    timeouts_ = t;
}

// Waits up to read_total_ms in all. Once bytes have arrived, a silence of read_interval_ms ends
// the read: with total 1000 and interval 50, a 10-byte reply followed by quiet returns 10 about 50
// ms after its last byte. Returns -1 only when an error comes before any byte. A return of 0 means
// timeout, stop or a closed port, and a read_total_ms of 0 returns 0 at once.
int Serial_port::read(void* buffer, size_t count) {
    std::lock_guard io(read_mutex_);
    int fd, stop_fd;
    Serial_timeouts t;
    {
        std::lock_guard lock(state_mutex_);
        fd = fd_;
        stop_fd = stop_fd_;
        t = timeouts_;
    }
    if (fd < 0 || count == 0) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    const int64_t deadline = now_ms() + t.read_total_ms;
    while (got < count) {
        int64_t left = deadline - now_ms();
        if (left <= 0) break;
        if (got > 0) left = std::min<int64_t>(left, t.read_interval_ms);
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        int r = poll(fds, 2, static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR) continue;
            return got ? static_cast<int>(got) : -1;
        }
        if (fds[1].revents) break;  // stopped
        if (r == 0) {
            if (got > 0) break;  // the gap after the last byte
            continue;
        }
        ssize_t n = ::read(fd, out + got, count - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EAGAIN && errno != EINTR) {
            return got ? static_cast<int>(got) : -1;
        }
    }
    return static_cast<int>(got);
}

int Serial_port::write(const void* buffer, size_t count) {
    std::lock_guard io(write_mutex_);
    int fd, stop_fd;
    Serial_timeouts t;
    {
        std::lock_guard lock(state_mutex_);
        fd = fd_;
        stop_fd = stop_fd_;
        t = timeouts_;
    }
    if (fd < 0 || count == 0) return 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    size_t put = 0;
    // With write_total_ms 100, write_per_byte_ms 2 and 50 bytes, the budget is 200 ms. After each
    // short write it waits on POLLOUT for the time left, and a stop ends the call with the count
    // written so far.
    const int64_t deadline = now_ms() + t.write_total_ms + static_cast<int64_t>(t.write_per_byte_ms) * count;
    while (put < count) {
        ssize_t n = ::write(fd, in + put, count - put);
        if (n > 0) {
            put += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return put ? static_cast<int>(put) : -1;
        int64_t left = deadline - now_ms();
        if (left <= 0) break;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left)) > 0 && fds[1].revents) break;
    }
    return static_cast<int>(put);
}

// Returns 0 or an errno value; on success baud gets the table rate for the output speed.
int Serial_port::get_baud(int& baud) {
    int fd;
    {
        std::lock_guard lock(state_mutex_);
        fd = fd_;
    }
    if (fd < 0) return EBADF;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return errno;
    speed_t s = cfgetospeed(&tio);
    baud = 0;
    for (auto [value, code] : speeds)
        if (code == s) baud = value;
    return 0;
}

int Serial_port::set_baud(int baud) {
    int fd;
    {
        std::lock_guard lock(state_mutex_);
        fd = fd_;
    }
    if (fd < 0) return EBADF;
    auto it = std::find_if(std::begin(speeds), std::end(speeds), [baud](auto& p) { return p.first == baud; });
    if (it == std::end(speeds)) return EINVAL;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return errno;
    cfsetispeed(&tio, it->second);
    cfsetospeed(&tio, it->second);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
    return 0;
}

// ---- names -----------------------------------------------------------------

namespace {

std::mutex alias_mutex;
std::string& device_folder() {
    static auto* f = new std::string("/dev");
    return *f;
}
std::map<std::string, std::string>& aliases() {
    static auto* a = new std::map<std::string, std::string>;
    return *a;
}

// Drops trailing colons and leaves absolute paths as they are. Any other name has its ASCII
// letters uppercased and gets one colon, so "com3::" becomes "COM3:".
std::string normalise_name(const std::string& name) {
    std::string n = name;
    while (!n.empty() && n.back() == ':') n.pop_back();
    if (!n.empty() && n[0] == '/') return n;
    for (char& c : n)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return n + ":";
}

// Names in a folder that start with `prefix` followed by digits, in numeric order.
std::vector<std::string> numbered(const char* folder, const std::string& prefix) {
    std::vector<std::pair<long, std::string>> found;
    if (DIR* d = opendir(folder)) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() <= prefix.size() || n.compare(0, prefix.size(), prefix) != 0) continue;
            char* end = nullptr;
            long k = std::strtol(n.c_str() + prefix.size(), &end, 10);
            // The rest of the name must parse fully as a number, so ttyUSB0 counts and
            // ttyUSB0.lock does not. Sorting by that number puts ttyUSB10 after ttyUSB2.
            if (*end == '\0') found.emplace_back(k, std::string(folder) + "/" + n);
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// The 8250 driver creates ttyS nodes for ports that may not exist.
bool has_hardware(const std::string& tty) {
    int fd = ::open(tty.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    serial_struct info{};
    // A node counts only if TIOCGSERIAL succeeds and reports a type other than PORT_UNKNOWN.
    bool real = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return real;
}

// Falls back to the path itself when realpath fails, so an unresolvable path is still compared by
// its text.
std::string resolved(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

}  // namespace

void set_serial_port_alias(const std::string& name, const std::string& device) {
    std::lock_guard lock(alias_mutex);
    if (device.empty())
        aliases().erase(normalise_name(name));
    else
        aliases()[normalise_name(name)] = device;
}

void set_serial_device_folder(const std::string& folder) {
    std::lock_guard lock(alias_mutex);
    device_folder() = folder.empty() ? "/dev" : folder;
}

// Aliases come first, in map order. Devices follow in this order: by-id links, then ttyUSB, then
// ttyACM, then ttyS nodes with hardware. A device reached twice, such as a by-id link to ttyUSB0
// and ttyUSB0 itself, is kept once under its first path. Numbers start at 1 and skip names an
// alias holds, so with an alias COM1: the first device found becomes COM2:.
std::vector<Serial_port_name> list_serial_ports() {
    std::vector<Serial_port_name> out;
    std::set<std::string> taken;
    std::string dev;
    {
        std::lock_guard lock(alias_mutex);
        dev = device_folder();
        for (auto& [name, device] : aliases()) {
            out.push_back({name, device});
            taken.insert(name);
        }
    }
    std::vector<std::string> devices;
    if (DIR* d = opendir((dev + "/serial/by-id").c_str())) {
        std::vector<std::string> ids;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ids.push_back(dev + "/serial/by-id/" + e->d_name);
        closedir(d);
        std::sort(ids.begin(), ids.end());
        devices.insert(devices.end(), ids.begin(), ids.end());
    }
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (auto& p : numbered(dev.c_str(), prefix)) devices.push_back(p);
    for (auto& p : numbered(dev.c_str(), "ttyS"))
        if (has_hardware(p)) devices.push_back(p);

    std::set<std::string> seen;
    int number = 1;
    for (auto& device : devices) {
        if (!seen.insert(resolved(device)).second) continue;
        std::string name;
        do name = "COM" + std::to_string(number++) + ":";
        while (taken.count(name));
        out.push_back({name, device});
    }
    return out;
}

// Paths are returned as given and aliases are checked next. Only then is the full device scan run,
// so each lookup that misses the aliases reads the device folder again.
std::string serial_device_for_name(const std::string& name) {
    std::string n = normalise_name(name);
    if (n.empty() || n == ":") return {};
    if (n[0] == '/') return n;
    {
        std::lock_guard lock(alias_mutex);
        auto it = aliases().find(n);
        if (it != aliases().end()) return it->second;
    }
    for (auto& port : list_serial_ports())
        if (port.name == n) return port.device;
    return {};
}

}  // namespace platform
