// The GPS port scanner over ports of the test's own: the order of ports and
// speeds it tries, what it reports, cancelling, ports that cannot be opened,
// set or read, receivers that are not GPS receivers, the asynchronous forms,
// and one attempt at a pseudo-terminal. The fake ports also check that no
// port is read by two workers at once, read after it was closed, or given
// a new speed while a worker still reads it.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"
#include "support/fake_serial_ports.h"
#include "platform/serial_port.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "zozodi/device/CCommPortEnumeratorWin32.h"
#include "zozodi/device/CCommPortWin32.h"
#include "zozodi/location/CGPSPortScanner.h"
#include "zozodi/location/IGPSPortScanListener.h"

namespace zozodi {
namespace {

using navtest::FakeEnumerator;
using navtest::FakePort;
using navtest::PortSpec;
using navtest::PortWorld;
using navtest::sentence;

// The scanner recognises a receiver by this GPRMC sentence; the GNRMC form below is never taken
// for one.
const std::string gpsRmc = sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
const std::string gnssRmc = sentence("GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");

// Writes down every call as a line of the trace.
class TraceListener : public IGPSPortScanListener {
public:
    // Each callback adds a line to the trace, and the tests compare the whole trace with the one
    // they expect.
    bool onTryPort(const char* name) override {
        add(std::string("port ") + name);
        return true;
    }
    // Counts the speeds tried for isScanCancelled and runs beforeSpeed just before a speed is
    // tried, which the pseudo-terminal test uses to write the receiver's data.
    bool onTrySpeed(int baud) override {
        add("speed " + std::to_string(baud));
        ++speedsTried;
        if (beforeSpeed) beforeSpeed();
        return true;
    }
    // Returning false turns the find down, and the scan then goes on with the next speeds of the
    // same port; an accepted port is kept, so the test can check that it is still open at the
    // speed found.
    bool onPortFound(const char* name, int baud, const std::shared_ptr<CCommPortWin32>& port) override {
        add("found " + std::string(name) + " " + std::to_string(baud));
        if (!accept) return false;
        std::lock_guard<std::mutex> guard(m_Mutex);
        foundPort = port;
        return true;
    }
    // Counted and notified under the mutex, so waitForFinish wakes for the scans that run on a
    // thread of their own.
    void onScanFinished() override {
        add("finished");
        std::lock_guard<std::mutex> guard(m_Mutex);
        ++finishes;
        m_Changed.notify_all();
    }
    // In the cases below, 0 is a port that does not open, 1 a failed read, 2 a speed that cannot
    // be set and 3 a speed on which no sentence came.
    void onScanError(int code) override { add("error " + std::to_string(code)); }
    // -1 never cancels; with 2 the scan stops once two speeds were tried, so the trace ends after
    // 38400 with "finished".
    bool isScanCancelled() override { return cancelAfterSpeeds >= 0 && speedsTried.load() >= cancelAfterSpeeds; }

    void waitForFinish() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return finishes > 0; });
    }
    // Gives a copy taken under the lock, since a worker of an asynchronous scan may still be
    // adding lines.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Lines;
    }

    bool accept = true;
    int cancelAfterSpeeds = -1;
    // Atomic because isScanCancelled may read it while another thread counts it in onTrySpeed.
    std::atomic<int> speedsTried{0};
    std::function<void()> beforeSpeed;
    // Written under the mutex in onPortFound; the test reads it only after the scan has ended.
    std::shared_ptr<CCommPortWin32> foundPort;
    int finishes = 0;

private:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Lines.push_back(line);
    }
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Lines;
};

// The trace of speeds that all stay silent.
void silentSpeeds(std::vector<std::string>& trace, std::initializer_list<int> speeds) {
    // Each silent speed leaves two lines: the speed, then error 3.
    for (int baud : speeds) {
        trace.push_back("speed " + std::to_string(baud));
        trace.push_back("error 3");
    }
}

// The fake ports end each wait themselves (useFakes); a real wait would last this long.
constexpr float shortTimeout = 0.02f;

// The expected trace, the port the listener should keep and its speed, with the fake ports, the
// scan's arguments and the listener's settings that lead to them.
struct ScanCase {
    const char* name;
    std::map<std::string, PortSpec> ports;
    const char* port;  // the scan's port, or null
    int baud;          // the scan's speed, or 0
    bool accept;
    int cancelAfterSpeeds;
    std::vector<std::string> trace;
    const char* foundPort;  // the port the listener keeps, or null
    int foundSpeed;
};

