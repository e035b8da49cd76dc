/*
 * Wraps a platform serial port behind a device-style name. open normalises the name, maps it to a
 * device, opens it and sets fixed time-outs; read and write pass through only while the port is
 * open. setupSpeed reads the current speed through getCommState, which retries errors that mean
 * "not ready", and writes a new speed only when it differs. stop and clearStop forward to the
 * platform port, so another thread can release a blocked reader.
 */
#include "zozodi/device/CCommPortWin32.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/log.h"

namespace zozodi {

CCommPortWin32::~CCommPortWin32() { close(); }

std::unique_ptr<CCommPortWin32> CCommPortWin32::create(const char* name) {
    auto port = std::make_unique<CCommPortWin32>();
    if (name) port->open(CString(name));
    return port;
}

// "COM3", "COM3:" and "COM3::" all become "COM3:", and an empty name becomes ":".
CString CCommPortWin32::normaliseName(const CString& name) {
    CString n = name;
    while (!n.empty() && n.charAt(n.length() - 1) == ':') n.erase(n.length() - 1);
    n.appendChar(':');
    return n;
}

bool CCommPortWin32::open(const CString& name) {
    CString n = normaliseName(name);
    platform::log_printf("CCommPortWin32::open(%s) begin", n.c_str());
    // An open port is closed first, even if the new name then fails to open; the name is recorded
    // either way.
    if (m_bOpen) close();
    m_name = n;
    std::string device = platform::serial_device_for_name(n.str());
    bool opened = !device.empty() && m_port.open(device);
    if (!opened) {
        // A name that maps to no device logs ENODEV; a failed open logs errno.
        platform::log_printf("CCommPortWin32::open(%s) CreateFile - failed with %d", n.c_str(),
                             device.empty() ? ENODEV : errno);
    } else {
        platform::log_printf("CCommPortWin32::open(%s) try to SetCommTimeouts", n.c_str());
        platform::Serial_timeouts timeouts;  // 20 ms between bytes, 500 ms in all; 10 ms a byte + 1000 ms
        m_port.set_timeouts(timeouts);
        platform::log_printf("CCommPortWin32::open(%s) SetCommTimeoutrs - ok", n.c_str());
    }
    m_bOpen = opened;
    platform::log_printf("CCommPortWin32::open(%s) end, ret = %s, m_hPort = %x", n.c_str(), opened ? "true" : "false",
                         opened ? 1u : 0xFFFFFFFFu);
    return opened;
}

void CCommPortWin32::close() {
    if (!m_bOpen) return;
    platform::log_printf("CCommPortWin32::close() m_hPort = %x", 1u);
    m_port.close();
    m_bOpen = false;
}

void CCommPortWin32::stop() { m_port.stop(); }

void CCommPortWin32::clearStop() { m_port.clear_stop(); }

int CCommPortWin32::read(void* buffer, int count) {
    // A closed port or a count of zero or less returns 0 without touching the device; otherwise
    // the platform's result is returned as it is.
    if (!m_bOpen || count <= 0) return 0;
    return m_port.read(buffer, static_cast<size_t>(count));
}

int CCommPortWin32::write(const void* buffer, int count) {
    if (!m_bOpen || count <= 0) return 0;
    return m_port.write(buffer, static_cast<size_t>(count));
}

int CCommPortWin32::getCommState(int& baud, int retries) {
    platform::log_printf("CCommPortWin32::getCommState() begin");
    int error = 0;
    // With retries of 0 or less, no attempt is made, 0 is returned and baud is left as it was.
    for (int attempt = 0; attempt < retries; ++attempt) {
        platform::log_printf("CCommPortWin32::getCommState() try to GetCommState");
        error = m_port.get_baud(baud);
        if (error == 0) {
            platform::log_printf("CCommPortWin32::getCommState() GetCommState ok");
            break;
        }
        platform::log_printf("CCommPortWin32::getCommState() GetCommState failed with %d", error);
        // Only "not ready" is worth another try.
        if (error != EAGAIN && error != EIO) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::log_printf("CCommPortWin32::getCommState() end, ret = %d", error);
    return error;
}

bool CCommPortWin32::setupSpeed(int baud) {
    if (!m_bOpen) return false;
    platform::log_printf("CCommPortWin32::setupSpeed(%d) begin", baud);
    int current = 0;
    // Ten tries to read the current speed. If the read fails, no write is tried and false is
    // returned.
    bool ok = getCommState(current, 10) == 0;
    if (ok && current != baud) {
        platform::log_printf("CCommPortWin32::setupSpeed(%d) try to SetCommState", baud);
        int error = m_port.set_baud(baud);
        if (error != 0) {
            platform::log_printf("CCommPortWin32::setupSpeed(%d) SetCommState failed with %d", baud, error);
            ok = false;
        }
    }
    platform::log_printf("CCommPortWin32::setupSpeed(%d) end, ret = %s", baud, ok ? "true" : "false");
    return ok;
}

}  // namespace zozodi
