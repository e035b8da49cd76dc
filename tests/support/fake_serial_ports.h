#pragma once
// Serial ports and a port enumerator of a test's own, for the GPS port
// scanner and the screens that run it. A fake port talks NMEA only at the
// speed its spec names, once per speed; it also counts misuse: a read by
// two workers at once, a read after close, a new speed while a worker
// reads. Tests end the scanner's wait for an attempt when the port has
// gone silent (use_fake_ports), so no attempt waits for its time-out.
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
#include "platform/wait.h"
#include "zozodi/device/CCommPortEnumeratorWin32.h"
#include "zozodi/device/CCommPortWin32.h"
#include "zozodi/location/CGPSPortScanner.h"

namespace navtest {

// "$BODY*HH\r\n" with the body's checksum.
inline std::string sentence(const std::string& body) {
    unsigned sum = 0;
    for (char ch : body) sum ^= static_cast<unsigned char>(ch);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// A receiver's fix.
inline std::string gps_rmc() { return sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"); }

// What a fake port is like.
struct PortSpec {
    bool opens = true;
    int receiverSpeed = 0;  // the speed at which it talks; 0: silent
    std::string talk = gps_rmc();
    bool speedFails = false;
    bool readFails = false;
};

// The fake ports' common state: their specs by name and what went wrong.
// A port goes silent when its worker can hear nothing more at this speed
// (a blocked read, a speed or read that failed); the scanner's wait for the
// attempt then ends as its time-out would.
struct PortWorld {
    PortWorld() : silence(platform::event_create(false, false)) {}
    ~PortWorld() { platform::close_handle(silence); }
    void goSilent() { platform::event_set(silence); }
    platform::Handle silence;
    std::map<std::string, PortSpec> specs;
    std::atomic<int> violations{0};
    std::atomic<int> alive{0};
    std::atomic<int> made{0};  // port objects ever made
};

class FakePort : public zozodi::CCommPortWin32 {
public:
    explicit FakePort(PortWorld& world) : m_World(world) {
        ++m_World.alive;
        ++m_World.made;
    }
    ~FakePort() override {
        if (m_Readers.load() != 0) ++m_World.violations;
        --m_World.alive;
    }

    bool open(const zozodi::CString& name) override {
        const auto it = m_World.specs.find(normaliseName(name).str());
        if (it == m_World.specs.end() || !it->second.opens) return false;
        m_Spec = it->second;
        m_Open = true;
        return true;
    }
    void close() override {
        if (m_Readers.load() != 0) ++m_World.violations;
        m_Open = false;
    }
    bool setupSpeed(int baud) override {
        if (m_Readers.load() != 0 || !m_Open) ++m_World.violations;
        m_Speed = baud;
        m_Talked = false;
        if (m_Spec.speedFails) m_World.goSilent();
        return !m_Spec.speedFails;
    }
    int read(void* buffer, int count) override {
        if (m_Readers.fetch_add(1) != 0 || !m_Open) ++m_World.violations;
        int result = 0;
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Spec.readFails) {
            result = -1;
            m_World.goSilent();
        } else if (!m_Stopped && m_Speed == m_Spec.receiverSpeed && !m_Talked) {
            // The receiver says its piece once per speed.
            result = std::min(count, static_cast<int>(m_Spec.talk.size()));
            std::memcpy(buffer, m_Spec.talk.data(), static_cast<size_t>(result));
            m_Talked = true;
        } else {
            // Silence: the read ends only when the port is stopped.
            if (!m_Stopped) m_World.goSilent();
            m_Wake.wait(lock, [this] { return m_Stopped; });
        }
        lock.unlock();
        m_Readers.fetch_sub(1);
        return result;
    }
    void stop() override {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Stopped = true;
        m_Wake.notify_all();
    }
    void clearStop() override {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Stopped = false;
    }

    bool fakeOpen() const { return m_Open; }
    int speed() const { return m_Speed; }

private:
    PortWorld& m_World;
    PortSpec m_Spec;
    std::atomic<bool> m_Open{false};
    std::atomic<int> m_Speed{0};
    std::atomic<bool> m_Talked{false};
    std::atomic<int> m_Readers{0};
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stopped = false;
};

class FakeEnumerator : public zozodi::CCommPortEnumeratorWin32 {
public:
    explicit FakeEnumerator(std::vector<std::string> names) : m_Names(std::move(names)) {}
    int first() override {
        m_Index = 0;
        m_active = !m_Names.empty();
        m_end = m_Names.empty();
        if (m_active) m_current = zozodi::CString(m_Names[0].c_str());
        return m_active ? 0 : -1;
    }
    void next() override {
        if (++m_Index >= m_Names.size()) {
            m_end = true;
            return;
        }
        m_current = zozodi::CString(m_Names[m_Index].c_str());
    }
    void close() override {
        m_active = false;
        closed = true;
    }
    bool closed = false;

private:
    std::vector<std::string> m_Names;
    size_t m_Index = 0;
};


// The scanner opens fake ports of `world` and lists `names`; an attempt
// ends when its worker found a sentence or its port went silent.
inline void use_fake_ports(zozodi::CGPSPortScanner& scanner, PortWorld& world, std::vector<std::string> names) {
    scanner.setPortFactory([&world] { return std::make_shared<FakePort>(world); });
    scanner.setDoneWait([&world](platform::Handle done, uint32_t) {
        const platform::Handle either[2] = {done, world.silence};
        const bool found = platform::wait_any(either, 2, platform::infinite) == 0;
        platform::event_reset(world.silence);
        return found;
    });
    scanner.setEnumeratorFactory([names] {
        auto e = std::make_unique<FakeEnumerator>(names);
        e->first();
        return std::unique_ptr<zozodi::CCommPortEnumeratorWin32>(std::move(e));
    });
}

}  // namespace navtest