// The traces show the default order of speeds, 57600, 38400, 19200, 9600, 4800, and ports are
// tried in the order of their names, as the std::map keeps them.
std::vector<ScanCase> scanCases() {
    std::vector<ScanCase> cases;
    PortSpec silent;
    PortSpec at4800;
    at4800.receiverSpeed = 4800;
    {
        // COM1 stays silent at all five speeds; COM2 answers only at the fifth.
        ScanCase c{"every port and speed: a receiver at 4800 on the second port", {{"COM1:", silent}, {"COM2:", at4800}},
                   nullptr, 0, true, -1, {}, "COM2:", 4800};
        c.trace.push_back("port COM1:");
        silentSpeeds(c.trace, {57600, 38400, 19200, 9600, 4800});
        c.trace.push_back("port COM2:");
        silentSpeeds(c.trace, {57600, 38400, 19200, 9600});
        c.trace.insert(c.trace.end(), {"speed 4800", "found COM2: 4800", "finished"});
        cases.push_back(c);
    }
    {
        PortSpec at38400;
        at38400.receiverSpeed = 38400;
        // After one silent speed the receiver answers at 38400; the accepted find ends the scan
        // with no further speeds.
        ScanCase c{"a receiver at the second speed of a port already stopped once", {{"COM1:", at38400}}, nullptr, 0,
                   true, -1, {"port COM1:"}, "COM1:", 38400};
        silentSpeeds(c.trace, {57600});
        c.trace.insert(c.trace.end(), {"speed 38400", "found COM1: 38400", "finished"});
        cases.push_back(c);
    }
    {
        PortSpec at19200;
        at19200.receiverSpeed = 19200;
        // After the declined find at 19200, the scan still tries 9600 and 4800 on COM1, and no
        // port is kept.
        ScanCase c{"a find the listener turns down: the next speeds on the same port", {{"COM1:", at19200}}, nullptr,
                   0, false, -1, {"port COM1:"}, nullptr, 0};
        silentSpeeds(c.trace, {57600, 38400});
        c.trace.insert(c.trace.end(), {"speed 19200", "found COM1: 19200"});
        silentSpeeds(c.trace, {9600, 4800});
        c.trace.push_back("finished");
        cases.push_back(c);
    }
    {
        // The cancel comes after COM1's second speed, so COM2 and its receiver are never reached.
        ScanCase c{"cancelled after two speeds", {{"COM1:", silent}, {"COM2:", at4800}}, nullptr, 0, true, 2,
                   {"port COM1:"}, nullptr, 0};
        silentSpeeds(c.trace, {57600, 38400});
        c.trace.push_back("finished");
        cases.push_back(c);
    }
    {
        PortSpec gnss = at4800;
        gnss.talk = gnssRmc + gnssRmc;
        // The receiver talks at 4800, but only in GNRMC, so every speed ends in error 3.
        ScanCase c{"a receiver that sends only GNRMC is never found", {{"COM1:", gnss}}, nullptr, 0, true, -1,
                   {"port COM1:"}, nullptr, 0};
        silentSpeeds(c.trace, {57600, 38400, 19200, 9600, 4800});
        c.trace.push_back("finished");
        cases.push_back(c);
    }
    {
        PortSpec closed;
        closed.opens = false;
        PortSpec at57600;
        at57600.receiverSpeed = 57600;
        // A port that does not open gives error 0 and no speed lines, and the scan moves on to the
        // next port.
        cases.push_back({"a port that does not open, then a receiver on the next",
                         {{"COM1:", closed}, {"COM2:", at57600}},
                         nullptr,
                         0,
                         true,
                         -1,
                         {"port COM1:", "error 0", "port COM2:", "speed 57600", "found COM2: 57600", "finished"},
                         "COM2:",
                         57600});
        // A given port with speed 0 would be tried at every speed, but since it does not open,
        // only error 0 is left.
        cases.push_back({"every speed on a port that does not open",
                         {{"COM1:", closed}},
                         "COM1:",
                         0,
                         true,
                         -1,
                         {"port COM1:", "error 0", "finished"},
                         nullptr,
                         0});
    }
    {
        PortSpec noSpeed;
        noSpeed.speedFails = true;
        noSpeed.receiverSpeed = 9600;
        PortSpec broken;
        broken.readFails = true;
        // When the speed cannot be set, the attempt still waits and ends silent, so error 2 is
        // followed by error 3.
        cases.push_back({"one attempt at a port whose speed cannot be set",
                         {{"COM1:", noSpeed}},
                         "COM1:",
                         9600,
                         true,
                         -1,
                         {"port COM1:", "speed 9600", "error 2", "error 3", "finished"},
                         nullptr,
                         0});
        // A failed read gives error 1, and the attempt then ends silent with error 3.
        cases.push_back({"one attempt at a port that cannot be read",
                         {{"COM1:", broken}},
                         "COM1:",
                         4800,
                         true,
                         -1,
                         {"port COM1:", "speed 4800", "error 1", "error 3", "finished"},
                         nullptr,
                         0});
    }
    cases.push_back({"one attempt that finds the receiver", {{"COM2:", at4800}}, "COM2:", 4800, true, -1,
                     {"port COM2:", "speed 4800", "found COM2: 4800", "finished"}, "COM2:", 4800});
    // Without a port but with a speed, each port is tried at that one speed only.
    cases.push_back({"one speed on every port",
                     {{"COM1:", silent}, {"COM2:", at4800}},
                     nullptr,
                     4800,
                     true,
                     -1,
                     {"port COM1:", "speed 4800", "error 3", "port COM2:", "speed 4800", "found COM2: 4800", "finished"},
                     "COM2:",
                     4800});
    cases.push_back({"one speed on every port, none talks",
                     {{"COM1:", silent}},
                     nullptr,
                     9600,
                     true,
                     -1,
                     {"port COM1:", "speed 9600", "error 3", "finished"},
                     nullptr,
                     0});
    return cases;
}

