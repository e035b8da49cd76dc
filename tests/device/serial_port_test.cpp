/*
 * Exercises the serial-port layer on Linux by using pseudo-terminals in place of GPS receivers and
 * a temporary folder of empty files in place of /dev. Pty maps the name "COM7" to a pty slave.
 * FakeDev points device listing at its folder. CapturedLog collects log lines through the log
 * observer. All three change settings that are shared across the process and undo them in their
 * destructors, so each one must end before another test relies on the defaults. The ports and the
 * enumerator are reached only through their factory functions and these shared settings. Tests at
 * the end cover the power manager and the fatal message box.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <algorithm>
#include <filesystem>

#include "platform/log.h"
#include "platform/serial_port.h"
#include "support/temp_dir.h"
#include "zozodi/device/CCommPortEnumeratorWin32.h"
#include "zozodi/device/CCommPortWin32.h"
#include "zozodi/device/CPowerManager.h"

using namespace zozodi;

namespace {

// Collects log lines for its lifetime. Setting the observer replaces any earlier one, so two at
// once would not both receive lines.
struct CapturedLog {
    std::vector<std::string> lines;
    CapturedLog() {
        platform::set_log_observer([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~CapturedLog() { platform::set_log_observer({}); }
    // Matches a substring of any collected line.
    bool has(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// A pseudo-terminal standing in for a GPS receiver, reachable as "COM7:".
class Pty {
public:
    // The master is put in raw mode so the bytes written are passed on unchanged, with no line
    // editing or echo.
    Pty() {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        termios tio{};
        tcgetattr(master, &tio);
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
        device = name;
        // From here "COM7" in any spelling resolves to the pty slave's path.
        platform::set_serial_port_alias("COM7", device);
    }
    ~Pty() {
        // The alias is cleared before the descriptors close, so no lookup resolves to a closed
        // pty.
        platform::set_serial_port_alias("COM7", "");
        close(slave);
        if (master >= 0) close(master);
    }
    int master = -1, slave = -1;
    std::string device;
};

int64_t ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Normalisation leaves exactly one trailing colon: "COM1::" becomes "COM1:", and an empty name
// becomes ":".
TEST(CommPort, NameNormalisation) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "COM1:"}, {"COM1:", "COM1:"}, {"COM1::", "COM1:"}, {"", ":"}, {"GPD2:", "GPD2:"}};
    for (auto [given, normal] : cases)
        EXPECT_STREQ(CCommPortWin32::normaliseName(CString(given)).c_str(), normal) << given;

    Pty pty;
    // Resolution ignores case and trailing colons, as "com7:" and "COM7::" both show.
    for (const char* name : {"COM7", "COM7:", "COM7::", "com7:"}) {
        EXPECT_EQ(platform::serial_device_for_name(name), pty.device) << name;
        auto port = CCommPortWin32::create(name);
        EXPECT_TRUE(port->isOpen()) << name;
    }
    EXPECT_EQ(platform::serial_device_for_name("COM99:"), "");
    EXPECT_FALSE(CCommPortWin32::create("COM99")->isOpen());
    // An unknown or null name still gives a port object, only one that is not open.
    EXPECT_FALSE(CCommPortWin32::create(nullptr)->isOpen());
}

// A port that was never opened reads and writes 0 bytes and refuses a speed.
TEST(CommPort, ClosedPortsReadNothing) {
    CCommPortWin32 port;
    char buf[8];
    EXPECT_EQ(port.read(buf, sizeof buf), 0);
    EXPECT_EQ(port.write("x", 1), 0);
    EXPECT_FALSE(port.setupSpeed(4800));
}

TEST(CommPort, BytesFromTheReceiverArrive) {
    Pty pty;
    auto port = CCommPortWin32::create("COM7:");
    ASSERT_TRUE(port->isOpen());
    const char sentence[] = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    ASSERT_EQ(::write(pty.master, sentence, strlen(sentence)), ssize_t(strlen(sentence)));
    std::string got;
    char buf[256];
    // A read may return only part of the sentence, so up to 10 reads are joined until the whole
    // length has arrived.
    for (int i = 0; i < 10 && got.size() < strlen(sentence); ++i) {
        int n = port->read(buf, sizeof buf);
        ASSERT_GE(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, sentence);

    // The other direction: what the port writes is read back from the master side.
    EXPECT_EQ(port->write("ack", 3), 3);
    char back[3];
    ASSERT_EQ(::read(pty.master, back, 3), 3);
    EXPECT_EQ(std::string(back, 3), "ack");
}

TEST(CommPort, AnEmptyReadEndsAfterTheTotalTimeout) {
    Pty pty;
    auto port = CCommPortWin32::create("COM7");
    ASSERT_TRUE(port->isOpen());
    char buf[16];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->read(buf, sizeof buf), 0);
    int64_t elapsed = ms_since(start);
    // With nothing to read, the call returns 0 only after at least 450 ms, the port's total
    // timeout; the 5000 ms bound is slack for slow machines.
    EXPECT_GE(elapsed, 450);
    EXPECT_LT(elapsed, 5000);
}

TEST(CommPort, StopWakesABlockedReader) {
    Pty pty;
    auto port = CCommPortWin32::create("COM7");
    ASSERT_TRUE(port->isOpen());
    // Long time-outs, so that only stop() can end the read early.
    platform::Serial_port raw;
    ASSERT_TRUE(raw.open(pty.device));
    raw.set_timeouts({20, 60000, 10, 1000});
    int result = -2;
    std::thread reader([&] {
        char buf[16];
        result = raw.read(buf, sizeof buf);
    });
    // Gives the reader time to block inside read before close() has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = std::chrono::steady_clock::now();
    raw.close();  // stops, waits for the reader, then closes
    reader.join();
    EXPECT_LT(ms_since(start), 5000);
    // A read ended by stop() returns 0 bytes, not an error.
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(raw.is_open());
}

TEST(CommPort, SetupSpeedWritesOnlyWhenTheSpeedDiffers) {
    Pty pty;
    auto port = CCommPortWin32::create("COM7");
    ASSERT_TRUE(port->isOpen());
    {
        CapturedLog log;
        // The first call has to change the speed, so the log shows the attempt to set the state.
        EXPECT_TRUE(port->setupSpeed(4800));
        EXPECT_TRUE(log.has("CCommPortWin32::setupSpeed(4800) try to SetCommState"));
        EXPECT_TRUE(log.has("CCommPortWin32::setupSpeed(4800) end, ret = true"));
    }
    termios tio{};
    tcgetattr(pty.slave, &tio);
    // The speed is read back from the slave, which confirms that the change reached the device.
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B4800));
    {
        CapturedLog log;
        // Same speed again: the state is only read, and no write is tried.
        EXPECT_TRUE(port->setupSpeed(4800));
        EXPECT_TRUE(log.has("GetCommState ok"));
        EXPECT_FALSE(log.has("try to SetCommState"));
    }
    {
        CapturedLog log;
        // 12345 is not a supported rate, so setting the state fails and the call returns false.
        EXPECT_FALSE(port->setupSpeed(12345));
        EXPECT_TRUE(log.has("CCommPortWin32::setupSpeed(12345) SetCommState failed with"));
    }
}

// A stand-in for /dev with the given nodes (plain files do for listing).
class FakeDev {
public:
    // Empty plain files are enough, because listing only looks at names. The device folder is a
    // process-wide setting that the destructor resets.
    explicit FakeDev(const std::vector<std::string>& nodes) {
        for (auto& n : nodes) tmp.write(n, "");
        platform::set_serial_device_folder(tmp.str());
    }
    ~FakeDev() { platform::set_serial_device_folder(""); }
    std::string path(const std::string& node) const { return (tmp.path() / node).string(); }
    navtest::TempDir tmp;
};

// Walks the enumerator until its end, collecting names, then closes it.
std::vector<std::string> enumerate() {
    std::vector<std::string> names;
    auto e = CCommPortEnumeratorWin32::create();
    while (e->isActive() && !e->isEnd()) {
        names.push_back(e->current().str());
        e->next();
    }
    e->close();
    return names;
}

TEST(CommPortEnumerator, NamesDevicesInAStableOrder) {
    FakeDev dev({"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "tty1", "ttyUSBx"});
    auto ports = platform::list_serial_ports();
    std::vector<std::pair<std::string, std::string>> got;
    for (auto& p : ports) got.emplace_back(p.name, p.device);
    // ttyS0 is a plain file here, with no serial hardware behind it.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"COM1:", dev.path("ttyUSB2")}, {"COM2:", dev.path("ttyUSB10")}, {"COM3:", dev.path("ttyACM0")}};
    // ttyUSB devices sort by number (2 before 10), then ttyACM; ttyS0, tty1 and ttyUSBx aren't
    // listed. Names are numbered COM1, COM2 and so on in that order.
    EXPECT_EQ(got, expected);
    EXPECT_EQ(platform::serial_device_for_name("com2"), dev.path("ttyUSB10"));
    // A device path given with a trailing colon resolves to the path without it.
    EXPECT_EQ(platform::serial_device_for_name("/dev/ttyUSB0:"), "/dev/ttyUSB0");

    // by-id names come first and stand for their device only once.
    std::filesystem::create_directories(dev.tmp.path() / "serial/by-id");
    // The by-id link comes first and stands for ttyACM0, which is not listed a second time; there
    // are still three ports, with ttyUSB10 last.
    std::filesystem::create_symlink(dev.path("ttyACM0"), dev.tmp.path() / "serial/by-id/usb-gps-if00");
    ports = platform::list_serial_ports();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].device, dev.path("serial/by-id/usb-gps-if00"));
    EXPECT_EQ(ports[2].device, dev.path("ttyUSB10"));
}

TEST(CommPortEnumerator, ListsComNamesBeforeGpdNames) {
    FakeDev dev({"ttyUSB0"});
    Pty a;
    platform::set_serial_port_alias("GPD1", a.device);
    platform::set_serial_port_alias("COM1", a.device);  // the listed device moves on to COM2
    // Aliased COM names and listed ports come before GPD names; an alias that takes COM1 moves the
    // listed ttyUSB0 on to COM2.
    EXPECT_EQ(enumerate(), (std::vector<std::string>{"COM1:", "COM7:", "COM2:", "GPD1:"}));
    platform::set_serial_port_alias("GPD1", "");
    platform::set_serial_port_alias("COM1", "");
}

TEST(CommPortEnumerator, GoesStraightToGpdNamesWithoutComPorts) {
    FakeDev dev({});
    EXPECT_TRUE(enumerate().empty());
    // With no COM ports, first() gives -1.
    EXPECT_EQ(CCommPortEnumeratorWin32::create()->first(), -1);
    platform::set_serial_port_alias("GPD3", "/dev/null");
    auto e = CCommPortEnumeratorWin32::create();
    EXPECT_TRUE(e->isActive());
    // A GPD alias alone is still enumerated, as the first and only name.
    EXPECT_STREQ(e->current().c_str(), "GPD3:");
    e->next();
    EXPECT_TRUE(e->isEnd());
    platform::set_serial_port_alias("GPD3", "");
}

TEST(PowerManager, KeepsStateAndOnlyLogs) {
    CapturedLog log;
    auto pm = CPowerManagerWinCE::create();
    EXPECT_EQ(pm->backlightHandle(), -1);
    EXPECT_FALSE(pm->isOnACPower());
    pm->SetWakeLockLevel(1);
    pm->setKeepAwake(true);
    EXPECT_TRUE(pm->keepAwake());
    pm->RestoreDefaults();
    // RestoreDefaults sets the wake-lock level to 3, replacing the 1 set before.
    EXPECT_EQ(pm->wakeLockLevel(), 3);
    EXPECT_TRUE(log.has("CPowerManager::RestoreDefaults()"));
    EXPECT_TRUE(log.has("CPowerManager::SetWakeLockLevel(3)"));
    // power_manager() gives the same object on every call.
    EXPECT_EQ(&power_manager(), &power_manager());
}

}  // namespace

#include "zozodi/device/SdlFatalMessageBox.h"

namespace {

TEST(FatalMessageBox, HeadlessRunsNeverShowOne) {
    // Without a display, the call returns false and shows nothing.
    EXPECT_FALSE(zozodi::show_sdl_fatal_message_box("Fatal error", "no display"));
}

}  // namespace