// Replaces the scanner's ports, waits and enumerator with fakes; world is taken by reference and
// must outlive the scan, and names is copied into the enumerator factory.
void useFakes(CGPSPortScanner& scanner, PortWorld& world, std::vector<std::string> names,
              std::shared_ptr<bool> enumeratorClosed = nullptr) {
    scanner.setPortFactory([&world] { return std::make_shared<FakePort>(world); });
    // No clock: an attempt ends when its worker found a sentence or its port
    // went silent.
    scanner.setDoneWait([&world](platform::Handle done, uint32_t) {
        // An attempt ends when its done handle or the world's silence event is set; index 0 means
        // done, that is, a sentence was found.
        const platform::Handle either[2] = {done, world.silence};
        const bool found = platform::wait_any(either, 2, platform::infinite) == 0;
        // Resetting the silence event keeps it from ending the next attempt at once.
        platform::event_reset(world.silence);
        return found;
    });
    scanner.setEnumeratorFactory([names, enumeratorClosed] {
        // Records the enumerator's close in the shared flag, so the test can check that a scan
        // over every port closed it.
        struct Closing : FakeEnumerator {
            using FakeEnumerator::FakeEnumerator;
            std::shared_ptr<bool> flag;
            void close() override {
                FakeEnumerator::close();
                if (flag) *flag = true;
            }
        };
        auto e = std::make_unique<Closing>(names);
        e->flag = enumeratorClosed;
        e->first();
        return std::unique_ptr<CCommPortEnumeratorWin32>(std::move(e));
    });
}

// Each case gets a fresh world, listener and scanner, so counts of living ports and violations
// belong to that case alone.
TEST(GpsPortScanner, SearchesPortsAndSpeedsInOrder) {
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.name);
        PortWorld world;
        world.specs = c.ports;
        std::vector<std::string> names;
        for (const auto& entry : c.ports) names.push_back(entry.first);
        TraceListener listener;
        listener.accept = c.accept;
        listener.cancelAfterSpeeds = c.cancelAfterSpeeds;
        CGPSPortScanner scanner(&listener);
        auto enumeratorClosed = std::make_shared<bool>(false);
        useFakes(scanner, world, names, enumeratorClosed);

        scanner.scan(false, c.port, c.baud, shortTimeout);

        EXPECT_EQ(listener.lines(), c.trace);
        EXPECT_EQ(world.violations.load(), 0);
        // Only a scan without a port enumerates ports, so only then must the enumerator have been
        // closed.
        if (!c.port) {
            EXPECT_TRUE(*enumeratorClosed);
        }
        if (c.foundPort) {
            auto* port = dynamic_cast<FakePort*>(listener.foundPort.get());
            ASSERT_NE(port, nullptr);
            EXPECT_TRUE(port->fakeOpen());
            EXPECT_EQ(port->speed(), c.foundSpeed);
            // The kept port is the only one alive: every port of the other attempts has already
            // been released.
            EXPECT_EQ(world.alive.load(), 1);
            listener.foundPort.reset();
        } else {
            EXPECT_EQ(listener.foundPort, nullptr);
        }
        // Once the kept port is dropped, no fake port remains.
        EXPECT_EQ(world.alive.load(), 0);
    }
}

TEST(GpsPortScanner, TryItReturnsTheOpenPortOrNull) {
    PortWorld world;
    PortSpec at9600;
    at9600.receiverSpeed = 9600;
    world.specs = {{"COM4:", at9600}};
    TraceListener listener;
    CGPSPortScanner scanner(&listener);
    useFakes(scanner, world, {"COM4:"});

    // Passed without its colon, the name still reached the port registered as "COM4:", while the
    // trace keeps the name as it was passed.
    std::shared_ptr<CCommPortWin32> found = scanner.tryIt(CString("COM4"), 9600, shortTimeout, false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, listener.foundPort);
    // The receiver talks at 9600, so an attempt at 4800 ends silent and gives null.
    EXPECT_EQ(scanner.tryIt(CString("COM4:"), 4800, shortTimeout, false), nullptr);
    EXPECT_EQ(listener.lines(), (std::vector<std::string>{"port COM4", "speed 9600", "found COM4 9600", "finished",
                                                          "port COM4:", "speed 4800", "error 3", "finished"}));
    EXPECT_EQ(world.violations.load(), 0);

    // Without a listener the first find is taken.
    CGPSPortScanner quiet;
    useFakes(quiet, world, {"COM4:"});
    EXPECT_NE(quiet.tryIt(CString("COM4:"), 9600, shortTimeout, false), nullptr);
}

// The caller's name is overwritten as soon as the call returns; the trace still shows "COM2:", so
// each asynchronous form must work on a copy of its own.
TEST(GpsPortScanner, AsynchronousFormsKeepTheirOwnCopyOfThePortName) {
    struct Case {
        const char* name;
        bool attempt;
    } cases[] = {{"scan", false}, {"tryIt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortWorld world;
        PortSpec at4800;
        at4800.receiverSpeed = 4800;
        world.specs = {{"COM2:", at4800}};
        TraceListener listener;
        CGPSPortScanner scanner(&listener);
        useFakes(scanner, world, {"COM2:"});
        {
            std::string name = "COM2:";
            if (c.attempt) {
                // The asynchronous attempt returns at once with null; its result reaches only the
                // listener.
                EXPECT_EQ(scanner.tryIt(CString(name.c_str()), 4800, 5.0f, true), nullptr);
            } else {
                scanner.scan(true, name.c_str(), 4800, 5.0f);
            }
            name.assign("XXXXXXXX");
        }
        listener.waitForFinish();
        // Waits for the workers before the world and the listener go out of scope at the end of
        // the loop pass.
        ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
        EXPECT_EQ(listener.lines(), (std::vector<std::string>{"port COM2:", "speed 4800", "found COM2: 4800",
                                                              "finished"}));
        EXPECT_EQ(world.violations.load(), 0);
    }
}

// A pseudo-terminal whose far end the test writes, reachable as "GPD7:".
class Pty {
public:
    // The master is put in raw mode, so the written text reaches the reader unchanged; the alias
    // lets the scanner open the terminal as "GPD7:".
    Pty() {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        termios tio{};
        tcgetattr(master, &tio);
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
        platform::set_serial_port_alias("GPD7", name);
    }
    // The alias is cleared before the descriptors are closed, so "GPD7" never names a closed
    // terminal.
    ~Pty() {
        platform::set_serial_port_alias("GPD7", "");
        ::close(slave);
        ::close(master);
    }
    void write(const std::string& text) const {
        ASSERT_EQ(::write(master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    int master = -1, slave = -1;
};

// No fakes here: the real port and a real wait of up to 5 seconds, with a line of noise before the
// sentence for the scanner to skip.
TEST(GpsPortScanner, OneAttemptAtAPseudoTerminal) {
    Pty pty;
    TraceListener listener;
    // The port is open and its speed about to be set when the receiver talks.
    listener.beforeSpeed = [&] { pty.write("noise\r\n" + gpsRmc); };
    CGPSPortScanner scanner(&listener);
    std::shared_ptr<CCommPortWin32> port = scanner.tryIt(CString("GPD7:"), 19200, 5.0f, false);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->isOpen());
    int baud = 0;
    // A result of 0 with 19200 shows that the speed was set on the terminal itself.
    EXPECT_EQ(port->getCommState(baud, 1), 0);
    EXPECT_EQ(baud, 19200);
    EXPECT_EQ(listener.lines(), (std::vector<std::string>{"port GPD7:", "speed 19200", "found GPD7: 19200", "finished"}));
    port->close();
}

}  // namespace
}  // namespace zozodi
